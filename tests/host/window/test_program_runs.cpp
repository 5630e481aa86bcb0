// Program runs in the pendant's window: Stop during the simulation and during the playback,
// Replay of the last run, the scrub slider, the chart's legend while a run plays, the runs
// the log and the chart keep (the installation's setting, the oldest dropped first), and a
// long run ended by destroying the window, by Quit and by closing it, each at once with the
// reset of the stop. Runs under the offscreen platform and again on the X server.

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QXYSeries>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "log_capture.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"

using namespace quarvel::host;
using lumo::common_interface::RuntimeState;

namespace {

QString sourceDir() { return qEnvironmentVariable("QUARVEL_SOURCE_DIR"); }

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a hang reaches and a busy machine does not.
constexpr int kHang = 60000;

// The example installation (one zone on the approach), in its window.
std::unique_ptr<PendantWindow> exampleWindow() {
    const QString path = sourceDir() + "/examples/approach_installation.json";
    auto window = std::make_unique<PendantWindow>(
        testfiles::loadedBundle(),
        std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
        path);
    window->show();
    settle();
    return window;
}

// The chart's curves and marks, point by point.
QList<QVector<QPointF>> chartSeries(ProgramRunPanel& panel) {
    QList<QVector<QPointF>> all;
    for (auto* series : panel.chart().chart()->series()) {
        all.append(static_cast<QtCharts::QXYSeries*>(series)->pointsVector());
    }
    return all;
}

}  // namespace

class TestProgramRuns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void longRunEndsAtOnceWithTheResetOfTheStop_data();
    void longRunEndsAtOnceWithTheResetOfTheStop();
    void quitThenDiscardClosesAtOnce_data();
    void quitThenDiscardClosesAtOnce();
    void stopDuringTheSimulationShowsWhatRanWithThePluginsReset();
    void stopDuringThePlaybackEndsItThere();
    void replayGivesTheSameChartAsTheRun_data();
    void replayGivesTheSameChartAsTheRun();
    void sliderShowsTheRunAtThatMoment_data();
    void sliderShowsTheRunAtThatMoment();
    void legendIsShownBeforeAndWhileTheRunPlays();
    void runSharesOneResultWithItsSimulation();
    void startLineBesideThePluginsCarriesTheUnit_data();
    void startLineBesideThePluginsCarriesTheUnit();
    void runPanelKeepsOnlyTheLastRuns_data();
    void runPanelKeepsOnlyTheLastRuns();
    void runPanelRunsKeptIsTheInstallationsSetting();

private:
    // The example program under another name, so that the log tells its runs apart.
    QString namedProgram(const QString& name) const;
    // Runs the program to the end of its playback.
    void runToTheEnd(PendantWindow& window, const QString& program);
    // 0.5 m at 1 mm/s: 500 simulated seconds, far longer than any test waits.
    QString longProgram() const;
    // Runs the program and returns once the plug-in's hook has heard the program start.
    void startAndWaitForRunning(PendantWindow& window, const QString& program);

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestProgramRuns::init() { dir_ = std::make_unique<QTemporaryDir>(); }

QString TestProgramRuns::longProgram() const {
    const QString path = dir_->filePath("long.json");
    std::ofstream(path.toStdString())
        << R"({"cycle": 0.002, "max_linear_velocity": 1.5, "acceleration": 2.5,
               "start": [0.5, -0.25, 0.3, 3.141593, 0.0, 0.0],
               "moves": [{"to": [0.5, 0.25, 0.3, 3.141593, 0.0, 0.0], "speed": 0.001}]})";
    return path;
}

void TestProgramRuns::startAndWaitForRunning(PendantWindow& window, const QString& program) {
    bool running = false;
    QObject context;
    // Queued like the plug-in's own hook: heard here after the hook has acted.
    QObject::connect(
        window.installation()->robotProxy.get(), &lumo::tarv_sdk::RobotProxy::runtimeStateChanged,
        &context, [&running](RuntimeState state) { running |= state == RuntimeState::Running; },
        Qt::QueuedConnection);
    QVERIFY(window.runProgram(program));
    QTRY_VERIFY_WITH_TIMEOUT(running, kHang);
    QVERIFY(window.runPanel()->isSimulating());
}

void TestProgramRuns::longRunEndsAtOnceWithTheResetOfTheStop_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("window destroyed") << "destroy";
    QTest::newRow("Quit") << "quit";
    QTest::newRow("window closed") << "close";
}

// The run is cancelled and its worker joined: the window goes at once, not when the 500
// simulated seconds are done, and the host resets the maximum at the stop.
void TestProgramRuns::longRunEndsAtOnceWithTheResetOfTheStop() {
    QFETCH(QString, how);
    LogCapture log;
    auto window = exampleWindow();
    startAndWaitForRunning(*window, longProgram());
    if (QTest::currentTestFailed()) return;

    QElapsedTimer clock;
    clock.start();
    if (how == "destroy") {
        window.reset();
    } else if (how == "quit") {
        QAction* quit = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == "&Quit") quit = action;
        }
        QVERIFY(quit);
        quit->trigger();
    } else {
        QVERIFY(window->close());
    }
    const qint64 elapsed = clock.elapsed();
    // The figure, for the record (the log capture keeps Qt's own output).
    std::fprintf(stderr, "%s during the run: returned after %lld ms\n", qPrintable(how),
                 static_cast<long long>(elapsed));
    // How long that took depends on the machine's load; a run that was not cancelled shows in
    // the simulated time of its stop below, so the wall clock only has to catch a hang.
    QVERIFY2(elapsed < kHang, qPrintable(QString("%1 ms").arg(elapsed)));

    const QStringList stopped = log.debug().filter("Program run stopped at ");
    QCOMPARE(stopped.size(), 1);
    QVERIFY2(stopped[0].contains("the host reset the maximum linear velocity to 1.500 m/s"),
             qPrintable(stopped[0]));
    const QRegularExpressionMatch at =
        QRegularExpression("stopped at ([0-9.]+) s").match(stopped[0]);
    QVERIFY2(at.hasMatch(), qPrintable(stopped[0]));
    QVERIFY2(at.captured(1).toDouble() < 500.0, qPrintable(stopped[0]));
    if (!window) return;
    QVERIFY(!window->isVisible());
    ProgramRunPanel& panel = *window->runPanel();
    QVERIFY(!panel.isSimulating());
    const auto& result = panel.result();
    QVERIFY(result.cancelled);
    QVERIFY(!result.trace.empty());
    QVERIFY(result.trace.back().time < 500.0);
    // The reset at the simulated time of the stop, one cycle after the last row, in the log
    // with its unit.
    QCOMPARE(result.resets.size(), size_t(1));
    QCOMPARE(result.resets[0], result.trace.back().time + result.cycle);
    const QString text = panel.logText();
    QVERIFY2(text.contains(QString::number(result.resets[0], 'f', 3) +
                           " s  Maximum linear velocity reset to 1500.0 mm/s"),
             qPrintable(text));
    QVERIFY(text.contains("The run was stopped before the program ended."));
}

void TestProgramRuns::quitThenDiscardClosesAtOnce_data() {
    QTest::addColumn<bool>("simulated");  // Discard once the simulation has ended
    QTest::newRow("while the run is simulated") << false;
    QTest::newRow("while the arm's path is planned") << true;
}

// Quit with unsaved changes during a long run, then Discard in the box: the window closes
// without waiting for the run. A simulation still going on is cancelled at its next cycle,
// with the host's reset; a plan of the arm's path being made is dropped. The log holds what
// ran; the 3D view, which nobody sees any more, is not drawn the whole run into.
void TestProgramRuns::quitThenDiscardClosesAtOnce() {
    QFETCH(bool, simulated);
    LogCapture log;
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    QTRY_VERIFY_WITH_TIMEOUT(window->renderView()->arm(), kHang);
    startAndWaitForRunning(*window, longProgram());
    if (QTest::currentTestFailed()) return;
    // A change to save: Quit asks first, and the run goes on while the box is up.
    panel.setRunsKept(2);
    QVERIFY(window->isModified());
    bool discarded = false;
    size_t trail = 0;
    QElapsedTimer clock;
    QTimer::singleShot(0, window.get(), [&]() {
        auto* box = window->findChild<QMessageBox*>("unsaved_box");
        QVERIFY(box);
        // The simulation's end, seen from the box's own event loop.
        if (simulated) QTRY_VERIFY_WITH_TIMEOUT(panel.isPlanning(), kHang);
        QCOMPARE(panel.isPlanning(), simulated);
        trail = window->renderView()->trail().size();
        discarded = true;
        clock.start();
        box->button(QMessageBox::Discard)->click();
    });
    QAction* quit = nullptr;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == "&Quit") quit = action;
    }
    QVERIFY(quit);
    quit->trigger();
    QVERIFY(discarded);
    // The figure, for the record; the test waits for what the close leaves, not for a time.
    std::fprintf(stderr, "Discard %s: the window closed %lld ms after it\n",
                 simulated ? "while planning" : "while simulating",
                 static_cast<long long>(clock.elapsed()));
    QVERIFY(!window->isVisible());
    QVERIFY(!panel.isSimulating());
    QVERIFY(!panel.isPlanning());
    QVERIFY(!panel.isPlaying());
    const auto& result = panel.result();
    QVERIFY(!result.trace.empty());
    QCOMPARE(result.cancelled, !simulated);
    const QStringList stopped = log.debug().filter("Program run stopped at ");
    QCOMPARE(stopped.size(), simulated ? 0 : 1);
    if (!simulated) QVERIFY(result.trace.back().time < 500.0);
    // The log holds the run to its end: the reset of its stop in the unit shown.
    const QString text = panel.logText();
    QVERIFY2(text.contains(QString::number(result.resets.back(), 'f', 3) +
                           " s  Maximum linear velocity reset to 1500.0 mm/s"),
             qPrintable(text.right(500)));
    // The 3D view as it was when the box was answered.
    QCOMPARE(window->renderView()->trail().size(), trail);
}

// Stop while the run is simulated: the simulation ends at its next cycle like a program
// stopped there, the plug-in's own hook resets the maximum, and what ran is shown at once.
void TestProgramRuns::stopDuringTheSimulationShowsWhatRanWithThePluginsReset() {
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(1.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    startAndWaitForRunning(*window, longProgram());
    if (QTest::currentTestFailed()) return;
    auto* stop = window->findChild<QPushButton*>("run_stop");
    QVERIFY(stop && stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(simulated.wait(kHang));
    settle();
    QVERIFY(!panel.isSimulating());
    QVERIFY(!panel.isPlaying());
    const auto& result = panel.result();
    QVERIFY(result.cancelled);
    QCOMPARE(result.resets.size(), size_t(1));
    QCOMPARE(result.resets[0], result.trace.back().time + result.cycle);
    const QString text = panel.logText();
    const QString at = QString::number(result.resets[0], 'f', 3) + " s  ";
    QVERIFY2(text.contains(at + "[Reduce]->[Program-Stopped]: reset tcp max linear velc result: "
                                "-> ok"),
             qPrintable(text));
    QVERIFY2(text.contains(at + "Maximum linear velocity reset to 1500.0 mm/s"), qPrintable(text));
    QVERIFY(!stop->isEnabled());
    QVERIFY(window->findChild<QPushButton*>("run_replay")->isEnabled());
    // A new run starts as before.
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(kHang));
    QVERIFY(panel.result().ok());
}

// Stop while the run plays: the playback ends where it is and stays there.
void TestProgramRuns::stopDuringThePlaybackEndsItThere() {
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(1.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QSignalSpy finished(&panel, &ProgramRunPanel::playbackFinished);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(kHang));
    QVERIFY(panel.isPlaying());
    QTest::mouseClick(window->findChild<QPushButton*>("run_stop"), Qt::LeftButton);
    QVERIFY(!panel.isPlaying());
    const double at = panel.position();
    const auto chart = chartSeries(panel);
    const QString text = panel.logText();
    QTest::qWait(100);
    settle();
    QCOMPARE(panel.position(), at);
    QCOMPARE(chartSeries(panel), chart);
    QCOMPARE(panel.logText(), text);
    QCOMPARE(finished.count(), 0);
}

void TestProgramRuns::replayGivesTheSameChartAsTheRun_data() {
    QTest::addColumn<double>("speed");
    QTest::newRow("at once") << 0.0;
    QTest::newRow("20x") << 20.0;
}

// Replay plays the run that was simulated, not a new one: the same chart, log and trail.
void TestProgramRuns::replayGivesTheSameChartAsTheRun() {
    QFETCH(double, speed);
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(speed);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QSignalSpy finished(&panel, &ProgramRunPanel::playbackFinished);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(kHang));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHang);
    const auto chart = chartSeries(panel);
    const QString text = panel.logText();
    const auto trail = window->renderView()->trail();
    QVERIFY(chart[0].size() > 10);
    const auto* run = &panel.result();
    const size_t rows = run->trace.size();

    auto* replay = window->findChild<QPushButton*>("run_replay");
    QVERIFY(replay->isEnabled());
    QTest::mouseClick(replay, Qt::LeftButton);
    QVERIFY(!panel.isSimulating());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kHang);
    QCOMPARE(simulated.count(), 1);
    QCOMPARE(panel.result().trace.size(), rows);
    QCOMPARE(chartSeries(panel), chart);
    QCOMPARE(panel.logText(), text);
    QCOMPARE(window->renderView()->trail(), trail);
}

void TestProgramRuns::sliderShowsTheRunAtThatMoment_data() {
    QTest::addColumn<double>("fraction");
    QTest::newRow("start") << 0.0;
    QTest::newRow("a third") << 1.0 / 3;
    QTest::newRow("back to a tenth") << 0.1;
    QTest::newRow("end") << 1.0;
}

// The slider moves the TCP to that row of the trace; the chart and the log hold what came
// up to that moment.
void TestProgramRuns::sliderShowsTheRunAtThatMoment() {
    QFETCH(double, fraction);
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(0.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(simulated.wait(kHang));
    const auto& trace = panel.result().trace;
    auto* slider = window->findChild<QSlider*>("run_position");
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->maximum(), static_cast<int>(trace.size()) - 1);
    QCOMPARE(slider->value(), slider->maximum());
    // First to two thirds, then to the row asked: forward and back both land there.
    slider->setValue(static_cast<int>(trace.size() * 2 / 3));
    const int row = static_cast<int>(std::lround(fraction * (trace.size() - 1)));
    slider->setValue(row);
    settle();
    QCOMPARE(panel.position(), trace[row].time);
    const auto tcp = window->renderView()->tcp();
    QCOMPARE(tcp.size(), size_t(6));
    for (int i = 0; i < 3; ++i) QCOMPARE(tcp[i], trace[row].position[i]);
    auto* speed = static_cast<QtCharts::QXYSeries*>(panel.chart().chart()->series()[0]);
    QVERIFY(speed->count() > 0);
    QVERIFY(speed->at(speed->count() - 1).x() <= trace[row].time);
    // Every trail point lies on the trace up to that moment.
    for (const auto& point : window->renderView()->trail()) {
        QVERIFY(point[1] <= trace[row].position[1] + 1e-12);
    }
    // The log: every line up to the moment, none after.
    const QStringList lines = panel.logText().split('\n');
    for (const QString& line : lines) {
        const double time = line.section(' ', 0, 0).toDouble();
        QVERIFY2(time <= trace[row].time + 0.0005 || row == slider->maximum(), qPrintable(line));
    }
    QVERIFY(!panel.isPlaying());
}

// Looks at the legend whenever the chart is painted: what the operator sees of it.
class LegendAtPaint : public QObject {
public:
    LegendAtPaint(QWidget* viewport, std::function<void()> look) : look_(std::move(look)) {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) look_();
        return false;
    }

private:
    std::function<void()> look_;
};

// The legend names the curves before any run and all through the first playback, not only
// at its end: at every paint of the chart while the run plays, its markers are there.
void TestProgramRuns::legendIsShownBeforeAndWhileTheRunPlays() {
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    auto* legend = panel.chart().chart()->legend();
    const auto shown = [&]() {
        if (!legend->isVisible() || legend->geometry().isEmpty()) return false;
        int markers = 0;
        for (auto* marker : legend->markers()) markers += marker->isVisible();
        return markers >= 3;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), kHang);
    panel.setPlaybackSpeed(1.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QSignalSpy finished(&panel, &ProgramRunPanel::playbackFinished);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QVERIFY(shown());
    QVERIFY(simulated.wait(kHang));
    QVERIFY(panel.isPlaying());
    QVERIFY(!panel.result().zoneEntries.empty());
    const double entered = panel.result().zoneEntries.front().time;
    QStringList missing;
    int afterEntry = 0;
    auto* view = window->findChild<QtCharts::QChartView*>("speed_chart_view");
    QVERIFY(view);
    const LegendAtPaint look(view->viewport(), [&]() {
        if (!panel.isPlaying()) return;
        if (panel.position() > entered) ++afterEntry;
        if (!shown()) missing << QString::number(panel.position(), 'f', 3);
    });
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHang);
    QVERIFY2(missing.isEmpty(), qPrintable("no legend at " + missing.join(", ") + " s"));
    // Painted once the zone's entry was drawn too, where the marks change.
    QVERIFY(afterEntry > 0);
    QVERIFY(shown());
}

QString TestProgramRuns::namedProgram(const QString& name) const {
    const QString path = dir_->filePath(name);
    QFile::remove(path);
    QFile::copy(sourceDir() + "/examples/approach.json", path);
    return path;
}

void TestProgramRuns::runToTheEnd(PendantWindow& window, const QString& program) {
    QSignalSpy finished(window.runPanel(), &ProgramRunPanel::playbackFinished);
    QVERIFY(window.runProgram(program));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHang);
}

namespace {

// The programs the log names, in its order.
QStringList programsInLog(const ProgramRunPanel& panel) {
    QStringList names;
    for (const QString& line : panel.logText().split('\n')) {
        const int at = line.indexOf("Program ");
        if (at >= 0) names << line.mid(at + 8).section(',', 0, 0);
    }
    return names;
}

// The chart's series of earlier runs (named so, or sharing that legend entry).
int earlierSeries(ProgramRunPanel& panel) {
    int count = 0;
    for (auto* series : panel.chart().chart()->series()) {
        if (series->name() == "TCP speed, earlier runs") ++count;
    }
    return count;
}

}  // namespace

// The last run's result exists once: the panel, its log and its chart, Replay, the slider and
// a change of unit all read the simulation's own, and a run moved to the earlier runs lets go
// of it (only its log and its thinned speed curve are kept).
void TestProgramRuns::runSharesOneResultWithItsSimulation() {
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(0.0);
    panel.setRunsKept(2);
    runToTheEnd(*window, sourceDir() + "/examples/approach.json");
    const std::shared_ptr<const quarvel::controller::RunResult> first = panel.sharedResult();
    QCOMPARE(&panel.result(), first.get());
    const auto* rows = first->trace.data();
    QVERIFY(first->trace.size() > 100);
    const long holders = first.use_count();
    QVERIFY(panel.replay());
    panel.seek(first->trace[first->trace.size() / 2].time);
    window->setUnit(1);
    window->setUnit(0);
    QCOMPARE(panel.sharedResult(), first);
    QCOMPARE(panel.result().trace.data(), rows);
    QCOMPARE(first.use_count(), holders);

    runToTheEnd(*window, namedProgram("second.json"));
    QVERIFY(panel.sharedResult() != first);
    QCOMPARE(panel.earlierRuns(), size_t(1));
    // Nothing holds the first run's result but this test: its trace goes with it.
    QCOMPARE(first.use_count(), 1L);
    QCOMPARE(programsInLog(panel), (QStringList{"approach.json", "second.json"}));
}

void TestProgramRuns::startLineBesideThePluginsCarriesTheUnit_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("line");
    QTest::newRow("en, mm") << QString() << 0
                            << "Maximum linear velocity at the program's start: 1500.0 mm/s";
    QTest::newRow("en, in") << QString() << 1
                            << "Maximum linear velocity at the program's start: 59.06 in/s";
    QTest::newRow("zh_CN, mm") << "zh_CN" << 0
                               << QString::fromUtf8("程序启动时的最大线速度：1500.0 mm/s");
    QTest::newRow("zh_CN, in") << "zh_CN" << 1
                               << QString::fromUtf8("程序启动时的最大线速度：59.06 in/s");
}

// The plug-in's line at the program's start gives the maximum without a unit and stays as it
// wrote it; the host's own line beside it gives the same maximum in the installation's unit,
// in the language of the window.
void TestProgramRuns::startLineBesideThePluginsCarriesTheUnit() {
    QFETCH(QString, locale);
    QFETCH(int, unit);
    QFETCH(QString, line);
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) {
        translation = std::make_unique<HostTranslation>(locale.toStdString());
        QVERIFY(translation->installed());
    }
    auto window = exampleWindow();
    window->setUnit(unit);
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(0.0);
    runToTheEnd(*window, sourceDir() + "/examples/approach.json");
    const QStringList lines = panel.logText().split('\n');
    const int plugin =
        lines.indexOf(QRegularExpression(".* s  \\[Reduce\\]->\\[Program-Start\\]: current tcp "
                                         "max linear velc : 1\\.5$"));
    QVERIFY2(plugin >= 0, qPrintable(lines.join('\n')));
    QVERIFY(plugin + 1 < lines.size());
    const QString at = lines[plugin].section("  ", 0, 0);
    QCOMPARE(lines[plugin + 1], at + "  " + line);
}

void TestProgramRuns::runPanelKeepsOnlyTheLastRuns_data() {
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("runs");
    QTest::newRow("the default: the last run only") << 1 << 3;
    QTest::newRow("two kept, two more run") << 2 << 4;
    QTest::newRow("three kept, three more run") << 3 << 6;
    QTest::newRow("five kept, fewer run") << 5 << 3;
}

// After any number of runs the log and the chart hold the last `kept` runs, the oldest gone
// first, and nothing more of the runs before them; fewer kept later drops the oldest at once.
void TestProgramRuns::runPanelKeepsOnlyTheLastRuns() {
    QFETCH(int, kept);
    QFETCH(int, runs);
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    panel.setPlaybackSpeed(0.0);
    panel.setRunsKept(kept);
    QStringList expected;
    for (int i = 1; i <= runs; ++i) {
        const QString name = QString("run_%1.json").arg(i);
        runToTheEnd(*window, namedProgram(name));
        expected << name;
        while (expected.size() > kept) expected.removeFirst();
        QCOMPARE(programsInLog(panel), expected);
        QCOMPARE(panel.earlierRuns(), static_cast<size_t>(expected.size() - 1));
        QCOMPARE(earlierSeries(panel), expected.size() - 1);
    }
    // The last run's own curves are as they are without earlier runs.
    const auto* speed = static_cast<QtCharts::QXYSeries*>(panel.chart().chart()->series()[0]);
    QCOMPARE(speed->count() > 10, true);
    QCOMPARE(speed->name(), QString("TCP speed"));

    panel.setRunsKept(1);
    QCOMPARE(programsInLog(panel), QStringList{expected.last()});
    QCOMPARE(panel.earlierRuns(), size_t(0));
    QCOMPARE(earlierSeries(panel), 0);
    // Shown again in the other unit, nothing of the dropped runs comes back.
    window->setUnit(1);
    QCOMPARE(programsInLog(panel), QStringList{expected.last()});
}

// The number of runs kept comes from the installation and goes into it: the combo box shows
// it, a change made there is a change to save, and the default is not written.
void TestProgramRuns::runPanelRunsKeptIsTheInstallationsSetting() {
    auto window = exampleWindow();
    ProgramRunPanel& panel = *window->runPanel();
    auto* combo = window->findChild<QComboBox*>("runs_kept");
    QVERIFY(combo);
    QCOMPARE(panel.runsKept(), 1);
    QCOMPARE(combo->currentData().toInt(), 1);
    QVERIFY(!window->isModified());

    const int five = combo->findData(5);
    QVERIFY(five >= 0);
    combo->activated(five);
    QCOMPARE(panel.runsKept(), 5);
    QCOMPARE(window->installation()->document->runsKept, 5);
    QVERIFY(window->isModified());
    QVERIFY(window->isWindowModified());

    // Saved, and opened again from the file.
    const QString saved = dir_->filePath("kept.json");
    QVERIFY(window->saveAs(saved));
    QVERIFY(window->openFile(sourceDir() + "/examples/approach_installation.json"));
    QCOMPARE(panel.runsKept(), 1);
    QVERIFY(window->openFile(saved));
    QCOMPARE(panel.runsKept(), 5);
    QCOMPARE(combo->currentData().toInt(), 5);

    // A number the list does not offer, from the file, is offered in its place.
    auto document =
        std::make_shared<InstallationDocument>(InstallationDocument::load(saved.toStdString()));
    document->runsKept = 7;
    document->save(saved.toStdString());
    QVERIFY(window->openFile(saved));
    QCOMPARE(panel.runsKept(), 7);
    QCOMPARE(combo->currentText(), QString("7"));
    QVERIFY(!window->isModified());
}

QUARVEL_TEST_MAIN(TestProgramRuns)
#include "test_program_runs.moc"
