// Saves two installations in turn to one file until killed: the atomic-save test kills it
// at random moments and checks what is left.
//   installation_save_loop FILE ZONES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quarvel/host/sdk/installation_document.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string path = argv[1];
    const int zones = std::atoi(argv[2]);
    quarvel::host::InstallationDocument documents[2];
    for (int which = 0; which < 2; ++which) {
        documents[which].unit = which;
        std::string cubes = "[";
        for (int i = 0; i < zones; ++i) {
            cubes += (i ? "," : "") + std::string("{\"name\":\"Zone_") + std::to_string(i) +
                     "\",\"speed\":" + std::to_string(0.1 + which) + "}";
        }
        documents[which].nodes["Reduce"]["cubes"] = cubes + "]";
    }
    documents[0].save(path);
    // Tells the test that the file exists and the saving goes on.
    std::puts("saving");
    std::fflush(stdout);
    for (unsigned long n = 1;; ++n) {
        documents[n % 2].save(path);
    }
}
