// Fuzz target: the controller simulator's program reader.
//
// Any text either reads into a program that the simulator can run (positive finite settings,
// finite poses, at least one move) or is refused with a message that names the file and is
// of bounded length. The check of a program against the cycle limit never fails either.

#include <quarvel/controller/simulator.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"

namespace {

bool positiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

bool finitePose(const quarvel::controller::Pose& pose) {
    for (const double value : pose) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarvel::controller;
    using quarvel::fuzz::require;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Program program;
    try {
        program = parseProgram(text, "fuzz.json");
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        require(message.rfind("fuzz.json", 0) == 0, "the message names the file", message);
        require(message.size() <= quarvel::fuzz::kMessageLimit, "the message is of bounded length",
                message);
        return 0;
    }
    require(positiveFinite(program.cycle) && positiveFinite(program.maxLinearVelocity) &&
                positiveFinite(program.acceleration),
            "settings are positive and finite");
    require(finitePose(program.start) && !program.moves.empty(), "a start and moves");
    for (const Move& move : program.moves) {
        require(finitePose(move.to) && positiveFinite(move.speed), "moves are finite");
    }
    const SimulatorOptions options;
    const double cycles = minimumCycles(program, options);
    require(!std::isnan(cycles) && cycles > 0.0, "a run takes some cycles");
    const std::string reason = checkProgramFits(program, options);
    require(reason.empty() == (cycles <= static_cast<double>(options.cycleLimit)),
            "a program is refused exactly when it needs too many cycles", reason);
    return 0;
}
