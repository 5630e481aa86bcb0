#pragma once

#include <cppmicroservices/BundleActivator.h>

#include <memory>

class QTranslator;

// Registers the node service when the framework starts the bundle, and puts the plug-in's
// catalogue for the host's locale (QLocale(), which the host sets) into the application's
// translators while the bundle runs: installed on Start, removed on Stop. Without a catalogue
// for that locale nothing is installed and the texts stay English.
class Activator : public cppmicroservices::BundleActivator {
public:
    Activator();
    ~Activator() override;
    void Start(cppmicroservices::BundleContext context) override;
    void Stop(cppmicroservices::BundleContext context) override;

private:
    std::unique_ptr<QTranslator> translator_;
};
