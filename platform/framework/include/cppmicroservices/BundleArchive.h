#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cppmicroservices/FrameworkExport.h"

namespace cppmicroservices {

// One bundle found in the archive appended to a shared object.
struct BundleManifest {
    std::string directory;  // top-level directory in the archive, without the slash
    nlohmann::json headers;  // the parsed manifest.json
};

// Reads the ZIP archive appended to `location` and parses each bundle's manifest.
// Throws std::runtime_error naming the file and the problem.
US_Framework_EXPORT std::vector<BundleManifest> ReadBundleArchive(const std::string& location);

}  // namespace cppmicroservices
