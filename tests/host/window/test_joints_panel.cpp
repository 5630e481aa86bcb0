// The joints panel: one slider per joint over its limits moves the 3D view's arm, the tool
// pose those joints give is shown, Home goes back, and the panel catches up with the arm
// when something else moves it.

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <cmath>

#include "leak_check.h"
#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/window/joints_panel.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

using namespace quarvel::host;

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

class TestJointsPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void slidersSpanTheLimitsAndStartAtHome();
    void movingASliderMovesTheArmAndShowsTheToolPose();
    void homeGoesBackAndThePanelFollowsTheArm();
    void withoutAViewThePanelIsEmpty();

private:
    QSlider* slider(int joint) {
        return panel_->findChild<QSlider*>(QString("joint_%1").arg(joint));
    }

    std::unique_ptr<RenderView3D> view_;
    std::unique_ptr<JointsPanel> panel_;
};

void TestJointsPanel::initTestCase() {
    // One view for all cases, shown: Qt3D can hang destroying a window it never drew.
    view_ = std::make_unique<RenderView3D>();
    view_->setRobot(builtInRobot());
    view_->widget()->show();  // builds the scene, and the arm in it
    QVERIFY(QTest::qWaitForWindowExposed(view_->widget()));
    QVERIFY(view_->arm());
}

void TestJointsPanel::cleanupTestCase() { view_.reset(); }

void TestJointsPanel::init() {
    view_->arm()->setJoints(builtInRobot().home);
    panel_ = std::make_unique<JointsPanel>();
    panel_->setView(view_.get());
    panel_->show();
}

void TestJointsPanel::cleanup() { panel_.reset(); }

void TestJointsPanel::slidersSpanTheLimitsAndStartAtHome() {
    const RobotDescription arm = builtInRobot();
    QCOMPARE(panel_->findChildren<QSlider*>().size(), 6);
    // Hundredths of a degree: two turns either way, the elbow 175 degrees.
    const int ends[6] = {36000, 36000, 17500, 36000, 36000, 36000};
    for (int j = 1; j <= 6; ++j) {
        QCOMPARE(slider(j)->minimum(), -ends[j - 1]);
        QCOMPARE(slider(j)->maximum(), ends[j - 1]);
        QVERIFY(std::abs(panel_->joints()[j - 1] - arm.home[j - 1]) < 1e-4);
    }
    QVERIFY2(panel_->toolPoseText().contains("x 490.0, y -130.0, z 485.0 mm"),
             qPrintable(panel_->toolPoseText()));
}

void TestJointsPanel::movingASliderMovesTheArmAndShowsTheToolPose() {
    // The base a quarter turn: the tool swings from x 490, y -130 to x 130, y 490.
    slider(1)->setValue(9000);
    const auto q = view_->arm()->joints();
    QVERIFY(std::abs(q[0] - kPi / 2) < 1e-12);
    for (std::size_t i = 1; i < 6; ++i) QCOMPARE(q[i], builtInRobot().home[i]);
    QVERIFY2(panel_->toolPoseText().contains("x 130.0, y 490.0, z 485.0 mm"),
             qPrintable(panel_->toolPoseText()));
    const auto tool = view_->arm()->model().toolPose(q);
    QVERIFY(std::abs(tool[0] - 0.13) < 1e-9 && std::abs(tool[1] - 0.49) < 1e-9);
    QVERIFY(panel_->findChild<QLabel*>("tool_pose")->text().contains("rx 180.0\u00b0") ||
            panel_->toolPoseText().contains("rx -180.0\u00b0"));
}

void TestJointsPanel::homeGoesBackAndThePanelFollowsTheArm() {
    slider(2)->setValue(3000);
    QVERIFY(view_->arm()->joints() != builtInRobot().home);
    QTest::mouseClick(panel_->findChild<QPushButton*>("joints_home"), Qt::LeftButton);
    QCOMPARE(view_->arm()->joints(), builtInRobot().home);
    QCOMPARE(slider(2)->value(), 9000);

    // Moved by something else (a program run): the shown panel catches up.
    auto moved = builtInRobot().home;
    moved[5] = 1.0;
    view_->arm()->setJoints(moved);
    QTRY_COMPARE(slider(6)->value(), static_cast<int>(std::lround(18000 / kPi)));
    // Catching up does not move the arm itself.
    QCOMPARE(view_->arm()->joints(), moved);
}

void TestJointsPanel::withoutAViewThePanelIsEmpty() {
    panel_->setView(nullptr);
    QVERIFY(panel_->findChildren<QSlider*>().isEmpty());
    QVERIFY(panel_->toolPoseText().isEmpty());
    QVERIFY(!panel_->findChild<QPushButton*>("joints_home")->isEnabled());
}

QUARVEL_TEST_MAIN(TestJointsPanel)
#include "test_joints_panel.moc"
