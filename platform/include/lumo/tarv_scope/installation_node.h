#pragma once

#include <QLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "lumo/platform_export.h"
#include "lumo/tarv_scope/installation_api.h"
#include "lumo/tarv_scope/view_api.h"

namespace lumo {
namespace tarv_scope {

// The node a plug-in contributes to one installation.
class LUMO_PLATFORM_EXPORT InstallationNodeContribution {
public:
    virtual ~InstallationNodeContribution();
    virtual void openView() = 0;
    virtual void closeView() = 0;
    virtual void generateScript(std::shared_ptr<ScriptWriter> writer) = 0;
};

class LUMO_PLATFORM_EXPORT InstallationNodeView {
public:
    virtual ~InstallationNodeView();
    // `parent` carries the address of the host's container QWidget, which has a layout.
    virtual void buildUi(long parent, std::shared_ptr<InstallationNodeContribution> contribution) = 0;
};

// Holds a plug-in's view widget for the host. Does not own the widget: once built, the
// host's widget tree does.
template <typename T>
class InstallationViewHelper : public InstallationNodeView {
public:
    explicit InstallationViewHelper(T* view) : view_(view) {}
    ~InstallationViewHelper() override = default;

    void buildUi(long parent, std::shared_ptr<InstallationNodeContribution> contribution) override {
        auto* container = reinterpret_cast<QWidget*>(parent);
        if (container != nullptr && container->layout() != nullptr) {
            container->layout()->addWidget(view_);
        }
        view_->setupUi(contribution);
    }

    T* getView() const { return view_; }

private:
    T* view_;
};

class LUMO_PLATFORM_EXPORT InstallationContributionConfiguration {
public:
    virtual ~InstallationContributionConfiguration();
};

class LUMO_PLATFORM_EXPORT InstallationNodeService {
public:
    virtual ~InstallationNodeService();
    virtual std::string getTitle() = 0;
    virtual std::string getIcon() = 0;
    virtual void configureContribution(
        std::shared_ptr<InstallationContributionConfiguration> configuration) = 0;
    virtual std::shared_ptr<InstallationNodeView> createView(
        std::shared_ptr<ViewApiProvider> viewApi) = 0;
    virtual std::shared_ptr<InstallationNodeContribution> createInstallationNode(
        std::shared_ptr<InstallationApiProvider> installationApi,
        std::shared_ptr<InstallationNodeView> view, std::shared_ptr<DataModel> dataModel,
        std::shared_ptr<InstallationCreationContext> context) = 0;
};

}  // namespace tarv_scope
}  // namespace lumo
