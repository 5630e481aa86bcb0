// The 3D view's frame time under a display (run it under xvfb-run on a headless machine):
// one box changes colour, and the next frame is captured, with 5 and 100 boxes in the scene;
// the built-in arm moves (as it follows a program run), with 5 boxes beside it; five zones
// with and without their slow-down shells, as the camera turns and as one zone changes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <map>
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
        // Ten boxes to a row, 0.1 m apart; i / 10 is an integer division that gives the row. Box
        // 23 lands at x = -0.2, y = -0.3.
        const double x = 0.1 * (i % 10) - 0.5, y = 0.1 * (i / 10) - 0.5;
        view.addCube("Zone_" + std::to_string(i), {x, y, 0.1, 0, 0, 0.3}, {0.08, 0.08, 0.2},
                     {0.3, 0.6, 1.0, 0.2}, 0);
    }
    // The first capture comes before the loop, so that setting up the scene is not timed, and a
    // null image shows that there is nothing to measure.
    if (view.captureSettled().isNull()) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The first pass uses 1.0 against the 0.3 of the setup, and later passes alternate, so
        // every captured frame follows a real colour change.
        const double red = (++n % 2) ? 1.0 : 0.3;
        // Pose and size repeat those that the setup loop gave box 0, so that only the colour
        // differs.
        view.addCube("Zone_0", {-0.5, -0.5, 0.1, 0, 0, 0.3}, {0.08, 0.08, 0.2},
                     {red, 0.6, 1.0, 0.2}, 0);
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
// Wall time is reported because waiting for a frame would not show up in this thread's CPU time.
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
    // The arm is checked as well as the frame, because the loop and the home pose below
    // dereference it.
    if (view.captureSettled().isNull() || !arm) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    std::vector<double> joints = arm->model().description().home;
    int n = 0;
    for (auto _ : state) {
        // Only the first joint moves, from 0.01 to 0.99 rad in steps of 0.01; every hundredth pass
        // takes it back to 0. The others stay at home.
        joints[0] = 0.01 * (++n % 100);
        arm->setJoints(joints);
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
BENCHMARK(BM_FrameWithArmMoving)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five zones of the node's page and the arm, with their shells (argument 1) or without (0).
bool fiveZones(RenderView3D& view, bool shells) {
    view.setRobot(quarvel::host::builtInRobot());
    QWidget* widget = view.widget();
    widget->resize(800, 600);
    widget->show();
    std::map<std::string, double> distances;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Zone_" + std::to_string(i);
        view.addCube(name, {0.25 * i - 0.5, -0.45, 0.1, 0, 0, 0.3}, {0.15, 0.15, 0.2},
                     {0.3, 0.6, 1.0, 0.2}, 0);
        // Every zone gets its own distance, from 0.05 m for the first to 0.13 m for the fifth,
        // keyed by the name it was added under.
        distances[name] = 0.05 + 0.02 * i;
    }
    view.setSlowDownDistances(distances);
    view.setSlowDownShellsShown(shells);
    // The capture must come first: the shell count is read only after a frame has settled, and &&
    // skips it when there is none.
    return !view.captureSettled().isNull() && view.slowDownShellsDrawn() == (shells ? 5u : 0u);
}

void BM_FrameTurningWithShells(benchmark::State& state) {
    RenderView3D view;
    if (!fiveZones(view, state.range(0) != 0)) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The turns alternate in sign, so the camera swings between two views instead of drifting,
        // and long and short runs time the same pictures.
        view.camera().orbit((++n % 2) ? 1.0f : -1.0f, 0.0f);
        view.applyCamera();
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
BENCHMARK(BM_FrameTurningWithShells)
    ->ArgName("shells")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FrameAfterZoneChangeWithShells(benchmark::State& state) {
    RenderView3D view;
    if (!fiveZones(view, state.range(0) != 0)) {
        state.SkipWithError("no OpenGL frame: run under a display (xvfb-run)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const double red = (++n % 2) ? 1.0 : 0.3;
        // Repeats the pose and size that fiveZones gave zone 0 (0.25 * 0 - 0.5 = -0.5), so the
        // zone changes colour without moving. Keep the two in step.
        view.addCube("Zone_0", {-0.5, -0.45, 0.1, 0, 0, 0.3}, {0.15, 0.15, 0.2},
                     {red, 0.6, 1.0, 0.2}, 0);
        benchmark::DoNotOptimize(view.captureFrame(5000));
    }
}
BENCHMARK(BM_FrameAfterZoneChangeWithShells)
    ->ArgName("shells")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Leaves the choice of Qt platform to the environment, since the frames need OpenGL. The
// application must be constructed before any benchmark creates its view.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
