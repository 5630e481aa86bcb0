// The pendant's window and keypads under the offscreen platform: the installation tree
// and the node's page, the keypads opened by a tap, saving and reopening, units, frames,
// damaged files and unsaved changes.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "gui/keypad_dialog.h"
#include "gui/pendant_window.h"
#include "gui/render_view3d.h"
#include "gui/run_panel.h"
#include "installation_document.h"
#include "loaded_bundle.h"

using namespace quarvel::host;

namespace {

// Base and Table, with one zone "Cell" on Table.
std::string installationText() {
    // Lengths are in metres, so a face of 0.1 shows as 100 in millimetres. The pose is the centre
    // of the box: the z faces 0.0 and 0.2 have their middle 0.1 above Table, while x and y are
    // symmetric, which gives (0.5, 0.1, 0.1) with Table's rotation.
    const nlohmann::json cell = {
        {"name", "Cell"},   {"feature_name", "Table"}, {"pose", {0.5, 0.1, 0.1, 0.0, 0.0, 0.3}},
        {"x_plus", 0.1},    {"x_minus", -0.1},         {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 0.2},           {"z_minus", 0.0},
        {"disable", false}, {"visible", true},         {"color_idx", 0},
        {"speed", 0.2}};
    // The zone list goes in as a string that itself holds JSON, not as a nested array, because the
    // node keeps "cubes" as text. A test that looks inside it has to parse it a second time.
    const nlohmann::json doc = {
        {"unit", 0},
        {"features",
         {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}},
          {{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}}}},
        {"nodes", {{"Reduce", {{"cubes", nlohmann::json::array({cell}).dump()}}}}}};
    return doc.dump(2);
}

// processEvents() alone does not carry out deleteLater() when called outside an event loop, so the
// deferred deletions are sent explicitly. Without that, a dialog waiting for deletion could still
// be found by findChild().
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Taps a widget as the operator does, and returns the keypad it opened.
KeypadDialog* tap(PendantWindow& window, QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
    // Null when the tap opened nothing. The pointer is good until that keypad closes, so a test
    // taps again instead of reusing it.
    return window.findChild<KeypadDialog*>();
}

void pressKeys(KeypadDialog* keypad, const QString& keys) {
    for (const QChar key : keys) QTest::mouseClick(keypad->key(key), Qt::LeftButton);
}

}  // namespace

// QtTest runs the private slots in the order declared and calls init() before each test function
// and each data row, so a test starts from a newly written file and cannot see what an earlier one
// saved.
class TestPendantWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void treeShowsTheNodeAndItsPage();
    void numericKeypadTypesIntoTheFace();
    void keypadRefusesWhatTheValidatorRefuses_data();
    void keypadRefusesWhatTheValidatorRefuses();
    void textKeyboardTakesRealKeys();
    void addZoneEditSaveAndReload();
    void damagedFileKeepsTheInstallation();
    void unitsAndFrames();
    void closingWithUnsavedChangesAsks();
    void programRunShowsLimitBeforeEntryAndTheResetAfter();
    void badProgramFileIsReported();

private:
    // Relies on init() having written installation.json. The window is returned shown and with its
    // pending events handled, so the tests can look at the node's page at once.
    std::unique_ptr<PendantWindow> openWindow() {
        const QString path = dir_->filePath("installation.json");
        auto window = std::make_unique<PendantWindow>(
            testfiles::loadedBundle(),
            std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
            path);
        window->show();
        settle();
        return window;
    }
    // Finds a descendant at any depth by object name and type. A wrong name or a type that does
    // not match gives null, and most callers dereference the result directly.
    template <typename T = QWidget>
    static T* w(PendantWindow& window, const char* name) {
        return window.findChild<T*>(name);
    }
    // Deletes the directory and the files in it when replaced or destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPendantWindow::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // openWindow() reads the file.
    std::ofstream(dir_->filePath("installation.json").toStdString()) << installationText();
}

void TestPendantWindow::treeShowsTheNodeAndItsPage() {
    auto window = openWindow();
    QCOMPARE(window->tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* node = window->tree()->topLevelItem(0);
    QCOMPARE(node->text(0), QString("Reduce"));
    QVERIFY(!node->icon(0).isNull());
    QVERIFY(w(*window, "ReduceInstallationNodeView")->isVisible());
    QVERIFY(w<QLabel>(*window, "status_line")->text().contains("millimetres"));
    QVERIFY(w<QLabel>(*window, "status_line")->text().contains("installation.json"));
    QVERIFY(!window->isWindowModified());
    // Deselecting closes the node; selecting it opens the page again.
    window->tree()->setCurrentItem(nullptr);
    settle();
    // The page is still found by name here: deselecting hides the view but does not destroy it.
    QVERIFY(!w(*window, "ReduceInstallationNodeView")->isVisible());
    window->tree()->setCurrentItem(node);
    settle();
    QVERIFY(w(*window, "ReduceInstallationNodeView")->isVisible());
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Cell"));
}

void TestPendantWindow::numericKeypadTypesIntoTheFace() {
    auto window = openWindow();
    auto* face = w<QLineEdit>(*window, "le_x_plus");
    KeypadDialog* keypad = tap(*window, face);
    QVERIFY(keypad);
    QVERIFY(keypad->isNumeric());
    QCOMPARE(keypad->text(), QString("100"));
    QTest::mouseClick(keypad->key("C"), Qt::LeftButton);
    pressKeys(keypad, "12.5.");  // a second point is ignored
    // The entry goes from 12.5 to -12.5 with the sign key, to -12.57 with the 7, and back to -12.5
    // with the backspace. The sign can therefore be changed in the middle of typing, and the
    // backspace takes the last digit, not the sign.
    QTest::mouseClick(keypad->key(QString::fromUtf8("±")), Qt::LeftButton);
    pressKeys(keypad, "7");
    QTest::mouseClick(keypad->key(QString::fromUtf8("⌫")), Qt::LeftButton);
    QCOMPARE(keypad->text(), QString("-12.5"));
    // Cancel changes nothing.
    QTest::mouseClick(keypad->findChild<QPushButton*>("keypad_cancel"), Qt::LeftButton);
    settle();
    QCOMPARE(face->text(), QString("100"));

    keypad = tap(*window, face);
    keypad->setText("250");
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    QCOMPARE(face->text(), QString("250"));
    QVERIFY(window->isWindowModified());
    // Display units stop at the page: the 250 mm typed is stored as 0.25 m. The text comes from
    // the data model, so this also shows that OK reaches the node's storage without a save to
    // disk.
    const auto stored = nlohmann::json::parse(window->installation()->dataModel->get("cubes", ""));
    QCOMPARE(stored[0]["x_plus"].get<double>(), 0.25);
}

// One row per case: the widget to tap, the text to enter and whether it is accepted. An accepted
// text must differ from what the zone already holds (200 mm/s and "Cell"), because the test
// expects the stored text to change.
void TestPendantWindow::keypadRefusesWhatTheValidatorRefuses_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("speed 5 mm/s") << "le_tcp_speed"
                                  << "5" << false;
    QTest::newRow("speed 250 mm/s") << "le_tcp_speed"
                                    << "250" << true;
    QTest::newRow("face not a number") << "le_x_minus"
                                       << "-" << false;
    QTest::newRow("name reserved") << "pbn_rename"
                                   << "while" << false;
    QTest::newRow("name fine") << "pbn_rename"
                               << "Gate" << true;
}

void TestPendantWindow::keypadRefusesWhatTheValidatorRefuses() {
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    auto window = openWindow();
    KeypadDialog* keypad = tap(*window, w(*window, widget.toUtf8().constData()));
    QVERIFY(keypad);
    keypad->setText(text);
    // The button and the message must agree: OK is enabled exactly when there is no message.
    QCOMPARE(keypad->okButton()->isEnabled(), accepted);
    QCOMPARE(keypad->message().isEmpty(), accepted);
    const std::string before = window->installation()->dataModel->get("cubes", "");
    // Clicked in the refused rows too. A disabled button ignores the click, so the comparison
    // below covers both outcomes: the stored text changes if and only if the entry was accepted.
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    QCOMPARE(window->installation()->dataModel->get("cubes", "") != before, accepted);
}

void TestPendantWindow::textKeyboardTakesRealKeys() {
    auto window = openWindow();
    // A second zone, whose name the first may not take.
    QTest::mouseClick(w<QPushButton>(*window, "pbn_add_marker"), Qt::LeftButton);
    settle();
    KeypadDialog* keypad = tap(*window, w(*window, "pbn_rename"));
    QVERIFY(keypad && !keypad->isNumeric());
    // The added zone has become the current one, so the rename keypad opens with its generated
    // name and not with "Cell".
    QCOMPARE(keypad->text(), QString("Future_1"));
    auto* entry = keypad->findChild<QLineEdit*>("keypad_entry");
    entry->clear();
    // Real key events go to the entry first and on-screen keys follow, to show that both edit the
    // same text. "Cell" is refused as the other zone's name; adding "_b" makes it unique, and OK
    // is enabled again.
    QTest::keyClicks(entry, "Cell");
    QVERIFY(!keypad->okButton()->isEnabled());
    QVERIFY(!keypad->message().isEmpty());
    pressKeys(keypad, "_b");
    QVERIFY(keypad->okButton()->isEnabled());
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Cell_b"));
    // A disabled widget opens no keypad: the new zone has no frame yet.
    QVERIFY(!w(*window, "le_x_plus")->isEnabled());
    QVERIFY(!tap(*window, w(*window, "le_x_plus")));
}

void TestPendantWindow::addZoneEditSaveAndReload() {
    auto window = openWindow();
    QTest::mouseClick(w<QPushButton>(*window, "pbn_add_marker"), Qt::LeftButton);
    settle();
    auto* frames = w<QComboBox>(*window, "cmb_feature");
    // The frame has to be chosen before the faces are typed: the face fields of a zone without a
    // frame are disabled, and tapping them would open no keypad.
    frames->setCurrentIndex(frames->findText("Table"));
    settle();
    // In millimetres, with each plus face above its minus face: the z pair, for instance, runs
    // from 10 to 300.
    const std::pair<const char*, const char*> faces[] = {
        {"le_x_plus", "50"},   {"le_x_minus", "-50"}, {"le_y_plus", "40"},
        {"le_y_minus", "-40"}, {"le_z_plus", "300"},  {"le_z_minus", "10"}};
    for (const auto& face : faces) {
        KeypadDialog* keypad = tap(*window, w(*window, face.first));
        QVERIFY(keypad);
        keypad->setText(face.second);
        QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
        settle();
    }
    QVERIFY(window->isWindowModified());
    const QString copy = dir_->filePath("saved.json");
    QVERIFY(window->saveAs(copy));
    // Saving under a new name clears the modified mark and makes the copy the window's current
    // file.
    QVERIFY(!window->isWindowModified());
    QCOMPARE(window->filePath(), copy);

    // Taken from the running window and compared as text below, so any value or order lost on the
    // way through the file shows up.
    const std::string zones = window->installation()->dataModel->get("cubes", "");
    auto reopened = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(copy.toStdString())),
        copy);
    reopened->show();
    settle();
    QCOMPARE(reopened->installation()->dataModel->get("cubes", ""), zones);
    auto* list = reopened->findChild<QListWidget*>("lsw_markers");
    // There are two zones, Cell and the added one, so the list has one row more than it has zones.
    QCOMPARE(list->count(), 3);
    // 300 belongs to the added zone, Cell's value being 200, so the reopened window shows the
    // added zone as current.
    QCOMPARE(reopened->findChild<QLineEdit*>("le_z_plus")->text(), QString("300"));
}

void TestPendantWindow::damagedFileKeepsTheInstallation() {
    auto window = openWindow();
    const QString bad = dir_->filePath("bad.json");
    // The JSON breaks off inside an array, so reading fails at the parser, and the message is
    // expected to give the line as well as the file.
    std::ofstream(bad.toStdString()) << "{\"unit\": 0, \"features\": [";
    QVERIFY(!window->openFile(bad));
    settle();
    // openFile() has already returned while the box is still open, so the box does not block and
    // can be looked up here.
    auto* box = window->findChild<QMessageBox*>("error_box");
    QVERIFY(box);
    QVERIFY(box->text().contains("bad.json"));
    QVERIFY(box->text().contains("line"));
    box->close();
    // The failed load must leave both the path and the page on the old installation; otherwise a
    // later save could write to the wrong file.
    QCOMPARE(window->filePath(), dir_->filePath("installation.json"));
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Cell"));
}

void TestPendantWindow::unitsAndFrames() {
    auto window = openWindow();
    window->setUnit(1);
    settle();
    QCOMPARE(w<QLabel>(*window, "lbl_11")->text(), QString("in"));
    QVERIFY(w<QLabel>(*window, "status_line")->text().contains("inches"));
    QVERIFY(window->isWindowModified());

    // isHidden() asks about the button's own state; isVisible() would also be false if one of its
    // parents were hidden.
    QVERIFY(w(*window, "pbn_fresh")->isHidden());
    window->showFramesDialog();
    settle();
    auto* table = window->findChild<QTableWidget*>("frames_table");
    QVERIFY(table);
    QCOMPARE(table->item(1, 0)->text(), QString("Table"));
    // Column 0 holds the name and column 1 the first pose value. The number is taken in metres
    // although the window is set to inches. Moving Table from 0.5 to 0.501 leaves the zone's
    // stored pose 1 mm off, enough for the button checked at the end to appear.
    table->item(1, 1)->setText("0.501");
    window->findChild<QDialog*>("frames_dialog")
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Ok)
        ->click();
    settle();
    QCOMPARE(window->installation()->document->features[1].pose[0], 0.501);
    // The page shows the moved frame at its next fill of the zone.
    window->setUnit(0);
    settle();
    QVERIFY(!w(*window, "pbn_fresh")->isHidden());
}

void TestPendantWindow::closingWithUnsavedChangesAsks() {
    auto window = openWindow();
    window->setUnit(1);
    // close() waits inside the question box, so the click must be queued before it is called; the
    // zero timer fires once the box runs its event loop. The button is captured by value because
    // the timer's lambda outlives this call.
    const auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&window, button]() {
            auto* box = window->findChild<QMessageBox*>("unsaved_box");
            QVERIFY(box);
            box->button(button)->click();
        });
    };
    // Cancel must also leave the changes marked as unsaved, or the second close() would not ask
    // and the Save answer would find no box.
    answer(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    answer(QMessageBox::Save);
    QVERIFY(window->close());
    // Read back from disk, to prove that the answer wrote the file and did not merely let the
    // window close.
    QCOMPARE(InstallationDocument::load(window->filePath().toStdString()).unit, 1);
}

void TestPendantWindow::programRunShowsLimitBeforeEntryAndTheResetAfter() {
    // The example files are found through this environment variable; if it is not set, the paths
    // start at "/examples" and loading fails.
    const QString source = qEnvironmentVariable("QUARVEL_SOURCE_DIR");
    const QString path = source + "/examples/approach_installation.json";
    PendantWindow window(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path);
    window.show();
    settle();
    auto* speed = window.findChild<QComboBox*>("playback_speed");
    speed->setCurrentIndex(speed->findData(0.0));
    // Created before the run starts, so that the signal cannot be missed.
    QSignalSpy simulated(window.runPanel(), &ProgramRunPanel::simulated);
    QVERIFY(window.runProgram(source + "/examples/approach.json"));
    // wait() returns true only for a signal emitted after it begins, so the result has to arrive
    // through the event loop once runProgram() has returned.
    QVERIFY(simulated.wait(60000));
    settle();
    const auto& result = window.runPanel()->result();
    QVERIFY(result.ok());
    QVERIFY(!result.zoneEntries.empty());
    // The chart: the limit was sent before the TCP entered the zone.
    auto* chart = window.runPanel()->chart().chart();
    // The cast is unchecked and depends on the order in which the chart adds its series: index 2
    // must stay the sent limits, with time on x and the limit on y.
    auto* setPoints = static_cast<QtCharts::QXYSeries*>(chart->series()[2]);
    QVERIFY(setPoints->count() >= 1);
    QVERIFY(setPoints->at(0).x() < result.zoneEntries[0].time);
    QVERIFY(std::abs(setPoints->at(0).y() - result.zoneEntries[0].limit) < 1e-9);
    // Three fixed series come first, followed by one for each zone entry.
    QCOMPARE(chart->series().size(), 3 + static_cast<int>(result.zoneEntries.size()));
    // The run hook heard the stop through the host's proxy and reset the velocity.
    const QString log = window.runPanel()->logText();
    // Positions in the log stand for order in time. indexOf() gives -1 when the text is absent,
    // which the check for a positive position rejects, and the entry into the zone must come
    // before the reset.
    const int reset = log.indexOf("[Program-Stopped]: reset tcp max linear velc result: -> ok");
    QVERIFY2(reset > 0, qPrintable(log));
    QVERIFY(log.indexOf("TCP enters zone 1") < reset);
    // Exactly one reset for the whole run; size_t(1) is there because QCOMPARE needs both sides to
    // have the same type.
    QCOMPARE(result.resets.size(), size_t(1));
    // The TCP went through the 3D view with its trail.
    QVERIFY(window.renderView()->trail().size() > 10);
}

void TestPendantWindow::badProgramFileIsReported() {
    auto window = openWindow();
    const QString bad = dir_->filePath("program.json");
    // This is well-formed JSON, so the refusal comes from the program's content: a program needs
    // at least one move.
    std::ofstream(bad.toStdString()) << "{\"cycle\": 0.002, \"moves\": []}";
    QVERIFY(!window->runProgram(bad));
    settle();
    auto* box = window->findChild<QMessageBox*>("error_box");
    QVERIFY(box);
    QVERIFY2(box->text().contains("program.json"), qPrintable(box->text()));
    box->close();
    // The refused program leaves the node's page as it was, still on its zone.
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Cell"));
}

// Supplies a main() that creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestPendantWindow)
#include "test_pendant_window.moc"
