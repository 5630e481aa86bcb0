#pragma once

#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "quarvel/host/robot/arm_path.h"
#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QGeometryRenderer;
class QLayer;
class QMaterial;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

// The robot arm in the pendant's 3D view: the cylinders of armScene (links, joint housings,
// flange) in a neutral grey, and the tool frame as a small RGB triad at the tool pose. All
// entities live under one group entity made under the given parent; moving the arm only
// moves them. Needs Qt3D; the geometry itself comes from RobotModel and armScene.
class RobotArm3D {
public:
    // The link colour: a mid grey, darker than the background and the floor grid and
    // without hue, so that the zones' colours stay readable over it.
    static QColor linkColour() { return QColor(128, 132, 138); }
    static QColor housingColour() { return QColor(98, 102, 108); }

    // What the arm is drawn with, made by the view and shared with the rest of its scene: the
    // mesh of rods of a radius (m; a solid::rodMesh) and the unlit material of a colour. Both
    // must outlive the arm's entities.
    struct Parts {
        std::function<Qt3DRender::QGeometryRenderer*(float radius)> rod;
        std::function<Qt3DRender::QMaterial*(const QColor& colour)> material;
    };

    // Builds the arm at its home joints under `parent`, drawn in `layer` (opaque).
    RobotArm3D(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer, const RobotModel& model,
               const Parts& parts);
    ~RobotArm3D();
    RobotArm3D(const RobotArm3D&) = delete;
    RobotArm3D& operator=(const RobotArm3D&) = delete;

    const RobotModel& model() const { return model_; }
    const std::vector<double>& joints() const { return joints_; }
    // Moves the arm to the joint angles q (radians); ignored unless q holds one value per
    // joint.
    void setJoints(const std::vector<double>& q);
    // Called after every move of the arm (setJoints, and so showRow), on the caller's thread.
    void setMovedCallback(std::function<void()> moved) { moved_ = std::move(moved); }
    // Solves the arm along a program run's trace, for showRow. Returns the time of the first
    // row the arm cannot follow (out of reach within the joint limits), if any.
    std::optional<double> planRun(const std::vector<controller::TraceRow>& trace);
    // What planRun solves with, for planning on another thread (a copy each: the solver is a
    // value) and handing the plan back with setPlannedRun.
    const InverseKinematics& solver() const { return solver_; }
    void setPlannedRun(ArmPath run) { run_ = std::move(run); }
    // Moves the arm to its joints at that row of the planned run (the last reachable ones
    // where it was lost); nothing without a plan or beyond it.
    void showRow(std::size_t row);
    const ArmPath& plannedRun() const { return run_; }

    // What is shown, from the view's display options: the arm with bit 1, the tool frame
    // with bit 4.
    void applyOptions(int mask);

private:
    static void place(const solid::Rod& rod, const Cylinder& cylinder);
    void update();

    RobotModel model_;
    InverseKinematics solver_;
    std::vector<double> joints_;
    ArmPath run_;
    // Gone already when the view's window took the scene with it.
    QPointer<Qt3DCore::QEntity> armGroup_;
    QPointer<Qt3DCore::QEntity> toolGroup_;
    Qt3DRender::QLayer* layer_ = nullptr;
    std::vector<solid::Rod> links_;
    std::vector<solid::Rod> housings_;
    solid::Rod flange_;
    Qt3DCore::QTransform* toolTransform_ = nullptr;
    std::function<void()> moved_;
};

}  // namespace host
}  // namespace quarvel
