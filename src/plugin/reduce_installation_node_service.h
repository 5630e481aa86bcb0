#pragma once

#include <cppmicroservices/BundleContext.h>
#include <lumo/tarv_scope/tarv_scope.h>

#include <memory>
#include <string>

// The node service the bundle registers: title and icon of the "Reduce" node, and the
// view and node for each installation the host opens.
class ReduceInstallationNodeService : public lumo::tarv_scope::InstallationNodeService {
public:
    ReduceInstallationNodeService() = default;
    // `context` is the bundle's: each new view asks it for the services the host may offer
    // beside the SDK (the robot's TCP pose).
    explicit ReduceInstallationNodeService(cppmicroservices::BundleContext context)
        : context_(std::move(context)) {}
    ~ReduceInstallationNodeService() override = default;

    std::string getTitle() override;
    std::string getIcon() override;
    void configureContribution(
        std::shared_ptr<lumo::tarv_scope::InstallationContributionConfiguration> configuration)
        override;
    // A new view widget without parent, wrapped in a holder that does not own it. The view
    // gets the host's TCP pose source when the host has registered one.
    std::shared_ptr<lumo::tarv_scope::InstallationNodeView> createView(
        std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi) override;
    // Null, with nothing created, when `view` is not a holder made by createView.
    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> createInstallationNode(
        std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> installationApi,
        std::shared_ptr<lumo::tarv_scope::InstallationNodeView> view,
        std::shared_ptr<lumo::tarv_scope::DataModel> dataModel,
        std::shared_ptr<lumo::tarv_scope::InstallationCreationContext> context) override;

private:
    cppmicroservices::BundleContext context_;
};
