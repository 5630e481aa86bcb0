// Program files: JSON with the cycle, the velocity settings, the start pose and the moves.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "quarvel/controller/simulator.h"
#include "quarvel/json_input.h"

namespace quarvel {
namespace controller {

namespace {

using nlohmann::json;

// Every rejected value ends here, so the message always reads source, then the place in the JSON,
// then the reason. Because it never returns, callers use the iterator or value they have just
// tested without a further branch.
[[noreturn]] void fail(const std::string& source, const std::string& where,
                       const std::string& what) {
    throw std::runtime_error(source + ": " + where + ": " + what);
}

// 1-based line and column of the byte at `offset` (0-based) in `text`.
std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t offset) {
    // An offset beyond the end is pulled back to it, so the scan below stays inside the text and
    // an error at the end of the input still gets a position.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

// The type is tested first because get<double>() throws the JSON library's own exception on a
// string, an object or null.
bool isPositiveFinite(const json& value) {
    return value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() > 0.0;
}

// Only a missing key yields the fallback, which is returned unchecked. A key that is present with
// null, zero or a negative number is an error.
double positiveNumber(const json& object, const char* key, double fallback,
                      const std::string& source, const std::string& where, const char* unit) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    if (!isPositiveFinite(*it)) {
        fail(source, where.empty() ? key : where + "." + key,
             std::string("expected a positive number (") + unit + "), got " + describeJson(*it));
    }
    return it->get<double>();
}

// A number >= 0; empty when the key is missing.
std::optional<double> nonNegativeNumber(const json& object, const char* key,
                                        const std::string& source, const char* unit) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0) {
        fail(source, key,
             std::string("expected a number >= 0 (") + unit + "), got " + describeJson(*it));
    }
    return it->get<double>();
}

Pose pose(const json& object, const char* key, const std::string& source,
          const std::string& where) {
    const std::string path = where.empty() ? key : where + "." + key;
    const auto it = object.find(key);
    if (it == object.end()) {
        fail(source, path, "missing (a pose [x, y, z, rx, ry, rz] in m and rad)");
    }
    // The order matters: the element test runs only on an array of exactly six, and each element
    // is known to be a number before it is converted.
    const bool shape =
        it->is_array() && it->size() == 6 && std::all_of(it->begin(), it->end(), [](const json& v) {
            return v.is_number() && std::isfinite(v.get<double>());
        });
    if (!shape) {
        fail(source, path,
             "expected a pose of six numbers [x, y, z, rx, ry, rz] (m, rad), got " +
                 describeJson(*it));
    }
    Pose result{};
    for (std::size_t i = 0; i < 6; ++i) {
        result[i] = (*it)[i].get<double>();
    }
    return result;
}

// Without this, a misspelt optional key would be ignored and its default used silently.
void rejectUnknownKeys(const json& object, std::initializer_list<const char*> known,
                       const std::string& source, const std::string& where) {
    for (const auto& item : object.items()) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; });
        if (!isKnown) {
            const std::string name = memberName(item.key());
            fail(source, where.empty() ? name : where + "." + name, "unknown key");
        }
    }
}

}  // namespace

Program parseProgram(const std::string& text, const std::string& sourceName) {
    json root;
    try {
        root = parseJsonInput(text);
    } catch (const JsonInputError& error) {
        // An out-of-range number is located by its path in the document, the other errors by line
        // and column worked out from a byte count.
        if (error.kind == JsonInputError::Kind::NumberOutOfRange) {
            fail(sourceName, error.path.empty() ? "(top level)" : error.path, error.what());
        }
        // `byte` counts the characters read, so the offending one is at byte - 1.
        const auto [line, column] = lineAndColumn(text, error.byte > 0 ? error.byte - 1 : 0);
        throw std::runtime_error(sourceName + ":" + std::to_string(line) + ":" +
                                 std::to_string(column) + ": JSON syntax error: " + error.what());
    }
    if (!root.is_object()) {
        throw std::runtime_error(sourceName + ": expected a JSON object at the top level");
    }
    // Done before any value is read, so a misspelt required key is named as unknown instead of the
    // correct one being reported missing.
    rejectUnknownKeys(root,
                      {"cycle", "max_linear_velocity", "acceleration", "deceleration", "latency",
                       "start", "moves"},
                      sourceName, "");

    Program program;
    program.cycle = positiveNumber(root, "cycle", program.cycle, sourceName, "", "s");
    program.maxLinearVelocity = positiveNumber(root, "max_linear_velocity",
                                               program.maxLinearVelocity, sourceName, "", "m/s");
    program.acceleration =
        positiveNumber(root, "acceleration", program.acceleration, sourceName, "", "m/s^2");
    // Without the key the member keeps its initial value. The acceleration passed as fallback is
    // therefore never returned, as the key is known to be present.
    if (root.contains("deceleration")) {
        program.deceleration =
            positiveNumber(root, "deceleration", program.acceleration, sourceName, "", "m/s^2");
    }
    // Stays empty when the key is missing, which latencyCycles() counts as one cycle.
    program.latency = nonNegativeNumber(root, "latency", sourceName, "s");
    program.start = pose(root, "start", sourceName, "");

    const auto moves = root.find("moves");
    if (moves == root.end() || !moves->is_array() || moves->empty()) {
        fail(sourceName, "moves",
             "expected a non-empty list of moves [{\"to\": pose, \"speed\": m/s}, ...]");
    }
    for (std::size_t i = 0; i < moves->size(); ++i) {
        const json& item = (*moves)[i];
        const std::string where = "moves[" + std::to_string(i) + "]";
        if (!item.is_object()) {
            fail(sourceName, where, "expected an object {\"to\": pose, \"speed\": m/s}");
        }
        rejectUnknownKeys(item, {"to", "speed"}, sourceName, where);
        Move move;
        move.to = pose(item, "to", sourceName, where);
        // Tested here because positiveNumber would return its fallback of 0 for a missing key, and
        // at speed 0 MotionModel would never advance along the move.
        if (!item.contains("speed")) {
            fail(sourceName, where + ".speed", "missing (a positive number, m/s)");
        }
        move.speed = positiveNumber(item, "speed", 0.0, sourceName, where, "m/s");
        program.moves.push_back(move);
    }
    return program;
}

// Rounds up to whole cycles and gives at least 1: with a cycle of 0.002 s, a latency of 0.01 s
// gives 5, 0.011 s gives 6 (5.5 rounded up) and 0 gives 1.
long long Program::latencyCycles() const {
    if (!latency) {
        return 1;
    }
    // A latency that is a whole number of cycles but for rounding counts as that number.
    const double cycles = std::ceil(*latency / cycle - 1e-9);
    // The cap comes before the cast, since converting a double too large for long long is
    // undefined; a tiny cycle can make the quotient huge or infinite.
    return std::max(1LL, static_cast<long long>(std::min(cycles, 1e9)));
}

Program loadProgram(const std::string& path) {
    // Binary mode keeps line endings untranslated, so byte offsets in the text match those in the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": cannot open the program file");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error(path + ": cannot read the program file");
    }
    // The path serves as the source name, so parse errors begin with the file they concern.
    return parseProgram(text.str(), path);
}

}  // namespace controller
}  // namespace quarvel
