#include "quarvel/host/window/arm_tcp_pose.h"

namespace quarvel {
namespace host {

ArmTcpPose::ArmTcpPose(RenderView3D* view) : view_(view) {
    if (view != nullptr) {
        connect(view, &RenderView3D::armMoved, this, &ArmTcpPose::tcpPoseChanged);
    }
}

std::vector<double> ArmTcpPose::tcpPose() const {
    return view_ ? view_->armToolPose() : std::vector<double>();
}

}  // namespace host
}  // namespace quarvel
