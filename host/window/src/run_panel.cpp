#include "quarvel/host/window/run_panel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <algorithm>
#include <limits>

#include "quarvel/host/window/display_units.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/simulation/program_simulation.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {
namespace {

QString seconds(double t) { return QString::number(t, 'f', 3) + " s"; }

}  // namespace

ProgramRunPanel::ProgramRunPanel(QWidget* parent) : QWidget(parent) {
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
    bar->addStretch();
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
}

ProgramRunPanel::~ProgramRunPanel() = default;

void ProgramRunPanel::setInstallation(std::weak_ptr<OpenInstallation> installation,
                                      RenderView3D* view) {
    timer_.stop();
    installation_ = std::move(installation);
    view_ = view;
}

void ProgramRunPanel::setPlaybackSpeed(double speedUp) {
    playbackSpeed_ = speedUp;
    if (speedUp <= 0.0 && timer_.isActive()) finish();
}

bool ProgramRunPanel::isSimulating() const { return simulation_ && simulation_->isRunning(); }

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
    programName_ = QFileInfo(programPath).fileName();
    simulation_ = std::make_unique<ProgramSimulation>(
        std::move(program), std::move(script), installation->motion, installation->robotProxy);
    connect(simulation_.get(), &ProgramSimulation::finished, this, [this]() { play(); });
    simulation_->start();
    emit runStarted();
    return true;
}

void ProgramRunPanel::setUnit(int unit) {
    if (unit == unit_) return;
    unit_ = unit;
    chart_.setUnit(unit);
    if (!simulation_ || isSimulating()) {
        chart_.show(result_, played_);
        return;
    }
    // The run shown so far, again in the new unit.
    buildLines();
    log_->clear();
    shownLines_ = 0;
    showUntil(isPlaying() ? played_ : std::numeric_limits<double>::infinity());
}

void ProgramRunPanel::buildLines() {
    const DisplayUnit unit{unit_};
    lines_.clear();
    lines_.push_back(
        {0.0,
         tr("Program %1, %2 zone(s) in the monitor").arg(programName_).arg(result_.zones.size())});
    if (simulation_->script().empty()) {
        lines_.push_back(
            {0.0, tr("No zone is written into the program: the monitor does not run.")});
    }
    for (const auto& line : result_.log) {
        lines_.push_back({line.time, QString::fromStdString(line.text)});
    }
    for (const auto& line : simulation_->pluginLines()) lines_.push_back({line.first, line.second});
    for (const auto& entry : result_.zoneEntries) {
        // The zone's own speed beside the limit the monitor applies, a little below it.
        const auto zone =
            std::find_if(result_.zones.begin(), result_.zones.end(),
                         [&entry](const controller::Zone& z) { return z.number == entry.zone; });
        const QString at = unit.speedText(entry.speed);
        const QString limit = unit.speedText(entry.limit);
        lines_.push_back(
            {entry.time,
             zone == result_.zones.end()
                 ? tr("TCP enters zone %1 at %2 (monitor limit %3)").arg(entry.zone).arg(at, limit)
                 : tr("TCP enters zone %1 at %2 (zone speed %3, monitor limit %4)")
                       .arg(entry.zone)
                       .arg(at, unit.speedText(zone->speed), limit)});
    }
    for (const auto& point : result_.setPoints) {
        lines_.push_back(
            {point.time, tr("Maximum linear velocity set to %1").arg(unit.speedText(point.value))});
    }
    if (!result_.ok()) {
        const double end = result_.trace.empty() ? 0.0 : result_.trace.back().time;
        lines_.push_back({end, tr("The controller stopped the script: %1")
                                   .arg(QString::fromStdString(result_.error))});
    }
    if (armLost_) {
        lines_.push_back({*armLost_, tr("The arm cannot reach the TCP within its joint limits: "
                                        "it stays at its last reachable pose.")});
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.time < b.time; });
}

void ProgramRunPanel::play() {
    result_ = simulation_->result();
    // The arm's path is planned once per run; the log shows where it is lost.
    armLost_.reset();
    if (view_ && view_->arm()) armLost_ = view_->arm()->planRun(result_.trace);
    buildLines();

    log_->clear();
    shownLines_ = 0;
    shownRows_ = 0;
    lastTrail_ = -1.0;
    played_ = result_.trace.empty() ? 0.0 : result_.trace.front().time;
    if (view_) view_->clearTcp();
    emit simulated();
    if (playbackSpeed_ <= 0.0) {
        finish();
    } else {
        clock_.start();
        showUntil(played_);
        timer_.start();
    }
}

void ProgramRunPanel::advance() {
    played_ += clock_.restart() / 1000.0 * playbackSpeed_;
    showUntil(played_);
    if (result_.trace.empty() || played_ >= result_.trace.back().time) finish();
}

void ProgramRunPanel::finish() {
    timer_.stop();
    showUntil(std::numeric_limits<double>::infinity());
    emit playbackFinished();
}

void ProgramRunPanel::showUntil(double time) {
    chart_.show(result_, time);
    while (shownLines_ < lines_.size() && lines_[shownLines_].time <= time) {
        log_->appendPlainText(seconds(lines_[shownLines_].time) + "  " + lines_[shownLines_].text);
        ++shownLines_;
    }
    if (!view_) return;
    // The TCP where the run has got to, with a trail point every 10 ms of the run.
    const auto& trace = result_.trace;
    const size_t first = shownRows_;
    while (shownRows_ < trace.size() && trace[shownRows_].time <= time) {
        const auto& row = trace[shownRows_];
        if (row.time - lastTrail_ >= 0.01) {
            view_->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, true);
            lastTrail_ = row.time;
        }
        ++shownRows_;
    }
    if (shownRows_ > first) {
        const auto& row = trace[shownRows_ - 1];
        view_->setTcp({row.position[0], row.position[1], row.position[2], 0, 0, 0}, false);
        if (view_->arm()) view_->arm()->showRow(shownRows_ - 1);
    }
}

QString ProgramRunPanel::logText() const { return log_->toPlainText(); }

}  // namespace host
}  // namespace quarvel
