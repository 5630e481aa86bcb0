#pragma once

#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Paths of the build and small builders of (broken) bundle files for the tests.
namespace testfiles {

inline std::string binDir() {
    const char* dir = std::getenv("QUARVEL_BIN_DIR");
    return dir ? dir : ".";
}

inline std::string bundlePath() { return binDir() + "/Quarvel.so"; }

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A ZIP archive in memory: entries are (name, content); a name ending in "/" is a
// directory entry.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::string& scratch) {
    int error = 0;
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& entry : entries) {
        if (!entry.first.empty() && entry.first.back() == '/') {
            zip_dir_add(archive, entry.first.substr(0, entry.first.size() - 1).c_str(), 0);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, entry.second.data(), entry.second.size(), 0);
            zip_file_add(archive, entry.first.c_str(), source, 0);
        }
    }
    zip_close(archive);
    const std::string bytes = readAll(scratch);
    std::remove(scratch.c_str());
    return bytes;
}

}  // namespace testfiles
