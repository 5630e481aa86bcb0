#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "lumo/platform_export.h"

namespace lumo {
namespace tarv_scope {

// Judges text typed on an on-screen keyboard. Text is UTF-8.
class LUMO_PLATFORM_EXPORT InputValidator {
public:
    virtual ~InputValidator();
    virtual bool isValid(std::string text) = 0;
    // Message to show for `text`; empty when there is nothing to say.
    virtual std::string getMessage(std::string text) = 0;
};

// Accepts a number within [min, max] of the pair `range` returns, asked at every check.
class LUMO_PLATFORM_EXPORT DoubleRangeValidator : public InputValidator {
public:
    using Range = std::function<std::pair<double, double>()>;
    explicit DoubleRangeValidator(Range range);
    bool isValid(std::string text) override;
    std::string getMessage(std::string text) override;
    // The range [min, max] in force now, as the checks use it; empty when the validator
    // was made without one (it then accepts nothing). Lets a keyboard show the range
    // before anything is typed.
    std::optional<std::pair<double, double>> range() const;

private:
    Range range_;
};

}  // namespace tarv_scope
}  // namespace lumo
