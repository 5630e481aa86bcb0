// The joints panel: one slider per joint over its limits moves the 3D view's arm, the tool
// pose those joints give is shown, Home goes back, and the panel catches up with the arm
// when something else moves it. A key moves a slider by at most a degree, the pointer only
// by dragging the handle, and the panel keeps its width.

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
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

// The slider's groove and handle, as its style draws them.
QStyleOptionSlider sliderOption(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = slider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return option;
}

QRect handleOf(const QSlider* slider) {
    const QStyleOptionSlider option = sliderOption(slider);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

// Pixels the handle can travel along the groove.
int spanOf(const QSlider* slider) {
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider);
    return groove.width() - handleOf(slider).width();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, widget->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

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
    void keyMovesASliderByAtMostADegree_data();
    void keyMovesASliderByAtMostADegree();
    void tapBesideTheHandleMovesNothing_data();
    void tapBesideTheHandleMovesNothing();
    void dragMovesAsFarAsThePointer_data();
    void dragMovesAsFarAsThePointer();
    void widthStaysOverAJogAndWithoutAView();
    void angleFieldsShowTheJointsAndAreReadOnlyWithoutKeypads();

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

void TestJointsPanel::keyMovesASliderByAtMostADegree_data() {
    QTest::addColumn<int>("joint");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("steps");  // hundredths of a degree, signed
    for (int joint : {1, 3}) {
        QTest::addRow("J%d, right", joint) << joint << int(Qt::Key_Right) << 10;
        QTest::addRow("J%d, left", joint) << joint << int(Qt::Key_Left) << -10;
        QTest::addRow("J%d, up", joint) << joint << int(Qt::Key_Up) << 10;
        QTest::addRow("J%d, down", joint) << joint << int(Qt::Key_Down) << -10;
        QTest::addRow("J%d, page up", joint) << joint << int(Qt::Key_PageUp) << 100;
        QTest::addRow("J%d, page down", joint) << joint << int(Qt::Key_PageDown) << -100;
    }
}

void TestJointsPanel::keyMovesASliderByAtMostADegree() {
    QFETCH(int, joint);
    QFETCH(int, key);
    QFETCH(int, steps);
    QSlider* moved = slider(joint);
    const int before = moved->value();
    const double armBefore = view_->arm()->joints()[joint - 1];
    QTest::keyClick(moved, static_cast<Qt::Key>(key));
    QCOMPARE(moved->value() - before, steps);
    QVERIFY(std::abs(steps) <= 100);
    // The arm went with it.
    QVERIFY(std::abs(view_->arm()->joints()[joint - 1] - armBefore - steps * kPi / 18000.0) < 1e-9);
}

void TestJointsPanel::tapBesideTheHandleMovesNothing_data() {
    QTest::addColumn<double>("along");  // where in the groove, 0 (left end) to 1 (right end)
    QTest::newRow("far left") << 0.02;
    QTest::newRow("left of the handle") << 0.3;
    QTest::newRow("right of the handle") << 0.7;
    QTest::newRow("far right") << 0.98;
}

void TestJointsPanel::tapBesideTheHandleMovesNothing() {
    QFETCH(double, along);
    QSlider* base = slider(1);
    base->resize(300, base->sizeHint().height());
    const int before = base->value();
    const QRect handle = handleOf(base);
    const QPoint at(static_cast<int>(along * base->width()), base->height() / 2);
    QVERIFY(!handle.contains(at));
    // A slider left as it comes would page (left button) or jump there (middle) on the press.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mousePress(base, button, Qt::NoModifier, at);
        QCOMPARE(base->value(), before);
        QTest::mouseRelease(base, button, Qt::NoModifier, at);
        QCOMPARE(base->value(), before);
    }
    QCOMPARE(panel_->joints()[0], builtInRobot().home[0]);
}

void TestJointsPanel::dragMovesAsFarAsThePointer_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("1 px right") << 1;
    QTest::newRow("5 px left") << -5;
    QTest::newRow("20 px right") << 20;
    QTest::newRow("40 px left") << -40;
}

void TestJointsPanel::dragMovesAsFarAsThePointer() {
    QFETCH(int, pixels);
    QSlider* base = slider(1);
    base->resize(300, base->sizeHint().height());
    const int before = base->value();
    const QPoint grab = handleOf(base).center();
    sendMouse(base, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(base, QEvent::MouseMove, grab + QPoint(pixels, 0), Qt::LeftButton);
    sendMouse(base, QEvent::MouseButtonRelease, grab + QPoint(pixels, 0), Qt::NoButton);
    // The value follows the pointer's way along the groove, to a pixel's worth.
    const double perPixel = double(base->maximum() - base->minimum()) / spanOf(base);
    const double expected = pixels * perPixel;
    QVERIFY2(std::abs((base->value() - before) - expected) <= perPixel + 1,
             qPrintable(QString("moved %1, the pointer's way is %2")
                            .arg(base->value() - before)
                            .arg(expected)));
    QVERIFY(std::abs(view_->arm()->joints()[0] - base->value() * kPi / 18000.0) < 1e-9);
}

void TestJointsPanel::widthStaysOverAJogAndWithoutAView() {
    const int width = panel_->width();
    QCOMPARE(panel_->minimumWidth(), width);
    QCOMPARE(panel_->maximumWidth(), width);
    for (int value : {0, -35999, 17999, 12345, 36000}) {
        for (int j : {1, 2, 4, 5, 6}) slider(j)->setValue(value);
        QCOMPARE(panel_->width(), width);
    }
    // Every row fits: the rows are not squeezed below what they ask for.
    QVERIFY(panel_->minimumSizeHint().width() <= width);
    panel_->setView(nullptr);
    QCOMPARE(panel_->width(), width);
}

void TestJointsPanel::angleFieldsShowTheJointsAndAreReadOnlyWithoutKeypads() {
    slider(2)->setValue(-4550);
    for (int j = 1; j <= 6; ++j) {
        auto* field = panel_->findChild<QLineEdit*>(QString("joint_%1_value").arg(j));
        QVERIFY(field);
        QVERIFY(field->isReadOnly());
        QVERIFY2(std::abs(field->text().toDouble() - slider(j)->value() / 100.0) <= 0.05 + 1e-9,
                 qPrintable(field->text()));
    }
    QCOMPARE(panel_->findChild<QLineEdit*>("joint_2_value")->text(), QString("-45.5"));
}

QUARVEL_TEST_MAIN(TestJointsPanel)
#include "test_joints_panel.moc"
