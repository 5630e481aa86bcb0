#pragma once

// Reading the 3D view's frames in the display tests: colours at the projection of a world
// point (base frame, m) with the view's camera.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/render_view3d.h"

namespace testfiles {

// Zone "Red" (colour 3, #FF6F61), 0.2 m each way, centred at (0.3, -0.3, 0.1) with nothing
// else near it: its frame "Table" lies half a metre behind it, at (-0.2, -0.3, 0). `monitor`:
// the braking settings as stored (none: the page's defaults).
inline std::shared_ptr<quarvel::host::InstallationDocument> redZoneDocument(
    const std::string& monitor = {}) {
    const nlohmann::json red = {
        {"name", "Red"},    {"feature_name", "Table"}, {"pose", {0.3, -0.3, 0.1, 0, 0, 0}},
        {"x_plus", 0.6},    {"x_minus", 0.4},          {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 0.2},           {"z_minus", 0.0},
        {"disable", false}, {"visible", true},         {"color_idx", 3},
        {"speed", 0.2}};
    auto doc = std::make_shared<quarvel::host::InstallationDocument>();
    doc->features = {quarvel::host::FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}},
                     quarvel::host::FeatureSpec{"Table", {-0.2, -0.3, 0.0, 0, 0, 0}}};
    doc->nodes["Reduce"]["cubes"] = nlohmann::json::array({red}).dump();
    if (!monitor.empty()) doc->nodes["Reduce"]["monitor"] = monitor;
    return doc;
}

// Manhattan distance of two colours over red, green and blue.
inline double colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The least colour distance to `colour` among the pixels within two of the world point's
// projection: thin parts (edges, axes, lines one pixel wide) may fall a pixel off it.
inline double nearestColour(const QImage& frame, quarvel::host::RenderView3D& view,
                            const QVector3D& world, const QColor& colour) {
    QPointF pixel;
    double best = 1e9;
    if (!view.camera().project(world, frame.size(), pixel)) return best;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p = pixel.toPoint() + QPoint(dx, dy);
            if (frame.rect().contains(p))
                best = std::min(best, colourDistance(frame.pixelColor(p), colour));
        }
    }
    return best;
}

// Pixels of the name cards' text colour inside the projection of a card `clearance` above
// `anchor`, at the scale the view draws it and turned to the camera as the view turns it; -1
// when the card is not in view.
inline int cardTextPixels(const QImage& frame, quarvel::host::RenderView3D& view,
                          const QVector3D& anchor, float clearance) {
    using quarvel::host::RenderView3D;
    const float scale = view.cardScale(anchor);
    const QVector3D centre = view.cardCentre(anchor, clearance);
    const QVector3D towards = view.camera().eye - centre;
    const QVector3D across = QVector3D(-towards.y(), towards.x(), 0.0f).normalized() *
                             (RenderView3D::kCardWidth / 2 * scale);
    const QVector3D up(0.0f, 0.0f, RenderView3D::kCardHeight / 2 * scale);
    QPointF a, b;
    if (!view.camera().project(centre - across + up, frame.size(), a) ||
        !view.camera().project(centre + across - up, frame.size(), b)) {
        return -1;
    }
    const QRect card = QRectF(a, b).normalized().toRect() & frame.rect();
    int count = 0;
    for (int y = card.top(); y <= card.bottom(); ++y) {
        for (int x = card.left(); x <= card.right(); ++x) {
            if (colourDistance(frame.pixelColor(x, y), QColor(50, 50, 50)) < 90) ++count;
        }
    }
    return count;
}

}  // namespace testfiles
