#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "lumo/tarv_scope/input_validator.h"

// The keypad check of one face of the current zone, in the unit shown: a number within the
// faces' range whose box keeps a thickness along the face's axis, a plus face more than the
// thinnest zone above its minus face and a minus face as far below its plus face. A refusal
// for the order names the other face and where it lies.
class FaceValidator : public lumo::tarv_scope::DoubleRangeValidator {
public:
    struct Limits {
        double most = 0.0;      // faces lie within [-most, most]
        double thinnest = 0.0;  // the least thickness of a zone
        // The other face of the axis; empty while no zone is shown, and then only the range
        // counts.
        std::optional<double> opposite;
        std::string unit;  // the unit's symbol, for the message
    };
    using LimitsOf = std::function<Limits()>;

    // `face` and `oppositeFace` name the two faces in messages ("X+", "X-"); `plus` is whether
    // this face is the plus face of its axis.
    FaceValidator(LimitsOf limits, std::string face, std::string oppositeFace, bool plus);

    std::string getMessage(std::string text) override;

private:
    // The range the limits allow: [-most, most], narrowed by the other face.
    static std::pair<double, double> rangeOf(const Limits& limits, bool plus);

    LimitsOf limits_;
    std::string face_;
    std::string oppositeFace_;
    bool plus_;
};
