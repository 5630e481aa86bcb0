/*
 * Gives a bundle's library one atomic slot for its framework context, plus exported C functions
 * that read and write it. The framework finds them by names ending in US_BUNDLE_NAME and stores
 * null once the activator has been destroyed. The slot is a raw pointer and does not keep the
 * context alive.
 */
#pragma once

#ifndef US_BUNDLE_NAME
#error Missing US_BUNDLE_NAME preprocessor define: it must equal the symbolic name of the bundle
#endif

#include <atomic>

namespace cppmicroservices {
class BundleContextPrivate;
}

// Two steps, so that US_BUNDLE_NAME is replaced by its value before ## joins the tokens.
#define US_INIT_CONCAT_IMPL(a, b) a##b
#define US_INIT_CONCAT(a, b) US_INIT_CONCAT_IMPL(a, b)

// The bundle's context slot and its accessors. The framework sets the slot before it
// creates the activator.
#define CPPMICROSERVICES_INITIALIZE_BUNDLE                                                     \
    __attribute__((visibility("default"))) std::atomic<cppmicroservices::BundleContextPrivate*> \
        US_INIT_CONCAT(_us_bundle_context_instance_, US_BUNDLE_NAME);                           \
    extern "C" __attribute__((visibility("default"))) cppmicroservices::BundleContextPrivate*   \
    US_INIT_CONCAT(_us_get_bundle_context_instance_, US_BUNDLE_NAME)() {                       \
        return US_INIT_CONCAT(_us_bundle_context_instance_, US_BUNDLE_NAME).load();             \
    }                                                                                          \
    extern "C" __attribute__((visibility("default"))) void US_INIT_CONCAT(                     \
        _us_set_bundle_context_instance_, US_BUNDLE_NAME)(                                     \
        cppmicroservices::BundleContextPrivate * context) {                                    \
        US_INIT_CONCAT(_us_bundle_context_instance_, US_BUNDLE_NAME).store(context);            \
    }
