// Installation > Frames through the real window under the offscreen platform: every position
// and angle cell opens the numeric keypad with the range of its column in the unit shown
// (±10 m, ±360°), nothing reaches a frame past the keypad, and after OK the zone selected on
// the page is still the one selected.

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/frames_dialog.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"

using namespace quarvel::host;

namespace {

// Base and Table (at 500 mm, 100 mm, 0; turned 0.3 rad about z), with the zones `names` on
// Table.
std::string installationText(int unit, const QStringList& names) {
    nlohmann::json cubes = nlohmann::json::array();
    for (const QString& name : names) {
        cubes.push_back({{"name", name.toStdString()},
                         {"feature_name", "Table"},
                         {"pose", {0.5, 0.1, 0.1, 0.0, 0.0, 0.3}},
                         {"x_plus", 0.1},
                         {"x_minus", -0.1},
                         {"y_plus", 0.1},
                         {"y_minus", -0.1},
                         {"z_plus", 0.2},
                         {"z_minus", 0.0},
                         {"disable", false},
                         {"visible", true},
                         {"color_idx", 0},
                         {"speed", 0.2}});
    }
    const nlohmann::json doc = {{"unit", unit},
                                {"features",
                                 {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}},
                                  {{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}}}},
                                {"nodes", {{"Reduce", {{"cubes", cubes.dump()}}}}}};
    return doc.dump(2);
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void pressOk(FramesDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
}

}  // namespace

class TestFramesDialog : public QObject {
    Q_OBJECT

private slots:
    void frameCellTakesItsColumnsRangeOnTheKeypad_data();
    void frameCellTakesItsColumnsRangeOnTheKeypad();
    void frameCellTakesNoTextPastTheKeypad();
    void okKeepsTheSelectedZone_data();
    void okKeepsTheSelectedZone();
    void unitSwitchKeepsTheSelectedZone_data();
    void unitSwitchKeepsTheSelectedZone();
    void namesStayInViewBesideEveryColumn_data();
    void namesStayInViewBesideEveryColumn();
    void okShowsTheFacesAsThePageDoes_data();
    void okShowsTheFacesAsThePageDoes();

private:
    std::unique_ptr<PendantWindow> openWindow(int unit, const QStringList& zones = {"Cell"}) {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString path = dir_->filePath("installation.json");
        std::ofstream(path.toStdString()) << installationText(unit, zones);
        auto window = std::make_unique<PendantWindow>(
            testfiles::loadedBundle(),
            std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
            path);
        window->show();
        settle();
        return window;
    }
    static FramesDialog* openFrames(PendantWindow& window) {
        window.showFramesDialog();
        settle();
        return window.findChild<FramesDialog*>("frames_dialog");
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFramesDialog::frameCellTakesItsColumnsRangeOnTheKeypad_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("column");  // 1 to 3: x, y, z; 4 to 6: rx, ry, rz
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");  // how the refusal begins; empty: accepted
    const QString mm = "Error: The value is between -10000 and 10000 mm.";
    // 10 m is 393.7007874 in: the ends are shown rounded inwards, as values the range takes.
    const QString in = "Error: The value is between -393.7 and 393.7 in.";
    const QString deg = QString::fromUtf8("Error: The value is between -360 and 360 °.");
    const QString mmTitle = "Table x: -10000 to 10000 mm";
    QTest::newRow("1e9 mm") << 0 << 1 << mmTitle << "1000000000" << mm;
    QTest::newRow("1e9 mm as an exponent") << 0 << 1 << mmTitle << "1e9"
                                           << "'e' is not a key of this keypad";
    QTest::newRow("decimal comma") << 0 << 1 << mmTitle << "1,5"
                                   << "',' is not a key of this keypad: use '.'";
    QTest::newRow("10 m in mm") << 0 << 1 << mmTitle << "10000"
                                << "";
    QTest::newRow("-10 m in mm, z") << 0 << 3 << "Table z: -10000 to 10000 mm"
                                    << "-10000"
                                    << "";
    QTest::newRow("just past 10 m in mm") << 0 << 2 << "Table y: -10000 to 10000 mm"
                                          << "-10000.1" << mm;
    QTest::newRow("within 10 m in inches") << 1 << 1 << "Table x: -393.7 to 393.7 in"
                                           << "393.7"
                                           << "";
    QTest::newRow("past 10 m in inches") << 1 << 1 << "Table x: -393.7 to 393.7 in"
                                         << "393.71" << in;
    QTest::newRow("full turn") << 0 << 6 << QString::fromUtf8("Table rz: -360 to 360 °") << "360"
                               << "";
    QTest::newRow("past a full turn")
        << 0 << 6 << QString::fromUtf8("Table rz: -360 to 360 °") << "360.5" << deg;
    QTest::newRow("past a full turn backwards")
        << 0 << 4 << QString::fromUtf8("Table rx: -360 to 360 °") << "-361" << deg;
    QTest::newRow("angle in inches too")
        << 1 << 5 << QString::fromUtf8("Table ry: -360 to 360 °") << "-90.5"
        << "";
}

// A tap on the cell opens the keypad; the value is typed on it and confirmed with Return; OK
// on the dialog then moves the frame, or leaves it exactly as it was when the keypad refused.
void TestFramesDialog::frameCellTakesItsColumnsRangeOnTheKeypad() {
    QFETCH(int, unit);
    QFETCH(int, column);
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    auto window = openWindow(unit);
    const std::vector<double> before = window->installation()->document->features[1].pose;
    FramesDialog* dialog = openFrames(*window);
    QVERIFY(dialog);
    QCOMPARE(dialog->table()->item(1, 0)->text(), QString("Table"));
    QVERIFY(!dialog->cell(1, 0));
    QWidget* cell = dialog->cell(1, column);
    QVERIFY(cell);
    QTest::mouseClick(cell, Qt::LeftButton);
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad);
    QVERIFY(keypad->isNumeric());
    QCOMPARE(keypad->target(), cell);
    QCOMPARE(keypad->title(), title);
    QCOMPARE(keypad->text(), dialog->table()->item(1, column)->text());
    const QString shownBefore = keypad->text();
    QTest::keyClicks(keypad->findChild<QLineEdit*>("keypad_entry"), typed);
    QCOMPARE(keypad->text(), typed);
    QCOMPARE(keypad->okButton()->isEnabled(), reason.isEmpty());
    QVERIFY2(reason.isEmpty() ? keypad->message().isEmpty() : keypad->message().startsWith(reason),
             qPrintable(keypad->message()));
    QTest::keyClick(keypad->findChild<QLineEdit*>("keypad_entry"), Qt::Key_Return);
    settle();
    if (!reason.isEmpty()) {
        QVERIFY(window->keyboards()->current());
        window->keyboards()->current()->reject();
        settle();
    }
    QVERIFY(!window->keyboards()->current());
    const QString shown = reason.isEmpty() ? typed : shownBefore;
    QCOMPARE(dialog->table()->item(1, column)->text(), shown);
    QCOMPARE(qobject_cast<QLineEdit*>(cell)->text(), shown);
    pressOk(dialog);
    QVERIFY(!window->findChild<FramesDialog*>());
    std::vector<double> expected = before;
    if (reason.isEmpty()) {
        const double perStored = column <= 3 ? (unit == 1 ? 1.0 / 0.0254 : 1000.0) : 180.0 / M_PI;
        expected[column - 1] = typed.toDouble() / perStored;
    }
    const std::vector<double> after = window->installation()->document->features[1].pose;
    for (int i = 0; i < 6; ++i) {
        // Exact: the other cells keep their stored values to the last bit.
        QVERIFY2(after[i] == expected[i], qPrintable(QString("%1: %2 instead of %3")
                                                         .arg(i)
                                                         .arg(after[i], 0, 'g', 17)
                                                         .arg(expected[i], 0, 'g', 17)));
    }
    QCOMPARE(window->isWindowModified(), reason.isEmpty());
}

// The table has no editor of its own: keys typed on a cell, a double click and the edit key
// reach the frame only through the cell's keypad.
void TestFramesDialog::frameCellTakesNoTextPastTheKeypad() {
    auto window = openWindow(0);
    FramesDialog* dialog = openFrames(*window);
    QVERIFY(dialog);
    QCOMPARE(dialog->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    dialog->table()->setCurrentCell(1, 1);
    QTest::keyClick(dialog->table(), Qt::Key_F2);
    QTest::mouseDClick(dialog->table()->viewport(), Qt::LeftButton, {},
                       dialog->table()->visualItemRect(dialog->table()->item(1, 0)).center());
    settle();
    QVERIFY(!window->keyboards()->current());
    QVERIFY(!dialog->table()->findChild<QLineEdit*>("qt_edit_lineedit"));
    QCOMPARE(dialog->table()->item(1, 0)->text(), QString("Table"));
    // Keys typed on a cell open its keypad with them.
    QTest::keyClicks(dialog->cell(1, 3), "1e9");
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad);
    QCOMPARE(keypad->target(), dialog->cell(1, 3));
    QCOMPARE(keypad->text(), QString("1e9"));
    QVERIFY(!keypad->okButton()->isEnabled());
    keypad->reject();
    settle();
    QCOMPARE(dialog->table()->item(1, 3)->text(), QString("0"));
    pressOk(dialog);
    QCOMPARE(window->installation()->document->features[1].pose[2], 0.0);
    QVERIFY(!window->isWindowModified());
}

void TestFramesDialog::okKeepsTheSelectedZone_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("move");  // a frame changed: the page is filled anew
    QTest::newRow("first of three, frame moved") << 0 << 0 << true;
    QTest::newRow("second of three, frame moved") << 0 << 1 << true;
    QTest::newRow("last of three, frame moved") << 0 << 2 << true;
    QTest::newRow("first of three, in inches") << 1 << 0 << true;
    QTest::newRow("first of three, nothing moved") << 0 << 0 << false;
}

void TestFramesDialog::unitSwitchKeepsTheSelectedZone_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("selected");
    QTest::newRow("first of three, to inches") << 0 << 0;
    QTest::newRow("second of three, to inches") << 0 << 1;
    QTest::newRow("second of three, to millimetres") << 1 << 1;
}

// Switching the unit fills the page anew as the frames dialog's OK does: the zone the
// operator had selected stays selected.
void TestFramesDialog::unitSwitchKeepsTheSelectedZone() {
    QFETCH(int, unit);
    QFETCH(int, selected);
    const QStringList zones = {"Cell", "Gate", "Press"};
    auto window = openWindow(unit, zones);
    auto* list = window->findChild<QListWidget*>("lsw_markers");
    auto* name = window->findChild<QLabel*>("lbl_properties_name");
    QVERIFY(list && name);
    list->setCurrentRow(selected);
    settle();
    window->setUnit(1 - unit);
    settle();
    QCOMPARE(list->currentRow(), selected);
    QCOMPARE(name->text(), zones[selected]);
}

void TestFramesDialog::okKeepsTheSelectedZone() {
    QFETCH(int, unit);
    QFETCH(int, selected);
    QFETCH(bool, move);
    const QStringList zones = {"Cell", "Gate", "Press"};
    auto window = openWindow(unit, zones);
    auto* list = window->findChild<QListWidget*>("lsw_markers");
    auto* name = window->findChild<QLabel*>("lbl_properties_name");
    QVERIFY(list && name);
    list->setCurrentRow(selected);
    settle();
    QCOMPARE(name->text(), zones[selected]);

    FramesDialog* dialog = openFrames(*window);
    QVERIFY(dialog);
    if (move) {
        QTest::mouseClick(dialog->cell(1, 1), Qt::LeftButton);
        settle();
        KeypadDialog* keypad = window->keyboards()->current();
        QVERIFY(keypad);
        QTest::keyClicks(keypad->findChild<QLineEdit*>("keypad_entry"), "20");
        QTest::keyClick(keypad->findChild<QLineEdit*>("keypad_entry"), Qt::Key_Return);
        settle();
    }
    pressOk(dialog);
    // The page's own deferred update of its list has run too.
    settle();
    QCOMPARE(window->installation()->document->features[1].pose[0] != 0.5, move);
    QCOMPARE(list->currentRow(), selected);
    QCOMPARE(name->text(), zones[selected]);
    // The moved frame is seen on the selected zone.
    QCOMPARE(window->findChild<QWidget*>("pbn_fresh")->isHidden(), !move);
}

void TestFramesDialog::namesStayInViewBesideEveryColumn_data() {
    QTest::addColumn<int>("unit");
    QTest::newRow("mm") << 0;
    QTest::newRow("in") << 1;
}

// The frames' names stay in view beside every column of values, scrolled as far as it goes.
void TestFramesDialog::namesStayInViewBesideEveryColumn() {
    QFETCH(int, unit);
    auto window = openWindow(unit);
    window->installation()->document->features[1].pose = {-9.87654321, 1.23456789, -0.00012345,
                                                          -3.14159265, 1.5,        -0.123456789};
    FramesDialog* dialog = openFrames(*window);
    QVERIFY(dialog && dialog->isVisible());
    dialog->resize(300, dialog->height());
    settle();
    QTableWidget* table = dialog->table();
    QHeaderView* names = table->verticalHeader();
    QVERIFY(names->isVisible());
    for (int c = 1; c < table->columnCount(); ++c) {
        table->scrollToItem(table->item(1, c));
        settle();
        const QRect cell = table->visualItemRect(table->item(1, c));
        QVERIFY2(table->viewport()->rect().contains(cell), qPrintable(QString::number(c)));
        QCOMPARE(table->model()->headerData(1, Qt::Vertical).toString(), QString("Table"));
        QVERIFY(names->sectionViewportPosition(1) >= 0);
        QVERIFY(names->width() >= names->fontMetrics().horizontalAdvance("Table"));
    }
    QVERIFY(table->horizontalScrollBar()->maximum() > 0);  // it did scroll
    dialog->reject();
    settle();
}

void TestFramesDialog::okShowsTheFacesAsThePageDoes_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::newRow("mm, nine digits") << 0 << "123.456789";
    QTest::newRow("mm, whole") << 0 << "150";
    QTest::newRow("in, seven digits") << 1 << "4.860503";
}

// After OK the page is filled anew: each face shows the value stored as the page always shows
// it, the same text as selecting the zone gives, and the value itself is not rounded.
void TestFramesDialog::okShowsTheFacesAsThePageDoes() {
    QFETCH(int, unit);
    QFETCH(QString, typed);
    auto window = openWindow(unit);
    auto* face = window->findChild<QLineEdit*>("le_x_plus");
    QTest::mouseClick(face, Qt::LeftButton);
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad);
    keypad->setText(typed);
    QVERIFY(keypad->okButton()->isEnabled());
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    const QString afterKeypad = face->text();
    FramesDialog* dialog = openFrames(*window);
    QTest::mouseClick(dialog->cell(1, 1), Qt::LeftButton);
    settle();
    keypad = window->keyboards()->current();
    keypad->setText("20");
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    pressOk(dialog);
    settle();
    const QString afterFrames = face->text();
    auto* list = window->findChild<QListWidget*>("lsw_markers");
    list->setCurrentRow(-1);
    settle();
    list->setCurrentRow(0);
    settle();
    // As the page shows a zone whenever it fills its panel: six significant digits of the
    // value stored, which the frames kept whole.
    QCOMPARE(afterKeypad, typed);
    QCOMPARE(afterFrames, face->text());
    const double stored = nlohmann::json::parse(
        window->installation()->document->nodes["Reduce"]["cubes"].get<std::string>())[0]["x_plus"];
    const double perUnit = unit == 1 ? 25.4 : 1.0;
    QCOMPARE(afterFrames, QString::number(stored * 1000.0 / perUnit, 'g', 6));
    QVERIFY2(std::abs(stored - typed.toDouble() * perUnit / 1000.0) < 1e-15,
             qPrintable(QString::number(stored, 'g', 17)));
}

QUARVEL_TEST_MAIN(TestFramesDialog)
#include "test_frames_dialog.moc"
