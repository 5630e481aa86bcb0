#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <map>
#include <vector>

namespace Qt3DCore {
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class QCuboidMesh;
class QPlaneMesh;
}  // namespace Qt3DExtras
namespace Qt3DRender {
class QGeometryRenderer;
class QLayer;
class QMaterial;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

// The parts the 3D view's entities share, made on first use and owned by the scene's root, so
// that they go with it: one material per colour (lit, for boxes and triads; unlit, for what
// must show one exact colour; unlit for lines), one rod mesh per radius, the unit cube every
// box scales, the name cards' plane and one painted name texture per name; and the boxes and
// triads built from them. A mesh, material or texture made for each redraw was never handed
// back in full by Qt3D's OpenGL renderer (its vertex array objects, textures and shader
// programs), and memory climbed with every change of a zone.
class SceneCache3D {
public:
    explicit SceneCache3D(Qt3DCore::QEntity* root);

    Qt3DCore::QEntity* root() const { return root_; }
    // Boxes and triads: a white ambient term over the diffuse colour, no highlight; a colour
    // with alpha below 1 is translucent.
    Qt3DRender::QMaterial* material(const QColor& colour);
    // The unlit material in `colour`, for what must show exactly that colour: the zones'
    // edges, the failed zones' outlines, the arm.
    Qt3DRender::QMaterial* unlitMaterial(const QColor& colour);
    // One flat colour without light, for line meshes (which have no normals).
    Qt3DRender::QMaterial* lineMaterial(const QColor& colour);
    // The mesh of every rod of `radius` (m): zone edges and the arm.
    Qt3DRender::QGeometryRenderer* rodMesh(float radius);
    // The name cards' plane, `width` by `height` (m) at its first use.
    Qt3DExtras::QPlaneMesh* cardMesh(float width, float height);
    // The material that shows `name` on a card, shared by every card of that name. Those no
    // card shows are dropped once there are more than kNameCards.
    Qt3DRender::QMaterial* nameMaterial(const QString& name);
    static constexpr size_t kNameCards = 32;

    // A box of `size` placed by `placement`, drawn in one colour, under `parent`.
    Qt3DCore::QEntity* cuboid(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
                              const QMatrix4x4& placement, const QVector3D& size,
                              const QColor& colour);
    // Three axes from the pose's origin (base frame, m and rad): x red, y green, z blue.
    void triad(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
               const std::vector<double>& pose, float length, float thickness);

private:
    Qt3DCore::QEntity* root_;
    Qt3DExtras::QCuboidMesh* unitCube_ = nullptr;
    Qt3DExtras::QPlaneMesh* cardMesh_ = nullptr;
    std::map<unsigned int, Qt3DRender::QMaterial*> materials_;
    std::map<unsigned int, Qt3DRender::QMaterial*> unlitMaterials_;
    std::map<unsigned int, Qt3DRender::QMaterial*> lineMaterials_;
    std::map<float, Qt3DRender::QGeometryRenderer*> rodMeshes_;
    std::map<QString, Qt3DRender::QMaterial*> nameMaterials_;
};

}  // namespace host
}  // namespace quarvel
