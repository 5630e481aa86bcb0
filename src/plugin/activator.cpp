#include "plugin/activator.h"

#include <cppmicroservices/BundleInitialization.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <string>
#include <typeinfo>

#include "node/reduce_installation_node.h"
#include "plugin/reduce_installation_node_service.h"

namespace {

// Compiled catalogues in the bundle's resources: quarvel_<locale>.qm.
const char* const kCatalogueDirectory = ":/cube_speed_zone/translations";

}  // namespace

Activator::Activator() = default;

Activator::~Activator() = default;

void Activator::Start(cppmicroservices::BundleContext context) {
    // Before any view exists, so that every form is built with the catalogue in place.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(), "quarvel", "_", kCatalogueDirectory) &&
        QCoreApplication::installTranslator(translator.get())) {
        translator_ = std::move(translator);
    }

    cppmicroservices::ServiceProperties properties;
    properties["VendorName"] = std::string("tarv-robotics");
    properties["Version"] = 0;
    properties["Name"] = std::string(typeid(ReduceInstallationNode).name());

    auto service = std::make_shared<ReduceInstallationNodeService>(context);
    cppmicroservices::InterfaceMapConstPtr interfaces =
        cppmicroservices::MakeInterfaceMap<lumo::tarv_scope::InstallationNodeService>(service);
    // The registration lives with the bundle; nothing here needs to keep it.
    context.RegisterService(interfaces, properties);
}

void Activator::Stop(cppmicroservices::BundleContext /*context*/) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
}

CPPMICROSERVICES_EXPORT_BUNDLE_ACTIVATOR(Activator)
CPPMICROSERVICES_INITIALIZE_BUNDLE
