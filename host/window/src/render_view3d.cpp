#include "quarvel/host/window/render_view3d.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QCameraSelector>
#include <Qt3DRender/QClearBuffers>
#include <Qt3DRender/QEffect>
#include <Qt3DRender/QGeometry>
#include <Qt3DRender/QGeometryRenderer>
#include <Qt3DRender/QGraphicsApiFilter>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QLayerFilter>
#include <Qt3DRender/QNoDraw>
#include <Qt3DRender/QPaintedTextureImage>
#include <Qt3DRender/QParameter>
#include <Qt3DRender/QRenderCapture>
#include <Qt3DRender/QRenderPass>
#include <Qt3DRender/QRenderSettings>
#include <Qt3DRender/QRenderSurfaceSelector>
#include <Qt3DRender/QShaderProgram>
#include <Qt3DRender/QSortPolicy>
#include <Qt3DRender/QTechnique>
#include <Qt3DRender/QTexture>
#include <Qt3DRender/QViewport>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/window/robot_arm_3d.h"
#include "quarvel/host/window/slow_down_shells.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {
namespace {

using Qt3DCore::QEntity;

QColor colourOf(const std::vector<double>& rgba) {
    const auto at = [&](size_t i, double fallback) {
        const double v = i < rgba.size() ? rgba[i] : fallback;
        return std::isfinite(v) ? std::min(1.0, std::max(0.0, v)) : fallback;
    };
    return QColor::fromRgbF(at(0, 0), at(1, 0), at(2, 0), at(3, 1));
}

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

// One flat colour without light, for lines: the Qt3DExtras materials want normals, or
// texture coordinates, which lines do not have.
Qt3DRender::QMaterial* lineMaterial(const QColor& colour, Qt3DCore::QNode* owner) {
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

void clearChildren(QEntity* parent) {
    for (auto* child : parent->childNodes()) {
        if (auto* entity = qobject_cast<QEntity*>(child)) {
            entity->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
            entity->deleteLater();
        }
    }
}

}  // namespace

RenderView3D::RenderView3D() = default;

RenderView3D::~RenderView3D() {
    if (container_ && window_) {
        // Taking the 3D window down may deliver its last events (an expose on the offscreen
        // platform); they must not reach this view, which is half destroyed by then.
        window_->removeEventFilter(this);
    }
    if (container_ && container_->parent() == nullptr) {
        delete container_;
    }
}

QWidget* RenderView3D::widget() {
    if (!container_) {
        build();
    }
    return container_;
}

void RenderView3D::build() {
    window_ = new Qt3DExtras::Qt3DWindow();
    window_->defaultFrameGraph();  // replaced below
    window_->renderSettings()->setRenderPolicy(Qt3DRender::QRenderSettings::OnDemand);
    // Above the view, a bar with the button that brings the camera home (the Home key does
    // the same when the view has the focus); the view's own window takes the rest.
    container_ = new QWidget();
    container_->setObjectName("render_view3d");
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout();
    auto* home = new QToolButton(container_);
    home->setObjectName("pbn_view_home");
    home->setText(tr("Home view"));
    home->setToolTip(tr("Back to the default view of the robot and its zones (Home key)"));
    home->setMinimumHeight(32);
    home->setFocusPolicy(Qt::NoFocus);
    connect(home, &QToolButton::clicked, this, &RenderView3D::homeCamera);
    bar->addWidget(home);
    bar->addStretch(1);
    layout->addLayout(bar);
    QWidget* view = QWidget::createWindowContainer(window_, container_);
    view->setMinimumSize(200, 200);
    view->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view, 1);
    window_->installEventFilter(this);
    // A page that is destroyed with the view still in it takes the window along; the
    // next use builds a new one.
    connect(container_, &QObject::destroyed, this, [this]() {
        window_ = nullptr;
        root_ = staticRoot_ = pluginRoot_ = tcpRoot_ = tcpMarker_ = trailTailEntity_ = nullptr;
        failedRoot_ = nullptr;
        boxEntities_.clear();
        markerEntities_.clear();
        shellEntities_.clear();
        shellColours_.clear();
        shellMeshes_.clear();
        spareShellMeshes_.clear();
        lineMaterials_.clear();
        arm_.reset();
        emit armMoved();
        opaque_ = translucent_ = nullptr;
        capture_ = nullptr;
        unitCube_ = nullptr;
        cardMesh_ = nullptr;
        rodMeshes_.clear();
        materials_.clear();
        nameMaterials_.clear();
        unlitMaterials_.clear();
        cards_.clear();
    });

    root_ = new QEntity();
    opaque_ = new Qt3DRender::QLayer(root_);
    // Also for the parts that labels are made of.
    opaque_->setRecursive(true);
    translucent_ = new Qt3DRender::QLayer(root_);

    auto* surface = new Qt3DRender::QRenderSurfaceSelector();
    surface->setSurface(window_);
    auto* viewport = new Qt3DRender::QViewport(surface);
    auto* cameraSelector = new Qt3DRender::QCameraSelector(viewport);
    cameraSelector->setCamera(window_->camera());
    auto* clear = new Qt3DRender::QClearBuffers(cameraSelector);
    clear->setBuffers(Qt3DRender::QClearBuffers::ColorDepthBuffer);
    clear->setClearColor(background_);
    new Qt3DRender::QNoDraw(clear);
    auto* opaquePass = new Qt3DRender::QLayerFilter(cameraSelector);
    opaquePass->addLayer(opaque_);
    // Translucent boxes last, far ones first, so that near ones blend over them.
    auto* sort = new Qt3DRender::QSortPolicy(cameraSelector);
    sort->setSortTypes(
        QVector<Qt3DRender::QSortPolicy::SortType>{Qt3DRender::QSortPolicy::BackToFront});
    auto* translucentPass = new Qt3DRender::QLayerFilter(sort);
    translucentPass->addLayer(translucent_);
    capture_ = new Qt3DRender::QRenderCapture(translucentPass);
    window_->setActiveFrameGraph(surface);

    staticRoot_ = new QEntity(root_);
    pluginRoot_ = new QEntity(root_);
    tcpRoot_ = new QEntity(root_);
    failedRoot_ = new QEntity(root_);
    window_->setRootEntity(root_);
    applyCamera();
    rebuildStatic();
    rebuildPlugin();
    rebuildTcp();
    rebuildFailed();
    buildArm();
}

void RenderView3D::setRobot(const RobotDescription& robot) {
    robot_ = std::make_unique<RobotModel>(robot);
    buildArm();
}

void RenderView3D::buildArm() {
    arm_.reset();
    if (!root_ || !robot_) {
        emit armMoved();
        return;
    }
    arm_ = std::make_unique<RobotArm3D>(
        root_, opaque_, *robot_,
        RobotArm3D::Parts{[this](float radius) { return rodMesh(radius); },
                          [this](const QColor& colour) { return unlitMaterial(colour); }});
    arm_->applyOptions(options_ | kHostOptions);
    arm_->setMovedCallback([this]() { emit armMoved(); });
    emit armMoved();
}

std::vector<double> RenderView3D::armToolPose() const {
    if (!arm_) return {};
    return arm_->model().toolPose(arm_->joints());
}

void RenderView3D::homeCamera() {
    camera_ = scene::Camera();
    applyCamera();
}

void RenderView3D::applyCamera() {
    if (!window_) return;
    Qt3DRender::QCamera* cam = window_->camera();
    const QSize size = window_->size().isEmpty() ? QSize(640, 480) : window_->size();
    cam->lens()->setPerspectiveProjection(camera_.fieldOfView,
                                          static_cast<float>(size.width()) / size.height(),
                                          camera_.nearPlane, camera_.farPlane);
    cam->setPosition(camera_.eye);
    cam->setViewCenter(camera_.centre);
    cam->setUpVector(camera_.up);
    placeCards();
}

Qt3DRender::QMaterial* RenderView3D::material(const QColor& colour) {
    // One material per colour, shared by every part of that colour: a Qt3D material is a
    // whole effect with its shader program, too much to make for each box.
    auto& shared = materials_[colour.rgba()];
    if (!shared) shared = flat(colour, root_);
    return shared;
}

Qt3DRender::QMaterial* RenderView3D::unlitMaterial(const QColor& colour) {
    // Shared as the boxes' materials are: made for each redraw of a zone, the edges' painted
    // textures were kept by Qt3D's backend and memory climbed with every redraw.
    auto& shared = unlitMaterials_[colour.rgba()];
    if (!shared) shared = solid::unlitMaterial(colour, root_);
    return shared;
}

Qt3DRender::QGeometryRenderer* RenderView3D::rodMesh(float radius) {
    auto& shared = rodMeshes_[radius];
    if (!shared) shared = solid::rodMesh(radius, root_);
    return shared;
}

Qt3DRender::QMaterial* RenderView3D::nameMaterial(const QString& name) {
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

float RenderView3D::cardScale(const QVector3D& anchor) const {
    const float distance = (camera_.eye - anchor).length();
    return std::min(kMostCardScale, std::max(kLeastCardScale, distance / kCardDistance));
}

QVector3D RenderView3D::cardCentre(const QVector3D& anchor, float clearance) const {
    return anchor + QVector3D(0.0f, 0.0f, clearance * cardScale(anchor));
}

// A name on an upright card, drawn with the translucent parts, since the card around the text
// is clear. Its placement follows the camera (placeCards).
void RenderView3D::addNameCard(QEntity* parent, Qt3DRender::QLayer* layer, const QString& name,
                               const QVector3D& anchor, float clearance) {
    auto* label = new QEntity(parent);
    label->setObjectName(QStringLiteral("name card"));
    if (!cardMesh_) {
        cardMesh_ = new Qt3DExtras::QPlaneMesh(root_);
        cardMesh_->setWidth(kCardWidth);
        cardMesh_->setHeight(kCardHeight);
    }
    auto* t = new Qt3DCore::QTransform(label);
    label->addComponent(cardMesh_);
    label->addComponent(nameMaterial(name));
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
    placeCard(cards_.back());
}

void RenderView3D::placeCards() {
    for (const Card& card : cards_) placeCard(card);
}

void RenderView3D::placeCard(const Card& card) {
    if (!card.transform) return;
    const float scale = cardScale(card.anchor);
    const QVector3D centre = card.anchor + QVector3D(0.0f, 0.0f, card.clearance * scale);
    QMatrix4x4 m;
    m.translate(centre);
    // Turned about the vertical towards the camera: the plane's text reads from -y at 0.
    const QVector3D towards = camera_.eye - centre;
    if (std::abs(towards.x()) + std::abs(towards.y()) > 1e-6f) {
        m.rotate(qRadiansToDegrees(std::atan2(towards.x(), -towards.y())), 0, 0, 1);
    }
    // The plane lies in x-z; turned over so that its text reads from the camera.
    m.rotate(180.0f, 1, 0, 0);
    m.scale(scale);
    card.transform->setMatrix(m);
}

QEntity* RenderView3D::cuboid(QEntity* parent, Qt3DRender::QLayer* layer,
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
void RenderView3D::triad(QEntity* parent, Qt3DRender::QLayer* layer,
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

void RenderView3D::rebuildStatic() {
    if (!staticRoot_) return;
    clearChildren(staticRoot_);
    if (options_ & ShowBaseFrame) {
        triad(staticRoot_, opaque_, {0, 0, 0, 0, 0, 0}, 0.25f, 0.012f);
    }
    if (options_ & ShowFloorGrid) {
        // A 2 m floor grid, every 0.2 m.
        const QColor line(190, 196, 204);
        for (int i = -5; i <= 5; ++i) {
            QMatrix4x4 a, b;
            a.translate(i * 0.2f, 0, -0.001f);
            b.translate(0, i * 0.2f, -0.001f);
            cuboid(staticRoot_, opaque_, a, QVector3D(0.003f, 2.0f, 0.001f), line);
            cuboid(staticRoot_, opaque_, b, QVector3D(2.0f, 0.003f, 0.001f), line);
        }
    }
    const std::vector<FeatureSpec> none;
    for (const auto& frame : document_ ? document_->features : none) {
        const bool tool = frame.name == "Tool";
        if (frame.name == "Base" || !(options_ & (tool ? ShowToolFrame : ShowFrames))) continue;
        triad(staticRoot_, opaque_, frame.pose, 0.1f, 0.006f);
        // The name on a card above the frame's origin.
        addNameCard(staticRoot_, translucent_, QString::fromStdString(frame.name),
                    scene::pointIn(frame.pose, QVector3D()), kFrameLabelClearance);
    }
}

void RenderView3D::rebuildPlugin() {
    if (!pluginRoot_) return;
    clearChildren(pluginRoot_);
    boxEntities_.clear();
    markerEntities_.clear();
    forgetShells();
    for (const auto& entry : markers_) drawMarker(entry.first);
    for (const auto& entry : boxes_) drawBox(entry.first);
}

void RenderView3D::drawBox(const std::string& name) {
    eraseEntity(boxEntities_, name);
    eraseShell(name);
    const auto box = boxes_.find(name);
    if (!pluginRoot_ || !(options_ & ShowPluginScene) || box == boxes_.end() ||
        box->second.size.size() < 3) {
        return;
    }
    const auto& size = box->second.size;
    const QColor colour = colourOf(box->second.rgba);
    const QVector3D extent(static_cast<float>(size[0]), static_cast<float>(size[1]),
                           static_cast<float>(size[2]));
    auto* group = new QEntity(pluginRoot_);
    // The zone's own frame holds the box, scaled to its size, and its edges, which must not be
    // scaled with it.
    auto* zone = new QEntity(group);
    auto* placement = new Qt3DCore::QTransform(zone);
    placement->setMatrix(scene::matrixOf(box->second.pose));
    zone->addComponent(placement);
    cuboid(zone, colour.alphaF() < 1.0 ? translucent_ : opaque_, QMatrix4x4(), extent, colour);
    // Edges in the zone's colour, opaque and darker: a translucent box alone is hard to read.
    solid::addBoxEdges(zone, opaque_, extent, unlitMaterial(edgeColour(colour)), rodMesh(0.003f));
    // Its name upright above it, clear of the box whichever way the box is turned.
    addNameCard(group, translucent_, QString::fromStdString(name),
                scene::labelAbove(box->second.pose, box->second.size, 0.0f), kLabelClearance);
    boxEntities_[name] = group;
    drawShell(name);
}

QColor RenderView3D::shellColour(const QColor& box) const {
    return QColor((box.red() + background_.red()) / 2, (box.green() + background_.green()) / 2,
                  (box.blue() + background_.blue()) / 2);
}

QColor RenderView3D::otherShellColour(const QColor& box) const {
    return QColor((box.red() + 4 * background_.red()) / 5,
                  (box.green() + 4 * background_.green()) / 5,
                  (box.blue() + 4 * background_.blue()) / 5);
}

QColor RenderView3D::shellColourOf(const std::string& name) const {
    const auto found = shellColours_.find(name);
    return found == shellColours_.end() ? QColor() : found->second;
}

void RenderView3D::setSelectedZone(const std::string& name) {
    if (name == selectedZone_) return;
    selectedZone_ = name;
    if (!shellsShown_) return;
    for (const auto& entry : boxes_) drawShell(entry.first);
}

void RenderView3D::eraseShell(const std::string& name) {
    eraseEntity(shellEntities_, name);
    shellColours_.erase(name);
    const auto mesh = shellMeshes_.find(name);
    if (mesh == shellMeshes_.end()) return;
    spareShellMeshes_.push_back(mesh->second);
    shellMeshes_.erase(mesh);
}

void RenderView3D::forgetShells() {
    shellEntities_.clear();
    shellColours_.clear();
    for (const auto& entry : shellMeshes_) spareShellMeshes_.push_back(entry.second);
    shellMeshes_.clear();
}

void RenderView3D::drawShell(const std::string& name) {
    eraseShell(name);
    const auto box = boxes_.find(name);
    const auto distance = shellDistances_.find(name);
    // Only around a box that is drawn: with it, and never without it.
    if (!shellsShown_ || !boxEntities_.count(name) || box == boxes_.end() ||
        distance == shellDistances_.end() || box->second.size.size() < 3 ||
        !std::isfinite(distance->second) || !(distance->second > 0.0)) {
        return;
    }
    const auto& size = box->second.size;
    const QVector3D extent(static_cast<float>(size[0]), static_cast<float>(size[1]),
                           static_cast<float>(size[2]));
    const std::vector<QVector3D> lines = shellOutline(extent, static_cast<float>(distance->second));
    if (lines.empty()) return;
    auto* shell = new QEntity(pluginRoot_);
    shell->setObjectName(QStringLiteral("slow-down shell"));
    auto* placement = new Qt3DCore::QTransform(shell);
    placement->setMatrix(scene::matrixOf(box->second.pose));
    shell->addComponent(placement);
    LineMesh mesh;
    if (!spareShellMeshes_.empty()) {
        mesh = spareShellMeshes_.back();
        spareShellMeshes_.pop_back();
    } else {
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
    }
    setLinePoints(mesh.buffer, mesh.position, lines);
    shellMeshes_[name] = mesh;
    shell->addComponent(mesh.renderer);
    // Material per colour, shared as the boxes' are.
    const QColor boxColour = colourOf(box->second.rgba);
    const QColor colour = selectedZone_.empty() || name == selectedZone_
                              ? shellColour(boxColour)
                              : otherShellColour(boxColour);
    shellColours_[name] = colour;
    auto& material = lineMaterials_[colour.rgba()];
    if (!material) material = lineMaterial(colour, root_);
    shell->addComponent(material);
    shell->addComponent(opaque_);
    shellEntities_[name] = shell;
}

void RenderView3D::setSlowDownDistances(std::map<std::string, double> distances) {
    if (distances == shellDistances_) return;
    std::vector<std::string> changed;
    for (const auto& entry : shellDistances_) {
        const auto now = distances.find(entry.first);
        if (now == distances.end() || now->second != entry.second) changed.push_back(entry.first);
    }
    for (const auto& entry : distances) {
        if (!shellDistances_.count(entry.first)) changed.push_back(entry.first);
    }
    shellDistances_ = std::move(distances);
    for (const std::string& name : changed) drawShell(name);
}

void RenderView3D::setSlowDownShellsShown(bool shown) {
    if (shown == shellsShown_) return;
    shellsShown_ = shown;
    for (const auto& entry : boxes_) drawShell(entry.first);
}

void RenderView3D::setFailedZones(std::vector<FailedZoneOutline> zones) {
    failedZones_ = std::move(zones);
    rebuildFailed();
}

void RenderView3D::rebuildFailed() {
    if (!failedRoot_) return;
    clearChildren(failedRoot_);
    for (const FailedZoneOutline& zone : failedZones_) {
        if (zone.pose.size() != 6 || zone.size.size() != 3) continue;
        bool drawable = true;
        for (const double v : zone.pose) drawable = drawable && std::isfinite(v);
        for (const double v : zone.size) drawable = drawable && std::isfinite(v) && v > 0.0;
        if (!drawable) continue;
        auto* box = new QEntity(failedRoot_);
        box->setObjectName(QStringLiteral("failed zone"));
        auto* placement = new Qt3DCore::QTransform(box);
        placement->setMatrix(scene::matrixOf(zone.pose));
        box->addComponent(placement);
        const QVector3D extent(static_cast<float>(zone.size[0]), static_cast<float>(zone.size[1]),
                               static_cast<float>(zone.size[2]));
        solid::addBoxEdges(box, opaque_, extent + QVector3D(1, 1, 1) * (2 * kFailedGap),
                           unlitMaterial(failedColour()), rodMesh(kFailedEdgeRadius));
        if (!zone.label.isEmpty()) {
            addNameCard(failedRoot_, translucent_, zone.label,
                        scene::labelAbove(zone.pose, zone.size, 0.0f), kFailedLabelClearance);
        }
    }
}

void RenderView3D::drawMarker(const std::string& name) {
    eraseEntity(markerEntities_, name);
    const auto marker = markers_.find(name);
    if (!pluginRoot_ || !(options_ & ShowPluginScene) || marker == markers_.end()) return;
    auto* group = new QEntity(pluginRoot_);
    triad(group, opaque_, marker->second, 0.15f, 0.01f);
    markerEntities_[name] = group;
}

void RenderView3D::eraseEntity(std::map<std::string, Qt3DCore::QEntity*>& entities,
                               const std::string& name) {
    const auto it = entities.find(name);
    if (it == entities.end()) return;
    it->second->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
    it->second->deleteLater();
    entities.erase(it);
}

void RenderView3D::rebuildTcp() {
    if (!tcpRoot_) return;
    clearChildren(tcpRoot_);
    tcpMarker_ = nullptr;
    trailTailEntity_ = nullptr;
    if (tcp_.size() < 6) return;
    for (size_t i = 1; i < trail_.size(); ++i) addTrailSegment(trail_[i - 1], trail_[i]);
    placeTrailTail();
    placeTcpMarker();
}

void RenderView3D::placeTcpMarker() {
    if (!tcpRoot_ || tcp_.size() < 6) return;
    if (!tcpMarker_) {
        // A small tool triad (x red, y green, z blue, the tool's approach direction) on a
        // dark core, so the TCP shows its orientation as well as its position.
        tcpMarker_ = new QEntity(tcpRoot_);
        tcpMarker_->addComponent(new Qt3DCore::QTransform(tcpMarker_));
        triad(tcpMarker_, opaque_, {0, 0, 0, 0, 0, 0}, kTcpAxisLength, kTcpAxisThickness);
        cuboid(tcpMarker_, opaque_, QMatrix4x4(), QVector3D(1, 1, 1) * 1.8f * kTcpAxisThickness,
               QColor(20, 20, 20));
    }
    tcpMarker_->componentsOfType<Qt3DCore::QTransform>().first()->setMatrix(scene::matrixOf(tcp_));
}

namespace {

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

Qt3DCore::QEntity* RenderView3D::addTrailSegment(const std::vector<double>& from,
                                                 const std::vector<double>& to) {
    QMatrix4x4 m;
    float length = 0.0f;
    if (!tcpRoot_ || !trailSegmentPlacement(from, to, m, length)) return nullptr;
    return cuboid(tcpRoot_, opaque_, m, QVector3D(length, kTrailThickness, kTrailThickness),
                  QColor(255, 116, 0));
}

void RenderView3D::placeTrailTail() {
    // One entity, moved to each new position: the trail's kept points would leave the last
    // stretch to the TCP empty.
    QMatrix4x4 m;
    float length = 0.0f;
    if (trailTail_.empty() || trail_.empty() ||
        !trailSegmentPlacement(trail_.back(), trailTail_, m, length)) {
        if (trailTailEntity_) {
            trailTailEntity_->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
            trailTailEntity_->deleteLater();
            trailTailEntity_ = nullptr;
        }
        return;
    }
    if (!trailTailEntity_) {
        trailTailEntity_ = addTrailSegment(trail_.back(), trailTail_);
        return;
    }
    m.scale(length, kTrailThickness, kTrailThickness);
    trailTailEntity_->componentsOfType<Qt3DCore::QTransform>().first()->setMatrix(m);
}

void RenderView3D::thinTrail() {
    // Each point a segment entity of its own: a run of an hour at a point every 10 ms
    // would be hundreds of thousands of them. Every second point goes, the first stays.
    std::vector<std::vector<double>> kept;
    kept.reserve(trail_.size() / 2 + 1);
    for (size_t i = 0; i < trail_.size(); i += 2) kept.push_back(std::move(trail_[i]));
    // The last point, when it went, is the tail until the next one is kept.
    const bool lastGone = trail_.size() % 2 == 0;
    if (lastGone) trailTail_ = std::move(trail_.back());
    trail_ = std::move(kept);
    trailStride_ *= 2;
    sinceKept_ = lastGone ? 1 : 0;
    rebuildTcp();
}

void RenderView3D::addCube(const std::string& name, const std::vector<double>& pose,
                           const std::vector<double>& size, const std::vector<double>& rgba,
                           int options) {
    boxes_[name] = Box{pose, size, rgba, options};
    drawBox(name);
}

void RenderView3D::removeCube(const std::string& name) {
    boxes_.erase(name);
    drawBox(name);
}

void RenderView3D::clearCubes() {
    boxes_.clear();
    for (auto it = boxEntities_.begin(); it != boxEntities_.end();) {
        const std::string name = (it++)->first;
        eraseEntity(boxEntities_, name);
    }
    for (auto it = shellEntities_.begin(); it != shellEntities_.end();) {
        const std::string name = (it++)->first;
        eraseShell(name);
    }
}

void RenderView3D::addCoordinate(const std::string& name, const std::vector<double>& pose) {
    markers_[name] = pose;
    drawMarker(name);
}

void RenderView3D::removeCoordinate(const std::string& name) {
    markers_.erase(name);
    drawMarker(name);
}

void RenderView3D::setRenderEmbeded(bool on, QGridLayout* layout) {
    QWidget* view = widget();
    if (on && layout) {
        layout->addWidget(view, 0, 0);
        view->show();
        embedded_ = true;
    } else if (!on) {
        if (layout) layout->removeWidget(view);
        release();
    }
}

void RenderView3D::release() {
    embedded_ = false;
    if (!container_) return;
    container_->hide();
    container_->setParent(nullptr);
}

void RenderView3D::setShowOptions(int mask) {
    options_ = mask;
    rebuildStatic();
    rebuildPlugin();
    if (arm_) arm_->applyOptions(options_ | kHostOptions);
}

void RenderView3D::reset(std::shared_ptr<const InstallationDocument> document) {
    release();
    document_ = std::move(document);
    boxes_.clear();
    markers_.clear();
    failedZones_.clear();
    options_ = kAllOptions;
    tcp_.clear();
    trail_.clear();
    trailTail_.clear();
    trailStride_ = 1;
    sinceKept_ = 0;
    rebuildStatic();
    rebuildPlugin();
    rebuildTcp();
    rebuildFailed();
    // The installation's arm, or the built-in one.
    setRobot(document_ && document_->robot ? *document_->robot : builtInRobot());
}

void RenderView3D::refreshFrames() { rebuildStatic(); }

void RenderView3D::setTcp(const std::vector<double>& pose, bool trail) {
    if (pose.size() < 6) return;
    tcp_ = pose;
    if (trail) {
        if (trail_.empty() || ++sinceKept_ >= trailStride_) {
            if (!trail_.empty()) addTrailSegment(trail_.back(), pose);
            trail_.push_back(pose);
            sinceKept_ = 0;
            trailTail_.clear();
        } else {
            trailTail_ = pose;
        }
        if (trail_.size() > kMostTrailPoints) {
            thinTrail();
        } else {
            placeTrailTail();
        }
    }
    placeTcpMarker();
}

size_t RenderView3D::trailSegments() const {
    if (!tcpRoot_) return 0;
    size_t segments = 0;
    for (auto* child : tcpRoot_->childNodes()) {
        if (child != tcpMarker_ && qobject_cast<QEntity*>(child)) ++segments;
    }
    return segments;
}

void RenderView3D::clearTcp() {
    tcp_.clear();
    trail_.clear();
    trailTail_.clear();
    trailStride_ = 1;
    sinceKept_ = 0;
    rebuildTcp();
}

QImage RenderView3D::captureFrame(int timeoutMs) {
    if (!capture_) return {};
    Qt3DRender::QRenderCaptureReply* reply = capture_->requestCapture();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &Qt3DRender::QRenderCaptureReply::completed, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isComplete()) loop.exec();
    QImage image = reply->isComplete() ? reply->image() : QImage();
    reply->deleteLater();
    return image;
}

QImage RenderView3D::captureSettled(int timeoutMs) {
    // A capture taken right after a change may still show the frame before it.
    QImage last = captureFrame(timeoutMs);
    for (int i = 0; i < 10 && !last.isNull(); ++i) {
        QImage next = captureFrame(timeoutMs);
        if (next == last) return next;
        last = next;
    }
    return last;
}

bool RenderView3D::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                lastMouse_ = static_cast<QMouseEvent*>(event)->pos();
                break;
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint delta = mouse->pos() - lastMouse_;
                lastMouse_ = mouse->pos();
                if (mouse->buttons() & Qt::LeftButton) {
                    camera_.orbit(-delta.x() * 0.4f, delta.y() * 0.4f);
                } else if (mouse->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
                    const float scale = 1.0f / std::max(1, window_->height());
                    camera_.pan(-delta.x() * scale, delta.y() * scale);
                }
                applyCamera();
                break;
            }
            case QEvent::Wheel:
                camera_.zoom(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 0.9f : 1.1f);
                applyCamera();
                break;
            case QEvent::Resize:
                applyCamera();
                break;
            case QEvent::KeyPress:  // Home: back to the default view of the arm and its zones
                if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Home) break;
                homeCamera();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace host
}  // namespace quarvel
