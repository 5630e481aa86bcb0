// The zone check's verdict in the window, under the offscreen platform with the real bundle:
// the dialog's failing zones are kept with their box and cause until the installation changes,
// a report made for an earlier state of the installation is not shown, and the automatic check
// (off at first) checks after each change with the robot's figures last entered in the dialog,
// its verdict in the status line.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cell_installation.h"
#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/zone_check_dialog.h"
#include "quarvel/host/window/zone_verdicts.h"

using namespace quarvel::host;

namespace {

// A hang, not a slow machine, runs into this.
constexpr int kHang = 300000;

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T = QWidget>
T* w(PendantWindow& window, const char* name) {
    return window.findChild<T*>(name);
}

// Types `value` into a field of the page on its keypad, as the operator does.
void enter(PendantWindow& window, const char* field, const QString& value) {
    QTest::mouseClick(w(window, field), Qt::LeftButton);
    settle();
    auto* keypad = window.findChild<KeypadDialog*>();
    QVERIFY(keypad != nullptr);
    keypad->setText(value);
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
}

// Runs the dialog's check, 50 approaches, with the robot braking at `deceleration` (mm/s², as
// shown).
void checkInDialog(PendantWindow& window, const QString& deceleration,
                   const QString& approaches = "50") {
    ZoneCheckDialog* dialog = window.showZoneCheck();
    QVERIFY(dialog != nullptr);
    dialog->editor(ZoneCheckDialog::Deceleration)->setText(deceleration);
    dialog->approaches()->setText(approaches);
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(finished.wait(kHang));
    dialog->close();
    settle();
}

bool waitForVerdict(ZoneVerdicts* verdicts) {
    QSignalSpy ended(verdicts, &ZoneVerdicts::checkEnded);
    while (verdicts->status().isEmpty() || verdicts->checking()) {
        if (!ended.wait(kHang)) return false;
    }
    return true;
}

}  // namespace

class TestZoneVerdicts : public QObject {
    Q_OBJECT

private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void failingZonesStayUntilTheInstallationChanges();
    void aReportOfAnEarlierInstallationIsNotShown();
    void automaticCheckFollowsEveryChange();
    void statusLineInChinese();
    void automaticCheckSaysAFirstVerdictThenTheFullOne_data();
    void automaticCheckSaysAFirstVerdictThenTheFullOne();
    void bothPassesShrinkWithMoreThanFiveZones();
    void zonesNotJudgedAndAnUnreadableListDoNotHold_data();
    void zonesNotJudgedAndAnUnreadableListDoNotHold();

private:
    std::unique_ptr<PendantWindow> openWindow() { return testfiles::openCellWindow(dir_->path()); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestZoneVerdicts::failingZonesStayUntilTheInstallationChanges() {
    auto window = openWindow();
    ZoneVerdicts* verdicts = window->verdicts();
    QVERIFY(!verdicts->automatic());
    QVERIFY(verdicts->failed().empty());

    // A robot braking at half what the monitor plans with: the zone does not hold.
    QSignalSpy failedChanged(verdicts, &ZoneVerdicts::failedChanged);
    checkInDialog(*window, "1000");
    QVERIFY(!failedChanged.isEmpty());
    QCOMPARE(verdicts->failed().size(), std::size_t{1});
    const ZoneVerdicts::Failed& cell = verdicts->failed()[0];
    QCOMPARE(cell.number, 1);
    QCOMPARE(cell.name, std::string("Cell"));
    QVERIFY2(cell.cause.contains("braking"), qPrintable(cell.cause));
    // The box where the monitor has it: centred 0.1 m above Table's origin, 0.2 m each way.
    QCOMPARE(cell.pose.size(), std::size_t{6});
    QVERIFY(std::abs(cell.pose[0] - 0.5) < 1e-9 && std::abs(cell.pose[1] - 0.1) < 1e-9 &&
            std::abs(cell.pose[2] - 0.1) < 1e-9);
    QVERIFY(std::abs(cell.size[0] - 0.2) < 1e-9 && std::abs(cell.size[2] - 0.2) < 1e-9);
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), QString("zone 1 does not hold"));

    // Nothing the check looks at: the verdict stays.
    window->setUnit(1);
    settle();
    QCOMPARE(verdicts->failed().size(), std::size_t{1});

    // A face moved: the verdict was for another box, and goes.
    enter(*window, "le_x_plus", "4");
    QVERIFY(verdicts->failed().empty());
    QVERIFY(w<QLabel>(*window, "check_status")->text().isEmpty());
    QVERIFY(!verdicts->checking());  // the automatic check is off
}

void TestZoneVerdicts::aReportOfAnEarlierInstallationIsNotShown() {
    auto window = openWindow();
    ZoneCheckDialog* dialog = window->showZoneCheck();
    dialog->editor(ZoneCheckDialog::Deceleration)->setText("1000");
    dialog->approaches()->setText("50");
    // The zone changes while the dialog holds the script of before.
    enter(*window, "le_x_plus", "150");
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(finished.wait(kHang));
    QVERIFY(!dialog->report().holds());
    QVERIFY(window->verdicts()->failed().empty());
    QVERIFY(window->verdicts()->status().isEmpty());
}

void TestZoneVerdicts::automaticCheckFollowsEveryChange() {
    auto window = openWindow();
    ZoneVerdicts* verdicts = window->verdicts();
    auto* automatic = w<QAction>(*window, "check_automatically");
    QVERIFY(automatic != nullptr);
    QVERIFY(!automatic->isChecked());

    // With the monitor's own figures the zone holds.
    QSignalSpy status(verdicts, &ZoneVerdicts::statusChanged);
    automatic->trigger();
    QVERIFY(waitForVerdict(verdicts));
    QVERIFY(status.contains(QVariantList{QString::fromUtf8("checking…")}));
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), QString("zones hold"));
    QVERIFY(verdicts->failed().empty());

    // The robot's figures entered in the dialog are those of every later check.
    checkInDialog(*window, "1000");
    QCOMPARE(verdicts->failed().size(), std::size_t{1});
    enter(*window, "le_x_plus", "120");
    QVERIFY(verdicts->failed().empty());
    QVERIFY(waitForVerdict(verdicts));
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), QString("zone 1 does not hold"));
    QCOMPARE(verdicts->failed().size(), std::size_t{1});
    QVERIFY(std::abs(verdicts->failed()[0].size[0] - 0.22) < 1e-9);

    // Braking settings are in the script too: planned as this robot brakes, the zone holds.
    enter(*window, "le_braking_acc", "1000");
    QVERIFY(waitForVerdict(verdicts));
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), QString("zones hold"));

    // Off: no check after a change, and what was said of the earlier state goes.
    automatic->trigger();
    enter(*window, "le_x_plus", "130");
    QVERIFY(!verdicts->checking());
    QVERIFY(w<QLabel>(*window, "check_status")->text().isEmpty());
}

void TestZoneVerdicts::statusLineInChinese() {
    const HostTranslation translation("zh_CN");
    auto window = openWindow();
    w<QAction>(*window, "check_automatically")->trigger();
    QVERIFY(waitForVerdict(window->verdicts()));
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), QString::fromUtf8("区域检查通过"));
}

void TestZoneVerdicts::automaticCheckSaysAFirstVerdictThenTheFullOne_data() {
    QTest::addColumn<QString>("deceleration");  // the robot's, mm/s²; empty: as planned
    QTest::addColumn<QStringList>("said");      // the status line, in order
    QTest::newRow("holds") << QString()
                           << QStringList{"checking…",
                                          "zones hold so far; checking all "
                                          "approaches…",
                                          "zones hold"};
    // The first pass's approaches are the full check's first ones: a failure they find stays.
    QTest::newRow("fails") << "1000" << QStringList{"checking…", "zone 1 does not hold"};
    // A robot braking a little softer than planned: the first approaches hold, later ones do
    // not, and the full check takes back what the first pass said.
    QTest::newRow("holds so far, then fails")
        << "1940"
        << QStringList{"checking…", "zones hold so far; checking all approaches…",
                       "zone 1 does not hold"};
}

void TestZoneVerdicts::automaticCheckSaysAFirstVerdictThenTheFullOne() {
    QFETCH(QString, deceleration);
    QFETCH(QStringList, said);
    auto window = openWindow();
    ZoneVerdicts* verdicts = window->verdicts();
    if (!deceleration.isEmpty()) checkInDialog(*window, deceleration, "200");
    QSignalSpy status(verdicts, &ZoneVerdicts::statusChanged);
    QSignalSpy ended(verdicts, &ZoneVerdicts::checkEnded);
    w<QAction>(*window, "check_automatically")->trigger();
    if (!deceleration.isEmpty()) enter(*window, "le_x_plus", "120");  // a new script to check
    QVERIFY(waitForVerdict(verdicts));
    QStringList seen;
    for (const QList<QVariant>& change : status) {
        if (!change.at(0).toString().isEmpty()) seen << change.at(0).toString();
    }
    QCOMPARE(seen, said);
    // One check, in two passes.
    QCOMPARE(ended.count(), 1);
}

void TestZoneVerdicts::bothPassesShrinkWithMoreThanFiveZones() {
    QCOMPARE(ZoneVerdicts::firstPassApproaches(0), 20);
    QCOMPARE(ZoneVerdicts::firstPassApproaches(1), 20);
    QCOMPARE(ZoneVerdicts::firstPassApproaches(5), 20);
    QCOMPARE(ZoneVerdicts::firstPassApproaches(6), 13);
    QCOMPARE(ZoneVerdicts::firstPassApproaches(10), 5);
    QCOMPARE(ZoneVerdicts::firstPassApproaches(23), 1);
    // Never more work than 20 approaches to each of five zones but for the one approach each
    // zone gets at least, and never more approaches for more zones.
    for (std::size_t zones = 1; zones <= 100; ++zones) {
        const int approaches = ZoneVerdicts::firstPassApproaches(zones);
        QVERIFY(approaches >= 1 && approaches <= ZoneVerdicts::kFirstPassApproaches);
        QVERIFY(approaches == 1 || static_cast<std::size_t>(approaches) * zones * zones <=
                                       ZoneVerdicts::kFirstPassWork);
        QVERIFY(approaches <= ZoneVerdicts::firstPassApproaches(zones - 1));
    }
    // The full pass: all of them up to five zones, the work of 200 to each of five beyond,
    // never fewer than the first pass.
    QCOMPARE(ZoneVerdicts::fullPassApproaches(1, 200), 200);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(5, 200), 200);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(5, 1000), 200);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(10, 200), 50);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(23, 200), 9);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(23, 5), 5);
    QCOMPARE(ZoneVerdicts::fullPassApproaches(100, 200), 1);
    for (std::size_t zones = 1; zones <= 100; ++zones) {
        const int full = ZoneVerdicts::fullPassApproaches(zones, 200);
        QVERIFY(full >= ZoneVerdicts::firstPassApproaches(zones) && full <= 200);
    }
}

void TestZoneVerdicts::zonesNotJudgedAndAnUnreadableListDoNotHold_data() {
    QTest::addColumn<QString>("cubes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("cause");
    const nlohmann::json thin = {
        {"name", "Sheet"},  {"feature_name", "Base"}, {"pose", {0.5, 0.0, 0.3, 0.0, 0.0, 0.0}},
        {"x_plus", 0.1},    {"x_minus", -0.1},        {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 1.5e-16},      {"z_minus", -1.5e-16},
        {"disable", false}, {"visible", true},        {"color_idx", 0},
        {"speed", 0.2}};
    QTest::newRow("3e-16 m thin") << QString::fromStdString(nlohmann::json::array({thin}).dump())
                                  << "zone 1 does not hold"
                                  << "not judged: none of its 200 approaches reached its inside";
    QTest::newRow("list cut short") << "[{\"name\": \"Cell\""
                                    << "the stored zone list cannot be read"
                                    << "its \"cubes\" text is not valid JSON";
}

void TestZoneVerdicts::zonesNotJudgedAndAnUnreadableListDoNotHold() {
    QFETCH(QString, cubes);
    QFETCH(QString, status);
    QFETCH(QString, cause);
    auto window = testfiles::openCellWindow(dir_->path(), 0, {}, cubes.toStdString());
    ZoneVerdicts* verdicts = window->verdicts();
    w<QAction>(*window, "check_automatically")->trigger();
    QVERIFY(waitForVerdict(verdicts));
    QCOMPARE(w<QLabel>(*window, "check_status")->text(), status);
    QCOMPARE(verdicts->failed().size(), std::size_t{1});
    QVERIFY2(verdicts->failed()[0].cause.startsWith(cause),
             qPrintable(verdicts->failed()[0].cause));
}

QUARVEL_TEST_MAIN(TestZoneVerdicts)
#include "test_zone_verdicts.moc"
