/*
 * Defines the interface through which a bundle's library is started and stopped, and a macro
 * exporting C functions that create and destroy the implementation. The exported names end in
 * US_BUNDLE_NAME, so the framework can build them from the symbolic name and find them with dlsym.
 */
#pragma once

#ifndef US_BUNDLE_NAME
#error Missing US_BUNDLE_NAME preprocessor define: it must equal the symbolic name of the bundle
#endif

#include "cppmicroservices/BundleContext.h"

namespace cppmicroservices {

class BundleActivator {
public:
    // Virtual because the exported destroy function deletes through this base type.
    virtual ~BundleActivator() {}
    virtual void Start(BundleContext context) = 0;
    virtual void Stop(BundleContext context) = 0;
};

}  // namespace cppmicroservices

// The second level lets US_BUNDLE_NAME expand before ## pastes it: with the name foo the result is
// _us_create_activator_foo.
#define US_CONCAT_IMPL(a, b) a##b
#define US_CONCAT(a, b) US_CONCAT_IMPL(a, b)

// Exports the creation and destruction entry points of the bundle's activator.
#define CPPMICROSERVICES_EXPORT_BUNDLE_ACTIVATOR(ActivatorType)                                   \
    extern "C" __attribute__((visibility("default")))                                           \
    cppmicroservices::BundleActivator* US_CONCAT(_us_create_activator_, US_BUNDLE_NAME)() {     \
        return new ActivatorType();                                                             \
    }                                                                                           \
    extern "C" __attribute__((visibility("default"))) void US_CONCAT(                           \
        _us_destroy_activator_, US_BUNDLE_NAME)(cppmicroservices::BundleActivator * activator) { \
        delete activator;                                                                       \
    }
