#pragma once

#include <quarvel/controller/simulator.h>

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QVector>
#include <string>
#include <vector>

namespace QtCharts {
class QChart;
class QValueAxis;
}  // namespace QtCharts

namespace quarvel {
namespace host {

// The chart of a program run: TCP speed and the maximum linear velocity in force against
// time (s, m/s unless a unit is set), the monitor's set-points as points, and each zone
// entry marked by a vertical line at its time, up to the zone's limit. Every series has a
// colour of its own (the entries of one zone share theirs, with one legend entry). An
// empty chart spans 0 to 1 s and 0 to the robot's maximum speed. Used by the window while
// a run plays and for the PNG of `pendant simulate --plot`.
class SpeedChart {
public:
    SpeedChart();
    ~SpeedChart();
    SpeedChart(const SpeedChart&) = delete;
    SpeedChart& operator=(const SpeedChart&) = delete;

    QtCharts::QChart* chart() const { return chart_; }
    // Hands the chart to a view, which then owns it.
    QtCharts::QChart* release();

    // Speeds in mm/s (0) or in/s (1); any other value: m/s, as the chart starts. Takes
    // effect at the next show().
    void setUnit(int unit);
    // The robot's maximum TCP speed (m/s, > 0): the top of the axis of an empty chart.
    void setRobotMaximum(double metresPerSecond);

    // Shows `result` up to `untilTime` (s); the axes cover the whole run, so that they stay
    // put while a run plays. Axes always span a finite, non-empty range.
    void show(const controller::RunResult& result, double untilTime);
    // The TCP speed of a whole run (s, m/s), thinned as show() thins it: what is kept of a
    // run to draw it among the earlier runs.
    static QVector<QPointF> speedCurve(const controller::RunResult& result);
    // The TCP speed of earlier runs (s, m/s; from speedCurve()), oldest first, drawn in grey
    // behind the run shown with one legend entry for them all; the axes cover them too.
    // Points that are not finite are left out. Takes effect at the next show().
    void setEarlierRuns(std::vector<QVector<QPointF>> curves);
    size_t earlierRuns() const { return earlier_.size(); }

    // The whole run drawn into an image of `size` pixels. Needs a QApplication.
    static QImage render(const controller::RunResult& result, const QSize& size);
    // The whole run as a 1200 x 650 PNG; throws std::runtime_error naming the file when it
    // cannot be written.
    static void writePng(const controller::RunResult& result, const std::string& path);

private:
    // The earlier runs' series, made again when their curves or the unit have changed; true
    // when they were.
    bool showEarlierRuns(double scale, QtCharts::QValueAxis* time, QtCharts::QValueAxis* value);

    // A zone entry as its vertical line shows it: the zone, the time (s), the limit (m/s).
    struct EntryMark {
        int zone;
        double time;
        double limit;
        bool operator==(const EntryMark& other) const {
            return zone == other.zone && time == other.time && limit == other.limit;
        }
    };

    QtCharts::QChart* chart_;
    bool owned_ = true;
    int unit_ = -1;
    double robotMaximum_;
    std::vector<QVector<QPointF>> earlier_;
    // Their series, drawn after the three fixed ones, in the unit they were drawn in; drawn
    // again when the curves or the unit change.
    int earlierSeries_ = 0;
    int earlierUnit_ = -1;
    bool earlierChanged_ = false;
    // The zone entries drawn, in order, after the earlier runs' series, in the unit drawn in.
    std::vector<EntryMark> entries_;
    int entryUnit_ = -1;
};

}  // namespace host
}  // namespace quarvel
