// quarvel_bundle_append LIBRARY NAME MANIFEST
//
// Appends the bundle's resource archive to a freshly linked shared object: a ZIP holding
// the directory entry "NAME/" and "NAME/manifest.json" with the manifest's content.
// The archive's offsets count from its own start, which is how the framework reads it.
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int failWith(const std::string& message) {
    std::cerr << "quarvel_bundle_append: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return failWith("usage: quarvel_bundle_append LIBRARY NAME MANIFEST");
    }
    const std::string library = argv[1];
    const std::string name = argv[2];
    const std::string manifest = readFile(argv[3]);
    if (manifest.empty()) {
        return failWith(std::string("cannot read the manifest ") + argv[3]);
    }
    const std::string archivePath = library + ".bundle.zip";
    std::remove(archivePath.c_str());

    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return failWith("cannot create " + archivePath);
    }
    zip_source_t* source = zip_source_buffer(archive, manifest.data(), manifest.size(), 0);
    if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0 || source == nullptr ||
        zip_file_add(archive, (name + "/manifest.json").c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        const std::string why = zip_strerror(archive);
        if (source != nullptr) {
            zip_source_free(source);
        }
        zip_discard(archive);
        return failWith("cannot build the archive: " + why);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return failWith("cannot write " + archivePath + ": " + why);
    }

    const std::string bytes = readFile(archivePath);
    std::remove(archivePath.c_str());
    std::ofstream out(library, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        return failWith("cannot append to " + library);
    }
    return 0;
}
