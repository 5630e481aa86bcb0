#include "quarvel/host/window/render_view3d.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMatrix4x4>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QCameraSelector>
#include <Qt3DRender/QClearBuffers>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QLayerFilter>
#include <Qt3DRender/QNoDraw>
#include <Qt3DRender/QRenderCapture>
#include <Qt3DRender/QRenderSettings>
#include <Qt3DRender/QRenderSurfaceSelector>
#include <Qt3DRender/QSortPolicy>
#include <Qt3DRender/QViewport>
#include <algorithm>
#include <cmath>

#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/window/camera_control_3d.h"
#include "quarvel/host/window/frame_capture_3d.h"
#include "quarvel/host/window/robot_arm_3d.h"
#include "quarvel/host/window/scene_cache_3d.h"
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

}  // namespace

RenderView3D::RenderView3D() = default;

RenderView3D::~RenderView3D() {
    if (container_ && window_ && cameraControl_) {
        // Taking the 3D window down may deliver its last events (an expose on the offscreen
        // platform); they must not reach this view, which is half destroyed by then.
        window_->removeEventFilter(cameraControl_);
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
    cameraControl_ = new CameraControl3D(
        camera_, window_, [this]() { applyCamera(); }, [this]() { homeCamera(); }, container_);
    // A page that is destroyed with the view still in it takes the window along; the
    // next use builds a new one.
    connect(container_, &QObject::destroyed, this, [this]() {
        window_ = nullptr;
        root_ = staticRoot_ = pluginRoot_ = nullptr;
        boxEntities_.clear();
        markerEntities_.clear();
        trail_.detach();
        shells_.detach();
        failed_.detach();
        arm_.reset();
        emit armMoved();
        opaque_ = translucent_ = nullptr;
        capture_ = nullptr;
        cards_.reset();
        cache_.reset();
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

    cache_ = std::make_unique<SceneCache3D>(root_);
    cards_ = std::make_unique<NameCards3D>(*cache_, camera_);
    staticRoot_ = new QEntity(root_);
    pluginRoot_ = new QEntity(root_);
    auto* tcpRoot = new QEntity(root_);
    auto* failedRoot = new QEntity(root_);
    shells_.attach(root_, cache_.get(), opaque_);
    window_->setRootEntity(root_);
    applyCamera();
    rebuildStatic();
    rebuildPlugin();
    trail_.attach(tcpRoot, cache_.get(), opaque_);
    failed_.attach(failedRoot, cache_.get(), cards_.get(), opaque_, translucent_);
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
        RobotArm3D::Parts{[this](float radius) { return cache_->rodMesh(radius); },
                          [this](const QColor& colour) { return cache_->unlitMaterial(colour); }});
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
    if (cards_) cards_->place();
}

void RenderView3D::rebuildStatic() {
    if (!staticRoot_) return;
    solid::clearChildren(staticRoot_);
    if (options_ & ShowBaseFrame) {
        cache_->triad(staticRoot_, opaque_, {0, 0, 0, 0, 0, 0}, 0.25f, 0.012f);
    }
    if (options_ & ShowFloorGrid) {
        // A 2 m floor grid, every 0.2 m.
        const QColor line(190, 196, 204);
        for (int i = -5; i <= 5; ++i) {
            QMatrix4x4 a, b;
            a.translate(i * 0.2f, 0, -0.001f);
            b.translate(0, i * 0.2f, -0.001f);
            cache_->cuboid(staticRoot_, opaque_, a, QVector3D(0.003f, 2.0f, 0.001f), line);
            cache_->cuboid(staticRoot_, opaque_, b, QVector3D(2.0f, 0.003f, 0.001f), line);
        }
    }
    const std::vector<FeatureSpec> none;
    for (const auto& frame : document_ ? document_->features : none) {
        const bool tool = frame.name == "Tool";
        if (frame.name == "Base" || !(options_ & (tool ? ShowToolFrame : ShowFrames))) continue;
        cache_->triad(staticRoot_, opaque_, frame.pose, 0.1f, 0.006f);
        // The name on a card above the frame's origin.
        cards_->add(staticRoot_, translucent_, QString::fromStdString(frame.name),
                    scene::pointIn(frame.pose, QVector3D()), kFrameLabelClearance);
    }
}

void RenderView3D::rebuildPlugin() {
    if (!pluginRoot_) return;
    solid::clearChildren(pluginRoot_);
    boxEntities_.clear();
    markerEntities_.clear();
    shells_.forget();
    for (const auto& entry : markers_) drawMarker(entry.first);
    for (const auto& entry : boxes_) drawBox(entry.first);
}

void RenderView3D::drawBox(const std::string& name) {
    solid::eraseEntity(boxEntities_, name);
    shells_.erase(name);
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
    cache_->cuboid(zone, colour.alphaF() < 1.0 ? translucent_ : opaque_, QMatrix4x4(), extent,
                   colour);
    // Edges in the zone's colour, opaque and darker: a translucent box alone is hard to read.
    solid::addBoxEdges(zone, opaque_, extent, cache_->unlitMaterial(edgeColour(colour)),
                       cache_->rodMesh(0.003f));
    // Its name upright above it, clear of the box whichever way the box is turned.
    cards_->add(group, translucent_, QString::fromStdString(name),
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

void RenderView3D::setSelectedZone(const std::string& name) {
    if (name == selectedZone_) return;
    selectedZone_ = name;
    if (!shellsShown_) return;
    for (const auto& entry : boxes_) drawShell(entry.first);
}

void RenderView3D::drawShell(const std::string& name) {
    shells_.erase(name);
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
    const QColor boxColour = colourOf(box->second.rgba);
    const QColor colour = selectedZone_.empty() || name == selectedZone_
                              ? shellColour(boxColour)
                              : otherShellColour(boxColour);
    shells_.draw(name, pluginRoot_, scene::matrixOf(box->second.pose), extent,
                 static_cast<float>(distance->second), colour);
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
    failed_.set(std::move(zones));
}

void RenderView3D::drawMarker(const std::string& name) {
    solid::eraseEntity(markerEntities_, name);
    const auto marker = markers_.find(name);
    if (!pluginRoot_ || !(options_ & ShowPluginScene) || marker == markers_.end()) return;
    auto* group = new QEntity(pluginRoot_);
    cache_->triad(group, opaque_, marker->second, 0.15f, 0.01f);
    markerEntities_[name] = group;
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
        solid::eraseEntity(boxEntities_, name);
    }
    shells_.eraseAll();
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
    options_ = kAllOptions;
    trail_.clear();
    rebuildStatic();
    rebuildPlugin();
    failed_.set({});
    // The installation's arm, or the built-in one.
    setRobot(document_ && document_->robot ? *document_->robot : builtInRobot());
}

void RenderView3D::refreshFrames() { rebuildStatic(); }

void RenderView3D::setTcp(const std::vector<double>& pose, bool trail) { trail_.set(pose, trail); }

void RenderView3D::clearTcp() { trail_.clear(); }

QImage RenderView3D::captureFrame(int timeoutMs) {
    return frame_capture::next(capture_, timeoutMs);
}

QImage RenderView3D::captureSettled(int timeoutMs) {
    return frame_capture::settled(capture_, timeoutMs);
}

}  // namespace host
}  // namespace quarvel
