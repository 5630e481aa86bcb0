#include "plugin/activator.h"

#include <cppmicroservices/BundleInitialization.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "node/reduce_installation_node.h"
#include "plugin/reduce_installation_node_service.h"

void Activator::Start(cppmicroservices::BundleContext context) {
    cppmicroservices::ServiceProperties properties;
    properties["VendorName"] = std::string("tarv-robotics");
    properties["Version"] = 0;
    properties["Name"] = std::string(typeid(ReduceInstallationNode).name());

    auto service = std::make_shared<ReduceInstallationNodeService>();
    cppmicroservices::InterfaceMapConstPtr interfaces =
        cppmicroservices::MakeInterfaceMap<lumo::tarv_scope::InstallationNodeService>(service);
    // The registration lives with the bundle; nothing here needs to keep it.
    context.RegisterService(interfaces, properties);
}

void Activator::Stop(cppmicroservices::BundleContext /*context*/) {}

CPPMICROSERVICES_EXPORT_BUNDLE_ACTIVATOR(Activator)
CPPMICROSERVICES_INITIALIZE_BUNDLE
