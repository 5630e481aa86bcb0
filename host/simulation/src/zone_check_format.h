#pragma once

// How the zone check writes numbers and moves text between Qt and the standard library: numbers
// with a decimal point and no grouping, whatever the locale.

#include <QString>
#include <cstddef>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace quarvel {
namespace host {
namespace check_format {

inline std::string str(const QString& text) { return text.toStdString(); }
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// A stream that writes numbers with a decimal point and no grouping, whatever the locale.
inline std::ostringstream classicStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

inline std::string number(double value, int decimals) {
    std::ostringstream out = classicStream();
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Shortest of up to six significant digits, as an operator would type it.
inline std::string figure(double value) {
    std::ostringstream out = classicStream();
    out << std::setprecision(6) << value;
    return out.str();
}

inline std::string padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) {
        return text;
    }
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace check_format
}  // namespace host
}  // namespace quarvel
