#pragma once

#include <QColor>
#include <QVector3D>

namespace Qt3DCore {
class QEntity;
class QNode;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QLayer;
class QMaterial;
}  // namespace Qt3DRender

// Parts of the 3D view drawn in one exact colour: the robot arm and the zones' edges.
namespace quarvel {
namespace host {
namespace solid {

// A material that shows `colour` as it is, without light. Qt3D lights its Phong materials
// with a default light when the scene has none, so their shade varies across a curved part.
Qt3DRender::QMaterial* unlitMaterial(const QColor& colour, Qt3DCore::QNode* owner);

// A cylinder of fixed radius whose ends are set by placeRod.
struct Rod {
    Qt3DCore::QEntity* entity = nullptr;
    Qt3DCore::QTransform* transform = nullptr;
};
Rod addRod(Qt3DCore::QEntity* parent, Qt3DRender::QMaterial* material, Qt3DRender::QLayer* layer,
           float radius);
// Places the rod's axis from `from` to `to`, in its parent's frame (m).
void placeRod(const Rod& rod, const QVector3D& from, const QVector3D& to);

// The twelve edges of a box of `size` (m) centred on the origin of `box` and along its
// axes, as rods of `radius` drawn with `material` (which the caller owns and may share),
// under `box`.
void addBoxEdges(Qt3DCore::QEntity* box, Qt3DRender::QLayer* layer, const QVector3D& size,
                 Qt3DRender::QMaterial* material, float radius);

}  // namespace solid
}  // namespace host
}  // namespace quarvel
