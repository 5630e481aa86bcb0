// The 3D view's frame time under a display (run it under xvfb-run on a headless machine):
// one box changes colour, and the next frame is captured, with 5 and 100 boxes in the scene;
// the built-in arm moves (as it follows a program run), with 5 boxes beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace {

using quarvel::host::RenderView3D;
using quarvel::host::RobotArm3D;

void BM_FrameAfterChange(benchmark::State& state) {
    RenderView3D view;
    QWidget* widget = view.widget();
    widget->resize(800, 600);
    widget->show();
    const int boxes = static_cast<int>(state.range(0));
    for (int i = 0; i < boxes; ++i) {
        const double x = 0.1 * (i % 10) - 0.5, y = 0.1 * (i / 10) - 0.5;
        view.addCube("Zone_" + std::to_string(i), {x, y, 0.1, 0, 0, 0.3}, {0.08, 0.08, 0.2},
                     {0.3, 0.6, 1.0, 0.2}, 0);
    }
    if (view.captureSettled().isNull()) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const double red = (++n % 2) ? 1.0 : 0.3;
        view.addCube("Zone_0", {-0.5, -0.5, 0.1, 0, 0, 0.3}, {0.08, 0.08, 0.2},
                     {red, 0.6, 1.0, 0.2}, 0);
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
BENCHMARK(BM_FrameAfterChange)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithArmMoving(benchmark::State& state) {
    RenderView3D view;
    view.setRobot(quarvel::host::builtInRobot());
    QWidget* widget = view.widget();
    widget->resize(800, 600);
    widget->show();
    for (int i = 0; i < 5; ++i) {
        view.addCube("Zone_" + std::to_string(i), {0.2 * i - 0.4, -0.4, 0.1, 0, 0, 0.3},
                     {0.15, 0.15, 0.2}, {0.3, 0.6, 1.0, 0.2}, 0);
    }
    RobotArm3D* arm = view.arm();
    if (view.captureSettled().isNull() || !arm) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    std::vector<double> joints = arm->model().description().home;
    int n = 0;
    for (auto _ : state) {
        joints[0] = 0.01 * (++n % 100);
        arm->setJoints(joints);
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
BENCHMARK(BM_FrameWithArmMoving)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
