#include "quarvel/host/window/name_cards_3d.h"

#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QMaterial>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "quarvel/host/window/scene_cache_3d.h"

namespace quarvel {
namespace host {

float NameCards3D::scale(const scene::Camera& camera, const QVector3D& anchor) {
    const float distance = (camera.eye - anchor).length();
    return std::min(kMostScale, std::max(kLeastScale, distance / kDistance));
}

QVector3D NameCards3D::centre(const scene::Camera& camera, const QVector3D& anchor,
                              float clearance) {
    return anchor + QVector3D(0.0f, 0.0f, clearance * scale(camera, anchor));
}

NameCards3D::NameCards3D(SceneCache3D& cache, const scene::Camera& camera)
    : cache_(cache), camera_(camera) {}

void NameCards3D::add(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer, const QString& name,
                      const QVector3D& anchor, float clearance) {
    auto* label = new Qt3DCore::QEntity(parent);
    label->setObjectName(QStringLiteral("name card"));
    auto* t = new Qt3DCore::QTransform(label);
    label->addComponent(cache_.cardMesh(kWidth, kHeight));
    label->addComponent(cache_.nameMaterial(name));
    label->addComponent(t);
    label->addComponent(layer);
    // Those deleted with their zone's redraw go first, so that the list stays as long as the
    // cards shown.
    cards_.erase(std::remove_if(cards_.begin(), cards_.end(),
                                [](const Card& card) {
                                    return !card.transform || !card.transform->parent() ||
                                           !card.transform->parent()->parent();
                                }),
                 cards_.end());
    cards_.push_back({t, anchor, clearance});
    place(cards_.back());
}

void NameCards3D::place() {
    for (const Card& card : cards_) place(card);
}

void NameCards3D::place(const Card& card) {
    if (!card.transform) return;
    const float factor = scale(camera_, card.anchor);
    const QVector3D at = card.anchor + QVector3D(0.0f, 0.0f, card.clearance * factor);
    QMatrix4x4 m;
    m.translate(at);
    // Turned about the vertical towards the camera: the plane's text reads from -y at 0.
    const QVector3D towards = camera_.eye - at;
    if (std::abs(towards.x()) + std::abs(towards.y()) > 1e-6f) {
        m.rotate(qRadiansToDegrees(std::atan2(towards.x(), -towards.y())), 0, 0, 1);
    }
    // The plane lies in x-z; turned over so that its text reads from the camera.
    m.rotate(180.0f, 1, 0, 0);
    m.scale(factor);
    card.transform->setMatrix(m);
}

}  // namespace host
}  // namespace quarvel
