// The chart of a program run, as the window and `pendant simulate --plot` draw it: the
// curves of a real run, a run played up to a moment, and axes that stay finite whatever
// the values (tiny, huge, not finite).

#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "quarvel/host/window/speed_chart.h"

using namespace quarvel;
using namespace quarvel::host;

namespace {

// The example program through the example zone, with the monitor the node writes.
controller::RunResult approachRun() {
    const std::string source = qEnvironmentVariable("QUARVEL_SOURCE_DIR").toStdString();
    auto installation = testfiles::loadedBundle().open(std::make_shared<InstallationDocument>(
        InstallationDocument::load(source + "/examples/approach_installation.json")));
    controller::Simulator simulator(controller::loadProgram(source + "/examples/approach.json"),
                                    installation->generateScript().text());
    return simulator.run();
}

int points(QtCharts::QChart* chart, int series) {
    return static_cast<QtCharts::QXYSeries*>(chart->series()[series])->count();
}

}  // namespace

class TestSpeedChart : public QObject {
    Q_OBJECT

private slots:
    void drawsTheRunsCurvesAndPoints();
    void growsAsTheRunPlays();
    void axesStayFinite_data();
    void axesStayFinite();
    void unwritablePlotNamesTheFile();
};

void TestSpeedChart::drawsTheRunsCurvesAndPoints() {
    const auto result = approachRun();
    QVERIFY2(result.ok(), result.error.c_str());
    const QImage image = SpeedChart::render(result, QSize(1200, 650));
    QCOMPARE(image.size(), QSize(1200, 650));
    bool speedCurve = false, limitCurve = false, entry = false;
    for (int y = 0; y < image.height(); y += 1) {
        for (int x = 0; x < image.width(); x += 1) {
            const QColor c = image.pixelColor(x, y);
            speedCurve = speedCurve || (c.blue() > 150 && c.red() < 80);
            limitCurve = limitCurve || (c.red() > 180 && c.green() < 80 && c.blue() < 80);
            entry = entry || (c.red() > 230 && c.green() > 90 && c.green() < 140 && c.blue() < 40);
        }
    }
    QVERIFY(speedCurve);
    QVERIFY(limitCurve);
    QVERIFY(entry);
}

void TestSpeedChart::growsAsTheRunPlays() {
    const auto result = approachRun();
    SpeedChart chart;
    chart.show(result, 0.7);  // after some set-points, before the zone entry
    const auto sent = std::count_if(result.setPoints.begin(), result.setPoints.end(),
                                    [](const auto& point) { return point.time <= 0.7; });
    QVERIFY(sent >= 1);
    QVERIFY(sent < static_cast<long>(result.setPoints.size()));
    QCOMPARE(points(chart.chart(), 2), static_cast<int>(sent));
    QCOMPARE(chart.chart()->series().size(), 3);
    const int early = points(chart.chart(), 0);
    chart.show(result, std::numeric_limits<double>::infinity());
    QVERIFY(points(chart.chart(), 0) > early);
    QCOMPARE(points(chart.chart(), 2), static_cast<int>(result.setPoints.size()));
    QCOMPARE(chart.chart()->series().size(), 3 + static_cast<int>(result.zoneEntries.size()));
    // The axes cover the whole run from the start, so that they stay put while it plays.
    auto* time = static_cast<QtCharts::QValueAxis*>(chart.chart()->axes(Qt::Horizontal)[0]);
    QVERIFY(time->max() >= result.trace.back().time);
}

void TestSpeedChart::axesStayFinite_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("cycle");
    QTest::newRow("tiny speed") << 1e-300 << 0.002;
    QTest::newRow("subnormal speed") << 4.9e-324 << 0.002;
    QTest::newRow("huge speed") << 1e308 << 0.002;
    QTest::newRow("infinite speed") << std::numeric_limits<double>::infinity() << 0.002;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.002;
    QTest::newRow("tiny cycle") << 0.25 << 1e-300;
    QTest::newRow("huge cycle") << 0.25 << 1e307;
}

void TestSpeedChart::axesStayFinite() {
    QFETCH(double, speed);
    QFETCH(double, cycle);
    controller::RunResult result;
    result.cycle = cycle;
    for (int i = 0; i < 20; ++i) {
        result.trace.push_back(
            {i * cycle, {0.5, 0.0, 0.3}, speed, speed, 0, controller::RuntimeState::Running});
    }
    result.zoneEntries.push_back({1, cycle, speed, speed, {}});
    result.setPoints.push_back({cycle, speed});
    SpeedChart chart;
    chart.show(result, std::numeric_limits<double>::infinity());
    for (auto* axis : chart.chart()->axes()) {
        auto* value = static_cast<QtCharts::QValueAxis*>(axis);
        QVERIFY(std::isfinite(value->min()) && std::isfinite(value->max()));
        QVERIFY(value->max() > value->min());
    }
    QCOMPARE(SpeedChart::render(result, QSize(600, 300)).size(), QSize(600, 300));
}

void TestSpeedChart::unwritablePlotNamesTheFile() {
    controller::RunResult result;
    try {
        SpeedChart::writePng(result, "/nonexistent/dir/plot.png");
        QFAIL("no error");
    } catch (const std::runtime_error& e) {
        QVERIFY(QString(e.what()).startsWith("/nonexistent/dir/plot.png"));
    }
}

QUARVEL_TEST_MAIN(TestSpeedChart)
#include "test_speed_chart.moc"
