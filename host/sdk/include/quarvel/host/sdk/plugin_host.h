#pragma once

#include <cppmicroservices/Bundle.h>
#include <cppmicroservices/Framework.h>
#include <lumo/tarv_scope/tarv_scope.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/installation_document.h"

namespace quarvel {
namespace host {

struct ServicePropertyInfo {
    std::string key;
    std::string type;  // "std::string", "int", ... or the demangled type name
    std::string value;
};

// One installation opened with the node of the loaded bundle, in the order the host
// calls it: createView, createInstallationNode, buildUi into a container, openView.
class OpenInstallation {
public:
    OpenInstallation() = default;
    OpenInstallation(const OpenInstallation&) = delete;
    OpenInstallation& operator=(const OpenInstallation&) = delete;
    // The page first (it holds the node), then the node, then the view holder.
    ~OpenInstallation();

    std::shared_ptr<InstallationDocument> document;
    std::string title;
    std::shared_ptr<HostDataModel> dataModel;
    std::shared_ptr<HostFeatureModel> features;
    std::shared_ptr<HostMotionControl> motion;
    std::shared_ptr<HostRobotProxy> robotProxy;
    std::shared_ptr<HostViewApiProvider> viewApi;
    std::shared_ptr<lumo::tarv_scope::InstallationNodeView> view;
    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> node;
    std::unique_ptr<QWidget> container;

    // The program fragment the node writes.
    HostScriptWriter generateScript();
};

// The pendant's plug-in loader: a framework with one bundle and its node service.
class PluginHost {
public:
    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Installs and starts the bundle at `path` and finds its node service. Throws
    // HostError naming the file and what is wrong with it.
    void loadBundle(const std::string& path);

    const cppmicroservices::Bundle& bundle() const { return bundle_; }
    std::string interfaceId() const;
    std::vector<ServicePropertyInfo> serviceProperties() const;
    std::shared_ptr<lumo::tarv_scope::InstallationNodeService> service() const { return service_; }
    // The framework's own context, through which the host offers services beside the SDK
    // (such as the robot's TCP pose); a page built after a service is registered finds it.
    cppmicroservices::BundleContext context() const { return framework_.GetBundleContext(); }

    // Opens `document` with the node, the node's page built and opened; needs a
    // QApplication. `services` are the 3D view and the keypads the page gets (either may
    // be null). All or nothing: whatever the plug-in throws is caught here and thrown on as
    // a HostError naming the problem, and what was made for the installation is freed.
    std::unique_ptr<OpenInstallation> open(std::shared_ptr<InstallationDocument> document,
                                           const HostServices& services = {});

private:
    std::unique_ptr<OpenInstallation> openInstallation(
        std::shared_ptr<InstallationDocument> document, const HostServices& services);

    cppmicroservices::Framework framework_;
    cppmicroservices::Bundle bundle_;
    cppmicroservices::ServiceReferenceU reference_;
    std::shared_ptr<lumo::tarv_scope::InstallationNodeService> service_;
};

}  // namespace host
}  // namespace quarvel
