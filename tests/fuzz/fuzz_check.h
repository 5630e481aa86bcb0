#pragma once

// What the fuzz targets hold their code to. A broken rule aborts, which the fuzzer (and the
// corpus replay) reports as a crash with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarvel {
namespace fuzz {

// Longest message a reader may give for any input: the name of the source plus a few bounded
// quotations, never the input itself.
constexpr std::size_t kMessageLimit = 2048;

inline void require(bool holds, const char* rule, const std::string& detail = std::string()) {
    if (!holds) {
        std::fprintf(stderr, "fuzz rule broken: %s\n%s\n", rule, detail.substr(0, 4000).c_str());
        std::abort();
    }
}

}  // namespace fuzz
}  // namespace quarvel
