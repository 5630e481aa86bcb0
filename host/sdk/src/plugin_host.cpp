/*
 * Loads one plug-in bundle into its own framework and opens installations with the node service it
 * registers. loadBundle() must succeed first, since open() refuses to run without a service.
 * open() is the guard around openInstallation(), which wires the host's models to one document and
 * then creates view, node and page in that order. Any failure there leaves as a HostError, after
 * the half-made objects and stray widgets are deleted.
 */
#include "quarvel/host/sdk/plugin_host.h"

#include <cppmicroservices/BundleContext.h>

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

namespace quarvel {
namespace host {
namespace {

std::string typeName(const cppmicroservices::Any& value) {
    // The two common types get short names; demangling std::string would give the library's full
    // template name.
    if (value.Type() == typeid(std::string)) {
        return "std::string";
    }
    if (value.Type() == typeid(int)) {
        return "int";
    }
    return cppmicroservices::detail::demangle(value.Type().name());
}

// Deletes the parentless widgets that are not in `before`: what a failed opening made and
// never placed in the host's tree (the view of a node that could not be created).
void deleteNewWidgets(const QList<QWidget*>& before) {
    // Deleting one widget can delete others in the list that it owns. QPointer turns null for
    // those, and deleting null does nothing.
    QList<QPointer<QWidget>> made;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget) && !widget->isVisible()) {
            made.append(widget);
        }
    }
    for (const auto& widget : made) {
        delete widget.data();
    }
}

}  // namespace

OpenInstallation::~OpenInstallation() {
    // The page holds the node, so while it exists, resetting node would not release the last
    // reference.
    container.reset();
    node.reset();
    view.reset();
}

HostScriptWriter OpenInstallation::generateScript() {
    // The node takes the writer as a shared pointer; the caller gets a copy of what was written,
    // empty when there is no node.
    auto writer = std::make_shared<HostScriptWriter>();
    if (node) {
        node->generateScript(writer);
    }
    return *writer;
}

PluginHost::PluginHost() : framework_(cppmicroservices::FrameworkFactory().NewFramework()) {
    // The framework's bundle context is usable only after Init().
    framework_.Init();
    framework_.Start();
}

PluginHost::~PluginHost() {
    // Dropped while the framework still runs, because the service belongs to a bundle that Stop()
    // shuts down.
    service_.reset();
    framework_.Stop();
}

void PluginHost::loadBundle(const std::string& path) {
    std::vector<cppmicroservices::Bundle> bundles;
    try {
        bundles = framework_.GetBundleContext().InstallBundles(path);
    } catch (const std::exception& e) {
        throw HostError(e.what());
    }
    if (bundles.size() != 1) {
        throw HostError(path + ": expected one bundle in the archive, found " +
                        std::to_string(bundles.size()));
    }
    bundle_ = bundles.front();
    const auto headers = bundle_.GetHeaders();
    const auto activator = headers.find("bundle.activator");
    // The type is tested before the cast, which would throw on a manifest value that is not a
    // bool.
    if (activator == headers.end() || activator->second.Type() != typeid(bool) ||
        !cppmicroservices::any_cast<bool>(activator->second)) {
        throw HostError(path + ": bundle.activator is not true in " + bundle_.GetSymbolicName() +
                        "/manifest.json, so the bundle has nothing to start");
    }
    try {
        // Starting runs the activator, which is where the bundle registers its service, so the
        // lookup below has to come after it.
        bundle_.Start();
    } catch (const std::exception& e) {
        throw HostError(e.what());
    }
    auto context = framework_.GetBundleContext();
    // Kept as a member because interfaceId() and serviceProperties() read from it later.
    reference_ = context.GetServiceReference<lumo::tarv_scope::InstallationNodeService>();
    if (reference_) {
        service_ = context.GetService(
            cppmicroservices::ServiceReference<lumo::tarv_scope::InstallationNodeService>(
                reference_));
    }
    // Covers both a missing registration and a reference that yields no service object.
    if (!service_) {
        throw HostError(path + ": the bundle registered no " +
                        us_service_interface_iid<lumo::tarv_scope::InstallationNodeService>());
    }
}

std::string PluginHost::interfaceId() const { return reference_.GetInterfaceId(); }

std::vector<ServicePropertyInfo> PluginHost::serviceProperties() const {
    std::vector<ServicePropertyInfo> result;
    for (const auto& key : reference_.GetPropertyKeys()) {
        const auto value = reference_.GetProperty(key);
        result.push_back({key, typeName(value), value.ToString()});
    }
    return result;
}

std::unique_ptr<OpenInstallation> PluginHost::open(std::shared_ptr<InstallationDocument> document,
                                                   const HostServices& services) {
    if (!service_) {
        throw HostError("no bundle loaded");
    }
    // Taken before any plug-in code runs, so that a failure can tell new widgets from the host's
    // own.
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    // The plug-in's calls end here: nothing it throws goes further than this host.
    try {
        // If this throws, unwinding destroys the partial OpenInstallation before a handler runs,
        // so the cleanup there meets only widgets it did not own.
        return openInstallation(std::move(document), services);
    } catch (const HostError&) {
        // HostError has its own handler ahead of std::exception, its base, so its message passes
        // on without the added prefix.
        deleteNewWidgets(before);
        throw;
    } catch (const std::exception& e) {
        deleteNewWidgets(before);
        throw HostError(std::string("the node could not be opened: ") + e.what());
    } catch (...) {
        deleteNewWidgets(before);
        throw HostError("the node could not be opened: unknown exception");
    }
}

std::unique_ptr<OpenInstallation> PluginHost::openInstallation(
    std::shared_ptr<InstallationDocument> document, const HostServices& services) {
    auto inst = std::make_unique<OpenInstallation>();
    inst->document = document;
    inst->title = service_->getTitle();
    // 1 when the document already has data under this title, else 0. Decided before the node is
    // created, because its first write through the data model would add that entry.
    const int creationType = document->nodes.contains(inst->title) ? 1 : 0;
    inst->dataModel = std::make_shared<HostDataModel>(document, inst->title);
    inst->features = std::make_shared<HostFeatureModel>(document);
    inst->motion = std::make_shared<HostMotionControl>();
    // The proxy shares this motion object, so a backend attached through inst->motion also serves
    // the plug-in.
    inst->robotProxy = std::make_shared<HostRobotProxy>(inst->motion);
    inst->viewApi = std::make_shared<HostViewApiProvider>(document, services);
    auto installationApi = std::make_shared<HostInstallationApiProvider>(
        std::make_shared<HostApplicationApi>(inst->robotProxy, inst->features));

    // The view comes first because the node is created with it.
    inst->view = service_->createView(inst->viewApi);
    if (!inst->view) {
        throw HostError("the node service created no view");
    }
    inst->node =
        service_->createInstallationNode(installationApi, inst->view, inst->dataModel,
                                         std::make_shared<HostCreationContext>(creationType));
    if (!inst->node) {
        throw HostError("the node service created no node for its own view");
    }
    inst->container = std::make_unique<QWidget>();
    // The layout belongs to the container it is given and is deleted with it.
    new QVBoxLayout(inst->container.get());
    // The container's address travels as an integer and must stay valid while the page exists;
    // inst owns it from here on.
    inst->view->buildUi(reinterpret_cast<long>(inst->container.get()), inst->node);
    // Called last, when the page's widgets exist for the node to fill.
    inst->node->openView();
    return inst;
}

}  // namespace host
}  // namespace quarvel
