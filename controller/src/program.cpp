// Program files: JSON with the cycle, the velocity settings, the start pose and the moves.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& source, const std::string& where,
                       const std::string& what) {
    throw std::runtime_error(source + ": " + where + ": " + what);
}

// 1-based line and column of the byte at `offset` (0-based) in `text`.
std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t offset) {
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

// nlohmann's message without its "[json.exception...] parse error at line L, column C: " prefix.
std::string syntaxDescription(const std::string& what) {
    const auto head = what.find("parse error");
    if (head == std::string::npos) {
        return what;
    }
    const auto colon = what.find(": ", head);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

bool isPositiveFinite(const json& value) {
    return value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() > 0.0;
}

double positiveNumber(const json& object, const char* key, double fallback,
                      const std::string& source, const std::string& where, const char* unit) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    if (!isPositiveFinite(*it)) {
        fail(source, where.empty() ? key : where + "." + key,
             std::string("expected a positive number (") + unit + "), got " + it->dump());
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
    const bool shape =
        it->is_array() && it->size() == 6 && std::all_of(it->begin(), it->end(), [](const json& v) {
            return v.is_number() && std::isfinite(v.get<double>());
        });
    if (!shape) {
        fail(source, path,
             "expected a pose of six numbers [x, y, z, rx, ry, rz] (m, rad), got " + it->dump());
    }
    Pose result{};
    for (std::size_t i = 0; i < 6; ++i) {
        result[i] = (*it)[i].get<double>();
    }
    return result;
}

void rejectUnknownKeys(const json& object, std::initializer_list<const char*> known,
                       const std::string& source, const std::string& where) {
    for (const auto& item : object.items()) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; });
        if (!isKnown) {
            fail(source, where.empty() ? item.key() : where + "." + item.key(), "unknown key");
        }
    }
}

}  // namespace

Program parseProgram(const std::string& text, const std::string& sourceName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        // `byte` counts the characters read, so the offending one is at byte - 1.
        const auto [line, column] = lineAndColumn(text, error.byte > 0 ? error.byte - 1 : 0);
        throw std::runtime_error(sourceName + ":" + std::to_string(line) + ":" +
                                 std::to_string(column) +
                                 ": JSON syntax error: " + syntaxDescription(error.what()));
    } catch (const json::exception& error) {
        // For example a number too large for a double; without the library's "[json...] " tag.
        const std::string what = error.what();
        const auto tag = what.find("] ");
        throw std::runtime_error(sourceName + ": " +
                                 (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    if (!root.is_object()) {
        throw std::runtime_error(sourceName + ": expected a JSON object at the top level");
    }
    rejectUnknownKeys(root, {"cycle", "max_linear_velocity", "acceleration", "start", "moves"},
                      sourceName, "");

    Program program;
    program.cycle = positiveNumber(root, "cycle", program.cycle, sourceName, "", "s");
    program.maxLinearVelocity = positiveNumber(root, "max_linear_velocity",
                                               program.maxLinearVelocity, sourceName, "", "m/s");
    program.acceleration =
        positiveNumber(root, "acceleration", program.acceleration, sourceName, "", "m/s^2");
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
        if (!item.contains("speed")) {
            fail(sourceName, where + ".speed", "missing (a positive number, m/s)");
        }
        move.speed = positiveNumber(item, "speed", 0.0, sourceName, where, "m/s");
        program.moves.push_back(move);
    }
    return program;
}

Program loadProgram(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": cannot open the program file");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error(path + ": cannot read the program file");
    }
    return parseProgram(text.str(), path);
}

}  // namespace controller
}  // namespace quarvel
