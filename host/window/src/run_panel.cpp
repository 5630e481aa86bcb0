#include "quarvel/host/window/run_panel.h"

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
#include "quarvel/host/window/arm_planner.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {

ProgramRunPanel::ProgramRunPanel(QWidget* parent)
    : QWidget(parent),
      planner_(new ArmPlanner(this)),
      result_(std::make_shared<const controller::RunResult>()) {
    chart_.setUnit(unit_);
    chart_.show(*result_, 0.0);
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
        if (runs == history_.kept()) return;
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
        const auto& trace = result_->trace;
        if (row >= 0 && static_cast<size_t>(row) < trace.size()) seek(trace[row].time);
    });
    bar->addWidget(position_, 1);
    time_ = new QLabel(secondsText(0.0), this);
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
    connect(&clock_, &PlaybackClock::advanced, this, [this](double time) { advance(time); });
    connect(planner_, &ArmPlanner::planned, this,
            [this](const std::shared_ptr<ArmPath>& path) { onPlanned(path); });
    updateControls();
}

ProgramRunPanel::~ProgramRunPanel() {
    planner_->drop();
    // The simulation's own destructor cancels and joins its worker.
    simulation_.reset();
}

void ProgramRunPanel::setInstallation(std::weak_ptr<OpenInstallation> installation,
                                      RenderView3D* view) {
    clock_.stop();
    // A plan made for the arm of another view or installation is of no use.
    if (planner_->isPlanning()) {
        planner_->drop();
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
    if (runs == history_.kept()) return;
    // While a run is simulated the run still shown is one of the history: shown again with
    // the others when its successor plays.
    if (history_.setKept(runs) && !isSimulating() && simulation_) {
        showEarlierRuns();
        showAgain();
    }
}

void ProgramRunPanel::keepShownRun() {
    if (!simulation_ || resultOf_ != simulation_.get() || !record_) return;
    history_.add(*record_, SpeedChart::speedCurve(*result_));
}

void ProgramRunPanel::showEarlierRuns() {
    chart_.setEarlierRuns(history_.curves());
    earlierText_ = history_.text(unit_);
}

void ProgramRunPanel::clearLog() {
    log_->clear();
    if (!earlierText_.isEmpty()) log_->appendPlainText(earlierText_);
}

void ProgramRunPanel::setPlaybackSpeed(double speedUp) {
    clock_.setSpeed(speedUp);
    if (clock_.atOnce() && clock_.isRunning()) finish();
}

bool ProgramRunPanel::isSimulating() const {
    return planner_->isPlanning() || (simulation_ && simulation_->isRunning());
}

bool ProgramRunPanel::isPlanning() const { return planner_->isPlanning(); }

void ProgramRunPanel::stop() {
    if (simulation_ && simulation_->isRunning()) {
        stopAsked_ = true;
        simulation_->cancel();
    } else if (planner_->isPlanning()) {
        stopAsked_ = true;
    }
    clock_.stop();
    updateControls();
}

void ProgramRunPanel::stopNow(Shown shown) {
    if (simulation_ && simulation_->isRunning()) {
        simulation_->cancelAndWait();
        takeResult();
    } else if (!planner_->isPlanning()) {
        clock_.stop();
        updateControls();
        return;
    }
    // Not waited for: the planning thread ends on its own before its next pose.
    planner_->drop();
    // Without a plan: the arm keeps no path of an earlier run.
    if (view_ && view_->arm()) view_->arm()->setPlannedRun({});
    if (shown == Shown::Nothing) {
        clock_.stop();
        updateControls();
        return;
    }
    stopAsked_ = true;
    // Drawing a long run's trail into the 3D view takes seconds, and a closing window's view
    // is not seen: the log and the chart are what stays to be read.
    play(shown == Shown::Everything);
}

bool ProgramRunPanel::replay() {
    if (isSimulating() || !simulation_ || result_->trace.empty()) return false;
    clock_.stop();
    inView_ = true;
    rewind();
    if (clock_.atOnce()) {
        finish();
    } else {
        showUntil(position());
        clock_.start();
    }
    updateControls();
    return true;
}

void ProgramRunPanel::seek(double time) {
    if (isSimulating() || !simulation_ || result_->trace.empty()) return;
    clock_.stop();
    if (!inView_) {
        // The 3D view was left out: it follows from the start of the run again.
        inView_ = true;
        rewind();
    } else if (time < position()) {
        // Back in time: the log, the trail and the chart are rebuilt up to the moment.
        rewind();
    }
    clock_.setPosition(std::min(std::max(time, firstTime()), lastTime()));
    // At the last row: the lines after it too (a stop's reset comes a cycle later).
    showUntil(position() < lastTime() ? position() : std::numeric_limits<double>::infinity());
    updateControls();
}

double ProgramRunPanel::firstTime() const {
    return result_->trace.empty() ? 0.0 : result_->trace.front().time;
}

double ProgramRunPanel::lastTime() const {
    return result_->trace.empty() ? 0.0 : result_->trace.back().time;
}

void ProgramRunPanel::rewind() {
    clearLog();
    shownLines_ = 0;
    shownRows_ = 0;
    lastTrail_ = -1.0;
    clock_.setPosition(firstTime());
    if (view_ && inView_) view_->clearTcp();
}

void ProgramRunPanel::updateControls() {
    const bool simulating = isSimulating();
    const bool shown = !simulating && simulation_ && !result_->trace.empty();
    stop_->setEnabled(simulating || isPlaying());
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
    clock_.stop();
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
        chart_.show(*result_, position());
        return;
    }
    if (!isPlaying()) {
        // Stopped or scrubbed: the same moment again.
        const double at = position();
        buildLines();
        rewind();
        clock_.setPosition(at);
        const bool atEnd = result_->trace.empty() || at >= lastTime();
        showUntil(atEnd ? std::numeric_limits<double>::infinity() : at);
        return;
    }
    // The run shown so far, again in the new unit.
    buildLines();
    clearLog();
    shownLines_ = 0;
    showUntil(position());
}

void ProgramRunPanel::takeResult() {
    // The simulation's own result, shared: its trace is never copied.
    result_ = simulation_->sharedResult();
    resultOf_ = simulation_.get();
    record_ = recordOf(programName_, result_, simulation_->script(), simulation_->pluginLines(),
                       simulation_->programMaximum());
}

void ProgramRunPanel::buildLines() {
    if (!record_) {
        lines_.clear();
        return;
    }
    lines_ = runLogLines(*record_, unit_);
}

void ProgramRunPanel::onSimulated() {
    takeResult();
    if (view_ && view_->arm() && !result_->trace.empty()) {
        view_->arm()->setPlannedRun({});
        planner_->plan(*view_->arm(), result_);
        updateControls();
    } else {
        play();
    }
}

void ProgramRunPanel::onPlanned(const std::shared_ptr<ArmPath>& path) {
    if (view_ && view_->arm()) {
        // The log shows where the arm is lost.
        if (record_ && path->firstLost && *path->firstLost < result_->trace.size()) {
            record_->armLost = result_->trace[*path->firstLost].time;
        }
        view_->arm()->setPlannedRun(std::move(*path));
    }
    play();
}

void ProgramRunPanel::play(bool inView) {
    inView_ = inView;
    showEarlierRuns();
    buildLines();
    clock_.stop();
    rewind();
    {
        const QSignalBlocker blocker(position_);
        position_->setRange(0, std::max(0, static_cast<int>(result_->trace.size()) - 1));
        position_->setValue(0);
    }
    updateControls();
    emit simulated();
    if (clock_.atOnce() || stopAsked_) {
        stopAsked_ = false;
        finish();
    } else {
        showUntil(position());
        clock_.start();
    }
    updateControls();
}

void ProgramRunPanel::advance(double time) {
    showUntil(time);
    if (result_->trace.empty() || time >= lastTime()) finish();
}

void ProgramRunPanel::finish() {
    clock_.stop();
    if (!result_->trace.empty()) clock_.setPosition(lastTime());
    showUntil(std::numeric_limits<double>::infinity());
    updateControls();
    emit playbackFinished();
}

void ProgramRunPanel::showUntil(double time) {
    chart_.show(*result_, time);
    time_->setText(secondsText(std::isfinite(time) ? time : position()));
    while (shownLines_ < lines_.size() && lines_[shownLines_].time <= time) {
        log_->appendPlainText(logLineText(lines_[shownLines_]));
        ++shownLines_;
    }
    // The TCP where the run has got to, with a trail point every 10 ms of the run.
    const auto& trace = result_->trace;
    RenderView3D* view = inView_ ? view_ : nullptr;
    const size_t first = shownRows_;
    while (shownRows_ < trace.size() && trace[shownRows_].time <= time) {
        const auto& row = trace[shownRows_];
        if (view && row.time - lastTrail_ >= 0.01) {
            view->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, true);
            lastTrail_ = row.time;
        }
        ++shownRows_;
    }
    if (shownRows_ > 0) {
        // The slider follows the rows shown; moved by hand it seeks instead.
        const QSignalBlocker blocker(position_);
        position_->setValue(static_cast<int>(shownRows_ - 1));
    }
    if (view && shownRows_ > first) {
        const auto& row = trace[shownRows_ - 1];
        view->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, false);
        if (view->arm()) view->arm()->showRow(shownRows_ - 1);
    }
}

QString ProgramRunPanel::logText() const { return log_->toPlainText(); }

}  // namespace host
}  // namespace quarvel
