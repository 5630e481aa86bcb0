#include "c_numeric_scope.h"

namespace quarvel {
namespace controller {

// Lua formats numbers with snprintf and reads them with strtod and localeconv's decimal point,
// all of which follow the calling thread's locale once uselocale has given it one. The new
// locale is a copy of the one in force with only LC_NUMERIC replaced, so character classes and
// case mapping (string.upper and the like) stay as the host set them.
CNumericScope::CNumericScope() {
    locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (base == static_cast<locale_t>(nullptr)) {
        return;
    }
    numeric_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (numeric_ == static_cast<locale_t>(nullptr)) {
        freelocale(base);  // newlocale frees its base only on success
        return;
    }
    previous_ = uselocale(numeric_);
}

CNumericScope::~CNumericScope() {
    if (numeric_ == static_cast<locale_t>(nullptr)) {
        return;
    }
    uselocale(previous_);
    freelocale(numeric_);
}

}  // namespace controller
}  // namespace quarvel
