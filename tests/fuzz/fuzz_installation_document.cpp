// Fuzz target: the pendant's installation document reader.
//
// Any text either reads, and then writes back to a document that reads the same, or is
// refused with a HostError whose message is of bounded length. Nothing else escapes.

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "quarvel/host/sdk/installation_document.h"

using quarvel::host::HostError;
using quarvel::host::InstallationDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarvel::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const InstallationDocument document = InstallationDocument::parse(text, "fuzz.json");
        require(document.unit == 0 || document.unit == 1, "unit is 0 or 1");
        const std::string written = document.toJson().dump(2);
        const InstallationDocument again = InstallationDocument::parse(written, "again.json");
        require(again.toJson() == document.toJson(), "a written document reads the same", written);
    } catch (const HostError& error) {
        const std::string message = error.what();
        require(message.rfind("fuzz.json: ", 0) == 0, "the message names the file", message);
        require(message.size() <= kMessageLimit, "the message is of bounded length", message);
    }
    return 0;
}
