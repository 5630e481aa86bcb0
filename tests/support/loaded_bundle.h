#pragma once

#include "bundle_files.h"
#include "quarvel/host/sdk/plugin_host.h"

namespace testfiles {

// The built bundle, loaded once for the whole test program by the pendant host.
inline quarvel::host::PluginHost& loadedBundle() {
    static quarvel::host::PluginHost* host = [] {
        auto* h = new quarvel::host::PluginHost();
        h->loadBundle(bundlePath());
        return h;
    }();
    return *host;
}

}  // namespace testfiles
