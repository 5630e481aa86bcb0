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
// thread remembers recent results, keyed by the exact bits of their input, in a table of two
// ways per slot: the few keys of a monitor (angles of 0 and -0 among them) do not evict each
// other. A result remembered is the one computed for those bits, so it is the same as a fresh
// one.
template <std::size_t N, typename Value>
class RecentResults {
public:
    template <typename Compute>
    const Value& get(const double* key, Compute&& compute) {
        std::uint64_t bits[N];
        std::memcpy(bits, key, sizeof bits);
        // The products do not wait for each other; the rotation tells the places apart.
        std::uint64_t hash = 0;
        for (std::size_t i = 0; i < N; ++i) {
            hash = ((hash << 23) | (hash >> 41)) ^ (bits[i] * 0x9E3779B97F4A7C15ULL);
        }
        hash = (hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ULL;
        Slot& slot = slots_[hash >> (64 - kSlotBits)];
        for (Entry& entry : slot.ways) {
            if (entry.used && std::memcmp(entry.key, bits, sizeof bits) == 0) {
                return entry.value;
            }
        }
        // The older way makes room; the newer one stays.
        Entry& entry = slot.ways[slot.older];
        slot.older ^= 1;
        std::memcpy(entry.key, bits, sizeof bits);
        entry.value = compute();
        entry.used = true;
        return entry.value;
    }

private:
    static constexpr unsigned kSlotBits = 5;
    struct Entry {
        std::uint64_t key[N];
        Value value;
        bool used = false;
    };
    struct Slot {
        Entry ways[2];
        unsigned older = 0;
    };
    std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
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
    // The orientation of a·b depends on the two orientations alone: its angles are remembered
    // with a's rotation, which turns b's position.
    struct Composed {
        Eigen::Matrix3d ra;
        std::array<double, 3> angles;
    };
    thread_local RecentResults<6, Composed> recent;
    const double angles[6] = {a[3], a[4], a[5], b[3], b[4], b[5]};
    const Composed& composed = recent.get(angles, [&] {
        const Eigen::Matrix3d ra = rotation(a);
        const Eigen::Matrix3d rb = rotation(b);
        const Pose turned = toPose(ra * rb, Eigen::Vector3d::Zero());
        return Composed{ra, {turned[3], turned[4], turned[5]}};
    });
    const Eigen::Vector3d t = composed.ra * position(b) + position(a);
    return {t.x(), t.y(), t.z(), composed.angles[0], composed.angles[1], composed.angles[2]};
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
