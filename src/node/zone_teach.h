#pragma once

#include <array>
#include <vector>

// Teaching a zone's box from where the robot's TCP is: the arithmetic alone, without the node
// or any widget. Poses are {x, y, z, rx, ry, rz} in the robot's base frame, metres and
// radians; only the TCP's position counts, its orientation is ignored. Faces are measured, as
// a zone's faces are, along the axes of the zone's frame from that frame's origin, and the
// frame is taken where it is now: a zone taught on a frame that has moved since the zone was
// placed follows the frame's present pose.
namespace zone_teach {

// x_plus, x_minus, y_plus, y_minus, z_plus, z_minus (ReduceInstallationNode::CubeBoundary's
// order), metres.
using Faces = std::array<double, 6>;

// Why a teach gives no faces; None when it gives them.
enum class Refusal {
    None,
    NoFrame,      // the frame pose is not six finite values
    NoTcp,        // the TCP pose is not six finite values
    BeyondRange,  // a face would lie farther than the limit from the frame's origin
    NoSize,       // the box would be thinner than the thinnest zone along one of the frame's axes
};

struct Result {
    Refusal refusal = Refusal::None;
    Faces faces{};  // all zero unless refusal is None
    bool ok() const { return refusal == Refusal::None; }
};

// The TCP's position in the frame: R^T (p_tcp - p_frame), three values (m). Empty when either
// pose is not six finite values.
std::vector<double> pointInFrame(const std::vector<double>& framePose,
                                 const std::vector<double>& tcpPose);

// "Centre here": the box keeps its extents (and which face lies on which side) and its centre
// moves to the TCP expressed in the frame. Refused when the frame or the TCP is not a pose,
// when a face would lie beyond +-limit (m, limit itself allowed), and when the box is thinner
// than `thinnest` (m) along some axis (a box of no size would still show and guard nothing,
// and one thinner than the figures the page shows could not be seen or corrected there).
Result centredAt(const Faces& faces, const std::vector<double>& framePose,
                 const std::vector<double>& tcpPose, double limit, double thinnest);

// Two corners: the box spans the two TCP positions along the frame's axes, each plus face at
// the larger coordinate and each minus face at the smaller, so the order of the corners does
// not matter. Refused as centredAt is, so also when the corners lie closer than `thinnest`
// along an axis (a jog in x and y alone leaves z apart by rounding only).
Result spannedBy(const std::vector<double>& framePose, const std::vector<double>& firstTcp,
                 const std::vector<double>& secondTcp, double limit, double thinnest);

}  // namespace zone_teach
