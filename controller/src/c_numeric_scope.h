#pragma once

// Number formatting and parsing of the C library with a decimal point, for the calling thread
// only.

#include <locale.h>

namespace quarvel {
namespace controller {

// While alive, the calling thread formats and parses numbers (printf, strtod, localeconv) as
// in the "C" locale; its other categories stay as they were. The process locale is never
// touched, so other threads (the GUI, render threads, other simulations) are not affected.
// Must be destroyed on the thread that made it. When the C library cannot make the locale,
// the scope does nothing.
class CNumericScope {
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t numeric_ = static_cast<locale_t>(nullptr);
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

}  // namespace controller
}  // namespace quarvel
