#pragma once

#include <QComboBox>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSortFilterProxyModel;
class QStandardItemModel;

// A combo box whose popup is a list view, that can keep its items sorted and widen its
// popup to the widest entry. With both switches off it behaves as a plain QComboBox.
//
// Items the combo builds itself (with sorting on) keep their user data under
// Qt::UserRole + 1; the adaptive popup width is measured from that role.
class ComboBox1 : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox1(QWidget* parent = nullptr);

    // When on, showPopup fixes the popup list's width to the combo's width or, if wider,
    // to the widest "text + data" (data under Qt::UserRole + 1) plus 76 pixels.
    void setPopupWidthAdaptive(bool adaptive);
    bool isPopupWidthAdaptive() const;

    // On: the current items and every item added afterwards are listed in ascending
    // order of their text. Off: the items stay in the order last shown and new items are
    // appended at the end.
    void setSortingEnabled(bool on);
    bool isSortingEnabled() const;

    void showPopup() override;

    // With sorting on, the item is placed in sorted position and `userData` is kept under
    // Qt::UserRole + 1; with sorting off, it is appended and `userData` is kept under
    // Qt::UserRole, as QComboBox does.
    void addItem(const QString& text, const QVariant& userData = QVariant());
    void addItem(const QIcon& icon, const QString& text, const QVariant& userData = QVariant());
    // addItem(text) for each text, in order.
    void addItems(const QStringList& texts);

private:
    bool popupWidthAdaptive = false;
    bool sortingEnabled = false;
    QSortFilterProxyModel* proxyModel = nullptr;
    QStandardItemModel* sourceModel = nullptr;
};
