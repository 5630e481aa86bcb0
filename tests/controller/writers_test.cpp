// The trace CSV and the PNG chart of a run.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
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

TEST(WritePlotPng, DrawsSpeedLimitAndZoneOccupancy) {
    guiApplication();
    Simulator simulator(
        loadProgram(testing::sourceFile("examples/approach.json")),
        testing::readText(testing::sourceFile("tests/controller/data/monitor_one_zone.lua")),
        testing::testOptions());
    const RunResult result = simulator.run();
    ASSERT_TRUE(result.ok()) << result.error;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("plot.png").toStdString();
    writePlotPng(result, path);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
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

}  // namespace
}  // namespace controller
}  // namespace quarvel
