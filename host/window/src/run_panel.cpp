#include "quarvel/host/window/run_panel.h"

#include <quarvel/controller/zone_check.h>

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <algorithm>
#include <cmath>
#include <limits>

#include "quarvel/host/robot/arm_path.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/simulation/program_simulation.h"
#include "quarvel/host/window/display_units.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {
namespace {

QString seconds(double t) { return QString::number(t, 'f', 3) + " s"; }

// Maxima within this of a zone's limit are that limit: the script computes both from the
// same written speed.
constexpr double kSameMaximum = 1e-6;

// For each set-point of the run, the zones whose slow-down shell the TCP had crossed when the
// monitor set their limit: the TCP outside the box and within the monitor's slow-down
// distance at its speed of that cycle, the value set being the zone's limit.
std::vector<std::vector<int>> shellZonesOf(const controller::RunResult& result,
                                           const std::string& script) {
    const controller::MonitorBraking braking = controller::parseMonitorBraking(script);
    std::vector<std::vector<int>> shells;
    shells.reserve(result.setPoints.size());
    for (const controller::SetPoint& point : result.setPoints) {
        std::vector<int> zones;
        // The row of the cycle the script set it in: the TCP it saw.
        const auto row = std::lower_bound(
            result.trace.begin(), result.trace.end(), point.time - result.cycle / 2,
            [](const controller::TraceRow& r, double time) { return r.time < time; });
        if (row != result.trace.end()) {
            const double reach = controller::slowDownDistance(braking, row->speed);
            for (const controller::Zone& zone : result.zones) {
                const double distance = controller::distanceToZone(zone, row->position);
                if (std::abs(zone.limit - point.value) <= kSameMaximum && distance > 0.0 &&
                    distance <= reach + 1e-9) {
                    zones.push_back(zone.number);
                }
            }
        }
        shells.push_back(std::move(zones));
    }
    return shells;
}

QString numbers(const std::vector<int>& zones) {
    QStringList list;
    for (int zone : zones) list << QString::number(zone);
    return list.join(", ");
}

}  // namespace

ProgramRunPanel::ProgramRunPanel(QWidget* parent)
    : QWidget(parent), planWake_(new ThreadWake([this]() { takePlan(); }, this)) {
    chart_.setUnit(unit_);
    chart_.show(result_, 0.0);
    // Beside the plot, so that a low panel keeps room for the plot and its axes.
    chart_.chart()->legend()->setAlignment(Qt::AlignRight);
    setObjectName("program_run");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    bar->addWidget(new QLabel(tr("Playback:"), this));
    speed_ = new QComboBox(this);
    speed_->setObjectName("playback_speed");
    for (const auto& entry : std::vector<std::pair<QString, double>>{
             {tr("real time"), 1.0}, {tr("5x"), 5.0}, {tr("20x"), 20.0}, {tr("at once"), 0.0}}) {
        speed_->addItem(entry.first, entry.second);
    }
    connect(speed_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { setPlaybackSpeed(speed_->currentData().toDouble()); });
    bar->addWidget(speed_);
    bar->addWidget(new QLabel(tr("Runs kept:"), this));
    kept_ = new QComboBox(this);
    kept_->setObjectName("runs_kept");
    for (int runs : {1, 2, 3, 5, 10, InstallationDocument::kMostRunsKept}) {
        kept_->addItem(QString::number(runs), runs);
    }
    connect(kept_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int runs = kept_->itemData(index).toInt();
        if (runs == runsKept_) return;
        setRunsKept(runs);
        emit runsKeptChanged(runs);
    });
    bar->addWidget(kept_);
    stop_ = new QPushButton(tr("Stop"), this);
    stop_->setObjectName("run_stop");
    connect(stop_, &QPushButton::clicked, this, [this]() { stop(); });
    bar->addWidget(stop_);
    replay_ = new QPushButton(tr("Replay"), this);
    replay_->setObjectName("run_replay");
    connect(replay_, &QPushButton::clicked, this, [this]() { replay(); });
    bar->addWidget(replay_);
    // One step per row of the trace; the value follows the playback.
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName("run_position");
    position_->setRange(0, 0);
    connect(position_, &QSlider::valueChanged, this, [this](int row) {
        const auto& trace = result_.trace;
        if (row >= 0 && static_cast<size_t>(row) < trace.size()) seek(trace[row].time);
    });
    bar->addWidget(position_, 1);
    time_ = new QLabel(seconds(0.0), this);
    time_->setObjectName("run_time");
    time_->setMinimumWidth(time_->fontMetrics().horizontalAdvance("0000.000 s"));
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(time_);
    layout->addLayout(bar);
    auto* split = new QSplitter(Qt::Horizontal, this);
    chartView_ = new QtCharts::QChartView(chart_.release(), split);
    chartView_->setObjectName("speed_chart_view");
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(360, 200);
    log_ = new QPlainTextEdit(split);
    log_->setObjectName("controller_log");
    log_->setReadOnly(true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({780, 520});
    layout->addWidget(split);
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, [this]() { advance(); });
    updateControls();
}

ProgramRunPanel::~ProgramRunPanel() {
    dropPlanning();
    // The simulation's own destructor cancels and joins its worker.
    simulation_.reset();
}

void ProgramRunPanel::setInstallation(std::weak_ptr<OpenInstallation> installation,
                                      RenderView3D* view) {
    timer_.stop();
    // A plan made for the arm of another view or installation is of no use.
    if (planning_) {
        dropPlanning();
        if (simulation_) play();
    }
    installation_ = std::move(installation);
    view_ = view;
    if (auto open = installation_.lock(); open && open->document) {
        setRunsKept(open->document->runsKept);
    }
    updateControls();
}

void ProgramRunPanel::setRunsKept(int runs) {
    runs = std::min(std::max(runs, 1), static_cast<int>(InstallationDocument::kMostRunsKept));
    if (auto open = installation_.lock(); open && open->document) open->document->runsKept = runs;
    int index = kept_->findData(runs);
    if (index < 0) {
        // A number from the file that the list does not offer: offered in its place.
        index = 0;
        while (index < kept_->count() && kept_->itemData(index).toInt() < runs) ++index;
        kept_->insertItem(index, QString::number(runs), runs);
    }
    kept_->setCurrentIndex(index);
    if (runs == runsKept_) return;
    runsKept_ = runs;
    const size_t before = earlier_.size();
    dropOldestRuns();
    // While a run is simulated the run still shown is one of earlier_: shown again with
    // the others when its successor plays.
    if (earlier_.size() != before && !isSimulating() && simulation_) {
        showEarlierRuns();
        showAgain();
    }
}

void ProgramRunPanel::keepShownRun() {
    if (!simulation_ || resultOf_ != simulation_.get()) return;
    KeptRun run;
    run.programName = programName_;
    run.result = result_;
    run.shellZones = shellZonesOf(result_, simulation_->script());
    run.result.trace.clear();
    run.result.trace.shrink_to_fit();
    run.scriptEmpty = simulation_->script().empty();
    run.pluginLines = simulation_->pluginLines();
    run.programMaximum = simulation_->programMaximum();
    run.armLost = armLost_;
    run.end = result_.trace.empty() ? 0.0 : result_.trace.back().time;
    run.speed = SpeedChart::speedCurve(result_);
    earlier_.push_back(std::move(run));
    dropOldestRuns();
}

void ProgramRunPanel::dropOldestRuns() {
    while (!earlier_.empty() && earlier_.size() >= static_cast<size_t>(runsKept_)) {
        earlier_.pop_front();
    }
}

void ProgramRunPanel::showEarlierRuns() {
    std::vector<QVector<QPointF>> curves;
    QStringList text;
    for (const KeptRun& run : earlier_) {
        curves.push_back(run.speed);
        for (const TimedLine& line : linesOf(run)) text << seconds(line.time) + "  " + line.text;
    }
    chart_.setEarlierRuns(std::move(curves));
    earlierText_ = text.join('\n');
}

void ProgramRunPanel::clearLog() {
    log_->clear();
    if (!earlierText_.isEmpty()) log_->appendPlainText(earlierText_);
}

void ProgramRunPanel::setPlaybackSpeed(double speedUp) {
    playbackSpeed_ = speedUp;
    if (speedUp <= 0.0 && timer_.isActive()) finish();
}

bool ProgramRunPanel::isSimulating() const {
    return planning_ || (simulation_ && simulation_->isRunning());
}

void ProgramRunPanel::stop() {
    if (simulation_ && simulation_->isRunning()) {
        stopAsked_ = true;
        simulation_->cancel();
    } else if (planning_) {
        stopAsked_ = true;
    }
    timer_.stop();
    updateControls();
}

void ProgramRunPanel::stopNow(bool show) {
    if (simulation_ && simulation_->isRunning()) {
        simulation_->cancelAndWait();
        result_ = simulation_->result();
        resultOf_ = simulation_.get();
    } else if (!planning_) {
        timer_.stop();
        updateControls();
        return;
    }
    dropPlanning();
    // Without a plan: the arm keeps no path of an earlier run.
    if (view_ && view_->arm()) view_->arm()->setPlannedRun({});
    if (!show) {
        timer_.stop();
        updateControls();
        return;
    }
    stopAsked_ = true;
    play();
}

bool ProgramRunPanel::replay() {
    if (isSimulating() || !simulation_ || result_.trace.empty()) return false;
    timer_.stop();
    rewind();
    if (playbackSpeed_ <= 0.0) {
        finish();
    } else {
        clock_.start();
        showUntil(played_);
        timer_.start();
    }
    updateControls();
    return true;
}

void ProgramRunPanel::seek(double time) {
    if (isSimulating() || !simulation_ || result_.trace.empty()) return;
    timer_.stop();
    // Back in time: the log, the trail and the chart are rebuilt up to the moment.
    if (time < played_) rewind();
    played_ = std::min(std::max(time, result_.trace.front().time), result_.trace.back().time);
    // At the last row: the lines after it too (a stop's reset comes a cycle later).
    showUntil(played_ < result_.trace.back().time ? played_
                                                  : std::numeric_limits<double>::infinity());
    updateControls();
}

void ProgramRunPanel::rewind() {
    clearLog();
    shownLines_ = 0;
    shownRows_ = 0;
    lastTrail_ = -1.0;
    played_ = result_.trace.empty() ? 0.0 : result_.trace.front().time;
    if (view_) view_->clearTcp();
}

void ProgramRunPanel::updateControls() {
    const bool simulating = isSimulating();
    const bool shown = !simulating && simulation_ && !result_.trace.empty();
    stop_->setEnabled(simulating || timer_.isActive());
    replay_->setEnabled(shown);
    position_->setEnabled(shown);
}

bool ProgramRunPanel::run(const QString& programPath) {
    auto installation = installation_.lock();
    if (!installation) return false;
    if (isSimulating()) {
        lastError_ =
            tr("%1: a program is being simulated; run it when that has finished.").arg(programPath);
        emit failed(lastError_);
        return false;
    }
    controller::Program program;
    std::string script;
    try {
        program = controller::loadProgram(programPath.toStdString());
        script = installation->generateScript().text();
    } catch (const std::exception& e) {
        lastError_ = QString::fromStdString(e.what());
        emit failed(lastError_);
        return false;
    }
    timer_.stop();
    keepShownRun();
    programName_ = QFileInfo(programPath).fileName();
    stopAsked_ = false;
    simulation_ = std::make_unique<ProgramSimulation>(
        std::move(program), std::move(script), installation->motion, installation->robotProxy);
    connect(simulation_.get(), &ProgramSimulation::finished, this, [this]() { onSimulated(); });
    simulation_->start();
    updateControls();
    emit runStarted();
    return true;
}

void ProgramRunPanel::setUnit(int unit) {
    if (unit == unit_) return;
    unit_ = unit;
    chart_.setUnit(unit);
    if (simulation_ && !isSimulating()) showEarlierRuns();
    showAgain();
}

void ProgramRunPanel::showAgain() {
    if (!simulation_ || isSimulating()) {
        chart_.show(result_, played_);
        return;
    }
    if (!isPlaying()) {
        // Stopped or scrubbed: the same moment again.
        const double at = played_;
        buildLines();
        rewind();
        played_ = at;
        const bool atEnd = result_.trace.empty() || at >= result_.trace.back().time;
        showUntil(atEnd ? std::numeric_limits<double>::infinity() : at);
        return;
    }
    // The run shown so far, again in the new unit.
    buildLines();
    clearLog();
    shownLines_ = 0;
    showUntil(isPlaying() ? played_ : std::numeric_limits<double>::infinity());
}

void ProgramRunPanel::buildLines() {
    KeptRun shown;
    shown.programName = programName_;
    shown.scriptEmpty = simulation_->script().empty();
    shown.pluginLines = simulation_->pluginLines();
    shown.programMaximum = simulation_->programMaximum();
    shown.armLost = armLost_;
    shown.end = result_.trace.empty() ? 0.0 : result_.trace.back().time;
    shown.shellZones = shellZonesOf(result_, simulation_->script());
    // The run's own result, not a copy of its trace.
    std::swap(shown.result, result_);
    lines_ = linesOf(shown);
    std::swap(shown.result, result_);
}

std::vector<ProgramRunPanel::TimedLine> ProgramRunPanel::linesOf(const KeptRun& run) const {
    const DisplayUnit unit{unit_};
    const controller::RunResult& result = run.result;
    std::vector<TimedLine> lines;
    lines.push_back({0.0, tr("Program %1, %2 zone(s) in the monitor")
                              .arg(run.programName)
                              .arg(result.zones.size())});
    if (run.scriptEmpty) {
        lines.push_back(
            {0.0, tr("No zone is written into the program: the monitor does not run.")});
    }
    for (const auto& line : result.log) {
        lines.push_back({line.time, QString::fromStdString(line.text)});
    }
    for (const auto& line : run.pluginLines) lines.push_back({line.first, line.second});
    for (const auto& entry : result.zoneEntries) {
        // The zone's own speed beside the limit the monitor applies, a little below it.
        const auto zone =
            std::find_if(result.zones.begin(), result.zones.end(),
                         [&entry](const controller::Zone& z) { return z.number == entry.zone; });
        const QString at = unit.speedText(entry.speed);
        const QString limit = unit.speedText(entry.limit);
        lines.push_back(
            {entry.time,
             zone == result.zones.end()
                 ? tr("TCP enters zone %1 at %2 (monitor limit %3)").arg(entry.zone).arg(at, limit)
                 : tr("TCP enters zone %1 at %2 (zone speed %3, monitor limit %4)")
                       .arg(entry.zone)
                       .arg(at, unit.speedText(zone->speed), limit)});
    }
    for (std::size_t i = 0; i < result.setPoints.size(); ++i) {
        const controller::SetPoint& point = result.setPoints[i];
        const QString value = unit.speedText(point.value);
        const std::vector<int> shells =
            i < run.shellZones.size() ? run.shellZones[i] : std::vector<int>();
        if (shells.empty()) {
            lines.push_back({point.time, tr("Maximum linear velocity set to %1").arg(value)});
        } else {
            lines.push_back(
                {point.time,
                 (shells.size() == 1
                      ? tr("Maximum linear velocity set to %1: the TCP crossed the slow-down "
                           "shell of zone %2")
                      : tr("Maximum linear velocity set to %1: the TCP crossed the slow-down "
                           "shells of zones %2"))
                     .arg(value, numbers(shells))});
        }
    }
    for (double time : result.resets) {
        // Beside the plug-in's own line of the reset, which has no unit.
        lines.push_back(
            {time,
             tr("Maximum linear velocity reset to %1").arg(unit.speedText(run.programMaximum))});
    }
    const double end = run.end;
    if (result.cancelled) {
        lines.push_back({end, tr("The run was stopped before the program ended.")});
    } else if (!result.ok()) {
        lines.push_back({end, tr("The controller stopped the script: %1")
                                  .arg(QString::fromStdString(result.error))});
    }
    if (run.armLost) {
        lines.push_back({*run.armLost, tr("The arm cannot reach the TCP within its joint limits: "
                                          "it stays at its last reachable pose.")});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.time < b.time; });
    return lines;
}

void ProgramRunPanel::onSimulated() {
    result_ = simulation_->result();
    resultOf_ = simulation_.get();
    armLost_.reset();
    if (view_ && view_->arm() && !result_.trace.empty()) {
        startPlanning();
    } else {
        play();
    }
}

void ProgramRunPanel::startPlanning() {
    dropPlanning();
    // Solving the arm along a long run takes seconds: the solver and the trace are copied
    // to a thread of its own, and the plan comes back through the event loop.
    RobotArm3D* arm = view_->arm();
    arm->setPlannedRun({});
    planning_ = true;
    planCancel_ = std::make_shared<std::atomic<bool>>(false);
    const unsigned generation = ++planGeneration_;
    planner_ = std::thread([this, generation, cancel = planCancel_, solver = arm->solver(),
                            home = arm->model().description().home, trace = result_.trace]() {
        auto path = std::make_shared<ArmPath>(followTrace(solver, home, trace, cancel.get()));
        if (cancel->load()) return;
        {
            // Handed over under the lock; the wake only says that it is there.
            const std::lock_guard<std::mutex> lock(plannedMutex_);
            planned_ = {generation, std::move(path)};
        }
        planWake_->wake();
    });
    updateControls();
}

void ProgramRunPanel::takePlan() {
    std::pair<unsigned, std::shared_ptr<ArmPath>> planned;
    {
        const std::lock_guard<std::mutex> lock(plannedMutex_);
        std::swap(planned, planned_);
    }
    if (planned.second && planned.first == planGeneration_ && planning_) onPlanned(planned.second);
}

void ProgramRunPanel::dropPlanning() {
    if (planCancel_) *planCancel_ = true;
    if (planner_.joinable()) planner_.join();
    planCancel_.reset();
    ++planGeneration_;
    planning_ = false;
}

void ProgramRunPanel::onPlanned(const std::shared_ptr<ArmPath>& path) {
    if (planner_.joinable()) planner_.join();
    planning_ = false;
    planCancel_.reset();
    if (view_ && view_->arm()) {
        // The log shows where the arm is lost.
        if (path->firstLost && *path->firstLost < result_.trace.size()) {
            armLost_ = result_.trace[*path->firstLost].time;
        }
        view_->arm()->setPlannedRun(std::move(*path));
    }
    play();
}

void ProgramRunPanel::play() {
    showEarlierRuns();
    buildLines();
    timer_.stop();
    rewind();
    {
        const QSignalBlocker blocker(position_);
        position_->setRange(0, std::max(0, static_cast<int>(result_.trace.size()) - 1));
        position_->setValue(0);
    }
    updateControls();
    emit simulated();
    if (playbackSpeed_ <= 0.0 || stopAsked_) {
        stopAsked_ = false;
        finish();
    } else {
        clock_.start();
        showUntil(played_);
        timer_.start();
    }
    updateControls();
}

void ProgramRunPanel::advance() {
    played_ += clock_.restart() / 1000.0 * playbackSpeed_;
    showUntil(played_);
    if (result_.trace.empty() || played_ >= result_.trace.back().time) finish();
}

void ProgramRunPanel::finish() {
    timer_.stop();
    if (!result_.trace.empty()) played_ = result_.trace.back().time;
    showUntil(std::numeric_limits<double>::infinity());
    updateControls();
    emit playbackFinished();
}

void ProgramRunPanel::showUntil(double time) {
    chart_.show(result_, time);
    time_->setText(seconds(std::isfinite(time) ? time : played_));
    while (shownLines_ < lines_.size() && lines_[shownLines_].time <= time) {
        log_->appendPlainText(seconds(lines_[shownLines_].time) + "  " + lines_[shownLines_].text);
        ++shownLines_;
    }
    // The TCP where the run has got to, with a trail point every 10 ms of the run.
    const auto& trace = result_.trace;
    const size_t first = shownRows_;
    while (shownRows_ < trace.size() && trace[shownRows_].time <= time) {
        const auto& row = trace[shownRows_];
        if (view_ && row.time - lastTrail_ >= 0.01) {
            view_->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, true);
            lastTrail_ = row.time;
        }
        ++shownRows_;
    }
    if (shownRows_ > 0) {
        // The slider follows the rows shown; moved by hand it seeks instead.
        const QSignalBlocker blocker(position_);
        position_->setValue(static_cast<int>(shownRows_ - 1));
    }
    if (view_ && shownRows_ > first) {
        const auto& row = trace[shownRows_ - 1];
        view_->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, false);
        if (view_->arm()) view_->arm()->showRow(shownRows_ - 1);
    }
}

QString ProgramRunPanel::logText() const { return log_->toPlainText(); }

}  // namespace host
}  // namespace quarvel
