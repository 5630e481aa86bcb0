// The robot arm drawn in the pendant's 3D view: a settled frame shows the link colour at
// the projected midpoint of every link of the arm's scene, at home and after the joints
// move; an installation's own arm replaces the built-in one; the tool frame follows its
// display bit. Checked at projected points, not against a picture. Needs an X server;
// skipped without a display.

#include <robot_math/robot_math.h>

#include <QtTest>

#include "gui/pendant_window.h"
#include "gui/render_view3d.h"
#include "gui/robot_arm_3d.h"
#include "installation_document.h"
#include "loaded_bundle.h"
#include "robot_model.h"

using namespace quarvel::host;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<InstallationDocument> document(std::optional<RobotSpec> robot) {
    auto doc = std::make_shared<InstallationDocument>();
    doc->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}}};
    doc->nodes["Reduce"]["cubes"] = "[]";
    doc->robot = std::move(robot);
    return doc;
}

QVector3D toQt(const Eigen::Vector3d& v) {
    return QVector3D(static_cast<float>(v.x()), static_cast<float>(v.y()),
                     static_cast<float>(v.z()));
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The colour at the projected point, or the one closest to `wanted` within a pixel of it
// (a thin part may fall between pixels).
QColor closestAt(const QImage& frame, RenderView3D& view, const Eigen::Vector3d& world,
                 const QColor& wanted) {
    QPointF pixel;
    if (!view.camera().project(toQt(world), frame.size(), pixel)) return QColor();
    QColor best;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = pixel.toPoint() + QPoint(dx, dy);
            if (!frame.rect().contains(p)) continue;
            const QColor c = frame.pixelColor(p);
            if (!best.isValid() || distance(c, wanted) < distance(best, wanted)) best = c;
        }
    }
    return best;
}

}  // namespace

class TestRobotArm3D : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void builtInArmShowsItsLinksAtHome();
    void linksFollowTheJoints();
    void toolFrameFollowsItsDisplayBit();
    void installationsOwnArmIsDrawn();

private:
    void open(std::optional<RobotSpec> robot);
    // Every link's midpoint in the link colour; `what` names the arm in messages.
    void expectLinksDrawn(const RobotModel& model, const std::vector<double>& q, const char* what);

    std::unique_ptr<PendantWindow> window_;
};

void TestRobotArm3D::initTestCase() {
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
}

void TestRobotArm3D::open(std::optional<RobotSpec> robot) {
    window_ =
        std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(robot), QString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestRobotArm3D::expectLinksDrawn(const RobotModel& model, const std::vector<double>& q,
                                      const char* what) {
    RenderView3D& view = *window_->renderView();
    const QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    const ArmScene scene = armScene(model, q);
    QVERIFY(!scene.links.empty());
    for (std::size_t i = 0; i < scene.links.size(); ++i) {
        const QColor seen =
            closestAt(frame, view, scene.links[i].midpoint(), RobotArm3D::linkColour());
        QVERIFY2(distance(seen, RobotArm3D::linkColour()) < 20,
                 qPrintable(QString("%1, link %2: %3").arg(what).arg(i).arg(seen.name())));
    }
}

void TestRobotArm3D::builtInArmShowsItsLinksAtHome() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    QVERIFY(view.arm());
    // The node's page asked for its display options (without the arm's bit); the arm is
    // drawn all the same, at home.
    QCOMPARE(view.showOptions, 77);
    QCOMPARE(view.arm()->joints(), builtInRobot().home);
    expectLinksDrawn(RobotModel(builtInRobot()), builtInRobot().home, "built-in arm at home");
}

void TestRobotArm3D::linksFollowTheJoints() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    const ArmScene before = armScene(model, model.spec().home);
    // Turned a quarter round the base and leaning forward over the floor.
    const std::vector<double> moved = {-kPi / 2, kPi / 4, -kPi / 4, kPi / 2, kPi / 2, 0.0};
    view.arm()->setJoints(moved);
    QCOMPARE(view.arm()->joints(), moved);
    expectLinksDrawn(model, moved, "built-in arm moved");

    // Where the forearm was, there is no arm any more.
    const QImage frame = view.captureSettled();
    const Eigen::Vector3d forearm = before.links[2].midpoint();
    const QColor seen = closestAt(frame, view, forearm, view.background());
    QVERIFY2(distance(seen, RobotArm3D::linkColour()) > 60, qPrintable(seen.name()));

    // A joint vector of the wrong length changes nothing.
    view.arm()->setJoints({0.0, 0.0});
    QCOMPARE(view.arm()->joints(), moved);
}

void TestRobotArm3D::toolFrameFollowsItsDisplayBit() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    // A point on the tool frame's z axis, which points down from the flange at home.
    const auto tool = model.toolPose(model.spec().home);
    const Eigen::Vector3d onZ = Eigen::Vector3d(tool[0], tool[1], tool[2]) +
                                lumo::robot_math::to_matrix(tool).linear().col(2) * 0.05;
    const QColor blue(40, 90, 230);

    QImage frame = view.captureSettled();
    QVERIFY(distance(closestAt(frame, view, onZ, blue), blue) > 100);

    view.setShowOptions(77 | 0x10);
    frame = view.captureSettled();
    const QColor seen = closestAt(frame, view, onZ, blue);
    QVERIFY2(distance(seen, blue) < 30, qPrintable(seen.name()));
    // The arm stays with or without its bit.
    view.setShowOptions(0x10);
    expectLinksDrawn(model, model.spec().home, "arm without its bit");
}

void TestRobotArm3D::installationsOwnArmIsDrawn() {
    // A tall two-link arm standing off to the side, where the built-in arm is not.
    RobotSpec gantry;
    gantry.name = "Post and boom";
    gantry.dh = {{0, -kPi / 2}, {0, 0.4}, {0.5, 0}, {0, 0}};
    gantry.jointLimits = {{-kPi, kPi}, {-kPi, kPi}};
    gantry.home = {kPi / 2, 0.0};
    gantry.tool = {0, 0, 0.3, 0, 0, 0};
    open(gantry);
    RenderView3D& view = *window_->renderView();
    QCOMPARE(view.arm()->model().spec().name, std::string("Post and boom"));
    expectLinksDrawn(RobotModel(gantry), gantry.home, "the installation's arm");
}

int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRobotArm3D test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_robot_arm_3d.moc"
