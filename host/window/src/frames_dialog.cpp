#include "quarvel/host/window/frames_dialog.h"

#include <lumo/tarv_scope/input_validator.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "quarvel/host/window/display_units.h"
#include "quarvel/host/window/keypad_dialog.h"

namespace quarvel {
namespace host {
namespace {

constexpr int kShownRole = Qt::UserRole;       // the text first shown
constexpr int kStoredRole = Qt::UserRole + 1;  // the document's value behind it
const char* const kAxes[6] = {"x", "y", "z", "rx", "ry", "rz"};

// Shown units per stored unit of a value column: the installation's length per metre,
// degrees per radian.
double perStored(int unit, int column) {
    return column <= 3 ? DisplayUnit{unit}.perMetre() : 180.0 / M_PI;
}

}  // namespace

double FramesDialog::limit(int unit, int column) {
    return column <= 3 ? 10.0 * DisplayUnit{unit}.perMetre() : 360.0;
}

FramesDialog::FramesDialog(std::shared_ptr<InstallationDocument> document,
                           std::shared_ptr<PendantKeyboardManager> keyboards, QWidget* parent)
    : QDialog(parent), document_(std::move(document)), keyboards_(std::move(keyboards)) {
    setObjectName("frames_dialog");
    setWindowTitle(tr("Frames"));
    auto* layout = new QVBoxLayout(this);
    const auto& features = document_->features;
    const int unit = document_->unit;
    const DisplayUnit shownUnit{unit};
    table_ = new QTableWidget(static_cast<int>(features.size()), 7, this);
    table_->setObjectName("frames_table");
    // The keypad is the only way into a cell.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QString length = QString(" (%1)").arg(shownUnit.length());
    const QString angle = QString::fromUtf8(" (°)");
    table_->setHorizontalHeaderLabels({tr("Frame"), "x" + length, "y" + length, "z" + length,
                                       "rx" + angle, "ry" + angle, "rz" + angle});
    for (int r = 0; r < table_->rowCount(); ++r) {
        const QString frame = QString::fromStdString(features[r].name);
        auto* name = new QTableWidgetItem(frame);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table_->setItem(r, 0, name);
        for (int c = 1; c <= 6; ++c) {
            const auto& pose = features[r].pose;
            const double v = c - 1 < static_cast<int>(pose.size()) ? pose[c - 1] : 0;
            const QString shown = QString::number(v * perStored(unit, c), 'g', 10);
            auto* item = new QTableWidgetItem(shown);
            item->setData(kShownRole, shown);
            item->setData(kStoredRole, v);
            table_->setItem(r, c, item);

            // The cell's face: a field registered with the pendant's keyboards, so that a
            // tap, a key, a paste or a drop reach the value through the numeric keypad alone.
            // The item keeps the value; the field shows it.
            auto* field = new QLineEdit(shown);
            field->setObjectName(QString("frame_%1_%2").arg(r).arg(kAxes[c - 1]));
            field->setAccessibleName(QString("%1 %2").arg(frame, kAxes[c - 1]));
            field->setFrame(false);
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setCellWidget(r, c, field);
            if (keyboards_) {
                const double bound = limit(unit, c);
                KeyboardRegistration keyboard;
                keyboard.kind = KeyboardRegistration::Kind::Double;
                keyboard.widget = field;
                keyboard.getter = [item]() { return item->text().toStdString(); };
                keyboard.validator = std::make_shared<lumo::tarv_scope::DoubleRangeValidator>(
                    [bound]() { return std::make_pair(-bound, bound); });
                keyboard.onAccept = [item](const std::string& text) {
                    item->setText(QString::fromStdString(text));
                };
                keyboard.unit = c <= 3 ? shownUnit.length() : QString::fromUtf8("°");
                keyboards_->registerKeyboard(std::move(keyboard));
            }
        }
    }
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (auto* field = qobject_cast<QLineEdit*>(table_->cellWidget(item->row(), item->column())))
            field->setText(item->text());
    });
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        bool changed = false;
        if (!apply(changed)) return;
        accept();
        if (changed) emit moved();
    });
    // The frames' names stay in view however far the values are scrolled: they are the
    // rows' headers, which do not scroll sideways. The first column keeps them for those who
    // read the table, hidden. As wide as the table needs, within the screen.
    QStringList names;
    for (const auto& feature : features) names << QString::fromStdString(feature.name);
    table_->setVerticalHeaderLabels(names);
    table_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setColumnHidden(0, true);
    table_->resizeColumnsToContents();
    constexpr int kRoomToSpare = 8;
    const QMargins margins = layout->contentsMargins();
    const int wanted = margins.left() + margins.right() + 2 * table_->frameWidth() +
                       table_->verticalHeader()->sizeHint().width() +
                       table_->horizontalHeader()->length() +
                       table_->verticalScrollBar()->sizeHint().width() + kRoomToSpare;
    int width = std::max(640, wanted);
    if (const QScreen* shown = parent ? parent->screen() : nullptr) {
        width = std::min(width, shown->availableGeometry().width());
    }
    resize(width, 320);
}

QWidget* FramesDialog::cell(int row, int column) const {
    return column >= 1 && column <= 6 ? table_->cellWidget(row, column) : nullptr;
}

bool FramesDialog::apply(bool& changed) {
    auto& frames = document_->features;
    // Every row is checked before any frame moves.
    std::vector<std::vector<double>> poses;
    for (int r = 0; r < table_->rowCount() && r < static_cast<int>(frames.size()); ++r) {
        std::vector<double> pose(6, 0.0);
        bool all = true;
        for (int c = 1; c <= 6; ++c) {
            const QTableWidgetItem* item = table_->item(r, c);
            if (item->text() == item->data(kShownRole).toString()) {
                pose[c - 1] = item->data(kStoredRole).toDouble();
                continue;
            }
            bool ok = false;
            pose[c - 1] = item->text().toDouble(&ok) / perStored(document_->unit, c);
            all = all && ok && std::isfinite(pose[c - 1]);
        }
        if (!all) {
            auto* box = new QMessageBox(QMessageBox::Warning, tr("Frames"),
                                        tr("Frame %1: every value must be a finite number.")
                                            .arg(QString::fromStdString(frames[r].name)),
                                        QMessageBox::Ok, this);
            box->setObjectName("error_box");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return false;
        }
        poses.push_back(std::move(pose));
    }
    changed = false;
    for (int r = 0; r < static_cast<int>(poses.size()); ++r) {
        changed = changed || frames[r].pose != poses[r];
        frames[r].pose = poses[r];
    }
    return true;
}

}  // namespace host
}  // namespace quarvel
