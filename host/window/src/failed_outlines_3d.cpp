#include "quarvel/host/window/failed_outlines_3d.h"

#include <QVector3D>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <cmath>

#include "quarvel/host/window/name_cards_3d.h"
#include "quarvel/host/window/scene_cache_3d.h"
#include "quarvel/host/window/scene_geometry.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {

void FailedOutlines3D::attach(Qt3DCore::QEntity* root, SceneCache3D* cache, NameCards3D* cards,
                              Qt3DRender::QLayer* opaque, Qt3DRender::QLayer* translucent) {
    root_ = root;
    cache_ = cache;
    cards_ = cards;
    opaque_ = opaque;
    translucent_ = translucent;
    rebuild();
}

void FailedOutlines3D::detach() {
    root_ = nullptr;
    cache_ = nullptr;
    cards_ = nullptr;
    opaque_ = translucent_ = nullptr;
}

void FailedOutlines3D::set(std::vector<FailedZoneOutline> zones) {
    zones_ = std::move(zones);
    rebuild();
}

void FailedOutlines3D::rebuild() {
    if (!root_) return;
    solid::clearChildren(root_);
    for (const FailedZoneOutline& zone : zones_) {
        if (zone.pose.size() != 6 || zone.size.size() != 3) continue;
        bool drawable = true;
        for (const double v : zone.pose) drawable = drawable && std::isfinite(v);
        for (const double v : zone.size) drawable = drawable && std::isfinite(v) && v > 0.0;
        if (!drawable) continue;
        auto* box = new Qt3DCore::QEntity(root_);
        box->setObjectName(QStringLiteral("failed zone"));
        auto* placement = new Qt3DCore::QTransform(box);
        placement->setMatrix(scene::matrixOf(zone.pose));
        box->addComponent(placement);
        const QVector3D extent(static_cast<float>(zone.size[0]), static_cast<float>(zone.size[1]),
                               static_cast<float>(zone.size[2]));
        solid::addBoxEdges(box, opaque_, extent + QVector3D(1, 1, 1) * (2 * kGap),
                           cache_->unlitMaterial(colour()), cache_->rodMesh(kEdgeRadius));
        if (!zone.label.isEmpty()) {
            cards_->add(root_, translucent_, zone.label,
                        scene::labelAbove(zone.pose, zone.size, 0.0f), kLabelClearance);
        }
    }
}

}  // namespace host
}  // namespace quarvel
