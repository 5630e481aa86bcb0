#include "quarvel/host/window/slow_down_shells.h"

#include <quarvel/controller/simulator.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/simulation/zone_check_text.h"
#include "quarvel/host/window/render_view3d.h"

namespace quarvel {
namespace host {

double slowDownDistance(double speed, double deceleration, double reaction, double margin) {
    if (!std::isfinite(speed) || !std::isfinite(deceleration) || !std::isfinite(reaction) ||
        !std::isfinite(margin) || !(deceleration > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The monitor's own formula, the one the run log and the zone check use.
    return controller::slowDownDistance({deceleration, reaction, margin}, std::max(speed, 0.0));
}

std::map<std::string, double> slowDownDistances(const std::string& script,
                                                const InstallationDocument& document,
                                                double speed) {
    std::map<std::string, double> distances;
    const controller::MonitorPlan plan = controller::readMonitorPlan(script);
    const controller::MonitorBraking& braking = plan.braking;
    if (!braking.deceleration) return distances;
    // A monitor without the other two lines plans without them.
    const double distance = slowDownDistance(
        speed, *braking.deceleration, braking.reaction.value_or(0.0), braking.margin.value_or(0.0));
    if (!std::isfinite(distance)) return distances;
    const std::vector<controller::Zone>& zones = plan.zones;
    const std::vector<std::string> names = zoneNames(document, zones);
    for (std::size_t i = 0; i < zones.size() && i < names.size(); ++i) {
        // "zone <n>": a zone of the script that no stored zone matches has no box to follow.
        if (names[i] == "zone " + std::to_string(zones[i].number)) continue;
        distances.emplace(names[i], distance);
    }
    return distances;
}

std::vector<QVector3D> shellOutline(const QVector3D& size, float distance, int arcSegments) {
    std::vector<QVector3D> lines;
    if (!std::isfinite(size.x()) || !std::isfinite(size.y()) || !std::isfinite(size.z()) ||
        !std::isfinite(distance)) {
        return lines;
    }
    const QVector3D half = size / 2;
    if (!(distance > 0.0f)) {
        // The box itself: along each axis, the four edges at the corners of the other two.
        for (int axis = 0; axis < 3; ++axis) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            for (const float su : {-1.0f, 1.0f}) {
                for (const float sv : {-1.0f, 1.0f}) {
                    QVector3D from;
                    from[u] = su * half[u];
                    from[v] = sv * half[v];
                    QVector3D to = from;
                    from[axis] = -half[axis];
                    to[axis] = half[axis];
                    lines.push_back(from);
                    lines.push_back(to);
                }
            }
        }
        return lines;
    }
    // Each face's rectangle, pushed out along its normal: the flat part of the shell.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float side : {-1.0f, 1.0f}) {
            QVector3D corners[4];
            const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int c = 0; c < 4; ++c) {
                corners[c][axis] = side * (half[axis] + distance);
                corners[c][u] = signs[c][0] * half[u];
                corners[c][v] = signs[c][1] * half[v];
            }
            for (int c = 0; c < 4; ++c) {
                lines.push_back(corners[c]);
                lines.push_back(corners[(c + 1) % 4]);
            }
        }
    }
    // Around each edge of the box a quarter cylinder joins the two faces that meet there; its
    // ends, quarter circles about the edge's end points, are also where the spheres round the
    // corners. Drawn at both ends of every edge.
    const int pieces = std::max(1, arcSegments);
    constexpr float kQuarter = static_cast<float>(M_PI / 2);
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float su : {-1.0f, 1.0f}) {
            for (const float sv : {-1.0f, 1.0f}) {
                for (const float end : {-1.0f, 1.0f}) {
                    QVector3D centre;
                    centre[axis] = end * half[axis];
                    centre[u] = su * half[u];
                    centre[v] = sv * half[v];
                    const auto point = [&](int k) {
                        const float angle = kQuarter * static_cast<float>(k) / pieces;
                        QVector3D p = centre;
                        p[u] += su * distance * std::cos(angle);
                        p[v] += sv * distance * std::sin(angle);
                        return p;
                    };
                    for (int k = 0; k < pieces; ++k) {
                        lines.push_back(point(k));
                        lines.push_back(point(k + 1));
                    }
                }
            }
        }
    }
    return lines;
}

SlowDownShells::SlowDownShells(RenderView3D* view, QObject* parent)
    : QObject(parent), view_(view) {}

void SlowDownShells::setInstallation(std::weak_ptr<OpenInstallation> installation) {
    installation_ = std::move(installation);
    refresh();
}

void SlowDownShells::refreshSoon() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this]() { refresh(); });
}

void SlowDownShells::refresh() {
    pending_ = false;
    // Hidden shells need no script: the node writes it anew when they are shown again.
    if (!view_->slowDownShellsShown()) return;
    const std::shared_ptr<OpenInstallation> installation = installation_.lock();
    if (!installation || !installation->node || !installation->document) {
        speed_ = 0.0;
        view_->setSlowDownDistances({});
        return;
    }
    speed_ = installation->motion ? installation->motion->getTcpMaxLinearVelocity() : 0.0;
    std::map<std::string, double> distances;
    try {
        distances = slowDownDistances(installation->generateScript().text(),
                                      *installation->document, speed_);
    } catch (...) {
        // A node that cannot write its fragment now shows no shells; the window reports what
        // the node throws where the operator asked for something.
    }
    view_->setSlowDownDistances(std::move(distances));
}

}  // namespace host
}  // namespace quarvel
