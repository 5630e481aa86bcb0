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

Rod addRod(Qt3DCore::QEntity* parent, Qt3DRender::QMaterial* material, Qt3DRender::QLayer* layer,
           float radius) {
    Rod rod;
    rod.entity = new Qt3DCore::QEntity(parent);
    auto* mesh = new Qt3DExtras::QCylinderMesh(rod.entity);
    mesh->setRadius(radius);
    mesh->setLength(1.0f);  // stretched to each rod's length by its transform
    mesh->setSlices(24);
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
                 Qt3DRender::QMaterial* material, float radius) {
    const QVector3D half = size / 2;
    // Along each axis, the four edges at the corners of the other two.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float su : {-1.0f, 1.0f}) {
            for (const float sv : {-1.0f, 1.0f}) {
                QVector3D from;
                from[u] = su * half[u];
                from[v] = sv * half[v];
                QVector3D to = from;
                from[axis] = -half[axis];
                to[axis] = half[axis];
                placeRod(addRod(box, material, layer, radius), from, to);
            }
        }
    }
}

}  // namespace solid
}  // namespace host
}  // namespace quarvel
