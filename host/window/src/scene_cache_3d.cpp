#include "quarvel/host/window/scene_cache_3d.h"

#include <QFontMetrics>
#include <QPainter>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QEffect>
#include <Qt3DRender/QGraphicsApiFilter>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QPaintedTextureImage>
#include <Qt3DRender/QParameter>
#include <Qt3DRender/QRenderPass>
#include <Qt3DRender/QShaderProgram>
#include <Qt3DRender/QTechnique>
#include <Qt3DRender/QTexture>

#include "quarvel/host/window/scene_geometry.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {
namespace {

using Qt3DCore::QEntity;

// Boxes and triads: a white ambient term over the diffuse colour, no highlight. Qt3D lights a
// scene without lights of its own with a default one, which shades the faces a little
// differently; the parts that must show one exact colour use solid::unlitMaterial.
Qt3DRender::QMaterial* flat(const QColor& colour, QEntity* owner) {
    QColor opaque = colour;
    opaque.setAlphaF(1.0);
    if (colour.alphaF() < 1.0) {
        auto* m = new Qt3DExtras::QPhongAlphaMaterial(owner);
        m->setAmbient(Qt::white);
        m->setDiffuse(opaque);
        m->setSpecular(Qt::black);
        m->setShininess(0);
        m->setAlpha(static_cast<float>(colour.alphaF()));
        return m;
    }
    auto* m = new Qt3DExtras::QPhongMaterial(owner);
    m->setAmbient(Qt::white);
    m->setDiffuse(opaque);
    m->setSpecular(Qt::black);
    m->setShininess(0);
    return m;
}

// A frame's name, painted dark on a transparent card.
class NameImage : public Qt3DRender::QPaintedTextureImage {
public:
    NameImage(const QString& name, Qt3DCore::QNode* parent)
        : Qt3DRender::QPaintedTextureImage(parent), name_(name) {
        setSize(QSize(256, 64));
    }

protected:
    void paint(QPainter* painter) override {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRect(QPoint(), size()), Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        QFont font("DejaVu Sans");
        font.setPixelSize(40);
        painter->setFont(font);
        painter->setPen(QColor(50, 50, 50));
        // A long name is cut with an ellipsis rather than clipped at the card's edges.
        const QString shown =
            QFontMetrics(font).elidedText(name_, Qt::ElideRight, size().width() - 8);
        painter->drawText(QRect(QPoint(), size()), Qt::AlignCenter, shown);
    }

private:
    QString name_;
};

// One flat colour without light, for lines: the Qt3DExtras materials want normals, or
// texture coordinates, which lines do not have.
Qt3DRender::QMaterial* makeLineMaterial(const QColor& colour, Qt3DCore::QNode* owner) {
    auto* material = new Qt3DRender::QMaterial(owner);
    auto* effect = new Qt3DRender::QEffect(material);
    const auto technique = [effect](Qt3DRender::QGraphicsApiFilter::OpenGLProfile profile,
                                    int major, int minor, const char* vertex,
                                    const char* fragment) {
        auto* t = new Qt3DRender::QTechnique(effect);
        t->graphicsApiFilter()->setApi(Qt3DRender::QGraphicsApiFilter::OpenGL);
        t->graphicsApiFilter()->setProfile(profile);
        t->graphicsApiFilter()->setMajorVersion(major);
        t->graphicsApiFilter()->setMinorVersion(minor);
        auto* pass = new Qt3DRender::QRenderPass(t);
        auto* program = new Qt3DRender::QShaderProgram(pass);
        program->setVertexShaderCode(vertex);
        program->setFragmentShaderCode(fragment);
        pass->setShaderProgram(program);
        t->addRenderPass(pass);
        effect->addTechnique(t);
    };
    technique(Qt3DRender::QGraphicsApiFilter::CoreProfile, 3, 2,
              "#version 150 core\n"
              "in vec3 vertexPosition;\n"
              "uniform mat4 modelViewProjection;\n"
              "void main() { gl_Position = modelViewProjection * vec4(vertexPosition, 1.0); }\n",
              "#version 150 core\n"
              "uniform vec4 lineColour;\n"
              "out vec4 fragColour;\n"
              "void main() { fragColour = lineColour; }\n");
    technique(Qt3DRender::QGraphicsApiFilter::NoProfile, 2, 0,
              "#version 110\n"
              "attribute vec3 vertexPosition;\n"
              "uniform mat4 modelViewProjection;\n"
              "void main() { gl_Position = modelViewProjection * vec4(vertexPosition, 1.0); }\n",
              "#version 110\n"
              "uniform vec4 lineColour;\n"
              "void main() { gl_FragColor = lineColour; }\n");
    material->addParameter(new Qt3DRender::QParameter(
        QStringLiteral("lineColour"),
        QVector4D(static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()),
                  static_cast<float>(colour.blueF()), 1.0f),
        material));
    material->setEffect(effect);
    return material;
}

}  // namespace

SceneCache3D::SceneCache3D(QEntity* root) : root_(root) {}

Qt3DRender::QMaterial* SceneCache3D::material(const QColor& colour) {
    // One material per colour, shared by every part of that colour: a Qt3D material is a
    // whole effect with its shader program, too much to make for each box.
    auto& shared = materials_[colour.rgba()];
    if (!shared) shared = flat(colour, root_);
    return shared;
}

Qt3DRender::QMaterial* SceneCache3D::unlitMaterial(const QColor& colour) {
    // Shared as the boxes' materials are: made for each redraw of a zone, the edges' painted
    // textures were kept by Qt3D's backend and memory climbed with every redraw.
    auto& shared = unlitMaterials_[colour.rgba()];
    if (!shared) shared = solid::unlitMaterial(colour, root_);
    return shared;
}

Qt3DRender::QGeometryRenderer* SceneCache3D::rodMesh(float radius) {
    auto& shared = rodMeshes_[radius];
    if (!shared) shared = solid::rodMesh(radius, root_);
    return shared;
}

Qt3DRender::QMaterial* SceneCache3D::nameMaterial(const QString& name) {
    // A card's texture is a painted image that Qt3D's backend keeps as long as the texture
    // lives, and cards are drawn again on every redraw of a zone, a unit switch or a page
    // open: one texture per card made memory climb with each. Cards of one name share it.
    const auto found = nameMaterials_.find(name);
    if (found != nameMaterials_.end()) return found->second;
    if (nameMaterials_.size() >= kNameCards) {
        for (auto it = nameMaterials_.begin(); it != nameMaterials_.end();) {
            if (it->second->entities().isEmpty()) {
                delete it->second;
                it = nameMaterials_.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto* material = new Qt3DExtras::QTextureMaterial(root_);
    auto* texture = new Qt3DRender::QTexture2D(material);
    texture->addTextureImage(new NameImage(name, texture));
    texture->setMagnificationFilter(Qt3DRender::QAbstractTexture::Linear);
    texture->setMinificationFilter(Qt3DRender::QAbstractTexture::Linear);
    material->setTexture(texture);
    material->setAlphaBlendingEnabled(true);
    nameMaterials_[name] = material;
    return material;
}

Qt3DRender::QMaterial* SceneCache3D::lineMaterial(const QColor& colour) {
    // Shared by every line of a colour, as the boxes' materials are.
    auto& shared = lineMaterials_[colour.rgba()];
    if (!shared) shared = makeLineMaterial(colour, root_);
    return shared;
}

Qt3DExtras::QPlaneMesh* SceneCache3D::cardMesh(float width, float height) {
    if (!cardMesh_) {
        cardMesh_ = new Qt3DExtras::QPlaneMesh(root_);
        cardMesh_->setWidth(width);
        cardMesh_->setHeight(height);
    }
    return cardMesh_;
}

QEntity* SceneCache3D::cuboid(QEntity* parent, Qt3DRender::QLayer* layer,
                              const QMatrix4x4& placement, const QVector3D& size,
                              const QColor& colour) {
    if (!unitCube_) unitCube_ = new Qt3DExtras::QCuboidMesh(root_);
    auto* e = new QEntity(parent);
    auto* t = new Qt3DCore::QTransform(e);
    QMatrix4x4 m = placement;
    m.scale(size);
    t->setMatrix(m);
    e->addComponent(unitCube_);
    e->addComponent(t);
    e->addComponent(material(colour));
    e->addComponent(layer);
    return e;
}

// Three axes from the pose's origin: x red, y green, z blue.
void SceneCache3D::triad(QEntity* parent, Qt3DRender::QLayer* layer,
                         const std::vector<double>& pose, float length, float thickness) {
    const QMatrix4x4 base = scene::matrixOf(pose);
    const QColor colours[3] = {QColor(230, 40, 40), QColor(40, 180, 40), QColor(40, 90, 230)};
    for (int axis = 0; axis < 3; ++axis) {
        QMatrix4x4 m = base;
        QVector3D centre;
        QVector3D size(thickness, thickness, thickness);
        centre[axis] = length / 2;
        size[axis] = length;
        m.translate(centre);
        cuboid(parent, layer, m, size, colours[axis]);
    }
}

}  // namespace host
}  // namespace quarvel
