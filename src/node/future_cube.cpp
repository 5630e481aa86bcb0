#include "node/future_cube.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

#include "node/reduce_log.h"

namespace {
constexpr double kTolerance = 1e-5;

// The lowest limit the monitor applies (m/s). A zone whose stored speed cannot be read gets
// it rather than the default, so that a damaged record never loosens its limit.
constexpr double kUnreadableSpeed = 0.01;

// Position of the zone that the list reader is reading, so that a warning can point at a
// zone without a usable name; -1 while a zone is read on its own.
thread_local int tZoneIndex = -1;

bool near(double a, double b) { return std::abs(a - b) <= kTolerance; }

// A number beyond the range of a double takes the place of its text in a stored list as an
// object with this one member, whose value is the number's text.
constexpr const char* kBeyondDouble = "number outside the range of double";

// The number's text when `value` stands for a number beyond the range of a double, else null.
const nlohmann::json* beyondDouble(const nlohmann::json& value) {
    if (!value.is_object() || value.size() != 1) {
        return nullptr;
    }
    const auto it = value.find(kBeyondDouble);
    return it != value.end() && it->is_string() ? &*it : nullptr;
}

QString beyondDoubleProblem(const nlohmann::json& number) {
    return QString("number %1 is outside the range of double")
        .arg(QString::fromStdString(number.get<std::string>()));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool inNumber(char c) {
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether [first, last) is a JSON number that does not fit a double: it follows the JSON
// grammar and its magnitude is too large (a magnitude too small reads as zero, as it always did).
bool overflowsDouble(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    // Integer part: 0, or a non-zero digit and more digits.
    if (p == last || !isDigit(*p)) {
        return false;
    }
    const char* const integer = p;
    if (*p == '0') {
        ++p;
    } else {
        while (p != last && isDigit(*p)) {
            ++p;
        }
    }
    const bool zeroInteger = *integer == '0';
    // The decimal exponent of the leading significant digit, up to a constant: enough to tell
    // an overflow from an underflow, which lie more than 600 decades apart.
    long magnitude = zeroInteger ? 0 : static_cast<long>(p - integer);
    if (p != last && *p == '.') {
        ++p;
        if (p == last || !isDigit(*p)) {
            return false;
        }
        bool leading = zeroInteger;
        while (p != last && isDigit(*p)) {
            if (leading && *p == '0') {
                --magnitude;
            } else {
                leading = false;
            }
            ++p;
        }
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p == last || !isDigit(*p)) {
            return false;
        }
        long exponent = 0;
        for (; p != last && isDigit(*p); ++p) {
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
        }
        magnitude += negative ? -exponent : exponent;
    }
    if (p != last || magnitude <= 0) {
        return false;
    }
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc::result_out_of_range;
}

// Reads the members of one stored zone, each on its own. A missing member leaves its field
// as it is; a member that is present but unreadable (of the wrong type, or a number outside
// its field's range) leaves it as it is too, and is reported once with the zone and the member.
class ZoneReader {
public:
    ZoneReader(const nlohmann::json& object, const char* signature)
        : object_(object), signature_(signature) {}

    // Warnings name the zone by its name once one has been read.
    void setZoneName(const QString& name) { name_ = name; }

    // False when the member is present but unreadable; `outcome` then ends the warning.
    template <typename T>
    bool read(const char* key, T& field, const char* outcome = "") {
        const auto it = object_.find(key);
        return it == object_.end() || convert(*it, key, field, outcome);
    }

private:
    template <typename T>
    bool convert(const nlohmann::json& value, const char* key, T& field, const char* outcome) {
        try {
            field = value.template get<T>();
            return true;
        } catch (const nlohmann::json::exception& e) {
            report(key, problem(value, e.what()), outcome);
            return false;
        }
    }

    // Through a double: the library would take true as 1, and would cast a number beyond the
    // range of int with an undefined result. A fraction is cut off, as the library does.
    bool convert(const nlohmann::json& value, const char* key, int& field, const char* outcome) {
        double number = 0.0;
        if (!convert(value, key, number, outcome)) {
            return false;
        }
        constexpr double low = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
        constexpr double high = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
        if (!(number > low && number < high)) {
            report(key,
                   QString("number %1 is outside the range of int")
                       .arg(QString::fromStdString(value.dump())),
                   outcome);
            return false;
        }
        field = static_cast<int>(number);
        return true;
    }

    // A number beyond the range of a double, as the member or one of its elements, is named;
    // any other fault is described by the library's text.
    static QString problem(const nlohmann::json& value, const char* libraryText) {
        const nlohmann::json* number = beyondDouble(value);
        if (number == nullptr && value.is_array()) {
            for (const auto& element : value) {
                if ((number = beyondDouble(element)) != nullptr) {
                    break;
                }
            }
        }
        return number != nullptr ? beyondDoubleProblem(*number) : QString(libraryText);
    }

    void report(const char* key, const QString& problem, const char* outcome) const {
        QString zone;
        if (!name_.isEmpty()) {
            zone = "zone \"" + boundedText(name_, 60) + "\"";
        } else if (tZoneIndex >= 0) {
            zone = QString("zone at index %1").arg(tZoneIndex);
        } else {
            zone = "zone without a name";
        }
        const QString text = problem + " (" + zone + ", member \"" + key + "\")" + outcome;
        qWarning().noquote().nospace() << "[Reduce]->" << signature_ << " "
                                       << QString("FutureCube from_json error: %1").arg(text);
    }

    const nlohmann::json& object_;
    const char* signature_;
    QString name_;
};
}  // namespace

bool FutureCube::operator==(const FutureCube& other) const {
    if (name != other.name || feature != other.feature || pose.size() != other.pose.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pose.size(); ++i) {
        if (!near(pose[i], other.pose[i])) {
            return false;
        }
    }
    return near(speed, other.speed) && near(x_plus, other.x_plus) && near(x_minus, other.x_minus) &&
           near(y_plus, other.y_plus) && near(y_minus, other.y_minus) &&
           near(z_plus, other.z_plus) && near(z_minus, other.z_minus) && disable == other.disable;
}

void to_json(nlohmann::json& j, const FutureCube& cube) {
    try {
        nlohmann::json out = nlohmann::json::object();
        out["name"] = cube.name.toStdString();
        out["feature_name"] = cube.feature ? cube.feature->getDisplayName() : std::string();
        out["pose"] = cube.pose;
        out["x_plus"] = cube.x_plus;
        out["x_minus"] = cube.x_minus;
        out["y_plus"] = cube.y_plus;
        out["y_minus"] = cube.y_minus;
        out["z_plus"] = cube.z_plus;
        out["z_minus"] = cube.z_minus;
        out["disable"] = cube.disable;
        out["visible"] = cube.visible;
        out["color_idx"] = cube.color_idx;
        out["speed"] = cube.speed;
        j = std::move(out);
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("FutureCube to_json error: %1").arg(e.what());
    }
}

void from_json(const nlohmann::json& j, FutureCube& cube) {
    try {
        if (!j.is_object()) {
            // Only an object holds a zone: the library's lookup raises its type error, and
            // the record stays as it was.
            (void)j.value("name", std::string());
            return;
        }
        if (const nlohmann::json* number = beyondDouble(j)) {
            // A number where a zone should be: reported like any other non-object.
            REDUCE_WARNING()
                << " "
                << QString("FutureCube from_json error: %1").arg(beyondDoubleProblem(*number));
            return;
        }
        ZoneReader in(j, Q_FUNC_INFO);
        std::string name;
        in.read("name", name);  // missing or unreadable: the empty name
        cube.name = QString::fromStdString(name);
        in.setZoneName(cube.name);
        cube.feature.reset();
        cube.feature_name.clear();
        in.read("feature_name", cube.feature_name);
        in.read("pose", cube.pose);
        in.read("x_plus", cube.x_plus);
        in.read("x_minus", cube.x_minus);
        in.read("y_plus", cube.y_plus);
        in.read("y_minus", cube.y_minus);
        in.read("z_plus", cube.z_plus);
        in.read("z_minus", cube.z_minus);
        in.read("disable", cube.disable);
        in.read("visible", cube.visible);
        in.read("color_idx", cube.color_idx);
        if (!in.read("speed", cube.speed, ", speed set to 0.01 m/s")) {
            cube.speed = kUnreadableSpeed;
        }
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("FutureCube from_json error: %1").arg(e.what());
    }
}

void to_json(nlohmann::json& j, const QList<FutureCube>& cubes) {
    j = nlohmann::json::array();
    try {
        for (const auto& cube : cubes) {
            nlohmann::json element;
            to_json(element, cube);
            j.push_back(std::move(element));
        }
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("QList<FutureCube> to_json error: %1").arg(e.what());
    }
}

void from_json(const nlohmann::json& j, QList<FutureCube>& cubes) {
    cubes.clear();
    try {
        const auto readOne = [&cubes](const nlohmann::json& element) {
            FutureCube cube;
            tZoneIndex = cubes.size();
            from_json(element, cube);
            tZoneIndex = -1;
            cubes.append(cube);
        };
        if ((j.is_array() || j.is_object()) && beyondDouble(j) == nullptr) {
            // Objects are walked by their member values, in key order.
            for (const auto& element : j) {
                readOne(element);
            }
        } else if (!j.is_null()) {
            readOne(j);
        }
    } catch (const std::exception& e) {
        REDUCE_WARNING() << " " << QString("QList<FutureCube> from_json error: %1").arg(e.what());
    }
}

nlohmann::json parseStoredZones(const std::string& text) {
    // One pass outside strings; a number token is the run of characters a number can hold.
    // Only a token with an exponent or longer than any double's digits can overflow.
    constexpr std::size_t kLongestInRange = 309;
    std::string marked;
    std::size_t copied = 0;
    bool inString = false;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            continue;
        }
        std::size_t end = i;
        bool exponent = false;
        while (end < size && inNumber(text[end])) {
            exponent = exponent || text[end] == 'e' || text[end] == 'E';
            ++end;
        }
        if ((exponent || end - i >= kLongestInRange) &&
            overflowsDouble(text.data() + i, text.data() + end)) {
            marked.append(text, copied, i - copied);
            nlohmann::json stand = nlohmann::json::object();
            stand[kBeyondDouble] = text.substr(i, end - i);
            marked += stand.dump();
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) {
        return nlohmann::json::parse(text);
    }
    marked.append(text, copied, std::string::npos);
    return nlohmann::json::parse(marked);
}
