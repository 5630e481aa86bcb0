// Fuzz target: the node's reader of its stored "monitor" text (the robot's braking figures).
//
// Whatever the stored text, reading never throws and every figure it gives is within its
// range, so the monitor never plans with a braking it cannot have. Empty text gives the
// defaults; a figure stored well is read exactly; the figures read write back to text that
// reads again to the same figures with nothing damaged.

#include <cmath>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "node/monitor_settings.h"

namespace {

constexpr MonitorSettings::Member kMembers[] = {MonitorSettings::BrakingAcc,
                                                MonitorSettings::DelayCompensation,
                                                MonitorSettings::DistanceMargin};

std::string describe(const MonitorSettings& settings) { return settings.toText(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quarvel::fuzz::require;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<MonitorSettings::Member> damaged;
    MonitorSettings settings;
    try {
        settings = MonitorSettings::fromText(text, &damaged);
    } catch (const std::exception& error) {
        require(false, "reading never throws", error.what());
    }

    for (const auto member : kMembers) {
        require(MonitorSettings::inRange(member, settings.value(member)), "every figure in range",
                describe(settings));
    }
    require(damaged.size() <= 3, "each member damaged at most once");
    for (size_t i = 1; i < damaged.size(); ++i) {
        require(damaged[i - 1] < damaged[i], "damaged members listed once, in order");
    }
    for (const auto member : damaged) {
        require(settings.value(member) == MonitorSettings::range(member).cautious,
                "a damaged member takes its cautious value", describe(settings));
    }
    if (text.empty()) {
        require(settings == MonitorSettings() && damaged.empty(), "empty text: the defaults");
    }

    // A well-stored figure (a finite number within its range, in a JSON object) is read
    // exactly.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_object()) {
        for (const auto member : kMembers) {
            const auto it = document.find(MonitorSettings::key(member));
            if (it != document.end() && it->is_number() &&
                MonitorSettings::inRange(member, it->get<double>())) {
                require(settings.value(member) == it->get<double>(), "a good figure read exactly",
                        describe(settings));
            }
        }
    }

    // What is read writes back to text that reads to the same, with nothing damaged.
    const std::string stored = settings.toText();
    std::vector<MonitorSettings::Member> again;
    const MonitorSettings reread = MonitorSettings::fromText(stored, &again);
    require(reread == settings && again.empty(), "the written text reads back", stored);
    require(reread.toText() == stored, "writing is stable", stored);

    for (const double speed : {0.0, 0.01, 0.25, 1.0, 3.0}) {
        const double distance = settings.brakingDistance(speed);
        require(std::isfinite(distance) && distance >= settings.distance_margin,
                "a finite braking distance, at least the margin", describe(settings));
    }
    return 0;
}
