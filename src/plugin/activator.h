#pragma once

#include <cppmicroservices/BundleActivator.h>

// Registers the node service when the framework starts the bundle.
class Activator : public cppmicroservices::BundleActivator {
public:
    ~Activator() override = default;
    void Start(cppmicroservices::BundleContext context) override;
    void Stop(cppmicroservices::BundleContext context) override;
};
