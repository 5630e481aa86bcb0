/*
 * Finds a ZIP archive at the end of another file and returns the parsed manifest of each top-level
 * directory in it. The file's tail is searched for the archive's end record, the archive's first
 * byte is computed from that, and libzip opens just this range. Directory names are then collected
 * and their manifests read one after another. The first problem ends the whole read with an
 * exception, so callers get either the full list or nothing.
 */
#include <zip.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include "cppmicroservices/BundleArchive.h"

namespace cppmicroservices {
namespace {

[[noreturn]] void fail(const std::string& location, const std::string& problem) {
    throw std::runtime_error(location + ": " + problem);
}

// ZIP integers are little-endian; joining single bytes works on any host and needs no alignment.
// The bytes 10 27 00 00 (hex) give 0x2710, or 10000.
std::uint32_t readLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Where the appended archive begins. The archive's own offsets count from its first
// byte, not from the start of the shared object, so libzip is handed exactly that range.
// The end-of-central-directory record (22 bytes plus a comment of up to 64 KiB) tells
// how far back the archive reaches.
std::uint64_t findArchiveStart(const std::string& location, std::uint64_t fileSize) {
    std::ifstream in(location, std::ios::binary);
    // A file smaller than the largest possible record is read whole. The caller has already ruled
    // out sizes below 22, so the loop index starts at zero or above.
    const std::uint64_t window = std::min<std::uint64_t>(fileSize, 22 + 0xFFFF);
    std::string tail(window, '\0');
    in.seekg(static_cast<std::streamoff>(fileSize - window));
    if (!in.read(&tail[0], static_cast<std::streamsize>(window))) {
        fail(location, "cannot read the file");
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    // Scans backwards from the place of a record without a comment, so the match nearest the end
    // of the file is tried first.
    for (std::int64_t i = static_cast<std::int64_t>(window) - 22; i >= 0; --i) {
        const unsigned char* p = bytes + i;
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6) {
            continue;
        }
        const std::uint64_t recordPos = fileSize - window + static_cast<std::uint64_t>(i);
        const std::uint64_t dirSize = readLe32(p + 12);
        const std::uint64_t dirOffset = readLe32(p + 16);
        // The directory and everything before it must fit in front of the record. If not, this is
        // taken for a chance match and the scan goes on.
        if (dirSize + dirOffset > recordPos) {
            continue;
        }
        // The directory ends where the record begins, so stepping back over its size and its
        // offset reaches the archive's first byte. A record at 10000 with a 300-byte directory at
        // offset 1700 gives 8000.
        return recordPos - dirSize - dirOffset;
    }
    fail(location,
         "no bundle archive appended to the file (no ZIP end-of-central-directory record)");
}

struct ZipCloser {
    // The archive is only read, so it is closed by discarding, with nothing to write back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string readEntry(zip_t* archive, zip_int64_t index, const std::string& location,
                      const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
        fail(location, "cannot read " + name + ": " + zip_strerror(archive));
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        fail(location, "cannot read " + name + ": " + zip_strerror(archive));
    }
    std::string text(static_cast<std::size_t>(st.size), '\0');
    // An empty entry skips the read and yields an empty string. A short read counts as a failure
    // below.
    const zip_int64_t got = st.size > 0 ? zip_fread(file, &text[0], st.size) : 0;
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
        fail(location, "cannot read " + name);
    }
    return text;
}

}  // namespace

std::vector<BundleManifest> ReadBundleArchive(const std::string& location) {
    std::ifstream probe(location, std::ios::binary | std::ios::ate);
    if (!probe) {
        fail(location, "cannot open the file");
    }
    // The stream was opened at its end, so the position equals the file size.
    const auto size = static_cast<std::uint64_t>(probe.tellg());
    probe.close();
    if (size < 22) {
        fail(location, "no bundle archive appended to the file (file too small)");
    }
    const std::uint64_t start = findArchiveStart(location, size);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(location.c_str(), start,
                                                  static_cast<zip_int64_t>(size - start), &error);
    if (source == nullptr) {
        // Copied before zip_error_fini, which releases what the error object holds.
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(location, "cannot open the bundle archive: " + message);
    }
    // On success the archive takes over the source. On failure the source still belongs to this
    // function and must be freed here.
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(location, "cannot open the bundle archive: " + message);
    }
    zip_error_fini(&error);

    // Each top-level directory is one bundle.
    std::set<std::string> directories;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string name = raw ? raw : "";
        const auto slash = name.find('/');
        // Entries without a slash, or starting with one, belong to no bundle. The names
        // main/manifest.json and main/a.txt both yield main, which the set keeps once; its sorted
        // order is also the order of the result.
        if (slash != std::string::npos && slash > 0) {
            directories.insert(name.substr(0, slash));
        }
    }
    if (directories.empty()) {
        fail(location, "the bundle archive holds no bundle directory");
    }

    std::vector<BundleManifest> bundles;
    for (const auto& dir : directories) {
        const std::string manifestName = dir + "/manifest.json";
        const zip_int64_t index = zip_name_locate(archive.get(), manifestName.c_str(), 0);
        if (index < 0) {
            fail(location, "the bundle archive has no manifest " + manifestName);
        }
        const std::string text = readEntry(archive.get(), index, location, manifestName);
        BundleManifest manifest;
        manifest.directory = dir;
        try {
            manifest.headers = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            fail(location, manifestName + " is not valid JSON: " + e.what());
        }
        if (!manifest.headers.is_object()) {
            fail(location, manifestName + " is not a JSON object");
        }
        bundles.push_back(std::move(manifest));
    }
    return bundles;
}

}  // namespace cppmicroservices
