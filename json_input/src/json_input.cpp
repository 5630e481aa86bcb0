// Hand-edited JSON documents: strict, iterative parsing that knows where a bad number stood,
// and bounded quotations of input for messages.

#include "quarvel/json_input.h"

#include <cstdio>
#include <vector>

namespace quarvel {

namespace {

using nlohmann::json;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7f;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// At most kQuoteLimit bytes of `text`, escaped, optionally in double quotes, a cut marked.
std::string bounded(std::string_view text, bool quotes) {
    std::size_t end = text.size();
    if (end > kQuoteLimit) {
        end = kQuoteLimit;
        // Never cut a character: back up to the start of the one that does not fit.
        for (int i = 0; i < 3 && end > 0 && continuationByte(text[end]); ++i) {
            --end;
        }
    }
    std::string quoted = quotes ? "\"" : "";
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (printable(c)) {
                    quoted += c;
                } else {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    quoted += escaped;
                }
        }
    }
    if (quotes) {
        quoted += '"';
    }
    if (end < text.size()) {
        quoted += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return quoted;
}

// Builds the document like nlohmann's own DOM parser, and keeps, for every open container,
// the member being read, so that an error can say where it happened.
class Builder : public nlohmann::json_sax<json> {
public:
    explicit Builder(json& root) : root_(root) {}

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t& /*text*/) override {
        return add(value);
    }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t /*elements*/) override {
        open(add(json::object()));
        return true;
    }
    bool key(string_t& name) override {
        keys_.back() = name;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t /*elements*/) override {
        open(add(json::array()));
        return true;
    }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override {
        if (error.id == 406) {  // out_of_range: number overflow
            error_ = JsonInputError(
                JsonInputError::Kind::NumberOutOfRange, position, path(),
                "number out of range: " + bounded(lastToken, false) + " does not fit a double");
        } else {
            error_ = JsonInputError(JsonInputError::Kind::Syntax, position, path(),
                                    syntaxProblem(error.what(), lastToken));
        }
        return false;
    }

    const JsonInputError& error() const { return error_; }

private:
    // Adds a value where the parser stands; returns it.
    json* add(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& member = parent[keys_.back()];
        member = std::move(value);
        return &member;
    }
    void open(json* container) {
        stack_.push_back(container);
        keys_.emplace_back();
    }
    bool close() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }

    // The value being read: in every array but the innermost its last element is open; in
    // the innermost the next one is about to be added. Deep paths keep their first and last
    // levels only, so that the path stays short whatever the nesting.
    std::string path() const {
        constexpr std::size_t kEnds = 4;
        std::string text;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            if (i == kEnds && stack_.size() > 2 * kEnds + 1) {
                text += "<" + std::to_string(stack_.size() - 2 * kEnds) + " levels>";
                i = stack_.size() - kEnds - 1;
                continue;
            }
            if (stack_[i]->is_array()) {
                const std::size_t size = stack_[i]->size();
                const bool innermost = i + 1 == stack_.size();
                text += "[" + std::to_string(innermost || size == 0 ? size : size - 1) + "]";
            } else {
                text += (text.empty() ? "" : ".") + memberName(keys_[i]);
            }
        }
        return text;
    }

    // nlohmann's description without its "[json.exception...] parse error at line L, column C: "
    // prefix, and with the last token read quoted in bounded length.
    static std::string syntaxProblem(const std::string& what, const std::string& lastToken) {
        std::string text = what;
        const auto head = text.find("parse error");
        if (head != std::string::npos) {
            const auto colon = text.find(": ", head);
            if (colon != std::string::npos) {
                text = text.substr(colon + 2);
            }
        }
        const std::string lastRead = "; last read: '";
        const auto at = text.find(lastRead);
        if (at != std::string::npos) {
            text = text.substr(0, at) + "; last read: " + quoteInput(lastToken);
        }
        return text;
    }

    json& root_;
    std::vector<json*> stack_;
    std::vector<std::string> keys_;
    JsonInputError error_{JsonInputError::Kind::Syntax, 0, "", "not parsed"};
};

}  // namespace

std::string quoteInput(std::string_view text) { return bounded(text, true); }

std::string memberName(std::string_view key) {
    bool plain = !key.empty() && key.size() <= kQuoteLimit;
    for (std::size_t i = 0; plain && i < key.size(); ++i) {
        const char c = key[i];
        plain =
            printable(c) && c != '"' && c != '\\' && c != '.' && c != '[' && c != ']' && c != ' ';
    }
    return plain ? std::string(key) : quoteInput(key);
}

std::string describeJson(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return quoteInput(value.get_ref<const std::string&>());
        case json::value_t::array:
            return "an array of " + plural(value.size(), "element", "elements");
        case json::value_t::object:
            return "an object of " + plural(value.size(), "member", "members");
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            return "nothing";
        default:
            // null, true, false and numbers: a few dozen characters at most.
            return value.dump();
    }
}

json parseJsonInput(const std::string& text) {
    json root;
    Builder builder(root);
    if (!json::sax_parse(text, &builder, json::input_format_t::json, true, false)) {
        throw builder.error();
    }
    return root;
}

}  // namespace quarvel
