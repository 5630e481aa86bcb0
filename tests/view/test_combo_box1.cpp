// ComboBox1 under the offscreen platform: sorting, the adaptive popup width and, with
// both switches off, plain combo-box behaviour.

#include <QFontMetrics>
#include <QIcon>
#include <QListView>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>
#include <algorithm>

#include "leak_check.h"
#include "view/combo_box1.h"

namespace {

// Adds items to a ComboBox1 through its public calls and reads them back through QComboBox's own
// accessors, so the checks see whichever model the combo is using. A plain combo keeps an item's
// data under Qt::UserRole, a sorting one under the role below, and switching sorting on carries
// existing data over to it. The adaptive popup measures an item's text together with the data
// under that same role. The value must therefore match the role ComboBox1 uses, or the data checks
// would read invalid variants.
constexpr int kDataRole = Qt::UserRole + 1;

// Asks the combo and not a model, so the order returned is the displayed one, with or without the
// sorting proxy.
QStringList itemTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) {
        texts << combo.itemText(i);
    }
    return texts;
}

QIcon colourIcon(Qt::GlobalColor colour) {
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

// QtTest runs the private slots in declaration order and repeats a slot for the rows of its
// namesake ending in _data, so a new test has to be declared here to run.
class TestComboBox1 : public QObject {
    Q_OBJECT

private slots:
    void startsAsPlainComboWithListView();
    void plainAddsInOrderWithUserRoleData_data();
    void plainAddsInOrderWithUserRoleData();
    void sortingOrdersExistingAndLaterItems_data();
    void sortingOrdersExistingAndLaterItems();
    void sortingKeepsDataUnderOwnRole();
    void sortingSwitchedOnTwiceKeepsModel();
    void sortingSwitchedOffKeepsItemsUsable();
    void adaptivePopupWidth_data();
    void adaptivePopupWidth();
    void popupWidthFollowsComboWhenNotAdaptive();
};

void TestComboBox1::startsAsPlainComboWithListView() {
    // Declared before the combo so that it is destroyed after it: a parent that went first would
    // delete a child living on the stack.
    QWidget parent;
    ComboBox1 combo(&parent);
    QCOMPARE(combo.parent(), &parent);
    QVERIFY(!combo.isSortingEnabled());
    QVERIFY(!combo.isPopupWidthAdaptive());
    QVERIFY(qobject_cast<QListView*>(combo.view()) != nullptr);
    QVERIFY(qobject_cast<QStandardItemModel*>(combo.model()) != nullptr);
    QCOMPARE(combo.count(), 0);
}

void TestComboBox1::plainAddsInOrderWithUserRoleData_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantList>("data");

    QTest::newRow("unsorted texts") << QStringList{"b", "a", "c"} << QVariantList{1, 2, 3};
    QTest::newRow("texts without data")
        << QStringList{"Tool", "Base"} << QVariantList{QVariant(), QVariant()};
    QTest::newRow("duplicates") << QStringList{"x", "x"} << QVariantList{"first", "second"};
}

void TestComboBox1::plainAddsInOrderWithUserRoleData() {
    QFETCH(QStringList, texts);
    QFETCH(QVariantList, data);

    ComboBox1 combo;
    for (int i = 0; i < texts.size(); ++i) {
        // Even rows use the overload without an icon and odd rows the one with it; the icon check
        // further down relies on the same parity.
        if (i % 2 == 0) {
            combo.addItem(texts[i], data[i]);
        } else {
            combo.addItem(colourIcon(Qt::red), texts[i], data[i]);
        }
    }
    combo.addItems({"z", "y"});

    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(itemTexts(combo), (texts + QStringList{"z", "y"}));
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(combo.itemData(i, Qt::UserRole), data[i]);
        QVERIFY(!combo.itemData(i, kDataRole).isValid());
        QCOMPARE(combo.itemIcon(i).isNull(), i % 2 == 0);
    }
    // Row texts.size() is "z", which came through addItems and so has no data.
    QVERIFY(!combo.itemData(texts.size()).isValid());
    QCOMPARE(combo.currentIndex(), 0);
}

void TestComboBox1::sortingOrdersExistingAndLaterItems_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("b, a") << QStringList{"b", "a"} << QStringList{} << QStringList{"a", "b"};
    // "c" takes the text-only overload and "0" the one with an icon; "0" must still move ahead of
    // the items that were there before sorting.
    QTest::newRow("b, a, then c and 0")
        << QStringList{"b", "a"} << QStringList{"c", "0"} << QStringList{"0", "a", "b", "c"};
    QTest::newRow("empty, then added") << QStringList{} << QStringList{"Tool", "Base", "Plane_1"}
                                       << QStringList{"Base", "Plane_1", "Tool"};
    QTest::newRow("already sorted")
        << QStringList{"a", "b"} << QStringList{"ab"} << QStringList{"a", "ab", "b"};
}

void TestComboBox1::sortingOrdersExistingAndLaterItems() {
    QFETCH(QStringList, existing);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);

    ComboBox1 combo;
    combo.addItems(existing);
    combo.setSortingEnabled(true);
    QVERIFY(combo.isSortingEnabled());
    QVERIFY(qobject_cast<QSortFilterProxyModel*>(combo.model()) != nullptr);
    for (int i = 0; i < added.size(); ++i) {
        if (i % 2 == 0) {
            combo.addItem(added[i]);
        } else {
            combo.addItem(colourIcon(Qt::blue), added[i], i);
        }
    }
    QCOMPARE(itemTexts(combo), expected);

    // addItems lands in sorted position too.
    combo.addItems({"~last", " first"});
    // A space (0x20) sorts before the first characters of the other texts and a tilde (0x7E) after
    // them, so the two new items must land at opposite ends.
    QCOMPARE(combo.itemText(0), QString(" first"));
    QCOMPARE(combo.itemText(combo.count() - 1), QString("~last"));
}

void TestComboBox1::sortingKeepsDataUnderOwnRole() {
    ComboBox1 combo;
    combo.addItem("b", 2);
    combo.addItem(colourIcon(Qt::green), "a", 1);
    combo.setSortingEnabled(true);
    combo.addItem("c", 3);
    combo.addItem(colourIcon(Qt::red), "0", 0);

    QCOMPARE(itemTexts(combo), (QStringList{"0", "a", "b", "c"}));
    for (int i = 0; i < combo.count(); ++i) {
        // The numbers were chosen to equal the sorted rows: "0" has 0, "a" 1, "b" 2, "c" 3. The
        // data of "b" and "a" was stored before sorting began, so this also proves that it moved
        // out of Qt::UserRole.
        QCOMPARE(combo.itemData(i, kDataRole), QVariant(i));
        QVERIFY(!combo.itemData(i, Qt::UserRole).isValid());
    }
    QVERIFY(!combo.itemIcon(0).isNull());
    QVERIFY(!combo.itemIcon(1).isNull());
    QVERIFY(combo.itemIcon(3).isNull());
    QCOMPARE(combo.findText("c"), 3);
}

void TestComboBox1::sortingSwitchedOnTwiceKeepsModel() {
    ComboBox1 combo;
    combo.addItems({"b", "a"});
    combo.setSortingEnabled(true);
    QAbstractItemModel* model = combo.model();
    combo.setSortingEnabled(true);
    QCOMPARE(combo.model(), model);
    QCOMPARE(itemTexts(combo), (QStringList{"a", "b"}));
}

void TestComboBox1::sortingSwitchedOffKeepsItemsUsable() {
    ComboBox1 combo;
    combo.addItems({"b", "c"});
    combo.setSortingEnabled(true);
    combo.addItem("a", 7);
    QPointer<QAbstractItemModel> proxy = combo.model();

    combo.setSortingEnabled(false);
    QVERIFY(!combo.isSortingEnabled());
    // Without a running event loop a deleteLater() stays pending, so the deferred deletions are
    // delivered by hand before the proxy is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(proxy.isNull());
    QCOMPARE(itemTexts(combo), (QStringList{"a", "b", "c"}));
    QCOMPARE(combo.itemData(0, kDataRole), QVariant(7));

    combo.addItem("0", 5);
    // The sorted order a, b, c has become the plain order, and "0" is appended at the end instead
    // of going first.
    QCOMPARE(itemTexts(combo), (QStringList{"a", "b", "c", "0"}));
    QCOMPARE(combo.itemData(3), QVariant(5));

    combo.setSortingEnabled(true);
    QCOMPARE(itemTexts(combo), (QStringList{"0", "a", "b", "c"}));
    QCOMPARE(combo.itemData(0, kDataRole), QVariant(5));
    // "a" already had its 7 under the sorting role while "0" brought its 5 from Qt::UserRole;
    // switching on must move the one without wiping the other.
    QCOMPARE(combo.itemData(1, kDataRole), QVariant(7));
}

void TestComboBox1::adaptivePopupWidth_data() {
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantList>("data");
    QTest::addColumn<QString>("widest");

    const QString longText(60, QLatin1Char('W'));
    QTest::newRow("no items") << false << QStringList{} << QVariantList{} << QString();
    QTest::newRow("short item with data")
        << true << QStringList{"a"} << QVariantList{1} << QString();
    QTest::newRow("long item without data")
        << true << QStringList{longText} << QVariantList{QVariant()} << QString();
    QTest::newRow("long item with null data")
        << true << QStringList{longText} << QVariantList{QString()} << QString();
    // Unsorted, so the 42 goes to Qt::UserRole, where the measurement does not look; the list
    // keeps the combo's width.
    QTest::newRow("long item with data under Qt::UserRole")
        << false << QStringList{longText} << QVariantList{42} << QString();
    QTest::newRow("long item with data")
        << true << QStringList{"a", longText, "b"} << QVariantList{1, 42, 2} << longText + "42";
    QTest::newRow("long data") << true << QStringList{"Plane"} << QVariantList{longText}
                               << "Plane" + longText;
    // The widest item stands in the middle, so neither the first nor the last one measured may
    // decide the result.
    QTest::newRow("widest of several")
        << true << QStringList{longText.left(40), longText, longText.left(50)}
        << QVariantList{"x", "y", "z"} << longText + "y";
}

void TestComboBox1::adaptivePopupWidth() {
    QFETCH(bool, sorted);
    QFETCH(QStringList, texts);
    QFETCH(QVariantList, data);
    QFETCH(QString, widest);

    ComboBox1 combo;
    combo.setSortingEnabled(sorted);
    combo.setPopupWidthAdaptive(true);
    QVERIFY(combo.isPopupWidthAdaptive());
    for (int i = 0; i < texts.size(); ++i) {
        combo.addItem(texts[i], data[i]);
    }
    combo.resize(150, 30);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));

    const int measured =
        widest.isEmpty() ? 0 : QFontMetrics(combo.font()).horizontalAdvance(widest) + 76;
    // Guards the test data: a text narrower than the 150-pixel combo would let std::max hide a
    // missing measurement.
    QVERIFY(widest.isEmpty() || measured > combo.width());
    const int expected = std::max(combo.width(), measured);

    combo.showPopup();
    QCOMPARE(combo.view()->minimumWidth(), expected);
    QCOMPARE(combo.view()->maximumWidth(), expected);
    // QComboBox opens no popup while it has no items.
    QCOMPARE(combo.view()->isVisible(), !texts.isEmpty());
    // The width limits are set even without items, but no popup was laid out whose actual width
    // could be compared.
    if (texts.isEmpty()) {
        return;
    }
    QCOMPARE(combo.view()->width(), expected);
    combo.hidePopup();

    // Measured anew at every opening: a wider combo gives a wider list.
    combo.resize(expected + 40, 30);
    combo.showPopup();
    QCOMPARE(combo.view()->width(), expected + 40);
    combo.hidePopup();
}

void TestComboBox1::popupWidthFollowsComboWhenNotAdaptive() {
    ComboBox1 combo;
    combo.addItem(QString(60, QLatin1Char('W')));
    // Gives the item data under the measured role, so that it would widen the list if adaptation
    // were on; the switch alone makes the difference.
    combo.setItemData(0, "data", kDataRole);
    combo.resize(150, 30);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));

    combo.showPopup();
    QCOMPARE(combo.view()->minimumWidth(), 0);
    QCOMPARE(combo.view()->maximumWidth(), QWIDGETSIZE_MAX);
    QVERIFY(combo.view()->width() >= combo.width());
    combo.hidePopup();

    // Switching adaptation on and off again releases the width it fixed.
    combo.setPopupWidthAdaptive(true);
    combo.showPopup();
    combo.hidePopup();
    QVERIFY(combo.view()->minimumWidth() > combo.width());
    combo.setPopupWidthAdaptive(false);
    QVERIFY(!combo.isPopupWidthAdaptive());
    // 0 and QWIDGETSIZE_MAX are Qt's defaults for an unconstrained widget.
    QCOMPARE(combo.view()->minimumWidth(), 0);
    QCOMPARE(combo.view()->maximumWidth(), QWIDGETSIZE_MAX);
}

// A Q_OBJECT class declared in a .cpp file needs its moc output included after the class, or its
// meta-object is missing at link time.
QUARVEL_TEST_MAIN(TestComboBox1)
#include "test_combo_box1.moc"
