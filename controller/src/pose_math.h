#pragma once

// The controller's own pose arithmetic, for the script built-ins and the zone tests. It is a
// separate implementation from the plug-in's math library on purpose: the simulator checks the
// plug-in's scripts against the controller's conventions instead of repeating the plug-in.
//
// A pose is {x, y, z, rx, ry, rz}: position in metres, orientation R = Rz(rz)·Ry(ry)·Rx(rx)
// (rotations about the fixed X, then Y, then Z axes), angles in radians. Results carry their
// angles in ry ∈ [−π/2, π/2] and rx, rz ∈ [−π, π]; at the pitch singularity (|ry| = π/2) rx is 0
// and rz carries the whole rotation about the vertical. Input angles may have any value.
// Non-finite input gives non-finite output; nothing throws.

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

// a·b: b given in the frame of a, expressed in a's reference frame.
Pose poseTrans(const Pose& a, const Pose& b);
// The inverse transform of p: poseTrans(p, poseInverse(p)) is the zero pose within rounding.
Pose poseInverse(const Pose& p);

}  // namespace controller
}  // namespace quarvel
