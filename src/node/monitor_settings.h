#pragma once

#include <string>
#include <vector>

// The robot's braking figures the monitor plans with, for the whole installation, and the rule
// for zones that lie together. They are stored beside the zones under the data-model key
// "monitor" as one compact JSON object
// {"braking_acc":…,"delay_compensation":…,"distance_margin":…} (sorted keys, shortest numbers),
// with "precedence":"lowest_limit" added when that rule is chosen.
struct MonitorSettings {
    // Which limit applies where the TCP is in or braking for more than one zone.
    enum class Precedence {
        // The lowest-numbered zone hit sets the speed; the others are not judged. Stored as
        // "zone_number", or as no member at all (every installation from before the choice).
        ZoneNumber,
        // Every enabled zone is judged every cycle by its distance alone, whatever the heading:
        // the maximum never exceeds, for any zone, the speed from which the robot still brakes
        // to the zone's limit within that distance less the margin. Stored as "lowest_limit".
        LowestLimit,
    };

    // Deceleration the robot reaches when the maximum linear velocity drops, m/s².
    double braking_acc = 2.0;
    // Time from the monitor setting a new maximum to the robot starting to brake, s.
    double delay_compensation = 0.01;
    // Distance added in front of every zone, m.
    double distance_margin = 0.01;
    // A missing member means the zone-number rule; a node created afresh stores LowestLimit.
    Precedence precedence = Precedence::ZoneNumber;

    bool operator==(const MonitorSettings& other) const {
        return braking_acc == other.braking_acc && delay_compensation == other.delay_compensation &&
               distance_margin == other.distance_margin && precedence == other.precedence;
    }
    bool operator!=(const MonitorSettings& other) const { return !(*this == other); }

    // The stored key of the rule and its two texts.
    static const char* precedenceKey() { return "precedence"; }
    static const char* precedenceText(Precedence precedence);

    // The three figures, in the order above.
    enum Member { BrakingAcc = 0, DelayCompensation, DistanceMargin };

    struct Range {
        double lowest;
        double highest;
        // The value a damaged member takes: the one that makes the robot react earliest.
        double cautious;
    };
    // 0.1 to 20 m/s², 0 to 0.5 s, 0 to 0.5 m.
    static Range range(Member member);
    // "braking_acc", "delay_compensation", "distance_margin".
    static const char* key(Member member);
    static bool inRange(Member member, double value);

    double value(Member member) const;
    // Sets a member when `value` is finite and within its range; false (and unchanged) else.
    bool set(Member member, double value);

    // Reads the stored text. Empty text means every default. A member that is missing takes its
    // default; one that is present but damaged (wrong type, beyond a double, outside its range)
    // takes its cautious value and is added to `damaged`. A damaged "precedence" (not one of
    // its two texts) means LowestLimit and sets *precedenceDamaged. Text that is not a JSON
    // object counts as damaged in every member. Never throws.
    static MonitorSettings fromText(const std::string& text, std::vector<Member>* damaged = nullptr,
                                    bool* precedenceDamaged = nullptr);
    // The stored form: compact JSON, keys sorted, shortest numbers that read back; the
    // zone-number rule adds no member, so its text is the one stored before the choice existed.
    std::string toText() const;

    // Distance before a zone at which the monitor starts to slow a TCP moving at `speed`
    // (m/s): speed²/(2·braking_acc) + speed·delay_compensation + distance_margin, m.
    double brakingDistance(double speed) const;
};

// `value` in the shortest decimal form that reads back to the same double, with a point
// whatever the locale ("2", "0.01", "0.5", "1e-05"); for script and display text.
std::string shortestDecimal(double value);
