// The robot arm drawn in the pendant's 3D view: a settled frame shows the link colour at
// the projected midpoint of every link of the arm's scene, at home and after the joints
// move; an installation's own arm replaces the built-in one; the tool frame follows its
// display bit. Checked at projected points, not against a picture. Needs an X server;
// skipped without a display.

#include <robot_math/robot_math.h>

#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"
#include "quarvel/host/window/run_panel.h"

using namespace quarvel::host;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<InstallationDocument> document(std::optional<RobotDescription> robot) {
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
    void armFollowsTheTcpThroughAProgramRun();
    void armOutOfReachStaysAndTheLogSaysSoOnce();
    void scrubSliderMovesTheArmAndTcpToThatMoment_data();
    void scrubSliderMovesTheArmAndTcpToThatMoment();

private:
    void open(std::optional<RobotDescription> robot);
    // Every link's midpoint in the link colour; `what` names the arm in messages.
    void expectLinksDrawn(const RobotModel& model, const std::vector<double>& q, const char* what);

    // A program file of straight moves at 0.5 m/s, the tool pointing down.
    QString programFile(const std::vector<std::array<double, 3>>& points);

    std::unique_ptr<PendantWindow> window_;
    QTemporaryDir dir_;
};

void TestRobotArm3D::initTestCase() {
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
}

void TestRobotArm3D::open(std::optional<RobotDescription> robot) {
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
    QCOMPARE(view.showOptions(), 77);
    QCOMPARE(view.arm()->joints(), builtInRobot().home);
    expectLinksDrawn(RobotModel(builtInRobot()), builtInRobot().home, "built-in arm at home");
}

void TestRobotArm3D::linksFollowTheJoints() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    const ArmScene before = armScene(model, model.description().home);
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
    const auto tool = model.toolPose(model.description().home);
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
    expectLinksDrawn(model, model.description().home, "arm without its bit");
}

void TestRobotArm3D::installationsOwnArmIsDrawn() {
    // A tall two-link arm standing off to the side, where the built-in arm is not.
    RobotDescription gantry;
    gantry.name = "Post and boom";
    gantry.dh = {{0, -kPi / 2}, {0, 0.4}, {0.5, 0}, {0, 0}};
    gantry.jointLimits = {{-kPi, kPi}, {-kPi, kPi}};
    gantry.home = {kPi / 2, 0.0};
    gantry.tool = {0, 0, 0.3, 0, 0, 0};
    open(gantry);
    RenderView3D& view = *window_->renderView();
    QCOMPARE(view.arm()->model().description().name, std::string("Post and boom"));
    expectLinksDrawn(RobotModel(gantry), gantry.home, "the installation's arm");
}

QString TestRobotArm3D::programFile(const std::vector<std::array<double, 3>>& points) {
    nlohmann::json program = {
        {"cycle", 0.002}, {"max_linear_velocity", 1.5}, {"acceleration", 2.5}};
    program["start"] = {points[0][0], points[0][1], points[0][2], kPi, 0.0, 0.0};
    program["moves"] = nlohmann::json::array();
    for (std::size_t i = 1; i < points.size(); ++i) {
        program["moves"].push_back(
            {{"to", {points[i][0], points[i][1], points[i][2], kPi, 0.0, 0.0}}, {"speed", 0.5}});
    }
    const QString path = dir_.filePath(QString("program%1.json").arg(points.size()));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(program.dump()));
    return path;
}

void TestRobotArm3D::armFollowsTheTcpThroughAProgramRun() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    ProgramRunPanel& panel = *window_->runPanel();
    panel.setPlaybackSpeed(5.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QVERIFY(window_->runProgram(
        programFile({{0.5, -0.5, 0.3}, {0.5, 0.2, 0.3}, {0.3, 0.3, 0.1}, {0.3, -0.4, 0.1}})));
    // The run is simulated on a worker thread; the playback starts when it is done.
    QVERIFY(simulated.wait(60000));
    // Every frame shown: the arm's tool on the TCP the view shows.
    int frames = 0;
    while (panel.isPlaying()) {
        QTest::qWait(20);
        const auto tcp = view.tcp();
        if (tcp.size() != 6) continue;
        const auto tool = model.toolPose(view.arm()->joints());
        QVERIFY2(lumo::robot_math::pose_distance(tool, tcp) <= 1e-4,
                 qPrintable(QString("frame %1: %2 m off")
                                .arg(frames)
                                .arg(lumo::robot_math::pose_distance(tool, tcp))));
        ++frames;
    }
    // How many frames the loop saw depends on the machine's load, so only what each frame
    // showed is asserted; the moments in between are the scrub slider's test below.
    // At the end, the arm is at the end of the program: 0.3, -0.4, 0.1, pointing down.
    const auto end = model.toolPose(view.arm()->joints());
    QVERIFY(lumo::robot_math::pose_distance(end, {0.3, -0.4, 0.1, kPi, 0, 0}) < 1e-4);
    QVERIFY(lumo::robot_math::pose_angle_distance(end, {0.3, -0.4, 0.1, kPi, 0, 0}) < 1e-4);
    QVERIFY(!panel.logText().contains("cannot reach"));
    // Drawn there: the upper arm and the forearm show at their midpoints (the short wrist
    // links may be hidden behind housings from this side).
    const QImage frame = view.captureSettled();
    const ArmScene scene = armScene(model, view.arm()->joints());
    for (std::size_t i : {1, 2}) {
        const QColor seen =
            closestAt(frame, view, scene.links[i].midpoint(), RobotArm3D::linkColour());
        QVERIFY2(distance(seen, RobotArm3D::linkColour()) < 20,
                 qPrintable(QString("link %1 at the end: %2").arg(i).arg(seen.name())));
    }
}

void TestRobotArm3D::armOutOfReachStaysAndTheLogSaysSoOnce() {
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    ProgramRunPanel& panel = *window_->runPanel();
    panel.setPlaybackSpeed(0.0);
    // Out beyond the arm, back in, and out again.
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QVERIFY(window_->runProgram(programFile(
        {{0.4, 0.0, 0.3}, {1.3, 0.0, 0.3}, {0.4, 0.0, 0.3}, {0.4, 0.0, 0.3}, {1.3, 0.0, 0.3}})));
    QVERIFY(simulated.wait(60000));
    const QString log = panel.logText();
    QCOMPARE(log.count("The arm cannot reach the TCP"), 1);
    // Said at the time the TCP left the arm's reach, while the TCP was on its way out.
    const auto& plan = view.arm()->plannedRun();
    QVERIFY(plan.firstLost.has_value());
    const double lostAt = panel.result().trace[*plan.firstLost].time;
    QVERIFY2(log.contains(QString::number(lostAt, 'f', 3) + " s  The arm cannot reach"),
             qPrintable(log));
    // The arm stays at its last reachable pose: the TCP of a row it reached.
    const auto tool = model.toolPose(view.arm()->joints());
    const auto& trace = panel.result().trace;
    std::size_t last = trace.size() - 1;
    while (last > 0 && !plan.reached[last]) --last;
    QVERIFY(last < trace.size() - 1);
    QVERIFY(lumo::robot_math::pose_distance(
                tool, {trace[last].position[0], trace[last].position[1], trace[last].position[2],
                       trace[last].angles[0], trace[last].angles[1], trace[last].angles[2]}) <
            1e-4);
}

void TestRobotArm3D::scrubSliderMovesTheArmAndTcpToThatMoment_data() {
    QTest::addColumn<double>("fraction");
    QTest::newRow("start") << 0.0;
    QTest::newRow("middle") << 0.5;
    QTest::newRow("back to a fifth") << 0.2;
    QTest::newRow("end") << 1.0;
}

// The run panel's slider puts the TCP marker and the arm at that row of the run: the arm's
// tool on the row's pose, from the path planned for the run.
void TestRobotArm3D::scrubSliderMovesTheArmAndTcpToThatMoment() {
    QFETCH(double, fraction);
    open(std::nullopt);
    RenderView3D& view = *window_->renderView();
    const RobotModel& model = view.arm()->model();
    ProgramRunPanel& panel = *window_->runPanel();
    panel.setPlaybackSpeed(0.0);
    QSignalSpy simulated(&panel, &ProgramRunPanel::simulated);
    QVERIFY(window_->runProgram(programFile({{0.5, -0.5, 0.3}, {0.5, 0.2, 0.3}, {0.3, 0.3, 0.1}})));
    QVERIFY(simulated.wait(60000));
    const auto& trace = panel.result().trace;
    QCOMPARE(view.arm()->plannedRun().joints.size(), trace.size());
    auto* slider = window_->findChild<QSlider*>("run_position");
    QVERIFY(slider && slider->isEnabled());
    slider->setValue(slider->maximum() * 3 / 4);
    const int row = static_cast<int>(std::lround(fraction * slider->maximum()));
    slider->setValue(row);
    const auto& at = trace[row];
    const std::vector<double> pose = {at.position[0], at.position[1], at.position[2],
                                      at.angles[0],   at.angles[1],   at.angles[2]};
    const auto tcp = view.tcp();
    QCOMPARE(tcp.size(), size_t(6));
    for (int i = 0; i < 3; ++i) QCOMPARE(tcp[i], at.position[i]);
    QVERIFY(view.arm()->plannedRun().reached[row]);
    QCOMPARE(view.arm()->joints(), view.arm()->plannedRun().joints[row]);
    const auto tool = model.toolPose(view.arm()->joints());
    QVERIFY(lumo::robot_math::pose_distance(tool, pose) < 1e-4);
    QVERIFY(lumo::robot_math::pose_angle_distance(tool, pose) < 1e-4);
}

int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRobotArm3D test;
    const int failed = QTest::qExec(&test, argc, argv);
    // While the OpenGL driver is still loaded, so that its allocations carry its name.
    testfiles::checkLeaksNow();
    return failed;
}
#include "test_robot_arm_3d.moc"
