// Pose composition and conversion cost, each reported against a closed-form baseline.
//
// The baseline composes two poses the cheapest way: Euler angles to rotation matrices, one matrix
// product, angles back with atan2, no quaternion and no decomposition. Every benchmark adds the
// counter "x_baseline": its own CPU time per call divided by the baseline's, measured in the same
// process on the same inputs, right after it.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;

namespace {

using Pose = std::vector<double>;
using Transform3d = Eigen::Transform<double, 3, 2, 0>;

// Thread CPU time in nanoseconds: the machine is shared, and wall time would charge other
// processes' time slices to whichever benchmark happened to run beside them.
double cpuNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

constexpr std::size_t kInputs = 1024;  // power of two, cycled through with a mask

const std::vector<Pose>& poses() {
    static const std::vector<Pose> all = [] {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> pos(-1.0, 1.0);
        std::uniform_real_distribution<double> ang(-3.0, 3.0);
        std::vector<Pose> v(kInputs);
        for (Pose& p : v) p = {pos(gen), pos(gen), pos(gen), ang(gen), ang(gen), ang(gen)};
        return v;
    }();
    return all;
}

// The library's own closed form: R = Rz(rz) * Ry(ry) * Rx(rx) straight from sines and cosines.
void rotationClosedForm(const double* rpy, double r[3][3]) {
    lumo::robot_math::eulerToRotation(rpy, r);
}

// Closed-form composition with the same result type as pose_trans.
Pose baselineCompose(const Pose& a, const Pose& b) {
    double ra[3][3];
    double rb[3][3];
    rotationClosedForm(&a[3], ra);
    rotationClosedForm(&b[3], rb);
    double m[3][3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = ra[i][0] * rb[0][j] + ra[i][1] * rb[1][j] + ra[i][2] * rb[2][j];
        }
        t[i] = ra[i][0] * b[0] + ra[i][1] * b[1] + ra[i][2] * b[2] + a[i];
    }
    const double ry = std::atan2(-m[2][0], std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]));
    return {t[0], t[1], t[2], std::atan2(m[2][1], m[2][2]), ry, std::atan2(m[1][0], m[0][0])};
}

// Baseline CPU nanoseconds per call over the given number of calls: best of three runs.
double baselineNanoseconds(std::size_t calls) {
    const std::vector<Pose>& in = poses();
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const double start = cpuNanoseconds();
        for (std::size_t i = 0; i < calls; ++i) {
            Pose r = baselineCompose(in[i & (kInputs - 1)], in[(i + 1) & (kInputs - 1)]);
            benchmark::DoNotOptimize(r.data());
            benchmark::ClobberMemory();
        }
        best = std::min(best, (cpuNanoseconds() - start) / static_cast<double>(calls));
    }
    return best;
}

// Runs body(i) in the benchmark loop and adds its ratio to the baseline. The baseline is timed
// right after the loop, so that both figures see the same load on a shared machine.
template <typename Body>
void runAgainstBaseline(benchmark::State& state, Body body) {
    std::size_t i = 0;
    const double start = cpuNanoseconds();
    for (auto _ : state) {
        body(i);
        ++i;
    }
    const double elapsed = cpuNanoseconds() - start;
    if (state.iterations() > 0) {
        const std::size_t calls = std::clamp<std::size_t>(state.iterations(), 1000, 100000);
        state.counters["x_baseline"] =
            elapsed / static_cast<double>(state.iterations()) / baselineNanoseconds(calls);
    }
}

template <typename T>
void keep(T& result) {
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
}

void BM_Baseline_ClosedFormCompose(benchmark::State& state) {
    const std::vector<Pose>& in = poses();
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = baselineCompose(in[i & (kInputs - 1)], in[(i + 1) & (kInputs - 1)]);
        keep(r);
    });
}

void BM_pose_trans(benchmark::State& state) {
    const std::vector<Pose>& in = poses();
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = rm::pose_trans(in[i & (kInputs - 1)], in[(i + 1) & (kInputs - 1)]);
        keep(r);
    });
}

void BM_pose_inverse(benchmark::State& state) {
    const std::vector<Pose>& in = poses();
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = rm::pose_inverse(in[i & (kInputs - 1)]);
        keep(r);
    });
}

void BM_pose_sub(benchmark::State& state) {
    const std::vector<Pose>& in = poses();
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = rm::pose_sub(in[i & (kInputs - 1)], in[(i + 1) & (kInputs - 1)]);
        keep(r);
    });
}

// Rigid input: the linear part is a rotation to rounding.
void BM_from_matrix_rigid(benchmark::State& state) {
    std::vector<Transform3d> in;
    for (const Pose& p : poses()) in.push_back(rm::to_matrix(p));
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = rm::from_matrix(in[i & (kInputs - 1)]);
        keep(r);
    });
}

// Scaled and sheared input: the rotation factor needs the full decomposition.
void BM_from_matrix_scaled(benchmark::State& state) {
    Eigen::Matrix3d distortion;
    distortion << 1.2, 0.1, 0.0, 0.1, 0.9, 0.05, 0.0, 0.05, 1.1;
    std::vector<Transform3d> in;
    for (const Pose& p : poses()) {
        Transform3d t = rm::to_matrix(p);
        t.linear() = t.linear() * distortion;
        in.push_back(t);
    }
    runAgainstBaseline(state, [&](std::size_t i) {
        Pose r = rm::from_matrix(in[i & (kInputs - 1)]);
        keep(r);
    });
}

void BM_interpolate_pose(benchmark::State& state) {
    const std::vector<Pose>& in = poses();
    runAgainstBaseline(state, [&](std::size_t i) {
        const double t = static_cast<double>(i & 63) / 63.0;
        Pose r = rm::interpolate_pose(in[i & (kInputs - 1)], in[(i + 1) & (kInputs - 1)], t);
        keep(r);
    });
}

}  // namespace

BENCHMARK(BM_Baseline_ClosedFormCompose);
BENCHMARK(BM_pose_trans);
BENCHMARK(BM_pose_inverse);
BENCHMARK(BM_pose_sub);
BENCHMARK(BM_from_matrix_rigid);
BENCHMARK(BM_from_matrix_scaled);
BENCHMARK(BM_interpolate_pose);
