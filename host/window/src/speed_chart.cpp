#include "quarvel/host/window/speed_chart.h"

#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "quarvel/host/window/display_units.h"

namespace quarvel {
namespace host {

using namespace QtCharts;

namespace {

// At most this many points per curve: a long run is thinned evenly, so a chart never holds
// millions of points.
constexpr size_t kMostPoints = 4000;

// A finite, non-empty axis range around [low, high].
std::pair<double, double> axisRange(double low, double high, double floor) {
    // The difference is tested too, because two huge finite ends can still overflow to infinity.
    if (!std::isfinite(low) || !std::isfinite(high) || high < low || !std::isfinite(high - low)) {
        return {0.0, 1.0};
    }
    // A range that is too narrow is widened about its middle: low = high = 2 with a floor of 0.001
    // gives 1.9995 to 2.0005.
    if (high - low < floor) {
        const double mid = (low + high) / 2;
        return {mid - floor / 2, mid + floor / 2};
    }
    return {low, high};
}

}  // namespace

SpeedChart::SpeedChart()
    : chart_(new QChart()), robotMaximum_(controller::Program().maxLinearVelocity) {
    chart_->setObjectName("speed_chart");
    chart_->setTitle(QObject::tr("TCP speed and maximum linear velocity"));
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // Named from the start: the curves are known before any run has drawn them.
    chart_->legend()->setVisible(true);
    auto* speed = new QLineSeries(chart_);
    speed->setName(QObject::tr("TCP speed"));
    speed->setColor(QColor(31, 119, 180));
    auto* maximum = new QLineSeries(chart_);
    maximum->setName(QObject::tr("Max. linear velocity"));
    maximum->setColor(QColor(214, 39, 40));
    auto* setPoints = new QScatterSeries(chart_);
    setPoints->setName(QObject::tr("Set-point sent"));
    setPoints->setMarkerSize(9);
    setPoints->setColor(QColor(44, 160, 44));
    setPoints->setBorderColor(QColor(44, 160, 44).darker(130));
    for (QAbstractSeries* series :
         std::initializer_list<QAbstractSeries*>{speed, maximum, setPoints}) {
        // The order matters: show() takes series 0, 1 and 2 and casts them to these types without
        // checking.
        chart_->addSeries(series);
    }
    auto* time = new QValueAxis(chart_);
    time->setTitleText(QObject::tr("time (s)"));
    auto* value = new QValueAxis(chart_);
    value->setTitleText(QObject::tr("m/s"));
    chart_->addAxis(time, Qt::AlignBottom);
    chart_->addAxis(value, Qt::AlignLeft);
    for (QAbstractSeries* series : chart_->series()) {
        series->attachAxis(time);
        series->attachAxis(value);
    }
    // An empty run gives the axes their titles and starting ranges.
    show(controller::RunResult(), 0.0);
}

void SpeedChart::setUnit(int unit) { unit_ = unit; }

// Zero, negative and non-finite values are ignored, so the last usable maximum stays. It sets the
// height of the value axis while there is nothing to draw.
void SpeedChart::setRobotMaximum(double metresPerSecond) {
    if (std::isfinite(metresPerSecond) && metresPerSecond > 0.0) robotMaximum_ = metresPerSecond;
}

// The chart is deleted here unless release() has handed it over; after that the new holder must
// delete it.
SpeedChart::~SpeedChart() {
    if (owned_) delete chart_;
}

QChart* SpeedChart::release() {
    owned_ = false;
    return chart_;
}

void SpeedChart::show(const controller::RunResult& result, double untilTime) {
    const auto series = chart_->series();
    auto* speed = static_cast<QLineSeries*>(series[0]);
    auto* maximum = static_cast<QLineSeries*>(series[1]);
    auto* setPoints = static_cast<QScatterSeries*>(series[2]);
    // Zone entries: one vertical line each, after the three fixed series and the earlier
    // runs'. While a run plays, the entries shown only grow: the marks drawn stay, and only
    // the new ones are added. A series added or removed has the legend laid out again, its
    // markers hidden until then: made anew at every frame, the legend was hardly ever seen.
    std::vector<EntryMark> entries;
    for (const auto& entry : result.zoneEntries) {
        if (entry.time <= untilTime && std::isfinite(entry.time) && std::isfinite(entry.limit)) {
            entries.push_back({entry.zone, entry.time, entry.limit});
        }
    }
    const bool growing = entryUnit_ == unit_ && !earlierChanged_ && earlierUnit_ == unit_ &&
                         entries.size() >= entries_.size() &&
                         std::equal(entries_.begin(), entries_.end(), entries.begin());
    // Series added or removed: the legend is laid out again before it is painted.
    bool relaid = false;
    if (!growing) {
        for (int i = series.size() - 1; i >= 3 + earlierSeries_; --i) {
            chart_->removeSeries(series[i]);
            delete series[i];
            relaid = true;
        }
        entries_.clear();
    }

    const bool shownUnit = unit_ == 0 || unit_ == 1;
    const DisplayUnit display{unit_};
    const double scale = shownUnit ? display.perMetre() : 1.0;
    auto* time = static_cast<QValueAxis*>(chart_->axes(Qt::Horizontal).first());
    auto* value = static_cast<QValueAxis*>(chart_->axes(Qt::Vertical).first());
    value->setTitleText(shownUnit ? display.speed() : QObject::tr("m/s"));
    if (shownUnit) value->setLabelFormat(display.inches() ? "%.1f" : "%.0f");

    const auto& trace = result.trace;
    const size_t step = std::max<size_t>(1, trace.size() / kMostPoints);
    QVector<QPointF> speedPoints, maximumPoints;
    double top = 0.0;
    for (size_t i = 0; i < trace.size(); ++i) {
        const auto& row = trace[i];
        if (std::isfinite(row.speed)) top = std::max(top, row.speed);
        if (std::isfinite(row.maxLinearVelocity)) top = std::max(top, row.maxLinearVelocity);
        if (row.time > untilTime || (i % step != 0 && i + 1 != trace.size())) continue;
        if (!std::isfinite(row.time)) continue;
        if (std::isfinite(row.speed)) speedPoints.append(QPointF(row.time, row.speed * scale));
        if (std::isfinite(row.maxLinearVelocity)) {
            maximumPoints.append(QPointF(row.time, row.maxLinearVelocity * scale));
        }
    }
    speed->replace(speedPoints);
    maximum->replace(maximumPoints);
    QVector<QPointF> sent;
    for (const auto& point : result.setPoints) {
        if (point.time <= untilTime && std::isfinite(point.time) && std::isfinite(point.value)) {
            sent.append(QPointF(point.time, point.value * scale));
        }
    }
    setPoints->replace(sent);
    relaid = showEarlierRuns(scale, time, value) || relaid;

    // One colour per zone, none of the fixed series'; a zone entered again keeps its
    // colour and its one legend entry.
    static const QColor kZoneColours[] = {{255, 127, 14},  {148, 103, 189}, {140, 86, 75},
                                          {227, 119, 194}, {188, 189, 34},  {23, 190, 207}};
    for (size_t i = entries_.size(); i < entries.size(); ++i) {
        const EntryMark& entry = entries[i];
        auto* mark = new QLineSeries(chart_);
        mark->setName(QObject::tr("Zone %1 entry").arg(entry.zone));
        const size_t colours = sizeof(kZoneColours) / sizeof(kZoneColours[0]);
        const long index = (static_cast<long>(entry.zone) - 1) % static_cast<long>(colours);
        mark->setColor(kZoneColours[index < 0 ? index + colours : index]);
        mark->append(entry.time, 0.0);
        mark->append(entry.time, entry.limit * scale);
        chart_->addSeries(mark);
        mark->attachAxis(time);
        mark->attachAxis(value);
        const bool named =
            std::any_of(entries_.begin(), entries_.end(),
                        [&entry](const EntryMark& m) { return m.zone == entry.zone; });
        if (named) {
            for (auto* marker : chart_->legend()->markers(mark)) marker->setVisible(false);
        }
        entries_.push_back(entry);
        relaid = true;
    }
    entryUnit_ = unit_;
    if (relaid) {
        // A series added leaves the legend's markers hidden until the legend is laid out
        // again, which Qt does later, after a paint in between: laid out here and now, the
        // legend is never painted without them.
        if (QGraphicsLayout* layout = chart_->legend()->layout()) layout->activate();
        if (QGraphicsLayout* layout = chart_->layout()) layout->activate();
    }
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    if (!trace.empty()) {
        start = trace.front().time;
        end = trace.back().time;
    }
    for (const auto& curve : earlier_) {
        for (const QPointF& p : curve) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
            start = std::min(start, p.x());
            end = std::max(end, p.x());
            top = std::max(top, p.y());
        }
    }
    if (trace.empty() && !(start <= end)) {
        // Nothing run yet: a second, up to the robot's maximum.
        time->setRange(0.0, 1.0);
        value->setRange(0.0, robotMaximum_ * scale);
        time->applyNiceNumbers();
        value->applyNiceNumbers();
        return;
    }
    const auto timeRange = axisRange(start, end, 1e-3);
    time->setRange(timeRange.first, timeRange.second);
    const auto valueRange = axisRange(0.0, top * scale * 1.1, 1e-3 * scale);
    value->setRange(valueRange.first, valueRange.second);
    // Rounded to nice numbers where that stays finite.
    for (QValueAxis* axis : {time, value}) {
        if (std::abs(axis->min()) < 1e300 && std::abs(axis->max()) < 1e300 &&
            axis->max() - axis->min() > 1e-300) {
            axis->applyNiceNumbers();
        }
    }
}

// Thins a run as show() does but leaves the speeds in m/s, the form setEarlierRuns needs because
// its curves are scaled when drawn.
QVector<QPointF> SpeedChart::speedCurve(const controller::RunResult& result) {
    const auto& trace = result.trace;
    const size_t step = std::max<size_t>(1, trace.size() / kMostPoints);
    QVector<QPointF> points;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (i % step != 0 && i + 1 != trace.size()) continue;
        const auto& row = trace[i];
        if (std::isfinite(row.time) && std::isfinite(row.speed)) {
            points.append(QPointF(row.time, row.speed));
        }
    }
    return points;
}

// The flag makes the next show() rebuild the grey curves, even if the unit is the same.
void SpeedChart::setEarlierRuns(std::vector<QVector<QPointF>> curves) {
    earlier_ = std::move(curves);
    earlierChanged_ = true;
}

bool SpeedChart::showEarlierRuns(double scale, QValueAxis* time, QValueAxis* value) {
    // Made again only when the curves or the unit change: show() runs at every frame of a
    // playback, and the earlier runs do not move.
    if (!earlierChanged_ && earlierUnit_ == unit_) return false;
    const auto series = chart_->series();
    for (int i = 3 + earlierSeries_ - 1; i >= 3; --i) {
        chart_->removeSeries(series[i]);
        delete series[i];
    }
    earlierSeries_ = 0;
    for (const auto& curve : earlier_) {
        auto* line = new QLineSeries(chart_);
        line->setName(QObject::tr("TCP speed, earlier runs"));
        line->setColor(QColor(170, 170, 170));
        QVector<QPointF> points;
        points.reserve(curve.size());
        for (const QPointF& p : curve) {
            if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                points.append(QPointF(p.x(), p.y() * scale));
            }
        }
        line->replace(points);
        chart_->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(value);
        if (earlierSeries_ > 0) {
            for (auto* marker : chart_->legend()->markers(line)) marker->setVisible(false);
        }
        ++earlierSeries_;
    }
    earlierUnit_ = unit_;
    earlierChanged_ = false;
    return true;
}

// Throws std::runtime_error when the image cannot be saved.
void SpeedChart::writePng(const controller::RunResult& result, const std::string& path) {
    const QImage image = render(result, QSize(1200, 650));
    if (!image.save(QString::fromStdString(path), "PNG")) {
        throw std::runtime_error(path + ": the plot could not be written");
    }
}

QImage SpeedChart::render(const controller::RunResult& result, const QSize& size) {
    SpeedChart chart;
    // An infinite time limit cuts nothing off. This is a fresh chart, so units, robot maximum and
    // earlier runs set on another chart do not appear.
    chart.show(result, std::numeric_limits<double>::infinity());
    // Drawn from a scene of its own: a view that is never shown lays nothing out.
    QGraphicsScene scene;
    // addItem makes the scene the owner, so the chart must be released first or it would be
    // deleted twice.
    QChart* drawn = chart.release();
    scene.addItem(drawn);
    drawn->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    // Layout requests wait in the event queue; without delivering them the chart would be painted
    // before it is laid out.
    QCoreApplication::sendPostedEvents();
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    return image;
}

}  // namespace host
}  // namespace quarvel
