#pragma once

// Fixed-size front end of lumo::robot_math for the simulator.

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

// a·b: b given in the frame of a, expressed in a's reference frame.
Pose poseTrans(const Pose& a, const Pose& b);
// The inverse transform of p.
Pose poseInverse(const Pose& p);

}  // namespace controller
}  // namespace quarvel
