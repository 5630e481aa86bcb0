#pragma once

#include <QObject>
#include <memory>

#include "lumo/common_interface/motion_control.h"
#include "lumo/platform_export.h"

namespace lumo {
namespace tarv_sdk {

using lumo::common_interface::RuntimeState;

// The host's proxy to the robot controller. Signals are emitted on whatever thread
// the controller connection runs on; receivers connect queued.
class LUMO_PLATFORM_EXPORT RobotProxy : public QObject {
    Q_OBJECT
public:
    explicit RobotProxy(QObject* parent = nullptr);
    ~RobotProxy() override;

    virtual std::shared_ptr<lumo::common_interface::MotionControl> getMotionControl() = 0;

signals:
    void runtimeStateChanged(lumo::common_interface::RuntimeState state);
};

}  // namespace tarv_sdk
}  // namespace lumo
