// Cost of the heavier geometry routines: the fixed-point TCP calibration on 4, 10 and 50 flange
// poses, sampled straight and circular paths of 10,000 poses, and six-joint forward kinematics.

#include <benchmark/benchmark.h>
#include <ceres/ceres.h>

#include <cmath>
#include <random>
#include <vector>

#include "robot_math/robot_math.h"

namespace rm = lumo::robot_math;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Transform3d = Eigen::Transform<double, 3, 2, 0>;

// The true tool offset and touched point, in metres. noisyFlanges builds its poses from them, and
// BM_CalibrateTcp measures its errors against them.
const Eigen::Vector3d kTcp(0.012, -0.031, 0.145);
const Eigen::Vector3d kPoint(0.45, 0.12, 0.08);

// Flanges turned by up to 60 degrees about the point from a tool-down orientation, with 1 mm of
// Gaussian noise on their positions.
rm::FlangeTransforms noisyFlanges(int count) {
    // The fixed seed restarts the sequence on every call, so repeated runs calibrate on the same
    // poses and the 4-pose set is the start of the 10-pose set.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1e-3);
    // Half a turn about x maps the flange's z axis (0, 0, 1) to (0, 0, -1).
    const Eigen::Matrix3d down =
        Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitX()).toRotationMatrix();
    rm::FlangeTransforms flanges;
    for (int i = 0; i < count; ++i) {
        const Eigen::Vector3d axis = Eigen::Vector3d(unit(rng), unit(rng), unit(rng)).normalized();
        Transform3d F = Transform3d::Identity();
        F.linear() = Eigen::AngleAxisd(unit(rng) * kPi / 3, axis).toRotationMatrix() * down;
        // The tool tip lies at R * tcp + translation. Solving for the translation that puts it on
        // kPoint gives kPoint - R * kTcp, so without the noise every flange would touch the point
        // exactly.
        F.translation() =
            kPoint - F.linear() * kTcp + Eigen::Vector3d(noise(rng), noise(rng), noise(rng));
        flanges.push_back(F);
    }
    return flanges;
}

// The same problem as calibrateTcp builds, solved once more to read the iteration count that its
// result does not carry.
ceres::Solver::Summary solveForSummary(const rm::FlangeTransforms& flanges, Eigen::Vector3d* tcp) {
    // Starts from zero like the two guesses that BM_CalibrateTcp passes to calibrateTcp; another
    // start could take a different number of iterations.
    double t[3] = {0, 0, 0};
    double p[3] = {0, 0, 0};
    ceres::Problem problem;
    for (const auto& F : flanges) {
        const Eigen::Matrix3d R = F.rotation();
        Eigen::Vector3d aa;
        // Ceres reads the nine values column by column, which is Eigen's default storage order, so
        // R.data() can be passed without a transpose.
        ceres::RotationMatrixToAngleAxis(R.data(), aa.data());
        // Each flange adds three residuals on the same two blocks t and p, so 4 flanges give 12
        // equations for 6 unknowns. The problem owns the cost function, which owns the estimator,
        // so neither is deleted here. The null loss leaves the residuals plainly squared.
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<rm::ToolPointEstimator, 3, 3, 3>(
                                     new rm::ToolPointEstimator(aa, F.translation())),
                                 nullptr, t, p);
    }
    ceres::Solver::Summary summary;
    ceres::Solve(ceres::Solver::Options(), &problem, &summary);
    *tcp = Eigen::Vector3d(t[0], t[1], t[2]);
    return summary;
}

void BM_CalibrateTcp(benchmark::State& state) {
    const rm::FlangeTransforms flanges = noisyFlanges(static_cast<int>(state.range(0)));
    rm::TcpCalibrationResult result{};
    for (auto _ : state) {
        result = rm::calibrateTcp(flanges, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
        benchmark::DoNotOptimize(result);
    }
    Eigen::Vector3d tcp;
    // Solved after the timed loop, so this second solve does not count in the reported time.
    const ceres::Solver::Summary summary = solveForSummary(flanges, &tcp);
    state.counters["iterations"] = summary.num_successful_steps + summary.num_unsuccessful_steps;
    // Guards the iteration count: a 0 here means that solveForSummary ended at another offset than
    // calibrateTcp, and its iterations do not describe the timed call.
    state.counters["same_solution"] = (tcp - result.tcp).norm() < 1e-12 ? 1 : 0;
    state.counters["converged"] = result.converged ? 1 : 0;
    // Metres to millimetres: an error of 0.0005 m reads 0.5. The noise on the flanges keeps it
    // from being zero even after a converged solve.
    state.counters["tcp_error_mm"] = 1e3 * (result.tcp - kTcp).norm();
    state.counters["point_error_mm"] = 1e3 * (result.point - kPoint).norm();
}
BENCHMARK(BM_CalibrateTcp)->Arg(4)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_PathMovel10k(benchmark::State& state) {
    // A length of 9999 sampled every 1 gives 9999 samples plus the end pose.
    const std::vector<double> p1 = {0, 0, 0, 0, 0, 0};
    // The angles change along with the position, so the path has orientations to interpolate as
    // well.
    const std::vector<double> p2 = {9999, 0, 0, 0.3, -0.2, 1.0};
    std::size_t poses = 0;
    for (auto _ : state) {
        const auto path = rm::pathMovel(p1, 0.0, p2, 0.0, 1.0);
        poses = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["poses"] = static_cast<double>(poses);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(poses));
}
BENCHMARK(BM_PathMovel10k)->Unit(benchmark::kMillisecond);

void BM_PathMovec10k(benchmark::State& state) {
    // Half a turn sampled every pi / 9999.5: 10,000 poses, p3 itself excluded.
    const std::vector<double> p1 = {1, 0, 0, 0, 0, 0};
    // The three points lie on the unit circle about the origin, where arc length equals angle and
    // half a turn is pi long.
    const std::vector<double> p2 = {0, 1, 0, 0.1, 0, 0.5};
    const std::vector<double> p3 = {-1, 0, 0, 0.2, 0, 1.0};
    std::size_t poses = 0;
    for (auto _ : state) {
        // pi divided by the step is 9999.5, so samples 0 to 9999 fit. The last one falls half a
        // step before p3, which keeps rounding from adding or dropping a pose.
        const auto path = rm::pathMovec(p1, 0.0, p2, p3, 0.0, kPi / 9999.5);
        poses = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["poses"] = static_cast<double>(poses);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(poses));
}
BENCHMARK(BM_PathMovec10k)->Unit(benchmark::kMillisecond);

void BM_ForwardKinematicsSixJoints(benchmark::State& state) {
    const std::vector<std::vector<double>> params = {
        {0, -kPi / 2, 0, -kPi / 2, kPi / 2, -kPi / 2},
        {0, 0, 0.4, 0.05, 0, 0},
        {0.3, 0, 0, 0.38, 0, 0.08},
        {0, -kPi / 2, 0, 0, 0, 0},
    };
    const std::vector<double> q = {0.1, -0.4, 0.7, 1.2, -0.5, 0.9};
    const std::vector<double> tool = {0, 0, 0.1, 0, 0, 0};
    // The same vector is handed to every call, so the timed loop constructs no new one.
    std::vector<double> out;
    for (auto _ : state) {
        const int code = rm::forwardKinematics(out, q, tool, params, {}, -1);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ForwardKinematicsSixJoints)->Unit(benchmark::kMicrosecond);

}  // namespace
