#include "quarvel/host/window/shell_outlines_3d.h"

#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>
#include <Qt3DRender/QGeometry>
#include <Qt3DRender/QGeometryRenderer>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QMaterial>

#include "quarvel/host/window/scene_cache_3d.h"
#include "quarvel/host/window/slow_down_shells.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {
namespace {

// Writes line segments, two points each, into a shell's mesh.
void setLinePoints(Qt3DRender::QBuffer* buffer, Qt3DRender::QAttribute* position,
                   const std::vector<QVector3D>& points) {
    QByteArray data(static_cast<int>(points.size() * 3 * sizeof(float)), Qt::Uninitialized);
    auto* f = reinterpret_cast<float*>(data.data());
    for (const QVector3D& p : points) {
        *f++ = p.x();
        *f++ = p.y();
        *f++ = p.z();
    }
    buffer->setData(data);
    position->setCount(static_cast<uint>(points.size()));
}

}  // namespace

void ShellOutlines3D::attach(Qt3DCore::QEntity* root, SceneCache3D* cache,
                             Qt3DRender::QLayer* layer) {
    root_ = root;
    cache_ = cache;
    layer_ = layer;
}

void ShellOutlines3D::detach() {
    root_ = nullptr;
    cache_ = nullptr;
    layer_ = nullptr;
    entities_.clear();
    colours_.clear();
    meshes_.clear();
    spare_.clear();
}

QColor ShellOutlines3D::colourOf(const std::string& name) const {
    const auto found = colours_.find(name);
    return found == colours_.end() ? QColor() : found->second;
}

void ShellOutlines3D::erase(const std::string& name) {
    solid::eraseEntity(entities_, name);
    colours_.erase(name);
    const auto mesh = meshes_.find(name);
    if (mesh == meshes_.end()) return;
    spare_.push_back(mesh->second);
    meshes_.erase(mesh);
}

void ShellOutlines3D::eraseAll() {
    for (auto it = entities_.begin(); it != entities_.end();) {
        const std::string name = (it++)->first;
        erase(name);
    }
}

void ShellOutlines3D::forget() {
    entities_.clear();
    colours_.clear();
    for (const auto& entry : meshes_) spare_.push_back(entry.second);
    meshes_.clear();
}

ShellOutlines3D::LineMesh ShellOutlines3D::takeMesh() {
    LineMesh mesh;
    if (!spare_.empty()) {
        mesh = spare_.back();
        spare_.pop_back();
        return mesh;
    }
    mesh.renderer = new Qt3DRender::QGeometryRenderer(root_);
    mesh.renderer->setPrimitiveType(Qt3DRender::QGeometryRenderer::Lines);
    auto* geometry = new Qt3DRender::QGeometry(mesh.renderer);
    mesh.buffer = new Qt3DRender::QBuffer(geometry);
    mesh.position = new Qt3DRender::QAttribute(geometry);
    mesh.position->setName(Qt3DRender::QAttribute::defaultPositionAttributeName());
    mesh.position->setVertexBaseType(Qt3DRender::QAttribute::Float);
    mesh.position->setVertexSize(3);
    mesh.position->setAttributeType(Qt3DRender::QAttribute::VertexAttribute);
    mesh.position->setBuffer(mesh.buffer);
    mesh.position->setByteStride(3 * sizeof(float));
    geometry->addAttribute(mesh.position);
    mesh.renderer->setGeometry(geometry);
    return mesh;
}

void ShellOutlines3D::draw(const std::string& name, Qt3DCore::QEntity* parent,
                           const QMatrix4x4& placement, const QVector3D& extent, float distance,
                           const QColor& colour) {
    erase(name);
    if (!root_ || !parent) return;
    const std::vector<QVector3D> lines = shellOutline(extent, distance);
    if (lines.empty()) return;
    auto* shell = new Qt3DCore::QEntity(parent);
    shell->setObjectName(QStringLiteral("slow-down shell"));
    auto* transform = new Qt3DCore::QTransform(shell);
    transform->setMatrix(placement);
    shell->addComponent(transform);
    const LineMesh mesh = takeMesh();
    setLinePoints(mesh.buffer, mesh.position, lines);
    meshes_[name] = mesh;
    shell->addComponent(mesh.renderer);
    colours_[name] = colour;
    // Material per colour, shared as the boxes' are.
    shell->addComponent(cache_->lineMaterial(colour));
    shell->addComponent(layer_);
    entities_[name] = shell;
}

}  // namespace host
}  // namespace quarvel
