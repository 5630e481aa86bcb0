#include "quarvel/host/window/tcp_trail_3d.h"

#include <QColor>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>

#include "quarvel/host/window/scene_cache_3d.h"
#include "quarvel/host/window/scene_geometry.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {
namespace {

using Qt3DCore::QEntity;

constexpr float kTrailThickness = 0.004f;

// A unit cube's placement for a trail segment from `from` to `to` (poses, m); false when
// the two points coincide.
bool trailSegmentPlacement(const std::vector<double>& from, const std::vector<double>& to,
                           QMatrix4x4& placement, float& length) {
    const QVector3D a = scene::pointIn(from, QVector3D());
    const QVector3D b = scene::pointIn(to, QVector3D());
    length = (b - a).length();
    if (!(length > 0.0f)) return false;
    placement = QMatrix4x4();
    placement.translate((a + b) / 2);
    placement.rotate(QQuaternion::rotationTo(QVector3D(1, 0, 0), (b - a) / length));
    return true;
}

}  // namespace

void TcpTrail3D::attach(QEntity* root, SceneCache3D* cache, Qt3DRender::QLayer* layer) {
    root_ = root;
    cache_ = cache;
    layer_ = layer;
    marker_ = tailEntity_ = nullptr;
    rebuild();
}

void TcpTrail3D::detach() {
    root_ = marker_ = tailEntity_ = nullptr;
    cache_ = nullptr;
    layer_ = nullptr;
}

void TcpTrail3D::rebuild() {
    if (!root_) return;
    solid::clearChildren(root_);
    marker_ = nullptr;
    tailEntity_ = nullptr;
    if (tcp_.size() < 6) return;
    for (size_t i = 1; i < trail_.size(); ++i) addSegment(trail_[i - 1], trail_[i]);
    placeTail();
    placeMarker();
}

void TcpTrail3D::placeMarker() {
    if (!root_ || tcp_.size() < 6) return;
    if (!marker_) {
        // A small tool triad (x red, y green, z blue, the tool's approach direction) on a
        // dark core, so the TCP shows its orientation as well as its position.
        marker_ = new QEntity(root_);
        marker_->addComponent(new Qt3DCore::QTransform(marker_));
        cache_->triad(marker_, layer_, {0, 0, 0, 0, 0, 0}, kAxisLength, kAxisThickness);
        cache_->cuboid(marker_, layer_, QMatrix4x4(), QVector3D(1, 1, 1) * 1.8f * kAxisThickness,
                       QColor(20, 20, 20));
    }
    marker_->componentsOfType<Qt3DCore::QTransform>().first()->setMatrix(scene::matrixOf(tcp_));
}

QEntity* TcpTrail3D::addSegment(const std::vector<double>& from, const std::vector<double>& to) {
    QMatrix4x4 m;
    float length = 0.0f;
    if (!root_ || !trailSegmentPlacement(from, to, m, length)) return nullptr;
    return cache_->cuboid(root_, layer_, m, QVector3D(length, kTrailThickness, kTrailThickness),
                          QColor(255, 116, 0));
}

void TcpTrail3D::placeTail() {
    // One entity, moved to each new position: the trail's kept points would leave the last
    // stretch to the TCP empty.
    QMatrix4x4 m;
    float length = 0.0f;
    if (tail_.empty() || trail_.empty() ||
        !trailSegmentPlacement(trail_.back(), tail_, m, length)) {
        if (tailEntity_) {
            tailEntity_->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
            tailEntity_->deleteLater();
            tailEntity_ = nullptr;
        }
        return;
    }
    if (!tailEntity_) {
        tailEntity_ = addSegment(trail_.back(), tail_);
        return;
    }
    m.scale(length, kTrailThickness, kTrailThickness);
    tailEntity_->componentsOfType<Qt3DCore::QTransform>().first()->setMatrix(m);
}

void TcpTrail3D::thin() {
    // Each point a segment entity of its own: a run of an hour at a point every 10 ms
    // would be hundreds of thousands of them. Every second point goes, the first stays.
    std::vector<std::vector<double>> kept;
    kept.reserve(trail_.size() / 2 + 1);
    for (size_t i = 0; i < trail_.size(); i += 2) kept.push_back(std::move(trail_[i]));
    // The last point, when it went, is the tail until the next one is kept.
    const bool lastGone = trail_.size() % 2 == 0;
    if (lastGone) tail_ = std::move(trail_.back());
    trail_ = std::move(kept);
    stride_ *= 2;
    sinceKept_ = lastGone ? 1 : 0;
    rebuild();
}

void TcpTrail3D::set(const std::vector<double>& pose, bool trail) {
    if (pose.size() < 6) return;
    tcp_ = pose;
    if (trail) {
        if (trail_.empty() || ++sinceKept_ >= stride_) {
            if (!trail_.empty()) addSegment(trail_.back(), pose);
            trail_.push_back(pose);
            sinceKept_ = 0;
            tail_.clear();
        } else {
            tail_ = pose;
        }
        if (trail_.size() > kMostPoints) {
            thin();
        } else {
            placeTail();
        }
    }
    placeMarker();
}

size_t TcpTrail3D::segments() const {
    if (!root_) return 0;
    size_t segments = 0;
    for (auto* child : root_->childNodes()) {
        if (child != marker_ && qobject_cast<QEntity*>(child)) ++segments;
    }
    return segments;
}

void TcpTrail3D::clear() {
    tcp_.clear();
    trail_.clear();
    tail_.clear();
    stride_ = 1;
    sinceKept_ = 0;
    rebuild();
}

}  // namespace host
}  // namespace quarvel
