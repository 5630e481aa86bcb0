// The zone list: one row per zone of the node, in the node's order, above the row that
// carries the add button. The current row decides what the property panel edits, and
// only the current row shows its delete button.

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "node/reduce_installation_node.h"
#include "ui_reduce_installation_node_view.h"
#include "view/marker_opearation_form.h"
#include "view/reduce_installation_node_view.h"

namespace {

constexpr int kMaxZones = 5;

MarkerOpearationForm* rowForm(QListWidget* list, QListWidgetItem* item) {
    return item ? qobject_cast<MarkerOpearationForm*>(list->itemWidget(item)) : nullptr;
}

}  // namespace

void ReduceInstallationNodeView::updateMarkersList() {
    {
        const QSignalBlocker blocker(ui->lsw_markers);
        // A shown list lays out and places every row widget again for each row that
        // comes or goes: hidden while rebuilding, a rebuild grows linearly, not as n².
        const bool shown = ui->lsw_markers->isVisible();
        if (shown) {
            ui->lsw_markers->hide();
        }
        while (ui->lsw_markers->count() > 1) {
            delete ui->lsw_markers->takeItem(0);
        }
        currentRow_ = nullptr;
        if (node_) {
            for (const auto& cube : node_->getCubes()) {
                addFutureCube(cube);
            }
            renderAllCube();
            updateMarkersSize();
        }
        if (shown) {
            ui->lsw_markers->show();
        }
        if (ui->lsw_markers->currentItem()) {
            ui->lsw_markers->scrollToItem(ui->lsw_markers->currentItem());
        }
    }
    if (ui->lsw_markers->count() > 1) {
        // The rows were made current with the list's signals blocked; let the slot see
        // the last one once the rebuild is over.
        QTimer::singleShot(0, this, [this]() {
            emit ui->lsw_markers->currentRowChanged(ui->lsw_markers->currentRow());
        });
    }
    updateCurrentProperties();
}

void ReduceInstallationNodeView::addFutureCube(const FutureCube& cube) {
    auto* row = new MarkerOpearationForm(ui->lsw_markers);
    row->setMarkerName(cube.name);
    row->setMarkerVisiable(cube.visible);
    connect(row, &MarkerOpearationForm::sigVisiabled, this,
            [this, row](bool visible) { onRowVisibilityChanged(row, visible); });
    connect(row, &MarkerOpearationForm::sigDeleted, this,
            [this, row](const QString& name) { onRowDeleted(row, name); });

    auto* item = new QListWidgetItem();
    ui->lsw_markers->insertItem(ui->lsw_markers->count() - 1, item);
    ui->lsw_markers->setItemWidget(item, row);
    row->setItem(item);

    ui->lsw_markers->setCurrentItem(item);
    updateMarkersSize();
}

void ReduceInstallationNodeView::updateMarkersSize() {
    const int zones = ui->lsw_markers->count() - 1;
    ui->lbl_row_size->setText(tr("(%1 of %2)").arg(zones).arg(kMaxZones));
    if (auto* addRow = ui->lsw_markers->item(ui->lsw_markers->count() - 1)) {
        addRow->setHidden(zones > kMaxZones - 1);
    }
}

void ReduceInstallationNodeView::onAddClicked() {
    if (!node_) {
        return;
    }
    addFutureCube(node_->addCube());
}

void ReduceInstallationNodeView::onRowVisibilityChanged(MarkerOpearationForm* row, bool visible) {
    ui->lsw_markers->setCurrentItem(row->getItem());
    const QString name = row->getMarkerName();
    if (node_) {
        node_->setCubeVisible(name, visible);
    }
    renderOneCube(name);
}

void ReduceInstallationNodeView::onRowDeleted(MarkerOpearationForm* row, const QString& name) {
    ui->lsw_markers->setCurrentItem(row->getItem());
    if (auto scene = render()) {
        scene->removeCube(name.toStdString());
    }
    if (node_) {
        node_->removeCube(name);
    }
    currentRow_ = nullptr;
    const int removedRow = ui->lsw_markers->currentRow();
    // Taking the item out hides its row widget and schedules its deletion, so the
    // button whose click brought us here outlives the click.
    delete ui->lsw_markers->takeItem(removedRow);

    if (ui->lsw_markers->count() <= 1) {
        ui->lsw_markers->setCurrentRow(-1);
    } else {
        ui->lsw_markers->setCurrentRow(removedRow - 1);
    }
    updateMarkersSize();
}

void ReduceInstallationNodeView::renameCube(const QString& oldName, const QString& newName) {
    if (node_) {
        node_->renameCube(oldName, newName);
    }
    ui->lbl_properties_name->setText(newName);
    if (auto* row = rowForm(ui->lsw_markers, ui->lsw_markers->currentItem())) {
        row->setMarkerName(newName);
    }
    if (auto scene = render()) {
        scene->removeCube(oldName.toStdString());
    }
    renderOneCube(newName);
}

void ReduceInstallationNodeView::on_lsw_markers_currentRowChanged(int /*currentRow*/) {
    if (currentRow_) {
        currentRow_->setDeleteVisiabled(false);
    }
    currentRow_ = nullptr;
    if (auto* row = rowForm(ui->lsw_markers, ui->lsw_markers->currentItem())) {
        currentRow_ = row;
        row->setDeleteVisiabled(true);
        renderOneCube(row->getMarkerName());
    }
    updateCurrentProperties();
}
