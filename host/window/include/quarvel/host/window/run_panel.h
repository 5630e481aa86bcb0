#pragma once

#include <quarvel/controller/simulator.h>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "quarvel/host/window/speed_chart.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
namespace QtCharts {
class QChartView;
}

namespace quarvel {
namespace host {

class OpenInstallation;
class ProgramSimulation;
class RenderView3D;

// Runs a program (the simulator's JSON format) on the controller simulator with the
// fragment the node writes now, on a worker thread (ProgramSimulation), then plays the run
// back: the TCP moves through the 3D view with its trail, the chart grows, and the
// controller's log and the plug-in's log lines appear at their times. The runtime state goes
// through the host's robot proxy during the run, so the plug-in's run hook acts as it does
// on a robot.
class ProgramRunPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProgramRunPanel(QWidget* parent = nullptr);
    ~ProgramRunPanel() override;

    // The installation and 3D view to run against; an empty one stops the playback. A run
    // being simulated keeps what it needs of the installation until it ends.
    void setInstallation(std::weak_ptr<OpenInstallation> installation, RenderView3D* view);
    // Loads the program file and starts its run; simulated() follows, then the playback.
    // False (with a message naming the file) when it cannot be read, or while another run
    // is being simulated.
    bool run(const QString& programPath);
    // A run started and not yet simulated to its end.
    bool isSimulating() const;
    void setPlaybackSpeed(double speedUp);
    // Speeds in the chart and the log in mm/s (0) or in/s (1); what is shown already is
    // shown again in the new unit.
    void setUnit(int unit);
    bool isPlaying() const { return timer_.isActive(); }
    // Jumps to the end of the playback.
    void finish();

    const controller::RunResult& result() const { return result_; }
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

private:
    void play();
    // The log's lines for result_, in time order, speeds in the unit set.
    void buildLines();
    void advance();
    void showUntil(double time);

    struct TimedLine {
        double time;
        QString text;
    };

    std::weak_ptr<OpenInstallation> installation_;
    RenderView3D* view_ = nullptr;
    std::unique_ptr<ProgramSimulation> simulation_;
    QString programName_;
    SpeedChart chart_;
    QtCharts::QChartView* chartView_;
    QPlainTextEdit* log_;
    QComboBox* speed_;
    QTimer timer_;
    QElapsedTimer clock_;
    controller::RunResult result_;
    std::vector<TimedLine> lines_;
    size_t shownLines_ = 0;
    size_t shownRows_ = 0;
    double playbackSpeed_ = 1.0;
    int unit_ = 0;
    // When the arm first could not follow the TCP in the run shown, if it could not.
    std::optional<double> armLost_;
    double played_ = 0.0;
    double lastTrail_ = -1.0;
    QString lastError_;
};

}  // namespace host
}  // namespace quarvel
