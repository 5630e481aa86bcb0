// The property panel: shows the current zone in the host's unit and hands every edit to
// the node in metres and m/s. The panel knows its zone only by the name in
// lbl_properties_name and fetches it afresh from the node for every edit.

#include <QDebug>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "common/helper.h"
#include "node/reduce_installation_node.h"
#include "robot_math/robot_math.h"
#include "ui_reduce_installation_node_view.h"
#include "view/marker_opearation_form.h"
#include "view/monitor_settings_panel.h"
#include "view/reduce_installation_node_view.h"
#include "view/zone_teach_panel.h"

namespace {

// How far the stored centre may be from the one the frame gives now before the refresh
// button offers to re-place the zone.
constexpr double kMovedTolerance = 1e-5;

// Metres (or m/s) to the shown unit.
double shown(double stored, int unitType) {
    // Inverse of entered(). In millimetres, where one unit is 1 mm, a stored 0.25 becomes 0.25 *
    // 1000 / 1 = 250.
    return stored * ReduceInstallationNodeView::kMillimetresPerMetre /
           ReduceInstallationNodeView::millimetresPerUnit(unitType);
}

// Six significant digits, so the text can be rounder than the stored value: 0.1234567 m shows as
// 123.457 mm. Feeding this text back through entered() would therefore change the zone.
QString shownText(double stored, int unitType) {
    return QString::number(shown(stored, unitType), 'g', 6);
}

// Text typed in the shown unit to metres (or m/s); text that is not a number counts as
// 0. No value for a unit the page cannot convert.
std::optional<double> entered(const QString& text, int unitType) {
    const double value = text.toDouble();
    if (unitType != 0 && unitType != 1) {
        return std::nullopt;
    }
    // "250" typed in millimetres gives 250 * 1 / 1000 = 0.25. The same factor serves speeds, since
    // only the length part of the unit differs.
    return value * ReduceInstallationNodeView::millimetresPerUnit(unitType) /
           ReduceInstallationNodeView::kMillimetresPerMetre;
}

void warnUnknownUnit(int unitType) {
    qWarning().noquote().nospace() << "[Reduce]->"
                                   << "unit type " << unitType
                                   << " is not known: lengths and speeds are shown in mm and "
                                      "cannot be edited";
}

}  // namespace

// Combines the frame's present pose with the zone's centre offset. The moved check and the refresh
// button both use this result, so they must keep sharing it: otherwise a zone just re-placed could
// still count as moved.
std::vector<double> ReduceInstallationNodeView::poseOnFrame(
    const FutureCube& cube, const lumo::tarv_scope::Feature& feature) {
    return lumo::robot_math::pose_trans(feature.getPose(),
                                        ReduceInstallationNode::centreOffset(cube));
}

// Refills the panel from the node, taking just the zone's name from the current row. Both ways out
// tell the teach panel which zone is shown, so that it can drop a first corner taught for another
// one.
void ReduceInstallationNodeView::updateCurrentProperties() {
    // setText() emits textChanged, and the slots behind it write to the node. Without these
    // blockers, filling the panel would store the rounded texts as if the operator had typed them.
    // They must live until the function returns.
    const QSignalBlocker b1(ui->le_x_plus), b2(ui->le_x_minus), b3(ui->le_y_plus),
        b4(ui->le_y_minus), b5(ui->le_z_plus), b6(ui->le_z_minus), b7(ui->chk_disable),
        b8(ui->le_tcp_speed), b9(ui->cmb_color);

    FutureCube cube;
    auto* row = qobject_cast<MarkerOpearationForm*>(
        ui->lsw_markers->itemWidget(ui->lsw_markers->currentItem()));
    if (row && ui->lsw_markers->count() > 1 && node_) {
        cube = node_->getCube(row->getMarkerName());
    }

    // An empty name stands for "no zone": no current row, no node, or a zone the node returned
    // without a name.
    if (cube.name.isEmpty()) {
        ui->wd_plane_property->setEnabled(false);
        ui->lbl_properties_name->clear();
        {
            // cmb_feature is missing from the blockers above, so it is blocked wherever it is
            // changed: here and in updateFeatureSelectionView().
            const QSignalBlocker frames(ui->cmb_feature);
            ui->cmb_feature->setCurrentIndex(-1);
        }
        ui->chk_disable->setChecked(false);
        for (QLineEdit* edit : {ui->le_x_minus, ui->le_x_plus, ui->le_y_minus, ui->le_y_plus,
                                ui->le_z_minus, ui->le_z_plus, ui->le_tcp_speed}) {
            edit->setText("0");
        }
        ui->pbn_fresh->hide();
        ui->cmb_color->setCurrentIndex(0);
        updateRenderCoordinate(nullptr);
        if (teachPanel_ != nullptr) {
            teachPanel_->zoneShown(QString());
        }
        return;
    }

    ui->wd_plane_property->setEnabled(true);
    int unit = knownUnitType();
    // An unknown unit falls back to millimetres for display. Editing stays off because
    // setLedsEnable() asks knownUnitType() itself and does not see this fallback.
    if (unit < 0) {
        warnUnknownUnit(unitType());
        unit = 0;
    }
    // Must come before updateFeatureSelectionView(), which redraws the zone named by this label.
    // With the old text still there, the previous zone would be redrawn instead of this one.
    ui->lbl_properties_name->setText(cube.name);
    ui->le_x_minus->setText(shownText(cube.x_minus, unit));
    ui->le_x_plus->setText(shownText(cube.x_plus, unit));
    ui->le_y_minus->setText(shownText(cube.y_minus, unit));
    ui->le_y_plus->setText(shownText(cube.y_plus, unit));
    ui->le_z_minus->setText(shownText(cube.z_minus, unit));
    ui->le_z_plus->setText(shownText(cube.z_plus, unit));
    ui->le_tcp_speed->setText(shownText(cube.speed, unit));
    ui->chk_disable->setChecked(cube.disable);
    ui->cmb_color->setCurrentIndex(cube.color_idx);
    updateFeatureSelectionView(cube.feature);

    bool moved = false;
    // The pose is compared just for a frame the node still has. For a missing frame there is
    // nothing to re-place the zone on, so the refresh button stays hidden.
    if (cube.feature &&
        node_->isFeatureExist(QString::fromStdString(cube.feature->getDisplayName()))) {
        const auto now = poseOnFrame(cube, *cube.feature);
        moved = now.size() != cube.pose.size();
        // Poses of different length already count as moved and skip the loop, which keeps
        // cube.pose[i] within range. A difference of 2e-5 in one component shows the button, one
        // of 5e-6 does not.
        for (size_t i = 0; !moved && i < now.size(); ++i) {
            // A NaN difference counts as moved.
            moved = !(std::abs(now[i] - cube.pose[i]) <= kMovedTolerance);
        }
    }
    ui->pbn_fresh->setVisible(moved);
    if (teachPanel_ != nullptr) {
        teachPanel_->zoneShown(cube.name);
    }
}

void ReduceInstallationNodeView::updateFeatures(const QStringList& featureNames) {
    // Filling an empty combo box makes its first item current and emits currentIndexChanged.
    // Unblocked, that would assign the first frame to the zone shown. The caller has to set the
    // right index afterwards.
    const QSignalBlocker blocker(ui->cmb_feature);
    ui->cmb_feature->clear();
    ui->cmb_feature->addItems(featureNames);
}

void ReduceInstallationNodeView::updateFeatureSelectionView(
    std::shared_ptr<lumo::tarv_scope::Feature> feature) {
    // Still needed although updateFeatures() blocks too: that blocker restores the earlier state
    // when it ends, and the index is changed again below.
    const QSignalBlocker blocker(ui->cmb_feature);
    updateFeatures(node_ ? node_->getFeatureNames() : QStringList());

    if (!feature) {
        // The combo box itself is not among the editors switched off, so the operator can still
        // choose a frame, which turns them on again.
        setLedsEnable(false);
        ui->cmb_feature->setCurrentIndex(-1);
        helper::setPropertyPlus("box_valid", "invalid", ui->cmb_feature, false);
        updateRenderCoordinate(nullptr);
        return;
    }

    const std::string displayName = feature->getDisplayName();
    const QString shownName =
        QCoreApplication::translate("QObject", displayName.c_str(), "coordinate");
    int index = ui->cmb_feature->findText(shownName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A frame that is no longer in the list is inserted at the top, so the operator still sees
    // which one the zone refers to. It is marked invalid, and on_cmb_feature_currentIndexChanged()
    // takes it out once an existing frame is chosen.
    const bool inserted = index < 0;
    if (inserted) {
        ui->cmb_feature->insertItem(0, shownName);
        index = 0;
    }
    ui->cmb_feature->setCurrentIndex(index);

    const bool valid = !inserted && !helper::isLuaVariableNameUsed(displayName);
    helper::setPropertyPlus("box_valid", valid ? "valid" : "invalid", ui->cmb_feature, false);
    setLedsEnable(true);
    if (!inserted) {
        renderOneCube(ui->lbl_properties_name->text());
    }
    updateRenderCoordinate(feature);
}

void ReduceInstallationNodeView::setLedsEnable(bool enable) {
    // Lengths and speeds cannot be converted for a unit the page does not know, so their
    // editors stay off rather than hand the node a value the operator did not mean.
    const bool numbers = enable && knownUnitType() >= 0;
    ui->chk_restrict_elbow->setEnabled(enable);
    ui->chk_disable->setEnabled(enable);
    for (QLineEdit* edit : {ui->le_x_minus, ui->le_x_plus, ui->le_y_minus, ui->le_y_plus,
                            ui->le_z_minus, ui->le_z_plus, ui->le_tcp_speed}) {
        edit->setEnabled(numbers);
    }
    ui->cmb_color->setEnabled(enable);
}

// Changes the unit suffixes and refreshes the monitor panel, but leaves the numbers in the editors
// alone; updateCurrentProperties() converts those. A unit other than 1 reads as mm, matching the
// fallback used there.
void ReduceInstallationNodeView::updateUnit() {
    const bool inches = unitType() == 1;
    const QString length = inches ? QCoreApplication::translate("QObject", "in", "unit_suffix")
                                  : QCoreApplication::translate("QObject", "mm", "unit_suffix");
    const QString speed = inches ? QCoreApplication::translate("QObject", "in/s", "unit_suffix")
                                 : QCoreApplication::translate("QObject", "mm/s", "unit_suffix");
    for (QLabel* label : {ui->lbl_7, ui->lbl_8, ui->lbl_9, ui->lbl_11, ui->lbl_15, ui->lbl_16}) {
        label->setText(length);
    }
    ui->lbl_20->setText(speed);
    if (monitorPanel_ != nullptr) {
        monitorPanel_->refresh();
    }
}

// Shared by the six face editors, which differ just in the setter they pass. It runs on every text
// change, so typing "250" in millimetres stores 0.002, 0.025 and then 0.25 m.
void ReduceInstallationNodeView::updateCubeBoundary(
    const QString& text, void (ReduceInstallationNode::*setter)(const QString&, double)) {
    const QString name = ui->lbl_properties_name->text();
    // No zone shown: the editors were only reset. An empty name would reach a zone whose
    // stored name could not be read.
    if (!node_ || name.isEmpty()) {
        return;
    }
    const FutureCube cube = node_->getCube(name);
    const auto value = entered(text, unitType());
    if (!value) {
        warnUnknownUnit(unitType());
        return;
    }
    ((*node_).*setter)(cube.name, *value);
    // renderOneCube() fetches the zone from the node again, so it has to follow the setter to draw
    // the new face.
    renderOneCube(name);
}

// Works like updateCubeBoundary() but without a redraw, because the speed has no part in how the
// box is drawn.
void ReduceInstallationNodeView::updateCubeSpeed(const QString& text) {
    if (!node_ || ui->lbl_properties_name->text().isEmpty()) {
        return;
    }
    const auto value = entered(text, unitType());
    if (!value) {
        warnUnknownUnit(unitType());
        return;
    }
    node_->setCubeSpeed(ui->lbl_properties_name->text(), *value);
}

// This slot and its siblings follow the on_object_signal naming that Qt's connectSlotsByName()
// matches, so renaming the widget or the slot alone would break the connection without a compile
// error.
void ReduceInstallationNodeView::on_le_x_plus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeXPlus);
}
void ReduceInstallationNodeView::on_le_x_minus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeXMinus);
}
void ReduceInstallationNodeView::on_le_y_plus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeYPlus);
}
void ReduceInstallationNodeView::on_le_y_minus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeYMinus);
}
void ReduceInstallationNodeView::on_le_z_plus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeZPlus);
}
void ReduceInstallationNodeView::on_le_z_minus_textChanged(const QString& arg1) {
    updateCubeBoundary(arg1, &ReduceInstallationNode::setCubeZMinus);
}
void ReduceInstallationNodeView::on_le_tcp_speed_textChanged(const QString& arg1) {
    updateCubeSpeed(arg1);
}

// clicked is not emitted by setChecked(), so filling the panel does not come here. The box says
// "disable" while the node takes "enable", hence the negation: ticked passes false, and the redraw
// turns the zone grey.
void ReduceInstallationNodeView::on_chk_disable_clicked(bool checked) {
    const QString name = ui->lbl_properties_name->text();
    if (node_ && !name.isEmpty()) {
        node_->setCubeEnable(name, !checked);
    }
    renderOneCube(name);
}

// Items are added in the map's iteration order, and the chosen position is stored as color_idx,
// which zoneColour() looks up as a map key. Positions and keys must therefore agree, counting from
// 0 without gaps.
void ReduceInstallationNodeView::initWorkspaceColorCombo(QComboBox* box) {
    box->clear();
    const auto colors = helper::getInitColorMap();
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
        QPixmap swatch(20, 20);
        swatch.fill(it.value());
        box->addItem(QIcon(swatch), QString());
    }
    // Connected after filling, so that the first addItem() does not reach onColorChanged() through
    // this connection. Another call on the same box would add a second connection.
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onColorChanged(index); });
}

void ReduceInstallationNodeView::onColorChanged(int index) {
    const QString name = ui->lbl_properties_name->text();
    if (index < 0 || name.isEmpty()) {
        return;
    }
    if (node_) {
        node_->setCubeColor(name, index);
    }
    renderOneCube(name);
}

void ReduceInstallationNodeView::on_cmb_feature_currentIndexChanged(const QString& arg1) {
    if (!node_ || ui->lbl_properties_name->text().isEmpty() || !node_->isFeatureExist(arg1)) {
        return;
    }
    helper::setPropertyPlus("box_valid",
                            helper::isLuaVariableNameUsed(arg1.toStdString()) ? "invalid" : "valid",
                            ui->cmb_feature, false);
    setLedsEnable(true);

    const QString name = ui->lbl_properties_name->text();
    {
        // Removing an item above the chosen one shifts the current index, say from 2 to 1, which
        // would emit the signal again and re-enter this slot.
        const QSignalBlocker blocker(ui->cmb_feature);
        for (int i = 0; i < ui->cmb_feature->count(); ++i) {
            if (!node_->isFeatureExist(ui->cmb_feature->itemText(i))) {
                ui->cmb_feature->removeItem(i);
                // A rebuild of the list inserts at most one missing frame, so the search ends
                // here; going on would also skip the item that moved into position i.
                break;
            }
        }
        node_->setCube(name, arg1);
        // The zone is read again after setCube(), since the marker needs the frame object and this
        // slot was given just its name.
        updateRenderCoordinate(node_->getCube(name).feature);
        ui->pbn_fresh->hide();
        renderOneCube(name);
    }
    // The teach group's TCP line is given in the zone's frame: the one just chosen.
    if (teachPanel_ != nullptr) {
        teachPanel_->zoneShown(name);
    }
}

void ReduceInstallationNodeView::on_pbn_fresh_clicked() {
    if (!node_ || ui->lbl_properties_name->text().isEmpty()) {
        return;
    }
    const FutureCube cube = node_->getCube(ui->lbl_properties_name->text());
    // Checked again because the frame may have gone since the button was shown.
    if (!cube.feature ||
        !node_->isFeatureExist(QString::fromStdString(cube.feature->getDisplayName()))) {
        return;
    }
    ui->pbn_fresh->hide();
    // Re-places the zone's pose on the frame as it is now. The faces are not touched, so the
    // editors need no refill.
    node_->setCubePose(cube.name, poseOnFrame(cube, *cube.feature));
    renderOneCube(cube.name);
}
