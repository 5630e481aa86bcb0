#include "quarvel/host/simulation/zone_check_advice.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zone_check_format.h"

namespace quarvel {
namespace host {

using namespace check_format;

namespace {

// The advice of mendingAdvice, worded in SI as the command line prints it (units null), or
// with every figure in `units`.
std::string mendingAdviceIn(const controller::CheckReport& report, const CheckFigures& figures,
                            const AdviceUnits* units) {
    // A figure with its unit as the page shows it.
    const auto shown = [](double value, const ShownUnit& unit) {
        return qs(figure(value * unit.perSi)) + " " + qs(unit.name);
    };
    if (report.cancelled || !report.error.empty()) {
        return {};
    }
    double excess = 0.0;
    bool braking = false;
    for (const auto& row : report.rows) {
        braking =
            braking || (report.rule == controller::ZoneRule::LowestLimit ? row.failed > 0
                                                                         : row.causes.braking > 0);
        excess = std::max(excess, row.worstFailedExcess);
    }
    if (!braking) {
        return {};
    }
    const controller::CheckOptions& robot = figures.options;
    const double planned = figures.monitor.deceleration.value_or(2.0);
    const double reaction = figures.monitor.reaction.value_or(0.01);
    const double margin = figures.monitor.margin.value_or(0.01);
    // Whole millimetres above `metres`.
    const auto wholeMillimetres = [](double metres) {
        return std::ceil(metres * 1000.0 + 1.0) / 1000.0;
    };
    const bool outside =
        robot.deceleration < kPageLowestDeceleration || robot.latency > kPageHighestReaction;
    if (outside) {
        // The page's closest figures plan the slow-down from speed v at v²/(2a) + v·t + m,
        // where the robot needs v²/(2A) + v·T to stop: the margin must make up the largest
        // difference up to the highest speed, and where even the page's largest margin does
        // not, the highest speed must come down to where it does.
        const double a =
            std::clamp(robot.deceleration, kPageLowestDeceleration, kPageHighestDeceleration);
        const double t = std::clamp(robot.latency, 0.0, kPageHighestReaction);
        const auto missing = [&](double v) {
            return v * v / (2.0 * robot.deceleration) + v * robot.latency - v * v / (2.0 * a) -
                   v * t;
        };
        constexpr int kSteps = 1000;
        double needed = 0.0;
        for (int i = 1; i <= kSteps; ++i) {
            needed = std::max(needed, missing(robot.maxSpeed * i / kSteps));
        }
        const QString head =
            units
                ? QCoreApplication::translate(
                      "ZoneCheck",
                      "The robot brakes at %1 after %2, beyond what the node's page takes "
                      "(braking deceleration %3 to %4, reaction time up to %5).")
                      .arg(shown(robot.deceleration, units->deceleration),
                           shown(robot.latency, units->time),
                           shown(kPageLowestDeceleration, units->deceleration),
                           shown(kPageHighestDeceleration, units->deceleration),
                           shown(kPageHighestReaction, units->time))
                : QCoreApplication::translate(
                      "ZoneCheck",
                      "The robot brakes at %1 m/s^2 after %2 s, beyond what the node's page "
                      "takes (braking deceleration %3 to %4 m/s^2, reaction time up to %5 s).")
                      .arg(qs(figure(robot.deceleration)), qs(figure(robot.latency)),
                           qs(figure(kPageLowestDeceleration)),
                           qs(figure(kPageHighestDeceleration)), qs(figure(kPageHighestReaction)));
        const double wanted = wholeMillimetres(needed);
        if (wanted <= kPageHighestMargin) {
            if (units) {
                return str(head + " " +
                           QCoreApplication::translate(
                               "ZoneCheck",
                               "Enter %1 and %2 with a distance margin of %3 instead: the "
                               "monitor then slows down early enough up to %4.")
                               .arg(shown(a, units->deceleration), shown(t, units->time),
                                    shown(wanted, units->length),
                                    shown(robot.maxSpeed, units->speed)));
            }
            return str(head + " " +
                       QCoreApplication::translate(
                           "ZoneCheck",
                           "Enter %1 m/s^2 and %2 s with a distance margin of %3 m instead: the "
                           "monitor then slows down early enough up to %4 m/s.")
                           .arg(qs(figure(a)), qs(figure(t)), qs(figure(wanted)),
                                qs(figure(robot.maxSpeed))));
        }
        // The highest speed at which the largest margin still covers the difference.
        double fastest = 0.0;
        for (int i = 1; i <= kSteps; ++i) {
            const double v = robot.maxSpeed * i / kSteps;
            if (missing(v) > kPageHighestMargin) {
                break;
            }
            fastest = v;
        }
        fastest = std::floor(fastest * 1000.0) / 1000.0;
        if (units) {
            return str(head + " " +
                       QCoreApplication::translate(
                           "ZoneCheck",
                           "No margin the page takes covers it at %1: enter %2, %3 and a "
                           "distance margin of %4, and keep the TCP at or below %5.")
                           .arg(shown(robot.maxSpeed, units->speed), shown(a, units->deceleration),
                                shown(t, units->time), shown(kPageHighestMargin, units->length),
                                shown(fastest, units->speed)));
        }
        return str(head + " " +
                   QCoreApplication::translate(
                       "ZoneCheck",
                       "No margin the page takes covers it at %1 m/s: enter %2 m/s^2, %3 s and a "
                       "distance margin of %4 m, and keep the TCP at or below %5 m/s.")
                       .arg(qs(figure(robot.maxSpeed)), qs(figure(a)), qs(figure(t)),
                            qs(figure(kPageHighestMargin)), qs(figure(fastest))));
    }
    if (planned > robot.deceleration || reaction < robot.latency) {
        if (units) {
            return str(
                QCoreApplication::translate(
                    "ZoneCheck",
                    "Enter the robot's figures on the node's page: braking deceleration %1 and "
                    "reaction time %2 (the installation has %3 and %4).")
                    .arg(shown(std::min(robot.deceleration, kPageHighestDeceleration),
                               units->deceleration),
                         shown(robot.latency, units->time), shown(planned, units->deceleration),
                         shown(reaction, units->time)));
        }
        return str(QCoreApplication::translate(
                       "ZoneCheck",
                       "Enter the robot's figures on the node's page: braking deceleration %1 "
                       "m/s^2 and reaction time %2 s (the installation has %3 m/s^2 and %4 s).")
                       .arg(qs(figure(std::min(robot.deceleration, kPageHighestDeceleration))),
                            qs(figure(robot.latency)), qs(figure(planned)), qs(figure(reaction))));
    }
    const double wanted = wholeMillimetres(margin + excess);
    if (wanted > kPageHighestMargin) {
        if (units) {
            return str(QCoreApplication::translate(
                           "ZoneCheck",
                           "The installation already plans with the robot's braking; raise its "
                           "distance margin from %1 to the page's largest, %2, and lower the "
                           "robot's highest speed: %3 would be needed.")
                           .arg(shown(margin, units->length),
                                shown(kPageHighestMargin, units->length),
                                shown(wanted, units->length)));
        }
        return str(
            QCoreApplication::translate(
                "ZoneCheck",
                "The installation already plans with the robot's braking; raise its "
                "distance margin from %1 m to the page's largest, %2 m, and lower the "
                "robot's highest speed: %3 m would be needed.")
                .arg(qs(figure(margin)), qs(figure(kPageHighestMargin)), qs(figure(wanted))));
    }
    if (units) {
        return str(QCoreApplication::translate(
                       "ZoneCheck",
                       "The installation already plans with the robot's braking; raise its "
                       "distance margin from %1 to %2.")
                       .arg(shown(margin, units->length), shown(wanted, units->length)));
    }
    return str(QCoreApplication::translate(
                   "ZoneCheck",
                   "The installation already plans with the robot's braking; raise its distance "
                   "margin from %1 m to %2 m.")
                   .arg(qs(figure(margin)), qs(figure(wanted))));
}

}  // namespace

std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures) {
    return mendingAdviceIn(report, figures, nullptr);
}

std::string mendingAdvice(const controller::CheckReport& report, const CheckFigures& figures,
                          const AdviceUnits& units) {
    return mendingAdviceIn(report, figures, &units);
}

}  // namespace host
}  // namespace quarvel
