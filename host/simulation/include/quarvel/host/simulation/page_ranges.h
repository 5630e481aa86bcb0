#pragma once

// The ranges the node's page takes on its keypads, as the host knows them: the plug-in's own
// limits, which the host cannot include. The zone check and its advice hold to them.

namespace quarvel {
namespace host {

// For a zone: the zone's speed in m/s, and each face's distance from the zone's
// reference origin in m.
constexpr double kPageLowestSpeed = 0.01;
constexpr double kPageHighestSpeed = 1.0;
constexpr double kPageFaceLimit = 10.0;
// The page's ranges for the braking figures: deceleration m/s², reaction time s, margin m.
constexpr double kPageLowestDeceleration = 0.1;
constexpr double kPageHighestDeceleration = 20.0;
constexpr double kPageHighestReaction = 0.5;
constexpr double kPageHighestMargin = 0.5;

}  // namespace host
}  // namespace quarvel
