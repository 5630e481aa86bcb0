#include "view/combo_box1.h"

#include <QFontMetrics>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QStandardItemModel>
#include <algorithm>

namespace {

constexpr int kDataRole = Qt::UserRole + 1;
// Room beside an item's measured text in the popup: item padding, the check indicator
// and the scroll bar.
constexpr int kPopupTextMargin = 76;

}  // namespace

ComboBox1::ComboBox1(QWidget* parent) : QComboBox(parent) { setView(new QListView(this)); }

void ComboBox1::setPopupWidthAdaptive(bool adaptive) {
    if (popupWidthAdaptive && !adaptive) {
        // Release the width the last adaptive popup fixed, so that the list follows the
        // combo again.
        view()->setMinimumWidth(0);
        view()->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    popupWidthAdaptive = adaptive;
}

bool ComboBox1::isPopupWidthAdaptive() const { return popupWidthAdaptive; }

bool ComboBox1::isSortingEnabled() const { return sortingEnabled; }

void ComboBox1::setSortingEnabled(bool on) {
    if (on == sortingEnabled) {
        return;
    }
    sortingEnabled = on;

    if (on) {
        if (sourceModel == nullptr) {
            sourceModel = new QStandardItemModel(0, 1, this);
            for (int i = 0; i < count(); ++i) {
                auto* item = new QStandardItem(itemIcon(i), itemText(i));
                // Items added while sorting was off hold their data where QComboBox puts
                // it, under Qt::UserRole; carry it over rather than lose it.
                QVariant data = itemData(i, kDataRole);
                if (!data.isValid()) {
                    data = itemData(i);
                }
                item->setData(data, kDataRole);
                sourceModel->appendRow(item);
            }
            proxyModel = new QSortFilterProxyModel(this);
            proxyModel->setSourceModel(sourceModel);
        }
        proxyModel->sort(0, Qt::AscendingOrder);
        // Replacing the model deletes the previous one, which the combo owns.
        setModel(proxyModel);
        return;
    }

    // QComboBox cannot be left without a model: once the proxy were gone it would fall
    // back to an empty read-only one that silently refuses new items. Hand it a plain
    // model with the rows in the order they were shown instead.
    auto* plainModel = new QStandardItemModel(0, 1, this);
    for (int row = 0; row < proxyModel->rowCount(); ++row) {
        const QModelIndex shown = proxyModel->index(row, 0);
        plainModel->appendRow(sourceModel->itemFromIndex(proxyModel->mapToSource(shown))->clone());
    }
    proxyModel->deleteLater();
    sourceModel->deleteLater();
    proxyModel = nullptr;
    sourceModel = nullptr;
    setModel(plainModel);
}

void ComboBox1::showPopup() {
    if (popupWidthAdaptive) {
        int width = this->width();
        const QFontMetrics metrics(font());
        for (int i = 0; i < count(); ++i) {
            const QVariant data = itemData(i, kDataRole);
            if (!data.isValid() || data.isNull()) {
                continue;
            }
            const int textWidth = metrics.horizontalAdvance(itemText(i) + data.toString());
            width = std::max(width, textWidth + kPopupTextMargin);
        }
        view()->setFixedWidth(width);
    }
    QComboBox::showPopup();
}

void ComboBox1::addItem(const QString& text, const QVariant& userData) {
    addItem(QIcon(), text, userData);
}

void ComboBox1::addItem(const QIcon& icon, const QString& text, const QVariant& userData) {
    if (sourceModel != nullptr) {
        auto* item = new QStandardItem(icon, text);
        item->setData(userData, kDataRole);
        // The proxy sorts dynamically: the new row shows up in sorted position.
        sourceModel->appendRow(item);
        return;
    }
    QComboBox::insertItem(count(), icon, text, userData);
}

void ComboBox1::addItems(const QStringList& texts) {
    for (const QString& text : texts) {
        addItem(text, QVariant());
    }
}
