#include "gui/robot_arm_3d.h"

#include <QPainter>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QLayer>
#include <Qt3DRender/QPaintedTextureImage>
#include <Qt3DRender/QTexture>
#include <algorithm>

#include "gui/scene_geometry.h"

namespace quarvel {
namespace host {
namespace {

QVector3D toQt(const Eigen::Vector3d& v) {
    return QVector3D(static_cast<float>(v.x()), static_cast<float>(v.y()),
                     static_cast<float>(v.z()));
}

// A texture of one colour. Qt3D lights its Phong materials with a default light when the
// scene has none, so a cylinder's shade would vary across it; the texture material draws
// without light, so every pixel of a part shows exactly its colour.
class SolidColour : public Qt3DRender::QPaintedTextureImage {
public:
    SolidColour(const QColor& colour, Qt3DCore::QNode* parent)
        : Qt3DRender::QPaintedTextureImage(parent), colour_(colour) {
        setSize(QSize(4, 4));
    }

protected:
    void paint(QPainter* painter) override { painter->fillRect(QRect(QPoint(), size()), colour_); }

private:
    QColor colour_;
};

Qt3DRender::QMaterial* unlit(const QColor& colour, Qt3DCore::QNode* owner) {
    auto* material = new Qt3DExtras::QTextureMaterial(owner);
    auto* texture = new Qt3DRender::QTexture2D(material);
    texture->addTextureImage(new SolidColour(colour, texture));
    material->setTexture(texture);
    return material;
}

}  // namespace

RobotArm3D::RobotArm3D(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
                       const RobotModel& model)
    : model_(model), solver_(model), joints_(model.spec().home), layer_(layer) {
    armGroup_ = new Qt3DCore::QEntity(parent);
    toolGroup_ = new Qt3DCore::QEntity(parent);
    const ArmScene scene = armScene(model_, joints_);
    auto* link = unlit(linkColour(), armGroup_);
    auto* housing = unlit(housingColour(), armGroup_);
    for (const auto& c : scene.links) {
        links_.push_back(addCylinder(armGroup_, link, static_cast<float>(c.radius)));
    }
    for (const auto& c : scene.housings) {
        housings_.push_back(addCylinder(armGroup_, housing, static_cast<float>(c.radius)));
    }
    flange_ = addCylinder(armGroup_, housing, static_cast<float>(scene.flange.radius));

    // The tool frame: x red, y green, z blue, each a thin cylinder from the tool's origin.
    toolTransform_ = new Qt3DCore::QTransform(toolGroup_);
    toolGroup_->addComponent(toolTransform_);
    const QColor colours[3] = {QColor(230, 40, 40), QColor(40, 180, 40), QColor(40, 90, 230)};
    const float length = 0.08f;
    for (int axis = 0; axis < 3; ++axis) {
        Eigen::Vector3d end = Eigen::Vector3d::Zero();
        end[axis] = length;
        place(addCylinder(toolGroup_, unlit(colours[axis], toolGroup_), 0.004f),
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

RobotArm3D::Part RobotArm3D::addCylinder(Qt3DCore::QEntity* group, Qt3DRender::QMaterial* material,
                                         float radius) {
    Part part;
    part.entity = new Qt3DCore::QEntity(group);
    auto* mesh = new Qt3DExtras::QCylinderMesh(part.entity);
    mesh->setRadius(radius);
    mesh->setLength(1.0f);  // stretched to each cylinder's length by its transform
    mesh->setSlices(24);
    part.transform = new Qt3DCore::QTransform(part.entity);
    part.entity->addComponent(mesh);
    part.entity->addComponent(part.transform);
    part.entity->addComponent(material);
    part.entity->addComponent(layer_);
    return part;
}

void RobotArm3D::place(const Part& part, const Cylinder& cylinder) {
    // Qt3D's cylinder is centred on its origin along its own y axis.
    const QVector3D from = toQt(cylinder.from);
    const QVector3D to = toQt(cylinder.to);
    const float length = (to - from).length();
    part.transform->setTranslation((from + to) / 2);
    if (length > 0.0f) {
        part.transform->setRotation(QQuaternion::rotationTo(QVector3D(0, 1, 0), (to - from)));
    }
    part.transform->setScale3D(QVector3D(1.0f, std::max(length, 1e-6f), 1.0f));
}

void RobotArm3D::setJoints(const std::vector<double>& q) {
    if (q.size() != model_.joints()) return;
    joints_ = q;
    update();
}

std::optional<double> RobotArm3D::planRun(const std::vector<controller::TraceRow>& trace) {
    run_ = followTrace(solver_, model_.spec().home, trace);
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
