// The window's Check program dialog under the offscreen platform, with the real bundle's
// fragment and the example program: the runs and the zones at each override as the controller
// finds them, in the installation's unit, failing rows with their causes and the verdict below,
// the program chosen through the Program menu's file dialog, Cancel, a file that is no program,
// and the dialog in English and Chinese.

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/program_check_dialog.h"
#include "quarvel/host/window/zone_verdicts.h"

using namespace quarvel::host;

namespace {

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString example(const char* name) {
    return QDir(qEnvironmentVariable("QUARVEL_SOURCE_DIR")).filePath(QString("examples/") + name);
}

// The window on the example installation (one zone, Future_1, 0.25 m/s), in `unit`.
std::unique_ptr<PendantWindow> exampleWindow(int unit) {
    const QString path = example("approach_installation.json");
    auto window = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path, unit);
    window->show();
    settle();
    return window;
}

QString cell(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString("<none>");
}

// 4 m at 1 cm/s: hundreds of seconds of control cycles at every override.
QString slowProgram(const QTemporaryDir& dir) {
    const QString path = dir.filePath("slow.json");
    std::ofstream(path.toStdString())
        << R"({"cycle": 0.002, "start": [0, 0.5, 0.3, 3.14159, 0, 0],)"
        << R"( "moves": [{"to": [4, 0.5, 0.3, 3.14159, 0, 0], "speed": 0.01}]})";
    return path;
}

}  // namespace

class TestProgramCheckDialog : public QObject {
    Q_OBJECT

private slots:
    void checksTheExampleProgram_data();
    void checksTheExampleProgram();
    void theProgramMenuChoosesTheFileAndChecksIt();
    void cancelEndsTheCheck();
    void aFileThatIsNoProgramIsNamedInTheVerdict();
    void picturesOfTheDialog_data();
    void picturesOfTheDialog();
};

void TestProgramCheckDialog::checksTheExampleProgram_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("deceleration");  // entered, in the unit shown; empty: as shown
    QTest::addColumn<QStringList>("shown");     // the figures as the form shows them first
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QStringList>("above");  // per override
    QTest::addColumn<QStringList>("causes");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("mm, the installation's robot")
        << 0 << QString() << QStringList{"2000", "10"} << "240.0" << QStringList{"0", "0", "0"}
        << QStringList{"", "", ""}
        << "Every program holds: no program entered a zone above its limit at any speed "
           "override.";
    QTest::newRow("in, the installation's robot")
        << 1 << QString() << QStringList{"78.7402", "10"} << "9.45" << QStringList{"0", "0", "0"}
        << QStringList{"", "", ""} << "Every program holds";
    QTest::newRow("mm, a robot braking at 500 mm/s²")
        << 0 << "500" << QStringList{"2000", "10"} << "240.0" << QStringList{"0", "0", "1"}
        << QStringList{"", "", "braking"}
        << "NOT HELD: 1 of 1 programs entered a zone above its limit.";
}

// The dialog's tables hold what controller::checkProgram finds for the same script, program and
// robot, the limits and speeds in the installation's unit.
void TestProgramCheckDialog::checksTheExampleProgram() {
    QFETCH(int, unit);
    QFETCH(QString, deceleration);
    QFETCH(QStringList, shown);
    QFETCH(QString, limit);
    QFETCH(QStringList, above);
    QFETCH(QStringList, causes);
    QFETCH(QString, verdict);
    auto window = exampleWindow(unit);
    ProgramCheckDialog* dialog = window->showProgramCheck();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->editor(ProgramCheckDialog::Deceleration)->text(), shown[0]);
    QCOMPARE(dialog->editor(ProgramCheckDialog::ReactionTime)->text(), shown[1]);
    if (!deceleration.isEmpty()) {
        dialog->editor(ProgramCheckDialog::Deceleration)->setText(deceleration);
    }
    QSignalSpy finished(dialog, &ProgramCheckDialog::checkFinished);
    dialog->checkFile(example("approach.json"));
    QVERIFY(dialog->running());
    QVERIFY(!dialog->chooseButton()->isEnabled());
    QVERIFY(finished.wait(60000));
    QVERIFY(!dialog->running());
    QVERIFY2(dialog->failure().isEmpty(), qPrintable(dialog->failure()));
    QCOMPARE(dialog->programLabel()->text(), QString("approach.json"));
    QCOMPARE(dialog->progress()->value(), dialog->progress()->maximum());

    // The same program, script and robot on the controller directly.
    quarvel::controller::ProgramCheckOptions robot;
    robot.deceleration = dialog->figures().robot.deceleration;
    robot.latency = dialog->figures().robot.latency;
    QCOMPARE(robot.deceleration, deceleration.isEmpty() ? 2.0 : 0.5);
    QCOMPARE(robot.latency, 0.01);
    const quarvel::controller::ProgramCheckReport direct = quarvel::controller::checkProgram(
        window->installation()->generateScript().text(),
        quarvel::controller::loadProgram(example("approach.json").toStdString()), robot);
    QCOMPARE(direct.runs.size(), std::size_t{3});

    QTableWidget* runs = dialog->runs();
    QCOMPARE(runs->rowCount(), 3);
    const QStringList overrides = {"25 %", "50 %", "100 %"};
    for (int r = 0; r < 3; ++r) {
        const auto& run = direct.runs[static_cast<std::size_t>(r)];
        QCOMPARE(cell(runs, r, ProgramCheckDialog::RunOverrideColumn), overrides[r]);
        QCOMPARE(cell(runs, r, ProgramCheckDialog::DurationColumn),
                 QString::number(run.duration, 'f', 3));
        QCOMPARE(cell(runs, r, ProgramCheckDialog::WithoutMonitorColumn),
                 QString::number(run.durationWithout, 'f', 3));
        QCOMPARE(cell(runs, r, ProgramCheckDialog::RunStateColumn), QString("completed"));
    }
    QTableWidget* zones = dialog->table();
    QCOMPARE(zones->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const auto& zone = direct.runs[static_cast<std::size_t>(r)].zones.at(0);
        QCOMPARE(cell(zones, r, ProgramCheckDialog::ZoneColumn), QString("Future_1"));
        QCOMPARE(cell(zones, r, ProgramCheckDialog::NumberColumn), QString("1"));
        QCOMPARE(cell(zones, r, ProgramCheckDialog::LimitColumn), limit);
        QCOMPARE(cell(zones, r, ProgramCheckDialog::OverrideColumn), overrides[r]);
        QCOMPARE(cell(zones, r, ProgramCheckDialog::EntriesColumn), QString::number(zone.entries));
        QCOMPARE(cell(zones, r, ProgramCheckDialog::AboveColumn), above[r]);
        QCOMPARE(cell(zones, r, ProgramCheckDialog::AboveColumn), QString::number(zone.aboveLimit));
        QCOMPARE(cell(zones, r, ProgramCheckDialog::WorstRatioColumn),
                 QString::number(zone.worstRatio, 'f', 2));
        QCOMPARE(cell(zones, r, ProgramCheckDialog::CauseColumn), causes[r]);
        // A failing row is shaded and carries its causes' sentences.
        const QTableWidgetItem* item = zones->item(r, ProgramCheckDialog::ZoneColumn);
        QCOMPARE(item->toolTip().isEmpty(), causes[r].isEmpty());
    }
    QVERIFY2(dialog->verdict()->text().startsWith(verdict), qPrintable(dialog->verdict()->text()));
    const bool failing = std::any_of(causes.begin(), causes.end(),
                                     [](const QString& cause) { return !cause.isEmpty(); });
    QCOMPARE(dialog->findings()->isVisible(), failing);
    // The verdict in the window's view and status line, as for the zone check.
    const auto& failed = window->verdicts()->failed();
    QCOMPARE(failed.size(), std::size_t{failing ? 1u : 0u});
    QCOMPARE(window->verdicts()->status(),
             failing ? QString("zone 1 does not hold") : QString("the programs hold"));
    if (failing) {
        QCOMPARE(failed[0].number, 1);
        QCOMPARE(failed[0].cause, QString("braking"));
        QCOMPARE(failed[0].pose.size(), std::size_t{6});
    }
    if (failing) {
        QVERIFY2(dialog->findings()->text().startsWith(
                     "approach.json at 100 %: Future_1 (zone 1): entries above the limit: 1, with "
                     "only its own slow-down acting"),
                 qPrintable(dialog->findings()->text()));
    }
}

// Program > Check program opens the dialog and the window's file dialog; the file chosen there
// is checked at once.
void TestProgramCheckDialog::theProgramMenuChoosesTheFileAndChecksIt() {
    auto window = exampleWindow(0);
    QAction* action = window->findChild<QAction*>("check_program");
    QVERIFY(action != nullptr);
    bool inProgramMenu = false;
    for (QAction* menu : window->menuBar()->actions()) {
        inProgramMenu = inProgramMenu || (menu->menu() && menu->text() == "&Program" &&
                                          menu->menu()->actions().contains(action));
    }
    QVERIFY(inProgramMenu);
    bool chosen = false;
    QTimer::singleShot(0, this, [&]() {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr || files->objectName() != "file_dialog") return;
        chosen = files->acceptMode() == QFileDialog::AcceptOpen;
        files->selectFile(example("approach.json"));
        static_cast<QDialog*>(files)->accept();  // as the Open button does
    });
    action->trigger();
    QVERIFY(chosen);
    auto* dialog = window->findChild<ProgramCheckDialog*>("program_check_dialog");
    QVERIFY(dialog != nullptr);
    QSignalSpy finished(dialog, &ProgramCheckDialog::checkFinished);
    QVERIFY(dialog->running() || !dialog->checked().empty());
    QVERIFY(!dialog->checked().empty() || finished.wait(60000));
    QCOMPARE(dialog->checked().size(), std::size_t{1});
    QCOMPARE(dialog->checked()[0].file, std::string("approach.json"));
    QCOMPARE(dialog->table()->rowCount(), 3);
}

// Cancel ends the runs within a control cycle: the dialog says so, shows no run and takes a
// program again.
void TestProgramCheckDialog::cancelEndsTheCheck() {
    QTemporaryDir dir;
    auto window = exampleWindow(0);
    ProgramCheckDialog* dialog = window->showProgramCheck();
    QSignalSpy finished(dialog, &ProgramCheckDialog::checkFinished);
    dialog->checkFile(slowProgram(dir));
    QVERIFY(dialog->running());
    QVERIFY(dialog->cancelButton()->isEnabled());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(dialog->verdict()->text(), QString("Cancelled before every program had run."));
    QCOMPARE(dialog->runs()->rowCount(), 0);
    QCOMPARE(dialog->table()->rowCount(), 0);
    QVERIFY(dialog->chooseButton()->isEnabled());
    QVERIFY(!dialog->cancelButton()->isEnabled());
}

void TestProgramCheckDialog::aFileThatIsNoProgramIsNamedInTheVerdict() {
    QTemporaryDir dir;
    const QString notJson = dir.filePath("broken.json");
    std::ofstream(notJson.toStdString()) << R"({"start": [0, 0,)";
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {dir.filePath("missing.json"), "cannot open the program file: there is no such file"},
        {notJson, "broken.json:1:"},
        {dir.path(), "cannot open the program file: it is a directory"},
    };
    auto window = exampleWindow(0);
    ProgramCheckDialog* dialog = window->showProgramCheck();
    for (const Case& c : cases) {
        QSignalSpy finished(dialog, &ProgramCheckDialog::checkFinished);
        dialog->checkFile(c.path);
        QVERIFY(finished.wait(60000));
        QVERIFY2(dialog->failure().contains(c.reason), qPrintable(dialog->failure()));
        QVERIFY2(dialog->verdict()->text().startsWith("The program could not be checked: "),
                 qPrintable(dialog->verdict()->text()));
        QCOMPARE(dialog->table()->rowCount(), 0);
        QVERIFY(dialog->checked().empty());
    }
}

void TestProgramCheckDialog::picturesOfTheDialog_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("notHeld");
    QTest::newRow("en") << QString() << "NOT HELD";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "未通过";
}

// A failing check in each language, drawn offscreen: every column fits the dialog's width, and
// the verdict is in the dialog's language.
void TestProgramCheckDialog::picturesOfTheDialog() {
    QFETCH(QString, locale);
    QFETCH(QString, notHeld);
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    auto window = exampleWindow(0);
    ProgramCheckDialog* dialog = window->showProgramCheck();
    dialog->editor(ProgramCheckDialog::Deceleration)->setText("500");
    QSignalSpy finished(dialog, &ProgramCheckDialog::checkFinished);
    dialog->checkFile(example("approach.json"));
    QVERIFY(finished.wait(60000));
    settle();
    QVERIFY2(dialog->verdict()->text().startsWith(notHeld), qPrintable(dialog->verdict()->text()));
    const QPixmap picture = dialog->grab();
    QVERIFY(!picture.isNull());
    const QString pictures = qEnvironmentVariable("QUARVEL_PICTURE_DIR");
    if (!pictures.isEmpty()) {
        const QString name = "program_check_dialog_" + (locale.isEmpty() ? "en" : locale) + ".png";
        QVERIFY(picture.save(QDir(pictures).filePath(name), "PNG"));
    }
    for (QTableWidget* table : {dialog->runs(), dialog->table()}) {
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width() + 1);
    }
}

QUARVEL_TEST_MAIN(TestProgramCheckDialog)
#include "test_program_check_dialog.moc"
