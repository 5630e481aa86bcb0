#pragma once

#include <QObject>
#include <vector>

#include "lumo/platform_export.h"

namespace lumo {
namespace tarv_sdk {

// Where the robot's tool centre point is now, for a plug-in that places things by moving the
// robot there. A host that knows its arm's pose registers one object of this interface with
// the bundle framework, under its own interface identifier; a host that does not simply
// registers none, and a plug-in must then do without it.
//
// Lives on the GUI thread: tcpPose() is read there, and tcpPoseChanged() is emitted there.
class LUMO_PLATFORM_EXPORT TcpPoseSource : public QObject {
    Q_OBJECT
public:
    explicit TcpPoseSource(QObject* parent = nullptr);
    ~TcpPoseSource() override;

    // The TCP pose in the robot's base frame: {x, y, z, rx, ry, rz}, metres and radians, with
    // R = Rz(rz)·Ry(ry)·Rx(rx) as every pose of the SDK. Empty while the host does not know it.
    virtual std::vector<double> tcpPose() const = 0;

signals:
    // The pose has changed; read it with tcpPose().
    void tcpPoseChanged();
};

}  // namespace tarv_sdk
}  // namespace lumo
