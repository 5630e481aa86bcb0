#include "quarvel/host/window/solid_parts_3d.h"

#include <QPainter>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QPaintedTextureImage>
#include <Qt3DRender/QTexture>
#include <algorithm>
#include <vector>

#include "quarvel/host/window/slow_down_shells.h"

namespace quarvel {
namespace host {
namespace solid {
namespace {

// A texture of one colour: the texture material draws it without light.
class SolidColour : public Qt3DRender::QPaintedTextureImage {
public:
    SolidColour(const QColor& colour, Qt3DCore::QNode* parent)
        : Qt3DRender::QPaintedTextureImage(parent), colour_(colour) {
        setSize(QSize(4, 4));
    }

protected:
    void paint(QPainter* painter) override { painter->fillRect(QRect(QPoint(), size()), colour_); }

private:
    QColor colour_;
};

}  // namespace

Qt3DRender::QMaterial* unlitMaterial(const QColor& colour, Qt3DCore::QNode* owner) {
    auto* material = new Qt3DExtras::QTextureMaterial(owner);
    auto* texture = new Qt3DRender::QTexture2D(material);
    texture->addTextureImage(new SolidColour(colour, texture));
    material->setTexture(texture);
    return material;
}

Qt3DRender::QGeometryRenderer* rodMesh(float radius, Qt3DCore::QNode* owner) {
    auto* mesh = new Qt3DExtras::QCylinderMesh(owner);
    mesh->setRadius(radius);
    mesh->setLength(1.0f);  // stretched to each rod's length by its transform
    mesh->setSlices(24);
    return mesh;
}

Rod addRod(Qt3DCore::QEntity* parent, Qt3DRender::QGeometryRenderer* mesh,
           Qt3DRender::QMaterial* material, Qt3DRender::QLayer* layer) {
    Rod rod;
    rod.entity = new Qt3DCore::QEntity(parent);
    rod.transform = new Qt3DCore::QTransform(rod.entity);
    rod.entity->addComponent(mesh);
    rod.entity->addComponent(rod.transform);
    rod.entity->addComponent(material);
    rod.entity->addComponent(layer);
    return rod;
}

void placeRod(const Rod& rod, const QVector3D& from, const QVector3D& to) {
    // Qt3D's cylinder is centred on its origin along its own y axis.
    const float length = (to - from).length();
    rod.transform->setTranslation((from + to) / 2);
    if (length > 0.0f) {
        rod.transform->setRotation(QQuaternion::rotationTo(QVector3D(0, 1, 0), to - from));
    }
    rod.transform->setScale3D(QVector3D(1.0f, std::max(length, 1e-6f), 1.0f));
}

void addBoxEdges(Qt3DCore::QEntity* box, Qt3DRender::QLayer* layer, const QVector3D& size,
                 Qt3DRender::QMaterial* material, Qt3DRender::QGeometryRenderer* mesh) {
    // The outline at no distance is the box's twelve edges, two points each.
    const std::vector<QVector3D> edges = shellOutline(size, 0.0f);
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
        placeRod(addRod(box, mesh, material, layer), edges[i], edges[i + 1]);
    }
}

void clearChildren(Qt3DCore::QEntity* parent) {
    for (auto* child : parent->childNodes()) {
        if (auto* entity = qobject_cast<Qt3DCore::QEntity*>(child)) {
            entity->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
            entity->deleteLater();
        }
    }
}

void eraseEntity(std::map<std::string, Qt3DCore::QEntity*>& entities, const std::string& name) {
    const auto it = entities.find(name);
    if (it == entities.end()) return;
    it->second->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
    it->second->deleteLater();
    entities.erase(it);
}

}  // namespace solid
}  // namespace host
}  // namespace quarvel
