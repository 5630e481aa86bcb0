// The window's Check zones dialog under the offscreen platform, with the real bundle's
// fragment: the installation's braking figures reach the check to the last bit in both units,
// the figures are entered on the keypad in the unit shown, nothing runs before Check is
// pressed, failing rows name their causes, limits and speeds are in the installation's unit,
// and under zh_CN the dialog's own texts are Chinese.

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fstream>
#include <stdexcept>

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
using quarvel::controller::CheckReport;
using quarvel::controller::FailureCauses;
using quarvel::controller::ZoneCheckRow;

// QTest::addColumn and QFETCH carry values in a QVariant, so both types have to be known to the
// meta-object system. The declarations stand outside any namespace and before the first data
// function that uses them, as the macro requires.
Q_DECLARE_METATYPE(ZoneCheckDialog::Figure)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// processEvents alone leaves objects released with deleteLater alive, so the deferred deletions
// are sent explicitly afterwards. The order matters: the first call may itself queue such
// deletions, for example when a keypad closes.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each character becomes a mouse click on the button the keypad gives for it, so the text passes
// through the same path as an operator's taps. It needs a key for every character; text with
// characters that may have none goes in through setText instead.
void pressKeys(KeypadDialog* keypad, const QString& keys) {
    for (const QChar key : keys) QTest::mouseClick(keypad->key(key), Qt::LeftButton);
}

// A report of one zone as the check gives it, 0.19 m/s limit, entered at twice the limit.
ZoneCheckRow failingRow(int zone, const FailureCauses& causes) {
    // The worst speed is not a field set here: the tests expect it as limit times ratio, 0.19 *
    // 2.0 = 0.38 m/s, shown as 380.0 mm/s. Callers change single fields of the returned row, such
    // as the limit, when they need another picture.
    ZoneCheckRow row;
    row.zone = zone;
    row.limit = 0.19;
    row.approaches = 100;
    row.aboveLimit = 40;
    row.worstRatio = 2.0;
    row.stoppable = 60;
    row.failed = 30;
    row.causes = causes;
    return row;
}

// A cause with no zones gets count 0, otherwise a fixed count: causes(0, {1, 3}, {}) gives
// precedence 3 with zones 1 and 3, and release 0. The count is taken before its vector is moved
// from, since a moved-from vector can no longer be relied on to say whether it had zones.
FailureCauses causes(int braking, std::vector<int> precedence, std::vector<int> release) {
    FailureCauses c;
    c.braking = braking;
    c.precedence = precedence.empty() ? 0 : 3;
    c.precedenceZones = std::move(precedence);
    c.release = release.empty() ? 0 : 2;
    c.releaseZones = std::move(release);
    return c;
}

}  // namespace

// Qt Test runs each slot once per row of the matching _data slot. The tests follow one pattern:
// open a window on a fresh directory, take the dialog from showZoneCheck, then either run a check
// and wait for checkFinished, or hand showReport a made-up report when only the display is under
// test. The second way needs no worker and gives known numbers.
class TestZoneCheckDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void figuresReachTheCheckExactly_data();
    void figuresReachTheCheckExactly();
    void keypadEntersFiguresInTheUnitShown_data();
    void keypadEntersFiguresInTheUnitShown();
    void keypadRefusesFiguresOutsideTheRange_data();
    void keypadRefusesFiguresOutsideTheRange();
    void approachesTakeWholeNumbersOnTheKeypad_data();
    void approachesTakeWholeNumbersOnTheKeypad();
    void openingDoesNotStartTheCheck();
    void aCheckThatThrowsEndsWithItsErrorAndTheWindowStays();
    void aCheckFinishedAfterAnotherInstallationOpenedIsNotItsRobot();
    void failingRowsNameTheirCause_data();
    void failingRowsNameTheirCause();
    void nestedZonesUnderEachRule_data();
    void nestedZonesUnderEachRule();
    void limitsAndSpeedsInTheInstallationUnit_data();
    void limitsAndSpeedsInTheInstallationUnit();
    void chineseLeavesNoEnglishInTheDialog();
    void adviceInThePageUnits_data();
    void adviceInThePageUnits();
    void picturesOfTheDialog_data();
    void picturesOfTheDialog();

private:
    // The unit is 0 for millimetres and 1 for inches. monitor and cubes are JSON text for the
    // installation; left empty, the test rows expect 2 m/s² braking and 0.01 s reaction time, and
    // a single zone named Cell. The window is owned by the calling test, so it is gone before the
    // next row replaces the directory.
    std::unique_ptr<PendantWindow> openWindow(int unit, const std::string& monitor = {},
                                              const std::string& cubes = {}) {
        return testfiles::openCellWindow(dir_->path(), unit, monitor, cubes);
    }
    // QTemporaryDir removes its directory when destroyed, so this has to stay alive as long as a
    // window works on files in it. Holding it in a member rather than in openWindow gives it that
    // lifetime.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test calls init before every data row, not just every test function, so no row sees files
// left by another. Assigning the new directory destroys the previous one.
void TestZoneCheckDialog::init() { dir_ = std::make_unique<QTemporaryDir>(); }

// The deceleration and reaction columns hold SI values, while shown holds the three texts in the
// page's unit, in the order deceleration, reaction time, top speed.
void TestZoneCheckDialog::figuresReachTheCheckExactly_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<double>("deceleration");
    QTest::addColumn<double>("reaction");
    QTest::addColumn<QStringList>("shown");
    const QString eighth = R"({"braking_acc":0.125,"delay_compensation":0.0125})";
    QTest::newRow("mm, 0.125 m/s² and 0.0125 s")
        << 0 << eighth << 0.125 << 0.0125 << QStringList{"125", "12.5", "1500"};
    // This row tells the stored figure from its text: 0.125 / 0.0254 is 4.92125984..., shown as
    // 4.92126, and 4.92126 * 0.0254 would give about 0.125000004 instead of 0.125.
    QTest::newRow("in, 0.125 m/s² and 0.0125 s")
        << 1 << eighth << 0.125 << 0.0125 << QStringList{"4.92126", "12.5", "59.0551"};
    // No monitor text is given here, so the row pins the figures an installation without its own
    // values starts with.
    QTest::newRow("mm, defaults") << 0 << QString() << 2.0 << 0.01
                                  << QStringList{"2000", "10", "1500"};
    QTest::newRow("in, 0.1 m/s², 0.5 s")
        << 1 << QString(R"({"braking_acc":0.1,"delay_compensation":0.5})") << 0.1 << 0.5
        << QStringList{"3.93701", "500", "59.0551"};
}

// The figures left as shown are what the check runs with, not the shown text read back.
void TestZoneCheckDialog::figuresReachTheCheckExactly() {
    QFETCH(int, unit);
    QFETCH(QString, monitor);
    QFETCH(double, deceleration);
    QFETCH(double, reaction);
    QFETCH(QStringList, shown);
    auto window = openWindow(unit, monitor.toStdString());
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QVERIFY(dialog != nullptr);
    // The cast relies on the enumerators running 0, 1, 2 as deceleration, reaction time and top
    // speed, the same order as the shown list. Reordering the enum would break this loop and the
    // array lookup in the keypad test.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(dialog->editor(static_cast<ZoneCheckDialog::Figure>(i))->text(), shown[i]);
    }
    // The spy is attached before the click so that the signal cannot be missed, and its wait runs
    // the event loop that lets the run report back.
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->approaches()->setText("2");
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(dialog->running());
    QVERIFY(finished.wait(60000));
    // Bit for bit: 0.125 is not 0.13, 0.0125 is not 0.012.
    QVERIFY2(dialog->figures().options.deceleration == deceleration,
             qPrintable(QString::number(dialog->figures().options.deceleration, 'g', 17)));
    QVERIFY2(dialog->figures().options.latency == reaction,
             qPrintable(QString::number(dialog->figures().options.latency, 'g', 17)));
    // The top speed is the same in all rows and compared exactly. In inches the field shows
    // 59.0551, which read back would be about 1.4999995 m/s, so this too fails if the text is
    // parsed again.
    QVERIFY(dialog->figures().options.maxSpeed == 1.5);
    QCOMPARE(dialog->figures().options.approaches, 2);
    // The installation opened here has a single zone, so the report has one row whatever the
    // number of approaches.
    QCOMPARE(dialog->report().rows.size(), std::size_t{1});
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::ApproachesColumn)->text(), QString("2"));
}

// The expected column is in SI and later compared with ==, so every conversion has to land on the
// same double as the expression written here.
void TestZoneCheckDialog::keypadEntersFiguresInTheUnitShown_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<ZoneCheckDialog::Figure>("figure");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unitShown");
    QTest::addColumn<double>("expected");
    QTest::newRow("mm, deceleration 125 mm/s²")
        << 0 << ZoneCheckDialog::Deceleration << "125" << QString::fromUtf8("mm/s²") << 0.125;
    QTest::newRow("mm, reaction 12.5 ms") << 0 << ZoneCheckDialog::ReactionTime << "12.5"
                                          << "ms" << 0.0125;
    QTest::newRow("mm, top speed 250 mm/s") << 0 << ZoneCheckDialog::TopSpeed << "250"
                                            << "mm/s" << 0.25;
    // 0.0103 is written as a literal, the double nearest to the decimal value. A conversion from
    // 10.3 mm/s² that is off by one in the last bit fails this row, though the two would look
    // alike when printed short.
    QTest::newRow("mm, deceleration 10.3 mm/s²")
        << 0 << ZoneCheckDialog::Deceleration << "10.3" << QString::fromUtf8("mm/s²") << 0.0103;
    // Here the expected value is the product 5 * 0.0254 rounded once, so a conversion that takes a
    // detour through millimetres may round differently and fail.
    QTest::newRow("in, deceleration 5 in/s²")
        << 1 << ZoneCheckDialog::Deceleration << "5" << QString::fromUtf8("in/s²") << 5 * 0.0254;
    QTest::newRow("in, reaction 12.5 ms") << 1 << ZoneCheckDialog::ReactionTime << "12.5"
                                          << "ms" << 0.0125;
    QTest::newRow("in, top speed 10 in/s") << 1 << ZoneCheckDialog::TopSpeed << "10"
                                           << "in/s" << 10 * 0.0254;
}

// A tap opens the numeric keypad titled with the unit shown; what OK puts in is converted
// from that unit exactly, and is what the check runs with.
void TestZoneCheckDialog::keypadEntersFiguresInTheUnitShown() {
    QFETCH(int, unit);
    QFETCH(ZoneCheckDialog::Figure, figure);
    QFETCH(QString, keys);
    QFETCH(QString, unitShown);
    QFETCH(double, expected);
    auto window = openWindow(unit);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QLineEdit* editor = dialog->editor(figure);
    QTest::mouseClick(editor, Qt::LeftButton);
    // The events the click leaves behind are delivered before the current keypad is asked for.
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad != nullptr);
    QVERIFY(keypad->isNumeric());
    QCOMPARE(keypad->target(), editor);
    QCOMPARE(keypad->unit(), unitShown);
    QVERIFY2(keypad->title().endsWith(" " + unitShown), qPrintable(keypad->title()));
    pressKeys(keypad, keys);
    QVERIFY(keypad->okButton()->isEnabled());
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    // The field keeps the text exactly as typed, so 12.5 is not reformatted when the keypad
    // closes. The same is asserted again after the run, since starting a check must not rewrite
    // the fields either.
    QCOMPARE(editor->text(), keys);
    QVERIFY2(dialog->figure(figure) == expected,
             qPrintable(QString::number(dialog->figure(figure), 'g', 17)));
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->approaches()->setText("1");
    // start() is called directly because the button's own path is covered by other tests; what
    // matters here is which figures the run takes over.
    dialog->start();
    QVERIFY(finished.wait(60000));
    // The array is in enumerator order so that the figure under test can index it. Comparing the
    // run's options, and not only the dialog's figure, shows that the value typed is the one
    // passed on.
    const double ran[3] = {dialog->figures().options.deceleration,
                           dialog->figures().options.latency, dialog->figures().options.maxSpeed};
    QVERIFY(ran[figure] == expected);
    QCOMPARE(editor->text(), keys);
}

// The rows lie outside the range once converted: 0.3 in/s is 0.00762 m/s, under the lower limit of
// 0.01, and 400 in/s is 10.16 m/s, over the upper limit of 10. The inch rows would pass unnoticed
// if the limits were applied to the typed number without conversion.
void TestZoneCheckDialog::keypadRefusesFiguresOutsideTheRange_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<ZoneCheckDialog::Figure>("figure");
    QTest::addColumn<QString>("keys");
    QTest::newRow("mm, 5 mm/s² is below 0.01 m/s²") << 0 << ZoneCheckDialog::Deceleration << "5";
    QTest::newRow("mm, 100001 mm/s² is above 100 m/s²")
        << 0 << ZoneCheckDialog::Deceleration << "100001";
    QTest::newRow("mm, 5001 ms is above 5 s") << 0 << ZoneCheckDialog::ReactionTime << "5001";
    QTest::newRow("in, 0.3 in/s is below 0.01 m/s") << 1 << ZoneCheckDialog::TopSpeed << "0.3";
    QTest::newRow("in, 400 in/s is above 10 m/s") << 1 << ZoneCheckDialog::TopSpeed << "400";
}

// The keypad's range is the check's, in the unit shown: OK stays disabled outside it and the
// figure keeps its value.
void TestZoneCheckDialog::keypadRefusesFiguresOutsideTheRange() {
    QFETCH(int, unit);
    QFETCH(ZoneCheckDialog::Figure, figure);
    QFETCH(QString, keys);
    auto window = openWindow(unit);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    // Both the number and the text are remembered, because a refused entry could leave one of them
    // changed without the other.
    const double before = dialog->figure(figure);
    const QString shown = dialog->editor(figure)->text();
    KeypadDialog* keypad = window->keyboards()->open(dialog->editor(figure));
    QVERIFY(keypad != nullptr);
    // OK is judged only after the last key. A prefix may well be in range: 100001 passes through
    // 100 mm/s², which is 0.1 m/s², before the final digits take it beyond the limit.
    pressKeys(keypad, keys);
    QVERIFY(!keypad->okButton()->isEnabled());
    QVERIFY(!keypad->message().isEmpty());
    // With OK disabled, rejecting is the way to close the keypad, and settle then lets the closing
    // take effect before the field is read.
    keypad->reject();
    settle();
    QCOMPARE(dialog->editor(figure)->text(), shown);
    QVERIFY(dialog->figure(figure) == before);
}

// The rows at 1 and 100000 pin both ends of the range as allowed, while 0 and 99999999 lie beyond
// them.
void TestZoneCheckDialog::approachesTakeWholeNumbersOnTheKeypad_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");  // how the refusal begins; empty: taken
    QTest::newRow("1000") << "1000"
                          << "";
    QTest::newRow("1") << "1"
                       << "";
    QTest::newRow("100000") << "100000"
                            << "";
    QTest::newRow("1e3") << "1e3"
                         << "'e' is not a key of this keypad";
    // The minus sign is a key of this keypad, unlike 'e' or ',', so this text gets past the
    // character test and is refused for its value. In the same way 2.5 gets past with its point
    // and is refused for not being whole.
    QTest::newRow("-50") << "-50"
                         << "Error: The value is between 1 and 100000";
    QTest::newRow("2,000") << "2,000"
                           << "',' is not a key of this keypad";
    QTest::newRow("99999999") << "99999999"
                              << "Error: The value is between 1 and 100000";
    QTest::newRow("0") << "0"
                       << "Error: The value is between 1 and 100000";
    QTest::newRow("2.5") << "2.5"
                         << "Enter a whole number.";
}

// The approaches per zone are entered on the keypad as the figures are: a whole number from 1
// to 100000, else refused with the reason and the count kept; what the field shows is what runs.
void TestZoneCheckDialog::approachesTakeWholeNumbersOnTheKeypad() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    // The starting count of 200 is asserted first because the refused rows expect to find it again
    // at the end.
    QCOMPARE(dialog->approaches()->text(), QString("200"));
    KeypadDialog* keypad = window->keyboards()->open(dialog->approaches());
    QVERIFY(keypad != nullptr);
    // The text is set whole rather than tapped, since some rows contain characters that have no
    // key to click.
    keypad->setText(text);
    QCOMPARE(keypad->okButton()->isEnabled(), reason.isEmpty());
    if (reason.isEmpty()) {
        QVERIFY2(keypad->message().isEmpty(), qPrintable(keypad->message()));
    } else {
        QVERIFY2(keypad->message().startsWith(reason), qPrintable(keypad->message()));
    }
    // The click is made for refused rows too: a disabled button ignores it, which is part of what
    // is tested. The keypad is then still open and has to be rejected.
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    if (!reason.isEmpty()) keypad->reject();
    settle();
    const QString shown = reason.isEmpty() ? text : QString("200");
    QCOMPARE(dialog->approaches()->text(), shown);
    // What runs is what the field shows.
    dialog->setCheckRunner([](const std::string&, const quarvel::controller::CheckOptions&,
                              const quarvel::controller::CheckProgress&,
                              const std::atomic<bool>*) { return CheckReport{}; });
    // The stub runner above returns an empty report without approaching any zone, so even the row
    // with 100000 approaches finishes quickly. The dialog still records the options it was started
    // with, and those are what is compared.
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(QString::number(dialog->figures().options.approaches), shown);
}

// The menu opens the dialog with the figures and an empty table; only Check starts the run.
void TestZoneCheckDialog::openingDoesNotStartTheCheck() {
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QVERIFY(dialog->isVisible());
    // Pending events are run before the assertions, so a check started by a queued call on opening
    // would show up here.
    settle();
    QVERIFY(!dialog->running());
    QCOMPARE(dialog->table()->rowCount(), 0);
    QCOMPARE(dialog->progress()->value(), 0);
    QVERIFY(dialog->report().rows.empty());
    QVERIFY(dialog->checkButton()->isEnabled());
    // Before any run the verdict must not claim that the zones hold, as an empty report has no
    // failing row either.
    QVERIFY(!dialog->verdict()->text().contains("holds"));

    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->approaches()->setText("20");
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(dialog->running());
    // The button is disabled while a check runs, so a second one cannot be started from it over
    // the first.
    QVERIFY(!dialog->checkButton()->isEnabled());
    QVERIFY(finished.wait(60000));
    QCOMPARE(dialog->table()->rowCount(), 1);
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::ZoneColumn)->text(), QString("Cell"));
    // Progress counts approaches, not per cent: one zone with 20 approaches ends at 20.
    QCOMPARE(dialog->progress()->value(), 20);
    QVERIFY(dialog->verdict()->text().contains("Every zone holds"));
    // A zone that holds has an empty cause and the default brush; the failing colour is tested
    // with made-up reports further down.
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::CauseColumn)->text(), QString());
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::ZoneColumn)->background(), QBrush());
}

// Whatever the check throws on the dialog's worker ends that check, with its message in the
// verdict; the window, and the installation's edits, stay.
void TestZoneCheckDialog::aCheckThatThrowsEndsWithItsErrorAndTheWindowStays() {
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    dialog->setCheckRunner([](const std::string&, const quarvel::controller::CheckOptions&,
                              const quarvel::controller::CheckProgress&,
                              const std::atomic<bool>*) -> CheckReport {
        throw std::runtime_error("injected failure");
    });
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QVERIFY(!dialog->running());
    // The exception's what() text arrives unchanged in the report's error, and the verdict then
    // shows it among its own words.
    QCOMPARE(dialog->report().error, std::string("injected failure"));
    QVERIFY2(dialog->verdict()->text().contains("injected failure"),
             qPrintable(dialog->verdict()->text()));
    QVERIFY(!dialog->verdict()->text().contains("Every zone holds"));
    // The failure has to leave the dialog ready for use: not running, and with Check enabled, or
    // the next run below could not be started by a click.
    QVERIFY(dialog->checkButton()->isEnabled());
    QVERIFY(window->isVisible());
    // The next check runs as usual.
    dialog->setCheckRunner(quarvel::controller::checkZones);
    dialog->approaches()->setText("5");
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    // The same spy serves both runs, as wait looks for a new emission and does not count the
    // earlier one.
    QVERIFY(finished.wait(60000));
    QVERIFY(dialog->report().error.empty());
    QVERIFY(dialog->verdict()->text().contains("Every zone holds"));
}

// A dialog left open across Installation > Open: the check it finishes afterwards belongs to
// the installation it was opened for, so the new one's automatic check keeps its own robot.
void TestZoneCheckDialog::aCheckFinishedAfterAnotherInstallationOpenedIsNotItsRobot() {
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    dialog->approaches()->setText("2");
    const QString other = QDir(dir_->path()).filePath("other.json");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before openFile reads it.
    std::ofstream(other.toStdString()) << testfiles::cellInstallation(0, {}, {});
    QVERIFY(window->openFile(other));
    QVERIFY(dialog->isVisible());
    // The verdicts have no robot before the old dialog's run, so one found afterwards could only
    // have come from that run.
    QVERIFY(!window->verdicts()->robot().has_value());
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    // Whatever was queued along with checkFinished is delivered first. Without this the test for a
    // missing robot could pass simply by looking too early.
    settle();
    QVERIFY(!window->verdicts()->robot().has_value());
    QVERIFY(window->verdicts()->status().isEmpty());

    // A dialog opened for the installation now open does give it its robot.
    ZoneCheckDialog* own = window->showZoneCheck();
    own->approaches()->setText("2");
    QSignalSpy ownFinished(own, &ZoneCheckDialog::checkFinished);
    QTest::mouseClick(own->checkButton(), Qt::LeftButton);
    QVERIFY(ownFinished.wait(60000));
    settle();
    QVERIFY(window->verdicts()->robot().has_value());
    // The robot kept for the automatic check carries the options of the run, here seen by the 2
    // approaches typed into this dialog.
    QCOMPARE(window->verdicts()->robot()->options.approaches, 2);
}

// The causes are listed in the order braking, precedence, release, and the wording follows the
// number of zones: "zone 1" for one, "zones 1, 3" for several. The advice column holds fragments,
// each of which must occur in the tooltip.
void TestZoneCheckDialog::failingRowsNameTheirCause_data() {
    QTest::addColumn<int>("braking");
    QTest::addColumn<std::vector<int>>("precedence");
    QTest::addColumn<std::vector<int>>("release");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QStringList>("advice");
    QTest::newRow("braking") << 5 << std::vector<int>{} << std::vector<int>{} << "braking"
                             << QStringList{"enter the robot's figures"};
    QTest::newRow("precedence of zone 1")
        << 0 << std::vector<int>{1} << std::vector<int>{} << "precedence (zone 1)"
        << QStringList{"the lowest limit applies", "renumber"};
    QTest::newRow("precedence of zones 1 and 3")
        << 0 << std::vector<int>{1, 3} << std::vector<int>{} << "precedence (zones 1, 3)"
        << QStringList{"the lowest limit applies"};
    QTest::newRow("release of zone 2")
        << 0 << std::vector<int>{} << std::vector<int>{2} << "release (zone 2)"
        << QStringList{"sped up after another zone"};
    // With every cause present the tooltip has to give the advice for each of them, not just for
    // the first.
    QTest::newRow("all three") << 1 << std::vector<int>{1} << std::vector<int>{2, 4}
                               << "braking, precedence (zone 1), release (zones 2, 4)"
                               << QStringList{"enter the robot's figures", "renumber", "sped up"};
}

// A report shown as the check gives it: the failing row is marked, its cause cell names the
// causes and the zones, its tooltip says what to do; the verdict stays the check's.
void TestZoneCheckDialog::failingRowsNameTheirCause() {
    QFETCH(int, braking);
    QFETCH(std::vector<int>, precedence);
    QFETCH(std::vector<int>, release);
    QFETCH(QString, cause);
    QFETCH(QStringList, advice);
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    CheckReport report;
    report.rows.push_back(failingRow(1, causes(braking, precedence, release)));
    // The second row is given no failures and no causes, so it shows that the marking goes to the
    // failing row and does not spill over to its neighbour.
    ZoneCheckRow holding;
    holding.zone = 2;
    holding.limit = 0.09;
    holding.approaches = 100;
    report.rows.push_back(holding);
    dialog->showReport(report);
    QCOMPARE(ZoneCheckDialog::causeText(report.rows[0].causes, report.rule), cause);
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::CauseColumn)->text(), cause);
    QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::CauseColumn)->background().color(),
             QColor(255, 205, 200));
    const QString tip = dialog->table()->item(0, ZoneCheckDialog::ZoneColumn)->toolTip();
    for (const QString& words : advice) QVERIFY2(tip.contains(words), qPrintable(tip));
    QCOMPARE(dialog->table()->item(1, ZoneCheckDialog::CauseColumn)->text(), QString());
    QCOMPARE(dialog->table()->item(1, ZoneCheckDialog::ZoneColumn)->background(), QBrush());
    // The installation opened here has only one zone, so there is no name for zone 2 and the cell
    // falls back to its number.
    QCOMPARE(dialog->table()->item(1, ZoneCheckDialog::ZoneColumn)->text(), QString("zone 2"));
    QVERIFY(!dialog->verdict()->text().isEmpty());
    QVERIFY(!dialog->verdict()->text().contains("Every zone holds"));
}

void TestZoneCheckDialog::nestedZonesUnderEachRule_data() {
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("innerCause");  // empty: the inner zone holds
    QTest::newRow("zone number rule")
        << QString(testfiles::kNumberRuleMonitor) << "precedence (zone 1)";
    QTest::newRow("lowest limit")
        << R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})"
        << QString();
}

// A 0.1 m/s zone inside a 1 m/s zone numbered before it, checked in the window: under the
// number rule the inner zone fails with its cause (and the outer one too, for paths that turn
// into it), under the lowest limit both hold.
void TestZoneCheckDialog::nestedZonesUnderEachRule() {
    QFETCH(QString, monitor);
    QFETCH(QString, innerCause);
    // The faces lie half an edge either side of a shared centre. At x = 0.5 an edge of 0.6 spans
    // 0.2 to 0.8 and an edge of 0.2 spans 0.4 to 0.6, and the other axes nest likewise, so the
    // inner cube lies wholly within the outer one.
    const auto cube = [](const char* name, double edge, double speed) {
        return nlohmann::json{
            {"name", name},         {"feature_name", "Base"}, {"pose", {0.5, 0, 0.3, 0, 0, 0}},
            {"x_plus", edge / 2},   {"x_minus", -edge / 2},   {"y_plus", edge / 2},
            {"y_minus", -edge / 2}, {"z_plus", edge / 2},     {"z_minus", -edge / 2},
            {"disable", false},     {"visible", true},        {"color_idx", 0},
            {"speed", speed}};
    };
    // The order in the array gives the zone numbers: Outer is zone 1 and Inner zone 2. Swapping
    // them would make the slow zone the lower number, and the expected cause "precedence (zone 1)"
    // would no longer fit.
    const std::string cubes =
        nlohmann::json::array({cube("Outer", 0.6, 1.0), cube("Inner", 0.2, 0.1)}).dump();
    auto window = openWindow(0, monitor.toStdString(), cubes);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->approaches()->setText("40");
    QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
    QVERIFY(finished.wait(120000));
    QCOMPARE(dialog->table()->rowCount(), 2);
    QCOMPARE(dialog->table()->item(1, ZoneCheckDialog::ZoneColumn)->text(), QString("Inner"));
    QCOMPARE(dialog->table()->item(1, ZoneCheckDialog::CauseColumn)->text(), innerCause);
    // The outer zone's cause is compared only where both zones should hold; under the number rule
    // it may fail as well, depending on the paths.
    if (innerCause.isEmpty()) {
        QCOMPARE(dialog->table()->item(0, ZoneCheckDialog::CauseColumn)->text(), QString());
    }
    QCOMPARE(dialog->verdict()->text().contains("Every zone holds"), innerCause.isEmpty());
}

// The report's limit of 0.19 m/s is 190.0 mm/s, or 0.19 / 0.0254 = 7.48 in/s, and the worst speed
// of 0.38 m/s is 380.0 mm/s or 14.96 in/s. The note's 10 mm/s becomes 10 / 25.4 = 0.394 in/s.
void TestZoneCheckDialog::limitsAndSpeedsInTheInstallationUnit_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("limitHeader");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("worst");
    QTest::addColumn<QString>("note");
    QTest::newRow("mm") << 0 << "Limit\n(mm/s)"
                        << "190.0"
                        << "380.0"
                        << "less 10 mm/s";
    QTest::newRow("in") << 1 << "Limit\n(in/s)"
                        << "7.48"
                        << "14.96"
                        << "less 0.394 in/s";
}

void TestZoneCheckDialog::limitsAndSpeedsInTheInstallationUnit() {
    QFETCH(int, unit);
    QFETCH(QString, limitHeader);
    QFETCH(QString, limit);
    QFETCH(QString, worst);
    QFETCH(QString, note);
    auto window = openWindow(unit);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    CheckReport report;
    report.rows.push_back(failingRow(1, causes(1, {}, {})));
    dialog->showReport(report);
    QTableWidget* table = dialog->table();
    QCOMPARE(table->horizontalHeaderItem(ZoneCheckDialog::LimitColumn)->text(), limitHeader);
    QCOMPARE(table->item(0, ZoneCheckDialog::LimitColumn)->text(), limit);
    QCOMPARE(table->item(0, ZoneCheckDialog::WorstSpeedColumn)->text(), worst);
    // The ratio is a multiple of the limit and has no unit, so both rows expect the same text.
    QCOMPARE(table->item(0, ZoneCheckDialog::WorstRatioColumn)->text(), QString("2.00"));
    QVERIFY2(dialog->limitNote()->text().contains(note), qPrintable(dialog->limitNote()->text()));
    QVERIFY(dialog->limitNote()->text().contains("monitor"));
    QVERIFY(dialog->explanation()->text().contains("Stoppable"));
    QVERIFY(dialog->explanation()->text().contains("multiple of the limit"));
}

// Every text of the dialog itself is translated: what is left once the unit symbols, the
// zone's name and the numbers are taken out holds no Latin letter. The verdict under the
// table is the check's text, translated with it.
void TestZoneCheckDialog::chineseLeavesNoEnglishInTheDialog() {
    // The translation is set up before the window is built, because Qt looks a text up at the
    // moment tr() is called. Being declared first, it also outlives the window.
    const HostTranslation chinese("zh_CN");
    // Without this a catalogue that failed to load would show up only as a confusing list of
    // English texts further down.
    QVERIFY(chinese.installed());
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    QStringList texts{dialog->windowTitle(), dialog->verdict()->text()};
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        texts << button->text();
    }
    CheckReport report;
    // The two rows together bring up all three causes and both wordings for the zones, one zone in
    // the first row and several in the second, so neither form can stay untranslated.
    report.rows.push_back(failingRow(1, causes(1, {1}, {2})));
    report.rows.push_back(failingRow(2, causes(0, {1, 3}, {2, 4})));
    dialog->showReport(report);
    for (int c = 0; c < dialog->table()->columnCount(); ++c) {
        texts << dialog->table()->horizontalHeaderItem(c)->text();
        for (int r = 0; r < dialog->table()->rowCount(); ++r) {
            // The zone column's text is left out because it holds the zone's name, which is not
            // the dialog's own; its tooltip is the dialog's advice and is tested.
            if (c != ZoneCheckDialog::ZoneColumn) texts << dialog->table()->item(r, c)->text();
            texts << dialog->table()->item(r, c)->toolTip();
        }
    }
    const QRegularExpression units(QString::fromUtf8("mm/s²|mm/s|ms\\b|\\bmm\\b"));
    const QRegularExpression latin("[A-Za-z]");
    // The text is copied because the units are cut out of it, while the original is kept for the
    // failure message. A text such as "1000 mm/s²" is left with only its number and passes.
    for (QString text : texts) {
        const QString original = text;
        text.remove(units);
        QVERIFY2(!latin.match(text).hasMatch(), qPrintable(original));
    }
    // An empty text has no Latin letter and would pass the loop, so the title is also compared
    // word for word.
    QCOMPARE(dialog->windowTitle(), QString::fromUtf8("检查区域"));
}

void TestZoneCheckDialog::adviceInThePageUnits_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>(
        "deceleration");                    // the robot's, typed in the dialog; empty: as stored
    QTest::addColumn<QString>("reaction");  // ms
    QTest::addColumn<QString>("advice");    // in the verdict under the table
    QTest::newRow("mm, the robot's figures to enter")
        << 0 << QString() << "1000"
        << "50"
        << QString::fromUtf8(
               "braking deceleration 1000 mm/s² and reaction time 50 ms (the installation has "
               "2000 mm/s² and 10 ms)");
    QTest::newRow("in, the robot's figures to enter")
        << 1 << QString() << "19.685"
        << "50"
        << QString::fromUtf8(
               "braking deceleration 19.685 in/s² and reaction time 50 ms (the installation has "
               "78.7402 in/s² and 10 ms)");
    // With both fields left alone the robot's figures equal the installation's, so entering them
    // again cannot help and the advice turns to the margin: from the stored 0.01 m, 10 mm, to 11
    // mm.
    QTest::newRow("mm, a larger margin") << 0 << QString() << QString() << QString()
                                         << "raise its distance margin from 10 mm to 11 mm.";
    // 50 mm/s² is within the dialog's range, which begins at 10 mm/s², but below the 100 mm/s² the
    // node's page takes. The advice therefore states the page's limits instead of telling the
    // operator to enter the figure.
    QTest::newRow("mm, a robot beyond the page")
        << 0 << QString() << "50"
        << "10"
        << QString::fromUtf8(
               "The robot brakes at 50 mm/s² after 10 ms, beyond what the node's page takes "
               "(braking deceleration 100 mm/s² to 20000 mm/s², reaction time up to 500 ms).");
    QTest::newRow("zh_CN, mm") << 0 << QString("zh_CN") << "1000"
                               << "50" << QString::fromUtf8("1000 mm/s²，反应时间 50 毫秒");
    QTest::newRow("zh_CN, in") << 1 << QString("zh_CN") << "19.685"
                               << "50" << QString::fromUtf8("19.685 英寸/秒²，反应时间 50 毫秒");
}

// The advice under the table speaks the page's units, those the operator types the figures
// in: mm/s² or in/s², ms, mm or in, with the names the page gives them in the language shown.
void TestZoneCheckDialog::adviceInThePageUnits() {
    QFETCH(int, unit);
    QFETCH(QString, locale);
    QFETCH(QString, deceleration);
    QFETCH(QString, reaction);
    QFETCH(QString, advice);
    // Declared ahead of the window so that it is installed while the texts are made and destroyed
    // only after the window. It stays null for the English rows.
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    // The monitor's figures are spelled out because the advice quotes them: 2.0 m/s² appears as
    // 2000 mm/s² or 78.7402 in/s², and 0.01 s as 10 ms.
    auto window =
        openWindow(unit, R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})");
    ZoneCheckDialog* dialog = window->showZoneCheck();
    // An empty deceleration means that neither field is touched, so the reaction column counts
    // only in rows that give both.
    if (!deceleration.isEmpty()) {
        dialog->findChild<QLineEdit*>("le_check_deceleration")->setText(deceleration);
        dialog->findChild<QLineEdit*>("le_check_reaction_time")->setText(reaction);
    }
    CheckReport report;
    // Braking is the only cause, so the verdict's advice is about the figures and the margin and
    // not about zone numbers.
    report.rows.push_back(failingRow(1, causes(3, {}, {})));
    dialog->showReport(report);
    const QString verdict = dialog->verdict()->text();
    QVERIFY2(verdict.contains(advice), qPrintable(verdict));
    // No figure in SI is left: no m/s^2, no seconds, no metres.
    QVERIFY2(!verdict.contains(QRegularExpression("m/s\\^2|\\d s\\b|\\d m\\b|\\d m/s\\b")),
             qPrintable(verdict));
    // The unit labels beside the figures say what the page says too.
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    const bool chinese = !locale.isEmpty();
    QVERIFY2(labels.contains(chinese ? QString::fromUtf8("毫秒") : QString("ms")),
             qPrintable(labels.join(" | ")));
    // Finding the Chinese unit is not enough, as one label could be translated and another
    // forgotten; no label may still read "ms".
    QVERIFY(!chinese || !labels.contains("ms"));
}

void TestZoneCheckDialog::picturesOfTheDialog_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("en") << QString();
    QTest::newRow("zh_CN") << QString("zh_CN");
}

// The dialog drawn with a report of two failing zones. QUARVEL_PICTURE_DIR set: the pictures
// are written there as zone_check_dialog_<locale>.png, to be looked at.
void TestZoneCheckDialog::picturesOfTheDialog() {
    QFETCH(QString, locale);
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    auto window = openWindow(0);
    ZoneCheckDialog* dialog = window->showZoneCheck();
    CheckReport report;
    report.rows.push_back(failingRow(1, causes(0, {}, {2})));
    report.rows.push_back(failingRow(2, causes(0, {1}, {})));
    // Both failing rows come from the same helper, so the second gets its own limit: 0.09 m/s at
    // ratio 2.0 makes a worst speed of 0.18 m/s.
    report.rows[1].limit = 0.09;
    ZoneCheckRow holding;
    holding.zone = 3;
    holding.limit = 0.49;
    holding.approaches = 100;
    holding.stoppable = 70;
    // A ratio just under 1 shows a zone that holds narrowly: 0.49 * 0.98 is about 0.480 m/s, below
    // its limit.
    holding.worstRatio = 0.98;
    report.rows.push_back(holding);
    dialog->showReport(report);
    // Pending layout and resize events are run first, so that the picture and the width test below
    // see the final geometry.
    settle();
    const QPixmap picture = dialog->grab();
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("QUARVEL_PICTURE_DIR");
    if (!dir.isEmpty()) {
        const QString name = "zone_check_dialog_" + (locale.isEmpty() ? "en" : locale) + ".png";
        // A picture that cannot be written, for instance because the directory does not exist,
        // fails the test rather than being skipped silently.
        QVERIFY(picture.save(QDir(dir).filePath(name), "PNG"));
    }
    // Nothing of the table is cut: every column fits the dialog's width.
    QVERIFY(dialog->table()->horizontalHeader()->length() <=
            dialog->table()->viewport()->width() + 1);
}

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header; it has to come after the class, whose definition the generated code uses.
QUARVEL_TEST_MAIN(TestZoneCheckDialog)
#include "test_zone_check_dialog.moc"
