#pragma once

#include <QColor>
#include <QVector3D>
#include <map>
#include <string>

namespace Qt3DCore {
class QEntity;
class QNode;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QGeometryRenderer;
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

// A cylinder of `radius` (m) and length 1 m along its own y axis, centred on its origin: the
// mesh of every rod of that radius, which placeRod stretches to its length. Owned by `owner`.
Qt3DRender::QGeometryRenderer* rodMesh(float radius, Qt3DCore::QNode* owner);

// A cylinder whose ends are set by placeRod.
struct Rod {
    Qt3DCore::QEntity* entity = nullptr;
    Qt3DCore::QTransform* transform = nullptr;
};
// `mesh` (a rodMesh) and `material` belong to the caller, who may share them between rods.
Rod addRod(Qt3DCore::QEntity* parent, Qt3DRender::QGeometryRenderer* mesh,
           Qt3DRender::QMaterial* material, Qt3DRender::QLayer* layer);
// Places the rod's axis from `from` to `to`, in its parent's frame (m).
void placeRod(const Rod& rod, const QVector3D& from, const QVector3D& to);

// The twelve edges of a box of `size` (m) centred on the origin of `box` and along its
// axes, as rods of `mesh` (a rodMesh) drawn with `material` (both the caller's, and may be
// shared), under `box`.
void addBoxEdges(Qt3DCore::QEntity* box, Qt3DRender::QLayer* layer, const QVector3D& size,
                 Qt3DRender::QMaterial* material, Qt3DRender::QGeometryRenderer* mesh);

// Takes every entity under `parent` out of the scene and deletes it once the event loop runs
// (Qt3D's aspects may still refer to it until then).
void clearChildren(Qt3DCore::QEntity* parent);
// The same for the entity of `name` in `entities`, which forgets it; nothing when there is none.
void eraseEntity(std::map<std::string, Qt3DCore::QEntity*>& entities, const std::string& name);

}  // namespace solid
}  // namespace host
}  // namespace quarvel
