// The pendant's window and keypads under the offscreen platform: the installation tree
// and the node's page, the keypads opened by a tap and as the only way into a field,
// saving and reopening, units, frames, damaged files and plug-ins that throw, unsaved
// changes, program runs and what the window refuses while one is simulated, and the
// memory kept by repeated opens.

#include <malloc.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QAbstractTextureImage>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QGeometryRenderer>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "cell_installation.h"
#include "hand_written_installation.h"
#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"
#include "quarvel/host/window/zone_check_dialog.h"

using namespace quarvel::host;

namespace {

// The bundle of tests/support/faulty_bundle, loaded once.
PluginHost& faultyBundle() {
    static PluginHost* host = [] {
        auto* h = new PluginHost();
        h->loadBundle(testfiles::binDir() + "/FaultyNode.so");
        return h;
    }();
    return *host;
}

// The process's resident memory, KiB, once the C library has given back the free memory
// it keeps (the 3D view's render thread leaves much of that behind): what is measured is
// what the process still holds.
long residentKiB() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QString sourceDir() { return qEnvironmentVariable("QUARVEL_SOURCE_DIR"); }

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Taps a widget as the operator does, and returns the keypad it opened.
KeypadDialog* tap(PendantWindow& window, QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
    return window.findChild<KeypadDialog*>();
}

void pressKeys(KeypadDialog* keypad, const QString& keys) {
    for (const QChar key : keys) QTest::mouseClick(keypad->key(key), Qt::LeftButton);
}

}  // namespace

class TestPendantWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void treeShowsTheNodeAndItsPage();
    void numericKeypadTypesIntoTheFace();
    void shortcutsWorkAfterAKeypadCloses();
    void keypadRefusesWhatTheValidatorRefuses_data();
    void keypadRefusesWhatTheValidatorRefuses();
    void textKeyboardTakesRealKeys();
    void addZoneEditSaveAndReload();
    void damagedFileKeepsTheInstallation();
    void unitsAndFrames();
    void closingWithUnsavedChangesAsks();
    void unsavedChangesBoxSpeaksTheLanguage_data();
    void unsavedChangesBoxSpeaksTheLanguage();
    void programRunShowsLimitBeforeEntryAndTheResetAfter();
    void badProgramFileIsReported();
    void checkZonesMarksTheZoneThatDoesNotHold();
    void keypadIsTheOnlyWayIntoAField_data();
    void keypadIsTheOnlyWayIntoAField();
    void faceKeypadTakesTenMetresEitherWay_data();
    void faceKeypadTakesTenMetresEitherWay();
    void plugInThatThrowsOnOpenKeepsTheInstallation_data();
    void plugInThatThrowsOnOpenKeepsTheInstallation();
    void openWithUnsavedChangesAsks_data();
    void openWithUnsavedChangesAsks();
    void movedFrameShowsTheRefreshButtonAtOnce();
    void openRunAndCloseCancelTheSimulatedRun();
    void windowDestroyedDuringASimulatedRun();
    void repeatedOpensAndUnitSwitchesKeepMemorySettled();
    void keypadReplacesTheValueOnTheFirstKey_data();
    void keypadReplacesTheValueOnTheFirstKey();
    void keypadTitleNamesTheFieldAndTheRange_data();
    void keypadTitleNamesTheFieldAndTheRange();
    void keypadTakesBothEndsItShows_data();
    void keypadTakesBothEndsItShows();
    void keypadGivesAReasonForEveryRefusal_data();
    void keypadGivesAReasonForEveryRefusal();
    void nameKeyboardShiftTypesCapitals();
    void keypadKeysLieOnACleanGrid_data();
    void keypadKeysLieOnACleanGrid();
    void pageScrollsOnASmallScreen_data();
    void pageScrollsOnASmallScreen();
    void installationThatCannotBeReadOpensAnEmptyWindow_data();
    void installationThatCannotBeReadOpensAnEmptyWindow();
    void handWrittenInstallationSavedUnchanged();
    void runChartAndLogShowTheUnit();
    void redrawsMakeNoNewTexturesOrMeshes();

private:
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
    template <typename T = QWidget>
    static T* w(PendantWindow& window, const char* name) {
        return window.findChild<T*>(name);
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPendantWindow::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    std::ofstream(dir_->filePath("installation.json").toStdString())
        << testfiles::cellInstallation();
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
    const auto stored = nlohmann::json::parse(window->installation()->dataModel->get("cubes", ""));
    QCOMPARE(stored[0]["x_plus"].get<double>(), 0.25);
}

// After a keypad closes, the window is active again and the field it edited has the focus, so
// that the window's shortcuts (Ctrl+S) work as before the tap.
void TestPendantWindow::shortcutsWorkAfterAKeypadCloses() {
    auto window = openWindow();
    window->activateWindow();
    settle();
    auto* face = w<QLineEdit>(*window, "le_x_plus");
    for (const char* close : {"keypad_ok", "keypad_cancel"}) {
        KeypadDialog* keypad = tap(*window, face);
        QVERIFY(keypad);
        keypad->setText("250");
        QTest::mouseClick(keypad->findChild<QPushButton*>(close), Qt::LeftButton);
        // On an X server the activation arrives when the server says so: wait for it.
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
        QTRY_COMPARE(QApplication::focusWidget(), face);
    }
    QVERIFY(window->isModified());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    settle();
    QVERIFY(!window->isModified());
}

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
    QCOMPARE(keypad->okButton()->isEnabled(), accepted);
    QCOMPARE(keypad->message().isEmpty(), accepted);
    const std::string before = window->installation()->dataModel->get("cubes", "");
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
    QCOMPARE(keypad->text(), QString("Future_1"));
    auto* entry = keypad->findChild<QLineEdit*>("keypad_entry");
    entry->clear();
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
    frames->setCurrentIndex(frames->findText("Table"));
    settle();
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
    QVERIFY(!window->isWindowModified());
    QCOMPARE(window->filePath(), copy);

    const std::string zones = window->installation()->dataModel->get("cubes", "");
    auto reopened = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(copy.toStdString())),
        copy);
    reopened->show();
    settle();
    QCOMPARE(reopened->installation()->dataModel->get("cubes", ""), zones);
    auto* list = reopened->findChild<QListWidget*>("lsw_markers");
    QCOMPARE(list->count(), 3);
    QCOMPARE(reopened->findChild<QLineEdit*>("le_z_plus")->text(), QString("300"));
}

void TestPendantWindow::damagedFileKeepsTheInstallation() {
    auto window = openWindow();
    const QString bad = dir_->filePath("bad.json");
    std::ofstream(bad.toStdString()) << "{\"unit\": 0, \"features\": [";
    QVERIFY(!window->openFile(bad));
    settle();
    auto* box = window->findChild<QMessageBox*>("error_box");
    QVERIFY(box);
    QVERIFY(box->text().contains("bad.json"));
    QVERIFY(box->text().contains("line"));
    box->close();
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

    QVERIFY(w(*window, "pbn_fresh")->isHidden());
    window->showFramesDialog();
    settle();
    auto* table = window->findChild<QTableWidget*>("frames_table");
    QVERIFY(table);
    QCOMPARE(table->item(1, 0)->text(), QString("Table"));
    // Inches and degrees on the screen, metres and radians in the document.
    QCOMPARE(table->item(1, 1)->text(), QString::number(0.5 / 0.0254, 'g', 10));
    QCOMPARE(table->item(1, 6)->text(), QString::number(0.3 * 180.0 / M_PI, 'g', 10));
    table->item(1, 1)->setText("20");
    window->findChild<QDialog*>("frames_dialog")
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Ok)
        ->click();
    settle();
    QCOMPARE(window->installation()->document->features[1].pose[0], 0.508);
    // Cells left as shown keep their values exactly.
    QVERIFY(window->installation()->document->features[1].pose[5] == 0.3);
    QVERIFY(window->installation()->document->features[1].pose[1] == 0.1);
    // The page shows the moved frame at its next fill of the zone.
    window->setUnit(0);
    settle();
    QVERIFY(!w(*window, "pbn_fresh")->isHidden());
}

void TestPendantWindow::closingWithUnsavedChangesAsks() {
    auto window = openWindow();
    window->setUnit(1);
    const auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&window, button]() {
            auto* box = window->findChild<QMessageBox*>("unsaved_box");
            QVERIFY(box);
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    answer(QMessageBox::Save);
    QVERIFY(window->close());
    QCOMPARE(InstallationDocument::load(window->filePath().toStdString()).unit, 1);
}

void TestPendantWindow::unsavedChangesBoxSpeaksTheLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");  // Save, Discard, Cancel
    const QStringList english{"Save", "Discard", "Cancel"};
    QTest::newRow("en") << QString() << "Unsaved changes" << english;
    QTest::newRow("zh_CN") << "zh_CN" << QString::fromUtf8("未保存的更改")
                           << QStringList{QString::fromUtf8("保存"), QString::fromUtf8("丢弃"),
                                          QString::fromUtf8("取消")};
    // Neither the host nor Qt has a catalogue: the window works, in English.
    QTest::newRow("eo") << "eo"
                        << "Unsaved changes" << english;
}

// The window's own save-changes box: its text from the host's catalogue, its standard buttons
// from Qt's. QUARVEL_PICTURE_DIR set: the box is written there as unsaved_changes_<locale>.png,
// to be looked at.
void TestPendantWindow::unsavedChangesBoxSpeaksTheLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    if (locale == "zh_CN" &&
        !QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                           "/qtbase_zh_CN.qm")) {
        QSKIP("Qt's Chinese catalogue is not installed (package qttranslations5-l10n)");
    }
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    auto window = openWindow();
    window->setUnit(1);
    QStringList shown;
    QString shownTitle;
    QPixmap picture;
    QTimer::singleShot(0, [&]() {
        auto* box = window->findChild<QMessageBox*>("unsaved_box");
        QVERIFY(box);
        shownTitle = box->windowTitle();
        for (auto button : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}) {
            shown << box->button(button)->text();
        }
        picture = box->grab();
        box->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!window->close());
    QCOMPARE(shownTitle, title);
    QCOMPARE(shown, buttons);
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("QUARVEL_PICTURE_DIR");
    if (!dir.isEmpty()) {
        const QString name = "unsaved_changes_" + (locale.isEmpty() ? "en" : locale) + ".png";
        QVERIFY(picture.save(QDir(dir).filePath(name), "PNG"));
    }
}

void TestPendantWindow::programRunShowsLimitBeforeEntryAndTheResetAfter() {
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
    QSignalSpy simulated(window.runPanel(), &ProgramRunPanel::simulated);
    QVERIFY(window.runProgram(source + "/examples/approach.json"));
    QVERIFY(simulated.wait(60000));
    settle();
    const auto& result = window.runPanel()->result();
    QVERIFY(result.ok());
    QVERIFY(!result.zoneEntries.empty());
    // The chart: the limit was sent before the TCP entered the zone.
    auto* chart = window.runPanel()->chart().chart();
    auto* setPoints = static_cast<QtCharts::QXYSeries*>(chart->series()[2]);
    QVERIFY(setPoints->count() >= 1);
    int limitAt = -1;
    for (int i = 0; i < setPoints->count() && limitAt < 0; ++i) {
        // In the installation's unit, mm/s.
        if (std::abs(setPoints->at(i).y() - result.zoneEntries[0].limit * 1000.0) < 1e-6) {
            limitAt = i;
        }
    }
    QVERIFY(limitAt >= 0);
    QVERIFY(setPoints->at(limitAt).x() < result.zoneEntries[0].time);
    QCOMPARE(chart->series().size(), 3 + static_cast<int>(result.zoneEntries.size()));
    // The run hook heard the stop through the host's proxy and reset the velocity.
    const QString log = window.runPanel()->logText();
    const int reset = log.indexOf("[Program-Stopped]: reset tcp max linear velc result: -> ok");
    QVERIFY2(reset > 0, qPrintable(log));
    QVERIFY(log.indexOf("TCP enters zone 1") < reset);
    // The limit was set as the TCP crossed the zone's slow-down shell, before it entered.
    const int shell = log.indexOf("the TCP crossed the slow-down shell of zone 1");
    QVERIFY2(shell > 0, qPrintable(log));
    QVERIFY(shell < log.indexOf("TCP enters zone 1"));
    QCOMPARE(result.resets.size(), size_t(1));
    // The TCP went through the 3D view with its trail.
    QVERIFY(window.renderView()->trail().size() > 10);
}

void TestPendantWindow::badProgramFileIsReported() {
    auto window = openWindow();
    const QString bad = dir_->filePath("program.json");
    std::ofstream(bad.toStdString()) << "{\"cycle\": 0.002, \"moves\": []}";
    QVERIFY(!window->runProgram(bad));
    settle();
    auto* box = window->findChild<QMessageBox*>("error_box");
    QVERIFY(box);
    QVERIFY2(box->text().contains("program.json"), qPrintable(box->text()));
    box->close();
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Cell"));
}

void TestPendantWindow::keypadIsTheOnlyWayIntoAField_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("action");  // "keys", "paste" or "backspace"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("keypadText");  // "-": no keypad opens
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("speed typed past the keypad's range") << "le_tcp_speed"
                                                         << "keys"
                                                         << "2008"
                                                         << "2008" << false << "200";
    QTest::newRow("speed typed in range") << "le_tcp_speed"
                                          << "keys"
                                          << "250"
                                          << "250" << true << "250";
    QTest::newRow("face typed as nan") << "le_x_plus"
                                       << "keys"
                                       << "nan"
                                       << "nan" << false << "100";
    QTest::newRow("face nine-after-nine pasted") << "le_x_plus"
                                                 << "paste"
                                                 << "999999999999"
                                                 << "999999999999" << false << "100";
    // X+ below X- (-100 mm): refused on the keypad, the field keeps its value.
    QTest::newRow("face in reverse pasted") << "le_x_plus"
                                            << "paste"
                                            << "-120.5"
                                            << "-120.5" << false << "100";
    QTest::newRow("face backspace") << "le_x_plus"
                                    << "backspace"
                                    << ""
                                    << "-" << false << "100";
    QTest::newRow("name typed") << "pbn_rename"
                                << "keys"
                                << "Gate"
                                << "Gate" << true << "Gate";
}

// A physical keyboard, the clipboard and the field's own editing keys reach a registered
// field only through its keypad: Ctrl+A, the text, Return on the field, then Return on the
// keypad, as an operator with a keyboard would.
void TestPendantWindow::keypadIsTheOnlyWayIntoAField() {
    QFETCH(QString, widget);
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, keypadText);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    auto window = openWindow();
    QWidget* field = w(*window, widget.toUtf8().constData());
    // A tap and Escape first: the field keeps the focus.
    KeypadDialog* keypad = tap(*window, field);
    QVERIFY(keypad);
    QTest::keyClick(keypad, Qt::Key_Escape);
    settle();
    QVERIFY(!window->keyboards()->current());
    field->setFocus();
    const std::string before = window->installation()->dataModel->get("cubes", "");

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (action == "keys") {
        QTest::keyClicks(field, input);
    } else if (action == "paste") {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Delete);
    }
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    keypad = window->keyboards()->current();
    if (keypadText == "-") {
        QVERIFY(!keypad);
    } else {
        QVERIFY(keypad);
        QCOMPARE(keypad->text(), keypadText);
        QCOMPARE(keypad->okButton()->isEnabled(), accepted);
        QTest::keyClick(keypad->findChild<QLineEdit*>("keypad_entry"), Qt::Key_Return);
        settle();
        if (!accepted) {
            QVERIFY(!keypad->message().isEmpty());
            keypad->reject();
            settle();
        }
    }
    QCOMPARE(window->installation()->dataModel->get("cubes", "") != before, accepted);
    const QString text = qobject_cast<QLineEdit*>(field)
                             ? qobject_cast<QLineEdit*>(field)->text()
                             : w<QLabel>(*window, "lbl_properties_name")->text();
    QCOMPARE(text, shown);
}

void TestPendantWindow::faceKeypadTakesTenMetresEitherWay_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");  // how a refusal begins
    const QString range = "Error: The value is between -";
    const QString exponent = "'e' is not a key of this keypad";
    // Z- lies below Z+ (200 mm), so its range ends there; its far end is the face limit.
    const QString order = "Error: Z- must lie below Z+ (200 mm)";
    QTest::newRow("mm at the limit") << 0 << "-10000" << true << "";
    QTest::newRow("mm above Z+") << 0 << "10000" << false << order;
    QTest::newRow("mm beyond") << 0 << "-10000.5" << false << range;
    QTest::newRow("mm far beyond") << 0 << "-1000000000000000000000" << false << range;
    QTest::newRow("mm far beyond, as an exponent") << 0 << "1e21" << false << exponent;
    QTest::newRow("in within") << 1 << "-393.7" << true << "";
    QTest::newRow("in beyond") << 1 << "-393.71" << false << range;
    QTest::newRow("not a number") << 0 << "1e400" << false << exponent;
}

void TestPendantWindow::faceKeypadTakesTenMetresEitherWay() {
    QFETCH(int, unit);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    auto window = openWindow();
    window->setUnit(unit);
    settle();
    KeypadDialog* keypad = tap(*window, w(*window, "le_z_minus"));
    QVERIFY(keypad);
    keypad->setText(text);
    QCOMPARE(keypad->okButton()->isEnabled(), accepted);
    if (!accepted) {
        QVERIFY2(keypad->message().startsWith(reason), qPrintable(keypad->message()));
    }
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    const auto stored = nlohmann::json::parse(window->installation()->dataModel->get("cubes", ""));
    const double expected = accepted ? text.toDouble() * (unit == 1 ? 0.0254 : 0.001) : 0.0;
    QVERIFY(std::abs(stored[0]["z_minus"].get<double>() - expected) < 1e-12);
}

void TestPendantWindow::plugInThatThrowsOnOpenKeepsTheInstallation_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("problem");
    QTest::newRow("creating the node") << "node"
                                       << "the stored settings are damaged";
    QTest::newRow("no node") << "no node"
                             << "created no node";
    QTest::newRow("building the page") << "build"
                                       << "the page could not be built";
    QTest::newRow("opening the page") << "open"
                                      << "the page failed to open";
    QTest::newRow("not a std::exception") << "unknown"
                                          << "unknown exception";
}

// Whatever the plug-in throws while an installation opens is caught at the host's boundary:
// the message names the file and the problem, the current installation stays with its
// page, and nothing made for the failed one is left behind.
void TestPendantWindow::plugInThatThrowsOnOpenKeepsTheInstallation() {
    QFETCH(QString, fault);
    QFETCH(QString, problem);
    const QString good = dir_->filePath("good.json");
    const QString bad = dir_->filePath("faulty.json");
    std::ofstream(good.toStdString()) << R"({"unit": 0, "features": [], "nodes": {}})";
    std::ofstream(bad.toStdString())
        << nlohmann::json({{"unit", 1},
                           {"features", nlohmann::json::array()},
                           {"nodes", {{"Faulty", {{"fault", fault.toStdString()}}}}}})
               .dump();
    PendantWindow window(
        faultyBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(good.toStdString())),
        good);
    window.show();
    settle();
    OpenInstallation* current = window.installation();
    QVERIFY(current);
    QVERIFY(!window.openFile(bad));
    settle();
    auto* box = window.findChild<QMessageBox*>("error_box");
    QVERIFY(box);
    QVERIFY2(box->text().contains("faulty.json"), qPrintable(box->text()));
    QVERIFY2(box->text().contains(problem), qPrintable(box->text()));
    box->close();
    settle();
    QCOMPARE(window.installation(), current);
    QCOMPARE(window.filePath(), good);
    QCOMPARE(window.installation()->document->unit, 0);
    QVERIFY(window.findChild<QWidget*>("faulty_view")->isVisible());
    int views = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        views += widget->objectName() == "faulty_view";
    }
    QCOMPARE(views, 1);
    // The window goes on working: the good file opens again.
    QVERIFY(window.openFile(good));
}

void TestPendantWindow::openWithUnsavedChangesAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("sameFile");  // the installation's own file is opened again
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("savedUnit");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false << 0;
    QTest::newRow("discard") << int(QMessageBox::Discard) << false << true << 0;
    QTest::newRow("save") << int(QMessageBox::Save) << false << true << 1;
    QTest::newRow("discard, same file") << int(QMessageBox::Discard) << true << true << 0;
    QTest::newRow("save, same file") << int(QMessageBox::Save) << true << true << 1;
}

void TestPendantWindow::openWithUnsavedChangesAsks() {
    QFETCH(int, answer);
    QFETCH(bool, sameFile);
    QFETCH(bool, opened);
    QFETCH(int, savedUnit);
    auto window = openWindow();
    const QString first = window->filePath();
    const QString other = sameFile ? first : dir_->filePath("other.json");
    if (!sameFile) std::ofstream(other.toStdString()) << testfiles::cellInstallation();
    window->setUnit(1);
    bool asked = false;
    QTimer::singleShot(0, [&window, &asked, answer]() {
        auto* box = window->findChild<QMessageBox*>("unsaved_box");
        QVERIFY(box);
        asked = true;
        box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
    });
    QCOMPARE(window->openFile(other), opened);
    QVERIFY(asked);
    QCOMPARE(window->filePath(), opened ? other : first);
    QCOMPARE(window->isWindowModified(), !opened);
    QCOMPARE(InstallationDocument::load(first.toStdString()).unit, savedUnit);
    // What is opened is what the file holds once the changes were settled.
    if (opened) QCOMPARE(window->installation()->document->unit, sameFile ? savedUnit : 0);
}

void TestPendantWindow::movedFrameShowsTheRefreshButtonAtOnce() {
    auto window = openWindow();
    QVERIFY(w(*window, "pbn_fresh")->isHidden());
    window->showFramesDialog();
    settle();
    window->findChild<QTableWidget*>("frames_table")->item(1, 1)->setText("501");  // mm
    window->findChild<QDialog*>("frames_dialog")
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Ok)
        ->click();
    settle();
    QVERIFY(!w(*window, "pbn_fresh")->isHidden());
    // The document is the one record of the frame: the plug-in reads the new pose from it.
    QCOMPARE(window->installation()->features->getByName("Table")->getPose()[0], 0.501);
    QTest::mouseClick(w<QPushButton>(*window, "pbn_fresh"), Qt::LeftButton);
    settle();
    QVERIFY(w(*window, "pbn_fresh")->isHidden());
}

// While a run is simulated on its worker thread, Open and Run are refused; Close cancels the
// run and waits for its worker: nothing the run uses can be freed under it.
void TestPendantWindow::openRunAndCloseCancelTheSimulatedRun() {
    const QString path = sourceDir() + "/examples/approach_installation.json";
    PendantWindow window(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path);
    window.show();
    settle();
    window.runPanel()->setPlaybackSpeed(0.0);
    OpenInstallation* current = window.installation();
    QSignalSpy simulated(window.runPanel(), &ProgramRunPanel::simulated);
    // A slow move through the zone, 200 s of simulated time: far longer than the close takes.
    const QString program = dir_->filePath("slow.json");
    std::ofstream(program.toStdString())
        << R"({"start": [0.5, -0.6, 0.3, 3.141593, 0, 0], "moves": [)"
        << R"({"to": [0.5, 0.4, 0.3, 3.141593, 0, 0], "speed": 0.005}]})";
    QVERIFY(window.runProgram(program));
    // The run's end comes through the event loop, which has not run since.
    QVERIFY(window.runPanel()->isSimulating());
    QVERIFY(!window.openFile(dir_->filePath("installation.json")));
    QVERIFY(!window.runProgram(program));
    QCOMPARE(window.installation(), current);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.runPanel()->isSimulating());
    QCOMPARE(simulated.count(), 1);
    const auto& result = window.runPanel()->result();
    QVERIFY(result.cancelled);
    // The program stopped where it was, with the host's reset then; a run cancelled before
    // the program started has nothing to reset.
    const bool started = std::any_of(result.trace.begin(), result.trace.end(), [](const auto& row) {
        return row.state == lumo::common_interface::RuntimeState::Running;
    });
    QCOMPARE(result.resets.size(), size_t(started ? 1 : 0));
    settle();
    QCOMPARE(simulated.count(), 1);
}

void TestPendantWindow::windowDestroyedDuringASimulatedRun() {
    const QString path = sourceDir() + "/examples/approach_installation.json";
    auto window = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path);
    window->show();
    settle();
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    window.reset();
    settle();
    // A new window runs as before.
    window = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path);
    QSignalSpy simulated(window->runPanel(), &ProgramRunPanel::simulated);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(60000));
    QVERIFY(window->runPanel()->result().ok());
}

// Each Open and each unit switch frees what the one before made: resident memory settles.
// The bounds leave room for the noise of the 3D view's render thread under a display.
// (Under the address sanitizer freed memory is held back on purpose; not measured there.)
void TestPendantWindow::repeatedOpensAndUnitSwitchesKeepMemorySettled() {
#ifdef QUARVEL_TEST_ASAN
    QSKIP("the address sanitizer keeps freed memory in quarantine");
#endif
    auto window = openWindow();
    const QString path = window->filePath();
    const auto openAgain = [&](int times) {
        for (int i = 0; i < times; ++i) {
            QVERIFY(window->openFile(path));
            settle();
        }
    };
    openAgain(2);
    const long afterTwo = residentKiB();
    openAgain(18);
    const long afterTwenty = residentKiB();
    openAgain(30);
    const long afterFifty = residentKiB();
    for (int i = 0; i < 80; ++i) {
        window->setUnit(i % 2 == 0 ? 1 : 0);
        settle();
    }
    const long afterSwitches = residentKiB();
    qInfo("resident KiB: after 2 opens %ld, 20 opens %ld, 50 opens %ld, then 80 unit switches %ld",
          afterTwo, afterTwenty, afterFifty, afterSwitches);
    QVERIFY2(afterTwenty - afterTwo < 20 * 1024, "20 opens keep more than 20 MB");
    QVERIFY2(afterFifty - afterTwenty < 10 * 1024, "resident memory does not settle");
    QVERIFY2(afterSwitches - afterFifty < 20 * 1024, "unit switches keep memory");
}

void TestPendantWindow::keypadReplacesTheValueOnTheFirstKey_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    const QString sign = QString::fromUtf8("±"), back = QString::fromUtf8("⌫");
    QTest::newRow("digit replaces") << "le_x_plus" << QStringList{"1", "5"} << "15";
    QTest::newRow("point replaces") << "le_x_plus" << QStringList{".", "5"} << "0.5";
    QTest::newRow("backspace removes the value") << "le_x_plus" << QStringList{back} << "";
    QTest::newRow("sign keeps the value") << "le_x_plus" << QStringList{sign, "5"} << "-1005";
    QTest::newRow("speed") << "le_tcp_speed" << QStringList{"3", "0", "0"} << "300";
    QTest::newRow("letter replaces the name") << "pbn_rename" << QStringList{"g", "o"} << "go";
}

void TestPendantWindow::keypadReplacesTheValueOnTheFirstKey() {
    QFETCH(QString, widget);
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    auto window = openWindow();
    KeypadDialog* keypad = tap(*window, w(*window, widget.toUtf8().constData()));
    QVERIFY(keypad);
    // Opened with the value selected.
    QVERIFY(!keypad->text().isEmpty());
    QVERIFY(keypad->isValueSelected());
    for (const QString& key : keys) {
        QVERIFY2(keypad->key(key), qPrintable(key));
        QTest::mouseClick(keypad->key(key), Qt::LeftButton);
    }
    QCOMPARE(keypad->text(), shown);
    QVERIFY(!keypad->isValueSelected());
}

void TestPendantWindow::keypadTitleNamesTheFieldAndTheRange_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("title");
    // A face's range ends 0.01 mm beyond the other face of its axis (X- -100 mm, Z+ 200 mm).
    QTest::newRow("face, mm") << "le_x_plus" << 0 << "X+: -99.99 to 10000 mm";
    QTest::newRow("face, in") << "le_z_minus" << 1 << "Z-: -393.7 to 7.87362 in";
    QTest::newRow("speed, mm/s") << "le_tcp_speed" << 0 << "Limit TCP speed: 10 to 1000 mm/s";
    QTest::newRow("speed, in/s") << "le_tcp_speed" << 1
                                 << "Limit TCP speed: 0.393701 to 39.37 in/s";
    QTest::newRow("zone name") << "pbn_rename" << 0 << "New name for Cell";
}

void TestPendantWindow::keypadTitleNamesTheFieldAndTheRange() {
    QFETCH(QString, widget);
    QFETCH(int, unit);
    QFETCH(QString, title);
    auto window = openWindow();
    window->setUnit(unit);
    settle();
    KeypadDialog* keypad = tap(*window, w(*window, widget.toUtf8().constData()));
    QVERIFY(keypad);
    QCOMPARE(keypad->title(), title);
    QCOMPARE(keypad->windowTitle(), title);
    QCOMPARE(keypad->findChild<QLabel*>("keypad_title")->text(), title);
}

void TestPendantWindow::keypadTakesBothEndsItShows_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("unit");
    for (int unit : {0, 1}) {
        const char* suffix = unit == 0 ? ", mm" : ", in";
        for (const char* field : {"le_tcp_speed", "le_x_plus", "le_z_minus", "le_braking_acc",
                                  "le_reaction_time", "le_distance_margin"}) {
            QTest::newRow((std::string(field) + suffix).c_str()) << field << unit;
        }
    }
}

// Whatever the unit, each end of the range the keypad's title shows is taken as shown (in
// inches the exact ends have more digits than the title, which gives them rounded inwards).
void TestPendantWindow::keypadTakesBothEndsItShows() {
    QFETCH(QString, widget);
    QFETCH(int, unit);
    auto window = openWindow();
    window->setUnit(unit);
    settle();
    QWidget* field = w(*window, widget.toUtf8().constData());
    KeypadDialog* keypad = tap(*window, field);
    QVERIFY(keypad);
    const QRegularExpressionMatch range =
        QRegularExpression(": (\\S+) to (\\S+)").match(keypad->title());
    QVERIFY2(range.hasMatch(), qPrintable(keypad->title()));
    for (const QString& end : {range.captured(1), range.captured(2)}) {
        keypad->setText(end);
        QVERIFY2(keypad->okButton()->isEnabled(),
                 qPrintable(keypad->title() + ": " + end + " refused: " + keypad->message()));
    }
    // The upper end, stored: what the field shows is what is stored, within the range.
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    keypad = tap(*window, field);
    QVERIFY(keypad);
    QVERIFY2(keypad->okButton()->isEnabled(), qPrintable(keypad->message()));
    keypad->reject();
    settle();
}

void TestPendantWindow::keypadGivesAReasonForEveryRefusal_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");  // a part of the message
    QTest::newRow("speed below, mm/s") << "le_tcp_speed" << 0 << "5"
                                       << "Error: The value is between 10 and 1000 mm/s.";
    QTest::newRow("speed above, in/s") << "le_tcp_speed" << 1 << "50"
                                       << "Error: The value is between 0.393701 and 39.37 in/s.";
    QTest::newRow("face beyond ten metres") << "le_y_plus" << 0 << "10001"
                                            << "10000 mm.";
    QTest::newRow("face not a number") << "le_y_plus" << 0 << "-"
                                       << "10000 mm.";
    QTest::newRow("face empty") << "le_y_plus" << 0 << ""
                                << "10000 mm.";
    QTest::newRow("name with a space") << "pbn_rename" << 0 << "Cell b"
                                       << "space";
    QTest::newRow("name with a dash") << "pbn_rename" << 0 << "Cell-b"
                                      << "\"-\"";
    QTest::newRow("name with both") << "pbn_rename" << 0 << "a b-c"
                                    << "space, \"-\"";
    QTest::newRow("name empty") << "pbn_rename" << 0 << ""
                                << "";
    QTest::newRow("name reserved") << "pbn_rename" << 0 << "while"
                                   << "";
}

void TestPendantWindow::keypadGivesAReasonForEveryRefusal() {
    QFETCH(QString, widget);
    QFETCH(int, unit);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    auto window = openWindow();
    window->setUnit(unit);
    settle();
    KeypadDialog* keypad = tap(*window, w(*window, widget.toUtf8().constData()));
    QVERIFY(keypad);
    keypad->setText(text);
    QVERIFY(!keypad->okButton()->isEnabled());
    QVERIFY2(!keypad->message().isEmpty(), "refused without a word");
    QVERIFY2(keypad->message().contains(reason), qPrintable(keypad->message()));
}

void TestPendantWindow::nameKeyboardShiftTypesCapitals() {
    auto window = openWindow();
    KeypadDialog* keypad = tap(*window, w(*window, "pbn_rename"));
    QVERIFY(keypad && !keypad->isNumeric());
    auto* shift = keypad->findChild<QPushButton*>("key_shift");
    QVERIFY(shift && shift->isCheckable());
    QTest::mouseClick(shift, Qt::LeftButton);
    QVERIFY(keypad->key("G"));
    QCOMPARE(keypad->key("G"), keypad->findChild<QPushButton*>("key_g"));
    pressKeys(keypad, "Ga");
    // Shift was for the G only.
    QVERIFY(!shift->isChecked());
    pressKeys(keypad, "te_");
    QCOMPARE(keypad->text(), QString("Gate_"));
    // With shift on, "C" is still the clear key and the letter c types a capital.
    QTest::mouseClick(shift, Qt::LeftButton);
    QTest::mouseClick(keypad->findChild<QPushButton*>("key_c"), Qt::LeftButton);
    QCOMPARE(keypad->text(), QString("Gate_C"));
    QTest::mouseClick(keypad->findChild<QPushButton*>("key_C"), Qt::LeftButton);
    QCOMPARE(keypad->text(), QString());
    keypad->setText("Gate");
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    QCOMPARE(w<QLabel>(*window, "lbl_properties_name")->text(), QString("Gate"));
}

void TestPendantWindow::keypadKeysLieOnACleanGrid_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QSize>("size");  // empty: the dialog's own size
    for (const char* widget : {"le_x_plus", "pbn_rename"}) {
        QTest::addRow("%s, own size", widget) << widget << QSize();
        QTest::addRow("%s, 300x420", widget) << widget << QSize(300, 420);
        QTest::addRow("%s, 1000x700", widget) << widget << QSize(1000, 700);
    }
}

void TestPendantWindow::keypadKeysLieOnACleanGrid() {
    QFETCH(QString, widget);
    QFETCH(QSize, size);
    auto window = openWindow();
    KeypadDialog* keypad = tap(*window, w(*window, widget.toUtf8().constData()));
    QVERIFY(keypad);
    if (size.isValid()) keypad->resize(size);
    settle();
    QList<QPushButton*> keys;
    for (auto* button : keypad->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith("key_")) keys << button;
    }
    QVERIFY(keys.size() >= 14);
    const QRect inside = keypad->rect();
    int height = -1;
    for (int i = 0; i < keys.size(); ++i) {
        const QRect a = keys[i]->geometry();
        QVERIFY2(inside.contains(a), qPrintable(keys[i]->objectName()));
        QVERIFY(a.width() >= 44 && a.height() >= 44);
        // Rows of one height (to the pixel the layout rounds to); no key covers another.
        if (height < 0) height = a.height();
        QVERIFY(std::abs(a.height() - height) <= 1);
        for (int j = i + 1; j < keys.size(); ++j) {
            QVERIFY2(!a.intersects(keys[j]->geometry()),
                     qPrintable(keys[i]->objectName() + " covers " + keys[j]->objectName()));
        }
    }
    // Keys of one cell are of one width; "0" takes two cells and the gap between them.
    if (KeypadDialog* numeric = keypad; numeric->isNumeric()) {
        const QRect zero = numeric->key("0")->geometry(), one = numeric->key("1")->geometry(),
                    two = numeric->key("2")->geometry(), point = numeric->key(".")->geometry();
        QCOMPARE(zero.left(), one.left());
        QCOMPARE(zero.right(), two.right());
        QCOMPARE(point.left(), numeric->key("3")->geometry().left());
        QVERIFY(std::abs(point.width() - one.width()) <= 1);
    }
}

void TestPendantWindow::pageScrollsOnASmallScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1024x768") << QSize(1024, 768);
}

void TestPendantWindow::pageScrollsOnASmallScreen() {
    QFETCH(QSize, size);
    auto window = openWindow();
    window->resize(size);
    settle();
    QCOMPARE(window->size(), size);
    // Nothing of the window asks for more room than the screen has.
    QVERIFY(window->minimumSizeHint().width() <= size.width());
    QVERIFY(window->minimumSizeHint().height() <= size.height());
    auto* scroll = w<QScrollArea>(*window, "page_scroll");
    QVERIFY(scroll);
    QWidget* page = w(*window, "ReduceInstallationNodeView");
    QVERIFY(page->isVisible());
    // Every field of the page can be brought into view whole.
    int fields = 0;
    for (QWidget* field : page->findChildren<QWidget*>()) {
        if (!field->isVisibleTo(page) ||
            !(qobject_cast<QLineEdit*>(field) || qobject_cast<QPushButton*>(field) ||
              qobject_cast<QComboBox*>(field))) {
            continue;
        }
        if (field->window() != window.get()) continue;
        ++fields;
        // The whole field (ensureWidgetVisible would show a line edit's cursor only); twice,
        // as the first scroll may lay out what it brings into view.
        for (int i = 0; i < 2; ++i) {
            const QPoint centre = field->mapTo(scroll->widget(), field->rect().center());
            scroll->ensureVisible(centre.x(), centre.y(), field->width() / 2 + 2,
                                  field->height() / 2 + 2);
            settle();
        }
        const QRect shown(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown) ||
                     field->width() > scroll->viewport()->width() ||
                     field->height() > scroll->viewport()->height(),
                 qPrintable(field->objectName()));
    }
    QVERIFY(fields >= 10);
    // The 3D view keeps a usable size.
    QWidget* view = window->renderView() ? window->renderView()->widget() : nullptr;
    if (view && view->isVisible()) {
        QVERIFY2(view->width() >= 200 && view->height() >= 150,
                 qPrintable(QString("%1x%2").arg(view->width()).arg(view->height())));
    }
}

void TestPendantWindow::installationThatCannotBeReadOpensAnEmptyWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("locale");
    QTest::newRow("missing") << "missing.json"
                             << "there is no such file" << QString();
    QTest::newRow("directory") << "folder"
                               << "is a directory" << QString();
    QTest::newRow("not JSON") << "bad.json"
                              << "not valid JSON at line 1, column 2: " << QString();
    // The host's words translated; the parser's detail after them stays as it gives it.
    QTest::newRow("not JSON, zh_CN")
        << "bad.json" << QString::fromUtf8("不是有效的 JSON，位于第 1 行第 2 列：") << "zh_CN";
}

void TestPendantWindow::installationThatCannotBeReadOpensAnEmptyWindow() {
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QFETCH(QString, locale);
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    std::ofstream(dir_->filePath("bad.json").toStdString()) << "{,";
    const QString path = dir_->filePath(name);
    auto window = PendantWindow::forFile(testfiles::loadedBundle(), path);
    window->show();
    settle();
    auto* box = window->findChild<QMessageBox*>("error_box");
    QVERIFY(box && box->isVisible());
    QVERIFY2(box->text().startsWith(path + ": "), qPrintable(box->text()));
    QVERIFY2(box->text().contains(problem), qPrintable(box->text()));
    QVERIFY(!box->text().contains("basic_"));
    QVERIFY(locale.isEmpty() || !box->text().contains("valid JSON"));
    box->close();
    // An empty installation, no file: the node's page is there, without zones.
    QVERIFY(window->installation());
    QVERIFY(window->filePath().isEmpty());
    QVERIFY(window->installation()->document->features.empty());
    QVERIFY(w(*window, "ReduceInstallationNodeView")->isVisible());
    QCOMPARE(window->findChild<QListWidget*>("lsw_markers")->count(), 1);
}

void TestPendantWindow::handWrittenInstallationSavedUnchanged() {
    const std::string text = hand_written::kInstallation;
    const QString path = dir_->filePath("hand.json");
    std::ofstream(path.toStdString()) << text;
    const auto read = [](const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    };
    auto window = PendantWindow::forFile(testfiles::loadedBundle(), path);
    window->show();
    settle();
    QVERIFY(!window->isWindowModified());
    QVERIFY(window->save());
    QCOMPARE(read(path), text);

    // A frame moved in the dialog: that value alone differs.
    window->showFramesDialog();
    settle();
    window->findChild<QTableWidget*>("frames_table")->item(1, 3)->setText("25");  // z, mm
    window->findChild<QDialog*>("frames_dialog")
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Ok)
        ->click();
    settle();
    QVERIFY(window->save());
    auto expected = nlohmann::json::parse(text);
    expected["features"][1]["pose"][2] = 0.025;
    const auto saved = nlohmann::json::parse(read(path));
    QCOMPARE(QString::fromStdString(saved.dump()), QString::fromStdString(expected.dump()));
    QVERIFY(saved["features"][1]["pose"][3].is_number_integer());
}

void TestPendantWindow::runChartAndLogShowTheUnit() {
    const QString path = sourceDir() + "/examples/approach_installation.json";
    auto window = PendantWindow::forFile(testfiles::loadedBundle(), path, 0);
    window->show();
    settle();
    // Before a run: a second of time, up to the robot's maximum speed.
    auto* chart = window->runPanel()->chart().chart();
    auto axis = [chart](Qt::Orientation o) {
        return static_cast<QtCharts::QValueAxis*>(chart->axes(o).first());
    };
    QCOMPARE(axis(Qt::Horizontal)->min(), 0.0);
    QCOMPARE(axis(Qt::Horizontal)->max(), 1.0);
    QCOMPARE(axis(Qt::Vertical)->min(), 0.0);
    QVERIFY(axis(Qt::Vertical)->max() >= 1500.0 && axis(Qt::Vertical)->max() < 2000.0);
    QCOMPARE(axis(Qt::Vertical)->titleText(), QString("mm/s"));
    // Every series its own colour.
    QSet<QRgb> colours;
    for (auto* series : chart->series()) {
        colours.insert(static_cast<QtCharts::QXYSeries*>(series)->color().rgb());
    }
    QCOMPARE(colours.size(), chart->series().size());

    auto* speed = window->findChild<QComboBox*>("playback_speed");
    speed->setCurrentIndex(speed->findData(0.0));
    QSignalSpy simulated(window->runPanel(), &ProgramRunPanel::simulated);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(60000));
    settle();
    const auto& result = window->runPanel()->result();
    QVERIFY(!result.zoneEntries.empty() && !result.zones.empty());
    const auto& zone = result.zones.front();
    QString log = window->runPanel()->logText();
    const QString entry = QString("TCP enters zone %1 at ").arg(result.zoneEntries[0].zone) +
                          QString::number(result.zoneEntries[0].speed * 1000, 'f', 1) +
                          " mm/s (zone speed " + QString::number(zone.speed * 1000, 'f', 1) +
                          " mm/s, monitor limit " +
                          QString::number(result.zoneEntries[0].limit * 1000, 'f', 1) + " mm/s)";
    QVERIFY2(log.contains(entry), qPrintable(log));
    QVERIFY(!log.contains(" m/s"));
    QVERIFY(w<QLabel>(*window, "status_line")->text().contains("mm/s"));

    // Inches: the same run, shown again in in/s.
    window->setUnit(1);
    settle();
    log = window->runPanel()->logText();
    QVERIFY2(log.contains(QString::number(zone.speed / 0.0254, 'f', 2) + " in/s"), qPrintable(log));
    QVERIFY(!log.contains("mm/s"));
    QCOMPARE(axis(Qt::Vertical)->titleText(), QString("in/s"));
    auto* setPoints = static_cast<QtCharts::QXYSeries*>(chart->series()[2]);
    QVERIFY(std::abs(setPoints->at(0).y() - result.setPoints[0].value / 0.0254) < 1e-6);
    QVERIFY(w<QLabel>(*window, "status_line")->text().contains("in/s"));
}

// The nodes of type T in the window's 3D scene: painted texture images, meshes.
template <typename T>
std::set<Qt3DCore::QNodeId> sceneNodes() {
    std::set<Qt3DCore::QNodeId> nodes;
    for (QWindow* shown : QGuiApplication::allWindows()) {
        auto* scene = qobject_cast<Qt3DExtras::Qt3DWindow*>(shown);
        if (!scene || !scene->isVisible()) continue;
        for (auto* node : scene->camera()->parentNode()->findChildren<T*>()) {
            nodes.insert(node->id());
        }
    }
    return nodes;
}

void TestPendantWindow::redrawsMakeNoNewTexturesOrMeshes() {
    // Qt3D keeps a painted texture's image as long as the texture lives, and its OpenGL
    // renderer did not hand back all it made for a mesh: name cards, zone edges and the arm
    // made again on each redraw made memory climb with every unit switch and every open.
    // The slow-down shells are shown: each has a mesh of its own, whose lines change with
    // the zone and the braking figures.
    auto window = openWindow();
    window->findChild<QAction*>("view_slow_down_shells")->setChecked(true);
    window->setUnit(1);
    settle();
    QCOMPARE(window->renderView()->slowDownShellsDrawn(), size_t(1));
    const auto images = sceneNodes<Qt3DRender::QAbstractTextureImage>();
    const auto meshes = sceneNodes<Qt3DRender::QGeometryRenderer>();
    // Among them the cards of Table's frame and of the zone Cell, and the zone's edges.
    QVERIFY(images.size() >= 2);
    // The boxes' cube, the cards' plane, the rods of the zone's edges and of the arm, the
    // zone's shell.
    QVERIFY(meshes.size() >= 4);
    for (int i = 0; i < 20; ++i) {
        window->setUnit(i % 2);
        settle();
    }
    // A face and the braking deceleration typed on the page, in millimetres: the box and its
    // shell drawn anew, the shell further out.
    window->setUnit(0);
    settle();
    auto* face = w<QLineEdit>(*window, "le_x_plus");
    auto* deceleration = w<QLineEdit>(*window, "le_braking_acc");
    QVERIFY(face && deceleration);
    // Cell's shell distance (m); NaN while it has none.
    const auto shellOut = [&window]() {
        const auto distances = window->renderView()->slowDownDistances();
        const auto cell = distances.find("Cell");
        return cell == distances.end() ? std::nan("") : cell->second;
    };
    double was = shellOut();
    for (const auto& typed : {std::make_pair("150", "1500"), std::make_pair("200", "1000")}) {
        face->setText(typed.first);
        deceleration->setText(typed.second);
        settle();
        QTRY_VERIFY(shellOut() > was);
        was = shellOut();
    }
    QCOMPARE(window->renderView()->slowDownShellsDrawn(), size_t(1));
    // The installation opened again (saved first: the unit is one of its settings): a new
    // arm, the zones and frames drawn anew.
    QVERIFY(window->save());
    QVERIFY(window->openFile(window->filePath()));
    settle();
    QTRY_COMPARE(shellOut(), was);
    QCOMPARE(window->renderView()->slowDownShellsDrawn(), size_t(1));
    QCOMPARE(sceneNodes<Qt3DRender::QAbstractTextureImage>(), images);
    QCOMPARE(sceneNodes<Qt3DRender::QGeometryRenderer>(), meshes);
}

QUARVEL_TEST_MAIN(TestPendantWindow)
#include "test_pendant_window.moc"

void TestPendantWindow::checkZonesMarksTheZoneThatDoesNotHold() {
    auto window = openWindow();
    // The dialog shows the installation's own figures; Check runs them on a worker thread.
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->editor(ZoneCheckDialog::Deceleration)->text(), QString("2000"));
    QCOMPARE(dialog->editor(ZoneCheckDialog::ReactionTime)->text(), QString("10"));
    QVERIFY(!dialog->running());
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->start();
    QVERIFY(dialog->running());
    QVERIFY(finished.wait(60000));
    QCOMPARE(dialog->table()->rowCount(), 1);
    QCOMPARE(dialog->table()->item(0, 0)->text(), QString("Cell"));
    QCOMPARE(dialog->table()->item(0, 3)->text(), QString("200"));
    QCOMPARE(dialog->progress()->value(), 200);
    QVERIFY(dialog->verdict()->text().contains("Every zone holds"));
    QCOMPARE(dialog->table()->item(0, 0)->background(), QBrush());

    // A robot braking at 0.5 m/s², entered on the keypad in mm/s²: the row is marked and the
    // verdict says what to enter.
    KeypadDialog* keypad = tap(*window, dialog->editor(ZoneCheckDialog::Deceleration));
    QVERIFY(keypad != nullptr);
    pressKeys(keypad, "500");
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    dialog->approaches()->setText("60");
    dialog->start();
    QVERIFY(finished.wait(60000));
    QVERIFY(dialog->report().rows.at(0).failed > 0);
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::FailedColumn)->background().color(),
             QColor(255, 205, 200));
    // In the page's units, as the operator enters it there.
    QVERIFY2(
        dialog->verdict()->text().contains(QString::fromUtf8("braking deceleration 500 mm/s²")),
        qPrintable(dialog->verdict()->text()));

    // Cancelled: the report says so; closing the window while a check runs waits for it.
    dialog->approaches()->setText("100000");
    dialog->start();
    dialog->cancel();
    QVERIFY(finished.wait(60000));
    QVERIFY(dialog->report().cancelled);
    QVERIFY(dialog->verdict()->text().contains("Cancelled"));
    dialog->start();
    QVERIFY(dialog->running());
    window.reset();
}
