#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "quarvel/host/window/name_cards_3d.h"

namespace Qt3DCore {
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QLayer;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class NameCards3D;
class SceneCache3D;

// A zone that failed a check: its box (pose: centre in the base frame, m and rad, six
// values; size: its three extents along its own axes, m) and the cause to show beside it.
struct FailedZoneOutline {
    std::vector<double> pose;
    std::vector<double> size;
    QString label;
};

// The outlines of the zones that failed a check: each zone's box edges in opaque, unlit red
// (colour()), kGap (m) outside the box on every side so that the zone's own edges do not hide
// them, and its label on a name card kLabelClearance above the box, over the zone's own name
// card. An entry whose pose is not six finite values or whose size is not three finite
// positive extents is kept but drawn as nothing.
class FailedOutlines3D {
public:
    static constexpr float kGap = 0.01f;
    static constexpr float kEdgeRadius = 0.005f;
    // Above a zone's own card (at the cards' scale).
    static constexpr float kLabelClearance = NameCards3D::kBoxClearance + 0.08f;
    static QColor colour() { return QColor(230, 0, 0); }

    // Draws under `root` (an entity of the scene's own, emptied at each rebuild) with the
    // parts of `cache` and the cards of `cards`, the edges in `opaque` and the cards in
    // `translucent`, until detach(); these outlive the attachment.
    void attach(Qt3DCore::QEntity* root, SceneCache3D* cache, NameCards3D* cards,
                Qt3DRender::QLayer* opaque, Qt3DRender::QLayer* translucent);
    void detach();

    // Replaces the zones drawn; an empty list removes them.
    void set(std::vector<FailedZoneOutline> zones);
    const std::vector<FailedZoneOutline>& zones() const { return zones_; }
    // Draws the zones anew.
    void rebuild();

private:
    std::vector<FailedZoneOutline> zones_;
    Qt3DCore::QEntity* root_ = nullptr;
    SceneCache3D* cache_ = nullptr;
    NameCards3D* cards_ = nullptr;
    Qt3DRender::QLayer* opaque_ = nullptr;
    Qt3DRender::QLayer* translucent_ = nullptr;
};

}  // namespace host
}  // namespace quarvel
