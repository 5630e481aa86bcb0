#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QVector3D>
#include <map>
#include <string>
#include <vector>

namespace Qt3DCore {
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QAttribute;
class QBuffer;
class QGeometryRenderer;
class QLayer;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class SceneCache3D;

// The slow-down shells drawn in the 3D view, one per zone name: the outline of the surface at
// a distance from a box (shellOutline), as thin unlit lines in one colour. A shell's line mesh
// is owned by the scene's root, not by the shell: an erased shell's mesh is kept and the next
// shell drawn has its points replaced in place, so that there are never more meshes than the
// most shells shown at once and no geometry is destroyed while the scene lives (a geometry
// deleted while Qt3D's jobs still worked on it corrupted memory).
class ShellOutlines3D {
public:
    // Meshes owned by `root`, parts from `cache`, drawn in `layer`, until detach().
    void attach(Qt3DCore::QEntity* root, SceneCache3D* cache, Qt3DRender::QLayer* layer);
    // The scene went, and its meshes with it.
    void detach();

    // Draws the shell of `name` under `parent`: the outline at `distance` (m) around a box of
    // `extent` (m) placed by `placement`, in `colour`; its earlier shell goes. Nothing is drawn
    // when the outline is empty.
    void draw(const std::string& name, Qt3DCore::QEntity* parent, const QMatrix4x4& placement,
              const QVector3D& extent, float distance, const QColor& colour);
    // Takes the shell of `name` out of the scene, its mesh kept for the next shell.
    void erase(const std::string& name);
    // Takes every shell out of the scene, as erase() does.
    void eraseAll();
    // Forgets every shell, their meshes kept: for a rebuild that has deleted the entities.
    void forget();

    // The shells in the scene now.
    std::size_t drawn() const { return entities_.size(); }
    // The colour the shell of `name` is drawn in; invalid when it has none.
    QColor colourOf(const std::string& name) const;

private:
    // A shell's outline: line segments whose points are replaced in place.
    struct LineMesh {
        Qt3DRender::QGeometryRenderer* renderer = nullptr;
        Qt3DRender::QBuffer* buffer = nullptr;
        Qt3DRender::QAttribute* position = nullptr;
    };
    LineMesh takeMesh();

    Qt3DCore::QEntity* root_ = nullptr;
    SceneCache3D* cache_ = nullptr;
    Qt3DRender::QLayer* layer_ = nullptr;
    std::map<std::string, Qt3DCore::QEntity*> entities_;
    std::map<std::string, QColor> colours_;
    // The meshes of the shells drawn, by zone name, and those of shells since erased.
    std::map<std::string, LineMesh> meshes_;
    std::vector<LineMesh> spare_;
};

}  // namespace host
}  // namespace quarvel
