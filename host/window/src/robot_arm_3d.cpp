#include "quarvel/host/window/robot_arm_3d.h"

#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <algorithm>

#include "quarvel/host/window/scene_geometry.h"
#include "quarvel/host/window/solid_parts_3d.h"

namespace quarvel {
namespace host {
namespace {

QVector3D toQt(const Eigen::Vector3d& v) {
    return QVector3D(static_cast<float>(v.x()), static_cast<float>(v.y()),
                     static_cast<float>(v.z()));
}

}  // namespace

RobotArm3D::RobotArm3D(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
                       const RobotModel& model, const Parts& parts)
    : model_(model), solver_(model), joints_(model.description().home), layer_(layer) {
    armGroup_ = new Qt3DCore::QEntity(parent);
    toolGroup_ = new Qt3DCore::QEntity(parent);
    const ArmScene scene = armScene(model_, joints_);
    // The meshes and materials are the view's: an arm is built anew for every installation
    // opened, and what it made itself would be made again each time.
    auto* link = parts.material(linkColour());
    auto* housing = parts.material(housingColour());
    const auto rod = [&](Qt3DRender::QMaterial* material, double radius) {
        return solid::addRod(armGroup_, parts.rod(static_cast<float>(radius)), material, layer_);
    };
    for (const auto& c : scene.links) links_.push_back(rod(link, c.radius));
    for (const auto& c : scene.housings) housings_.push_back(rod(housing, c.radius));
    flange_ = rod(housing, scene.flange.radius);

    // The tool frame: x red, y green, z blue, each a thin cylinder from the tool's origin.
    toolTransform_ = new Qt3DCore::QTransform(toolGroup_);
    toolGroup_->addComponent(toolTransform_);
    const QColor colours[3] = {QColor(230, 40, 40), QColor(40, 180, 40), QColor(40, 90, 230)};
    const float length = 0.08f;
    for (int axis = 0; axis < 3; ++axis) {
        Eigen::Vector3d end = Eigen::Vector3d::Zero();
        end[axis] = length;
        place(solid::addRod(toolGroup_, parts.rod(0.004f), parts.material(colours[axis]), layer_),
              Cylinder{Eigen::Vector3d::Zero(), end, 0.004});
    }
    update();
}

RobotArm3D::~RobotArm3D() {
    // The entities belong to the scene; they go with it unless the arm is replaced first.
    for (Qt3DCore::QEntity* group : {armGroup_.data(), toolGroup_.data()}) {
        if (!group) continue;
        group->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
        group->deleteLater();
    }
}

void RobotArm3D::place(const solid::Rod& rod, const Cylinder& cylinder) {
    solid::placeRod(rod, toQt(cylinder.from), toQt(cylinder.to));
}

void RobotArm3D::setJoints(const std::vector<double>& q) {
    if (q.size() != model_.joints()) return;
    joints_ = q;
    update();
    if (moved_) moved_();
}

std::optional<double> RobotArm3D::planRun(const std::vector<controller::TraceRow>& trace) {
    run_ = followTrace(solver_, model_.description().home, trace);
    if (!run_.firstLost) return std::nullopt;
    return trace[*run_.firstLost].time;
}

void RobotArm3D::showRow(std::size_t row) {
    if (row < run_.joints.size()) setJoints(run_.joints[row]);
}

void RobotArm3D::applyOptions(int mask) {
    armGroup_->setEnabled((mask & 0x02) != 0);
    toolGroup_->setEnabled((mask & 0x10) != 0);
}

void RobotArm3D::update() {
    const ArmScene scene = armScene(model_, joints_);
    // Consecutive joint origins keep their distance whatever the angles, so the scene has
    // as many links at any joints as it had at home.
    for (std::size_t i = 0; i < std::min(links_.size(), scene.links.size()); ++i) {
        place(links_[i], scene.links[i]);
    }
    for (std::size_t i = 0; i < std::min(housings_.size(), scene.housings.size()); ++i) {
        place(housings_[i], scene.housings[i]);
    }
    place(flange_, scene.flange);
    toolTransform_->setMatrix(scene::matrixOf(scene.toolPose));
}

}  // namespace host
}  // namespace quarvel
