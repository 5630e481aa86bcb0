// The 3D scene: one translucent box per drawable zone, named by the zone, and a marker
// on the current zone's frame. The host owns the scene; the page keeps no record of it
// and removes a box before drawing it again, so every redraw is idempotent.

#include <QColor>
#include <QEvent>
#include <cmath>

#include "common/helper.h"
#include "node/reduce_installation_node.h"
#include "ui_reduce_installation_node_view.h"
#include "view/reduce_installation_node_view.h"

namespace {

const char* const kFrameMarker = "QuarvelCoordinate";
// The host's own marker, which must not show while the page is open.
const char* const kHostMarker = "Coordinate";
// Display options the page asks of the host's 3D view (77).
constexpr int kShowOptions = lumo::tarv_scope::RenderInterface::ShowBaseFrame |
                             lumo::tarv_scope::RenderInterface::ShowFloorGrid |
                             lumo::tarv_scope::RenderInterface::ShowFrames |
                             lumo::tarv_scope::RenderInterface::ShowPluginScene;
constexpr double kZoneAlpha = 0.2;

std::vector<double> zoneColour(const FutureCube& cube) {
    if (cube.disable) {
        return {0.2, 0.2, 0.2, 0.2};
    }
    const auto colors = helper::getInitColorMap();
    if (!colors.contains(cube.color_idx)) {
        return {0.0, 0.0, 0.0, 1.0};
    }
    QColor colour = colors.value(cube.color_idx);
    colour.setAlphaF(kZoneAlpha);
    return {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
}

}  // namespace

void ReduceInstallationNodeView::renderOneCube(const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    auto scene = render();
    if (!scene) {
        return;
    }
    const FutureCube cube = node_ ? node_->getCube(name) : FutureCube();
    scene->removeCube(name.toStdString());
    const std::vector<double> size = {std::abs(cube.x_plus - cube.x_minus),
                                      std::abs(cube.y_plus - cube.y_minus),
                                      std::abs(cube.z_plus - cube.z_minus)};
    const bool drawable = !cube.name.isEmpty() && cube.feature && cube.visible && size[0] > 0.0 &&
                          size[1] > 0.0 && size[2] > 0.0;
    if (!drawable) {
        return;
    }
    scene->addCube(cube.name.toStdString(), cube.pose, size, zoneColour(cube), 0);
}

void ReduceInstallationNodeView::renderSelectionCube(const QString& name) {
    if (auto scene = render()) {
        scene->removeCube(name.toStdString());
    }
    renderOneCube(name);
}

void ReduceInstallationNodeView::renderAllCube() {
    if (auto scene = render()) {
        scene->clearCubes();
    }
    if (!node_) {
        return;
    }
    for (const auto& cube : node_->getCubes()) {
        renderOneCube(cube.name);
    }
}

void ReduceInstallationNodeView::updateRenderCoordinate(
    const std::shared_ptr<lumo::tarv_scope::Feature>& feature) {
    auto scene = render();
    if (!scene) {
        return;
    }
    scene->removeCoordinate(kHostMarker);
    if (feature && feature->isResolvable() && feature->isDefined()) {
        scene->addCoordinate(kFrameMarker, feature->getPose());
    } else {
        scene->removeCoordinate(kFrameMarker);
    }
}

bool ReduceInstallationNodeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->frm_render &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        if (auto scene = render()) {
            if (event->type() == QEvent::Show) {
                scene->setRenderEmbeded(true, ui->grid_ly_render);
                scene->removeCoordinate(kHostMarker);
                scene->setShowOptions(kShowOptions);
            } else {
                scene->setRenderEmbeded(false, ui->grid_ly_render);
                scene->clearCubes();
                scene->removeCoordinate(kFrameMarker);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
