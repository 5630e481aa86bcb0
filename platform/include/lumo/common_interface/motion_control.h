#pragma once

#include <QMetaType>

#include "lumo/platform_export.h"

namespace lumo {
namespace common_interface {

// Program runtime state reported by the controller. Only the values the plug-in
// reacts to are named; the controller may report others.
enum class RuntimeState : int {
    Running = 0,  // a program is (being) started
    Paused = 1,
    Stopping = 5,
    Stopped = 6,
    Aborted = 7,
};

// Motion settings of the robot the host is connected to. Velocities in m/s.
class LUMO_PLATFORM_EXPORT MotionControl {
public:
    virtual ~MotionControl();
    virtual double getTcpMaxLinearVelocity() = 0;
    // Back to the configured default; 0 on success, a negative code otherwise.
    virtual int resetTcpMaxLinearVelocity() = 0;
    virtual int speedFractionCritical(bool critical) = 0;
};

}  // namespace common_interface
}  // namespace lumo

Q_DECLARE_METATYPE(lumo::common_interface::RuntimeState)
