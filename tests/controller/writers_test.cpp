// The trace CSV and the PNG chart of a run.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

RunResult twoRowRun() {
    RunResult result;
    result.cycle = 0.002;
    result.trace.push_back({0.0, {0.5, -0.6, 0.3}, 0.0, 1.5, 0, RuntimeState::Stopped});
    result.trace.push_back({0.002, {0.5, -0.19999, 0.3}, 0.24, 0.24, 1, RuntimeState::Running});
    return result;
}

TEST(WriteTraceCsv, WritesAHeaderAndOneRowPerCycle) {
    std::ostringstream out;
    writeTraceCsv(twoRowRun(), out);
    EXPECT_EQ(out.str(),
              "time_s,x_m,y_m,z_m,speed_mps,max_linear_velocity_mps,zone\n"
              "0.000000,0.500000,-0.600000,0.300000,0.000000,1.500000,0\n"
              "0.002000,0.500000,-0.199990,0.300000,0.240000,0.240000,1\n");
}

TEST(WriteTraceCsv, LeavesTheStreamFormatAsItWas) {
    std::ostringstream out;
    writeTraceCsv(twoRowRun(), out);
    out << 0.5;
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "\n0.5");
}

TEST(WriteTraceCsv, FailsOnAnUnwritablePath) {
    EXPECT_THROW(writeTraceCsv(twoRowRun(), std::string("/nonexistent/dir/trace.csv")),
                 std::runtime_error);
}

QGuiApplication& guiApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "controller_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

// The chart of `result`, written to a file and read back; a null image when that fails.
QImage plotImage(const RunResult& result) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const std::string path = dir.filePath("plot.png").toStdString();
    writePlotPng(result, path);
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(path), "PNG"));
    return image;
}

TEST(WritePlotPng, DrawsSpeedLimitAndZoneOccupancy) {
    guiApplication();
    Simulator simulator(
        loadProgram(testing::sourceFile("examples/approach.json")),
        testing::readText(testing::sourceFile("tests/controller/data/monitor_one_zone.lua")),
        testing::testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;

    const QImage image = plotImage(result);
    EXPECT_EQ(image.size(), QSize(1200, 650));

    // The curves' and the shading's colours are all there.
    bool speedCurve = false;
    bool limitCurve = false;
    bool shading = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            speedCurve = speedCurve || c == QColor(31, 90, 200);
            limitCurve = limitCurve || c == QColor(210, 40, 40);
            shading = shading ||
                      (c.green() > c.red() + 20 && c.green() > c.blue() + 20 && c.green() > 200);
        }
    }
    EXPECT_TRUE(speedCurve);
    EXPECT_TRUE(limitCurve);
    EXPECT_TRUE(shading);

    EXPECT_THROW(writePlotPng(result, "/nonexistent/dir/plot.png"), std::runtime_error);
}

struct DegenerateRun {
    const char* name;
    double speed;  // TCP speed and maximum linear velocity of every row, m/s
    double cycle;  // s
};

void PrintTo(const DegenerateRun& value, std::ostream* out) { *out << value.name; }

class WritePlotPngRange : public ::testing::TestWithParam<DegenerateRun> {};

// The axes' tick loops end whatever the values: tiny, huge, not finite.
TEST_P(WritePlotPngRange, EndsAndWritesTheChart) {
    guiApplication();
    RunResult result;
    result.cycle = GetParam().cycle;
    for (int i = 0; i < 20; ++i) {
        result.trace.push_back({i * GetParam().cycle,
                                {0.5, 0.0, 0.3},
                                GetParam().speed,
                                GetParam().speed,
                                0,
                                RuntimeState::Running});
    }
    result.zones.push_back({1, {}, {0.1, 0.1, 0.1}, GetParam().speed, GetParam().speed});
    result.zoneEntries.push_back({1, GetParam().cycle, GetParam().speed, GetParam().speed, {}});
    const QImage image = plotImage(result);
    EXPECT_EQ(image.size(), QSize(1200, 650));
}

INSTANTIATE_TEST_SUITE_P(
    Values, WritePlotPngRange,
    ::testing::Values(
        DegenerateRun{"TinySpeed", 1e-300, 0.002}, DegenerateRun{"SubnormalSpeed", 4.9e-324, 0.002},
        DegenerateRun{"HugeSpeed", 1e308, 0.002},
        DegenerateRun{"InfiniteSpeed", std::numeric_limits<double>::infinity(), 0.002},
        DegenerateRun{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0.002},
        DegenerateRun{"TinyCycle", 0.25, 1e-300}, DegenerateRun{"HugeCycle", 0.25, 1e307}),
    [](const ::testing::TestParamInfo<DegenerateRun>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace controller
}  // namespace quarvel
