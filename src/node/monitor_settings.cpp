/*
 * Turns the monitor's three braking figures and its zone rule into compact JSON text and back, and
 * computes from them how far before a zone slowing begins. One lookup from member to field serves
 * the getter, the checked setter and the reader, so a figure is tied to its storage in a single
 * place. Reading starts from the defaults and puts each number it finds through the checked
 * setter; a number the setter refuses is replaced by the cautious end of its range. Writing leaves
 * the zone-number rule out, which is why reading takes an absent rule as that one.
 */
#include "node/monitor_settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "node/future_cube.h"

namespace {

// This order decides the order in which damaged members are reported. It does not affect the
// stored text, because nlohmann's default object sorts its keys.
constexpr std::array<MonitorSettings::Member, 3> kMembers = {MonitorSettings::BrakingAcc,
                                                             MonitorSettings::DelayCompensation,
                                                             MonitorSettings::DistanceMargin};

// Returns a reference so that reading and writing share one mapping. A value outside the
// enumeration would end at braking_acc, as BrakingAcc itself does.
double& field(MonitorSettings& settings, MonitorSettings::Member member) {
    switch (member) {
        case MonitorSettings::DelayCompensation:
            return settings.delay_compensation;
        case MonitorSettings::DistanceMargin:
            return settings.distance_margin;
        case MonitorSettings::BrakingAcc:
            break;
    }
    return settings.braking_acc;
}

}  // namespace

// The cautious end differs because of brakingDistance: delay and margin are added, so their
// highest value lengthens the distance, while braking_acc is a divisor, so its lowest does. At 1
// m/s the braking term is 0.25 m with 2.0 m/s² but 5 m with 0.1. A lowest value above zero also
// keeps that division defined.
MonitorSettings::Range MonitorSettings::range(Member member) {
    switch (member) {
        case DelayCompensation:
            return {0.0, 0.5, 0.5};
        case DistanceMargin:
            return {0.0, 0.5, 0.5};
        case BrakingAcc:
            break;
    }
    return {0.1, 20.0, 0.1};
}

const char* MonitorSettings::precedenceText(Precedence precedence) {
    return precedence == Precedence::LowestLimit ? "lowest_limit" : "zone_number";
}

const char* MonitorSettings::key(Member member) {
    switch (member) {
        case DelayCompensation:
            return "delay_compensation";
        case DistanceMargin:
            return "distance_margin";
        case BrakingAcc:
            break;
    }
    return "braking_acc";
}

bool MonitorSettings::inRange(Member member, double value) {
    const Range r = range(member);
    return std::isfinite(value) && value >= r.lowest && value <= r.highest;
}

double MonitorSettings::value(Member member) const {
    // The cast only lets this const getter share field(); the reference is read at once and
    // nothing is written through it.
    return field(const_cast<MonitorSettings&>(*this), member);
}

bool MonitorSettings::set(Member member, double value) {
    if (!inRange(member, value)) {
        return false;
    }
    field(*this, member) = value;
    return true;
}

MonitorSettings MonitorSettings::fromText(const std::string& text, std::vector<Member>* damaged,
                                          bool* precedenceDamaged) {
    MonitorSettings settings;
    if (precedenceDamaged != nullptr) {
        *precedenceDamaged = false;
    }
    if (text.empty()) {
        return settings;
    }
    nlohmann::json document;
    try {
        // The zones' reader: a number beyond a double becomes a non-number, so it costs only
        // its member.
        document = parseStoredZones(text);
    } catch (const nlohmann::json::exception&) {
        // Null is not an object, so the loop below gives each figure its cautious value and the
        // rule falls to LowestLimit.
        document = nullptr;
    }
    for (Member member : kMembers) {
        if (document.is_object()) {
            const auto it = document.find(key(member));
            if (it == document.end()) {
                continue;
            }
            // The type is tested first because get<double>() throws on a string, and this call is
            // outside the try block. A stored braking_acc of 25 is a number, but set() refuses it
            // as above 20, so it ends as 0.1.
            if (it->is_number() && settings.set(member, it->get<double>())) {
                continue;
            }
        }
        // Damaged: the value that never lets the robot react later than the operator meant.
        field(settings, member) = range(member).cautious;
        if (damaged != nullptr) {
            damaged->push_back(member);
        }
    }
    // The rule: a member that names neither rule is read as the one under which every zone
    // counts, the reading that never lets a zone be entered faster than its own limit allows.
    const auto it = document.is_object() ? document.find(precedenceKey()) : document.end();
    // An object without the key keeps the ZoneNumber default and is not reported as damaged.
    if (document.is_object() && it == document.end()) {
        return settings;
    }
    // The object test must come first: without an object the iterator is the end position and must
    // not be dereferenced.
    if (document.is_object() && it->is_string() && *it == precedenceText(Precedence::ZoneNumber)) {
        settings.precedence = Precedence::ZoneNumber;
        return settings;
    }
    // Both a stored "lowest_limit" and a damaged rule arrive here with the same result; only the
    // flag below tells them apart.
    settings.precedence = Precedence::LowestLimit;
    if (precedenceDamaged != nullptr) {
        *precedenceDamaged = !(document.is_object() && it->is_string() &&
                               *it == precedenceText(Precedence::LowestLimit));
    }
    return settings;
}

std::string MonitorSettings::toText() const {
    nlohmann::json document = nlohmann::json::object();
    for (Member member : kMembers) {
        document[key(member)] = value(member);
    }
    if (precedence == Precedence::LowestLimit) {
        document[precedenceKey()] = precedenceText(precedence);
    }
    return document.dump();
}

// With the defaults, 1 m/s gives 0.25 + 0.01 + 0.01 = 0.27 m; at standstill only the margin
// remains.
double MonitorSettings::brakingDistance(double speed) const {
    return speed * speed / (2.0 * braking_acc) + speed * delay_compensation + distance_margin;
}

std::string shortestDecimal(double value) {
    // std::to_chars is locale-independent and gives the shortest text that reads back.
    std::array<char, 64> buffer{};
    // The shortest form of a double needs at most 24 characters, so 64 always suffice and the
    // error code needs no check. No terminator is written, hence the string is built from the end
    // pointer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}
