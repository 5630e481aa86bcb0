#pragma once

// Reading JSON documents that people edit by hand, and naming their parts in messages
// without repeating arbitrary amounts of their text. Shared by the pendant host's
// installation reader and the simulator's program reader; needs nothing but nlohmann/json.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel {

// The most bytes of input that one quotation in a message repeats.
constexpr std::size_t kQuoteLimit = 60;

// `text` in double quotes for a message: quotes, backslashes and control characters escaped;
// longer text cut after at most kQuoteLimit bytes, at a UTF-8 character boundary, and marked
// with "..." and its full length ("... (10485760 bytes)").
std::string quoteInput(std::string_view text);

// An object member's name as part of a path in a message: as it is when it is short and
// printable, otherwise quoted by quoteInput.
std::string memberName(std::string_view key);

// A value for a message, without walking into it: null, booleans and numbers as written,
// a string quoted by quoteInput, "an array of N elements", "an object of N members".
std::string describeJson(const nlohmann::json& value);

// Why a document did not parse. The message is `problem`; any input it quotes is bounded.
class JsonInputError : public std::runtime_error {
public:
    enum class Kind {
        Syntax,            // not JSON; `byte` is where reading stopped
        NumberOutOfRange,  // a number beyond the range of a double, at `path`
    };
    JsonInputError(Kind kind, std::size_t byte, std::string path, const std::string& problem)
        : std::runtime_error(problem), kind(kind), byte(byte), path(std::move(path)) {}

    Kind kind;
    // Bytes read when the parser stopped (nlohmann's parse_error::byte): the offending byte
    // is the one before.
    std::size_t byte;
    // Where the value stood: "features[0].pose[2]"; empty for the top level.
    std::string path;
};

// Parses `text` as one JSON document, strictly: a single value, surrounding whitespace
// allowed, no comments, nothing after it. Iterative: deep nesting costs heap, not stack.
// Throws JsonInputError.
nlohmann::json parseJsonInput(const std::string& text);

}  // namespace quarvel
