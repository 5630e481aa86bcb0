#include "pose_math.h"

#include <Eigen/Core>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarvel {
namespace controller {

namespace {

// Below this, cos(ry) is taken as zero: the pitch singularity, where rx and rz turn about the
// same axis and only their difference is defined.
constexpr double kSingularCosine = 1e-12;

// R = Rz(rz)·Ry(ry)·Rx(rx), multiplied out.
Eigen::Matrix3d computeRotation(const Pose& p) {
    const double cr = std::cos(p[3]), sr = std::sin(p[3]);
    const double cp = std::cos(p[4]), sp = std::sin(p[4]);
    const double cy = std::cos(p[5]), sy = std::sin(p[5]);
    Eigen::Matrix3d r;
    r << cp * cy, sr * sp * cy - cr * sy, cr * sp * cy + sr * sy,  //
        cp * sy, cr * cy + sr * sp * sy, cr * sp * sy - sr * cy,   //
        -sp, sr * cp, cr * cp;
    return r;
}

// A monitor turns the same few poses (its zones' centres and their inverses, the TCP of the
// cycle) into rotations over and over; the trigonometry dominated a simulated cycle. Each
// thread remembers recent results, keyed by the exact bits of their input.
template <std::size_t N, typename Value>
class RecentResults {
public:
    template <typename Compute>
    const Value& get(const double* key, Compute&& compute) {
        std::uint64_t bits[N];
        std::memcpy(bits, key, sizeof bits);
        std::uint64_t hash = 0;
        for (std::uint64_t b : bits) {
            hash = (hash ^ b) * 0x100000001B3ULL;
        }
        Entry& entry = entries_[(hash ^ (hash >> 29)) % kSlots];
        if (!entry.used || std::memcmp(entry.key, bits, sizeof bits) != 0) {
            std::memcpy(entry.key, bits, sizeof bits);
            entry.value = compute();
            entry.used = true;
        }
        return entry.value;
    }

private:
    static constexpr std::size_t kSlots = 32;
    struct Entry {
        std::uint64_t key[N];
        Value value;
        bool used = false;
    };
    std::array<Entry, kSlots> entries_{};
};

const Eigen::Matrix3d& rotation(const Pose& p) {
    thread_local RecentResults<3, Eigen::Matrix3d> recent;
    return recent.get(&p[3], [&] { return computeRotation(p); });
}

Pose toPose(const Eigen::Matrix3d& r, const Eigen::Vector3d& t) {
    const double cosPitch = std::hypot(r(0, 0), r(1, 0));
    const double pitch = std::atan2(-r(2, 0), cosPitch);
    double roll = 0.0;
    double yaw = 0.0;
    if (cosPitch < kSingularCosine) {
        // With ry = ±π/2 the matrix holds R01 = −sin(rz ∓ rx) and R11 = cos(rz ∓ rx): roll is
        // set to zero and yaw takes the one angle that is defined.
        yaw = std::atan2(-r(0, 1), r(1, 1));
    } else {
        roll = std::atan2(r(2, 1), r(2, 2));
        yaw = std::atan2(r(1, 0), r(0, 0));
    }
    return {t.x(), t.y(), t.z(), roll, pitch, yaw};
}

Eigen::Vector3d position(const Pose& p) { return {p[0], p[1], p[2]}; }

}  // namespace

Pose poseTrans(const Pose& a, const Pose& b) {
    const Eigen::Matrix3d ra = rotation(a);
    const Eigen::Matrix3d rb = rotation(b);
    return toPose(ra * rb, ra * position(b) + position(a));
}

Pose poseInverse(const Pose& p) {
    thread_local RecentResults<6, Pose> recent;
    return recent.get(p.data(), [&] {
        const Eigen::Matrix3d inverse = rotation(p).transpose();
        return toPose(inverse, -(inverse * position(p)));
    });
}

}  // namespace controller
}  // namespace quarvel
