// Composes two poses with the installed math library and prints the result.
#include <robot_math/robot_math.h>

#include <cstdio>
#include <vector>

int main() {
    const double quarterTurn = 1.5707963267948966;
    // A frame turned a quarter about z; a point one metre along its x axis lies on the base's y.
    const std::vector<double> frame{0.0, 0.0, 0.0, 0.0, 0.0, quarterTurn};
    const std::vector<double> offset{1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const std::vector<double> pose = lumo::robot_math::pose_trans(frame, offset);
    if (pose.size() != 6) {
        return 1;
    }
    std::printf("pose_trans: %.6f %.6f %.6f %.6f %.6f %.6f\n", pose[0] + 0.0, pose[1] + 0.0,
                pose[2] + 0.0, pose[3] + 0.0, pose[4] + 0.0, pose[5] + 0.0);
    return 0;
}
