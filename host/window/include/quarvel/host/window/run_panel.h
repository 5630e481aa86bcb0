#pragma once

#include <quarvel/controller/simulator.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "quarvel/host/window/playback_clock.h"
#include "quarvel/host/window/run_history.h"
#include "quarvel/host/window/run_log_text.h"
#include "quarvel/host/window/speed_chart.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
namespace QtCharts {
class QChartView;
}

namespace quarvel {
namespace host {

struct ArmPath;
class ArmPlanner;
class OpenInstallation;
class ProgramSimulation;
class RenderView3D;

// Runs a program (the simulator's JSON format) on the controller simulator with the
// fragment the node writes now, on a worker thread (ProgramSimulation), then plays the run
// back: the TCP moves through the 3D view with its trail, the chart grows, and the
// controller's log and the plug-in's log lines appear at their times. The runtime state goes
// through the host's robot proxy during the run, so the plug-in's run hook acts as it does
// on a robot. The arm's path along the run is planned on a thread of its own (ArmPlanner)
// between the simulation and the playback. Stop ("run_stop") ends the playback and a
// simulation still going on; Replay ("run_replay") plays the last run again; the slider
// ("run_position") scrubs through it, row by row of the trace. "Runs kept" ("runs_kept")
// keeps the log and the TCP speed of earlier runs beside the last one, as many runs as the
// installation's setting says (the last run included; the oldest go first); the chart draws
// the earlier runs' speed in grey and the log has their lines before the last run's.
//
// The last run's result, its trace with it, exists once: the simulation's, shared read-only
// by the panel, the chart, the log and the arm's planner.
class ProgramRunPanel : public QWidget {
    Q_OBJECT
public:
    // What stopNow() shows of the run it ends.
    enum class Shown {
        Everything,   // the log, the chart and the 3D view at the run's end
        LogAndChart,  // the log and the chart; the 3D view is left as it is (a window closing)
        Nothing       // nothing (a window going away)
    };

    explicit ProgramRunPanel(QWidget* parent = nullptr);
    // A run still being simulated or planned is ended as by stopNow(Shown::Nothing).
    ~ProgramRunPanel() override;

    // The installation and 3D view to run against; an empty one stops the playback. A run
    // being simulated keeps what it needs of the installation until it ends. The number of
    // runs kept is the installation's.
    void setInstallation(std::weak_ptr<OpenInstallation> installation, RenderView3D* view);
    // Loads the program file and starts its run; simulated() follows, then the playback.
    // False (with a message naming the file) when it cannot be read, or while another run
    // is being simulated.
    bool run(const QString& programPath);
    // A run started and not yet simulated to its end, or its arm's path not yet planned.
    bool isSimulating() const;
    // A run simulated to its end whose arm's path is being planned.
    bool isPlanning() const;
    // Stop: the playback ends where it is. A run still being simulated is cancelled: it
    // stops at its next control cycle like a program stopped there (the plug-in's run hook
    // resets the maximum then), and what ran is shown at once when simulated() follows.
    void stop();
    // Ends a run being simulated or planned here and now, without the event loop (for the
    // window closing): the simulator is cancelled and its worker joined (it stops at its next
    // control cycle), the host resets the maximum at the simulated time of the stop, and a
    // plan being made is dropped without waiting for it. What ran is shown at once as
    // `shown` says, without the arm's path, and simulated() is emitted before it returns
    // unless nothing is shown. Nothing when no run is going on.
    void stopNow(Shown shown = Shown::Everything);
    // Plays the last run again from its start at the playback speed, without simulating it
    // again. False while a run is being simulated or when there is none.
    bool replay();
    // Shows the last run as it was at `time` (s): the chart, the log, the TCP and its trail
    // and the arm up to that moment; the playback stops there. Nothing while a run is being
    // simulated or when there is none.
    void seek(double time);
    // The moment of the run shown, s.
    double position() const { return clock_.position(); }
    void setPlaybackSpeed(double speedUp);
    // Speeds in the chart and the log in mm/s (0) or in/s (1); what is shown already is
    // shown again in the new unit.
    void setUnit(int unit);
    bool isPlaying() const { return clock_.isRunning(); }
    // Jumps to the end of the playback.
    void finish();

    // How many runs the log and the chart keep, the last one included: 1 to
    // InstallationDocument::kMostRunsKept, clamped; stored in the installation's document.
    // The oldest runs beyond it go at once.
    void setRunsKept(int runs);
    int runsKept() const { return history_.kept(); }
    // The earlier runs kept beside the last one (at most runsKept() - 1).
    size_t earlierRuns() const { return history_.size(); }

    // The last run's result (an empty one before any run has been simulated).
    const controller::RunResult& result() const { return *result_; }
    // The same result, shared: the one the simulation made, not a copy of it.
    std::shared_ptr<const controller::RunResult> sharedResult() const { return result_; }
    QString logText() const;
    // The message of the last run that could not start.
    QString lastError() const { return lastError_; }
    SpeedChart& chart() { return chart_; }

signals:
    void failed(const QString& message);
    // A run has been started: its simulation, then its playback, follow.
    void runStarted();
    // The run has been simulated; result() holds it and the playback begins.
    void simulated();
    void playbackFinished();
    // The operator changed the number of runs kept (the installation's document with it).
    void runsKeptChanged(int runs);

private:
    // The simulation has ended: the arm's path is planned, then the run plays.
    void onSimulated();
    void onPlanned(const std::shared_ptr<ArmPath>& path);
    // Takes the simulation's result as the last run's.
    void takeResult();
    void play(bool inView = true);
    // Back to the start of the run in the log, the 3D view and the chart.
    void rewind();
    void updateControls();
    // The last run's record and its log lines, speeds in the unit set.
    void buildLines();
    // The run shown so far moves to the earlier runs, when it is one of this panel's.
    void keepShownRun();
    // The earlier runs' log text and chart curves, from the history.
    void showEarlierRuns();
    // The log emptied down to the earlier runs' lines.
    void clearLog();
    // What is shown, shown again (after a change of the unit or of the runs kept).
    void showAgain();
    void advance(double time);
    void showUntil(double time);
    // The time of the last run's first and last rows (0 without rows).
    double firstTime() const;
    double lastTime() const;

    std::weak_ptr<OpenInstallation> installation_;
    RenderView3D* view_ = nullptr;
    std::unique_ptr<ProgramSimulation> simulation_;
    QString programName_;
    SpeedChart chart_;
    QtCharts::QChartView* chartView_;
    QPlainTextEdit* log_;
    QComboBox* speed_;
    QComboBox* kept_;
    QPushButton* stop_;
    QPushButton* replay_;
    QSlider* position_;
    QLabel* time_;
    PlaybackClock clock_;
    ArmPlanner* planner_;
    // Never null: an empty result until a run has been simulated.
    std::shared_ptr<const controller::RunResult> result_;
    // The last run as the log tells it, once simulated.
    std::optional<RunRecord> record_;
    std::vector<TimedLine> lines_;
    size_t shownLines_ = 0;
    size_t shownRows_ = 0;
    int unit_ = 0;
    // The playback moves the TCP, its trail and the arm in the 3D view.
    bool inView_ = true;
    // Stop was asked during the simulation: the run is shown at once, not played.
    bool stopAsked_ = false;
    double lastTrail_ = -1.0;
    QString lastError_;
    RunHistory history_;
    // The earlier runs' lines as the log shows them, in the unit set.
    QString earlierText_;
    // The simulation whose result result_ holds, once it has been taken.
    const ProgramSimulation* resultOf_ = nullptr;
};

}  // namespace host
}  // namespace quarvel
