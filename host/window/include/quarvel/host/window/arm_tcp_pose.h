#pragma once

#include <lumo/tarv_sdk/tcp_pose_source.h>

#include <QPointer>
#include <vector>

#include "quarvel/host/window/render_view3d.h"

namespace quarvel {
namespace host {

// The TCP pose the pendant offers its plug-ins: the tool pose of the arm drawn in the 3D view,
// in the base frame. It changes whenever the arm moves: jogged or sent home on the joints
// panel, or played back along a program run, whose last pose it keeps when the run is over.
// Unknown (empty) while the view draws no arm, and once the view is gone.
class ArmTcpPose : public lumo::tarv_sdk::TcpPoseSource {
    Q_OBJECT
public:
    explicit ArmTcpPose(RenderView3D* view);
    std::vector<double> tcpPose() const override;

private:
    QPointer<RenderView3D> view_;
};

}  // namespace host
}  // namespace quarvel
