// Teaching a zone from the robot through the pendant's real window on the X server: the arm
// is jogged with the joints panel, the page's "Teach from robot" buttons are pressed, and the
// zone stored with the installation, its face fields and its box in the 3D view are checked
// against the arm's tool pose. A teach that would put a face beyond 10 m is refused with a
// message and stores nothing. A host that offers no robot gets a page without the group.
// Skipped without a display.

#include <robot_math/robot_math.h>

#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <cmath>
#include <nlohmann/json.hpp>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/robot/robot_model.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/arm_tcp_pose.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

using namespace quarvel::host;

namespace {

const std::vector<double> kTable{0.5, 0.1, 0.0, 0.0, 0.0, 0.3};
// So far from the base that every point the arm reaches lies more than 10 m from it.
const std::vector<double> kFaraway{-10.2, 0.0, 0.0, 0.0, 0.0, 0.0};

nlohmann::json zone(const std::string& name, const std::string& frame,
                    const std::vector<double>& framePose) {
    // Faces x, y +-0.1 and z 0.2 / 0: the centre 0.1 above the frame's origin.
    return {{"name", name},
            {"feature_name", frame},
            {"pose", lumo::robot_math::pose_trans(framePose, {0, 0, 0.1, 0, 0, 0})},
            {"x_plus", 0.1},
            {"x_minus", -0.1},
            {"y_plus", 0.1},
            {"y_minus", -0.1},
            {"z_plus", 0.2},
            {"z_minus", 0.0},
            {"disable", false},
            {"visible", true},
            {"color_idx", 0},
            {"speed", 0.2}};
}

// Base, Table (turned about z) and Faraway, with the zone "Cell" on Table and "Far" on
// Faraway.
std::shared_ptr<InstallationDocument> document() {
    auto doc = std::make_shared<InstallationDocument>();
    doc->unit = 0;
    doc->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}}, FeatureSpec{"Table", kTable},
                     FeatureSpec{"Faraway", kFaraway}};
    doc->nodes["Reduce"]["cubes"] =
        nlohmann::json::array({zone("Cell", "Table", kTable), zone("Far", "Faraway", kFaraway)})
            .dump();
    return doc;
}

// The TCP's position in the frame.
std::vector<double> inFrame(const std::vector<double>& frame, const std::vector<double>& tcp) {
    const auto local = lumo::robot_math::pose_trans(lumo::robot_math::pose_inverse(frame),
                                                    {tcp[0], tcp[1], tcp[2], 0, 0, 0});
    return {local[0], local[1], local[2]};
}

// A jog: hundredths of a degree per joint, added to the slider's present value.
using Jog = QVector<int>;

}  // namespace

class TestZoneTeachWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void centreHereMovesTheZonesCentreToTheTcp_data();
    void centreHereMovesTheZonesCentreToTheTcp();
    void twoCornersSpanTheBoxInTheZonesFrame_data();
    void twoCornersSpanTheBoxInTheZonesFrame();
    void teachBeyondTenMetresIsRefusedAndStoresNothing_data();
    void teachBeyondTenMetresIsRefusedAndStoresNothing();
    void aHostWithoutARobotShowsNoTeachGroup();
    void theWindowsSourceFollowsTheArmAndIsWithdrawnWithTheWindow();

private:
    void selectZone(const QString& name);
    void jog(const Jog& steps);
    std::vector<double> tcp() const;
    nlohmann::json storedZone(const std::string& name) const;
    QPushButton* button(const char* objectName) const;
    QString message() const;

    std::unique_ptr<PendantWindow> window_;
    QWidget* page_ = nullptr;
};

void TestZoneTeachWindow::initTestCase() {
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
}

void TestZoneTeachWindow::init() {
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY(window_->renderView()->arm() != nullptr);
    page_ = window_->findChild<QWidget*>("ReduceInstallationNodeView");
    QVERIFY(page_);
    window_->jointsDock()->show();
    QTRY_VERIFY(window_->findChild<QSlider*>("joint_1") != nullptr);
}

void TestZoneTeachWindow::cleanup() {
    window_.reset();
    page_ = nullptr;
}

void TestZoneTeachWindow::selectZone(const QString& name) {
    auto* list = page_->findChild<QListWidget*>("lsw_markers");
    QVERIFY(list);
    // Rows follow the zones' order: Cell, then Far, then the add row.
    list->setCurrentRow(name == "Cell" ? 0 : 1);
    QTRY_COMPARE(page_->findChild<QLabel*>("lbl_properties_name")->text(), name);
}

void TestZoneTeachWindow::jog(const Jog& steps) {
    for (int j = 0; j < steps.size(); ++j) {
        if (steps[j] == 0) continue;
        auto* slider = window_->findChild<QSlider*>(QString("joint_%1").arg(j + 1));
        QVERIFY(slider);
        slider->setValue(slider->value() + steps[j]);
    }
}

std::vector<double> TestZoneTeachWindow::tcp() const {
    const RobotArm3D* arm = window_->renderView()->arm();
    return arm->model().toolPose(arm->joints());
}

nlohmann::json TestZoneTeachWindow::storedZone(const std::string& name) const {
    const auto zones =
        nlohmann::json::parse(window_->installation()->dataModel->get("cubes", "[]"));
    for (const auto& z : zones) {
        if (z["name"] == name) return z;
    }
    return nullptr;
}

QPushButton* TestZoneTeachWindow::button(const char* objectName) const {
    return page_->findChild<QPushButton*>(objectName);
}

QString TestZoneTeachWindow::message() const {
    auto* label = page_->findChild<QLabel*>("lbl_teach_message");
    return label ? label->text() : QString();
}

void TestZoneTeachWindow::centreHereMovesTheZonesCentreToTheTcp_data() {
    QTest::addColumn<Jog>("steps");
    QTest::newRow("at home") << Jog{};
    QTest::newRow("base a quarter turn") << Jog{9000};
    QTest::newRow("shoulder, elbow and wrist") << Jog{-2500, 1200, -3000, 0, 4500};
}

void TestZoneTeachWindow::centreHereMovesTheZonesCentreToTheTcp() {
    QFETCH(Jog, steps);
    selectZone("Cell");
    auto* group = page_->findChild<QGroupBox*>("grp_teach");
    QVERIFY(group && group->isVisible());
    jog(steps);
    const auto tool = tcp();
    QCOMPARE(tool.size(), 6u);

    QTest::mouseClick(button("pbn_teach_centre"), Qt::LeftButton);

    const auto stored = storedZone("Cell");
    QVERIFY(!stored.is_null());
    const std::vector<double> centre{
        (stored["x_plus"].get<double>() + stored["x_minus"].get<double>()) / 2,
        (stored["y_plus"].get<double>() + stored["y_minus"].get<double>()) / 2,
        (stored["z_plus"].get<double>() + stored["z_minus"].get<double>()) / 2};
    const auto expected = inFrame(kTable, tool);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(std::abs(centre[i] - expected[i]) <= 1e-9,
                 qPrintable(QString("axis %1: %2, TCP %3").arg(i).arg(centre[i]).arg(expected[i])));
        QVERIFY(std::abs(stored["pose"][i].get<double>() - tool[i]) <= 1e-9);
    }
    // The size and the frame stay.
    QVERIFY(std::abs(stored["x_plus"].get<double>() - stored["x_minus"].get<double>() - 0.2) <
            1e-12);
    QVERIFY(std::abs(stored["y_plus"].get<double>() - stored["y_minus"].get<double>() - 0.2) <
            1e-12);
    QVERIFY(std::abs(stored["z_plus"].get<double>() - stored["z_minus"].get<double>() - 0.2) <
            1e-12);
    QCOMPARE(QString::fromStdString(stored["feature_name"]), QString("Table"));

    // At once in the face fields and in the 3D view.
    QCOMPARE(page_->findChild<QLineEdit*>("le_x_plus")->text(),
             QString::number(stored["x_plus"].get<double>() * 1000, 'g', 6));
    QCOMPARE(page_->findChild<QLineEdit*>("le_z_minus")->text(),
             QString::number(stored["z_minus"].get<double>() * 1000, 'g', 6));
    const auto& box = window_->renderView()->boxes().at("Cell");
    for (int i = 0; i < 3; ++i) QVERIFY(std::abs(box.pose[i] - tool[i]) <= 1e-9);
    QVERIFY(std::abs(box.size[2] - 0.2) < 1e-12);
    QVERIFY(!message().contains("Refused"));
}

void TestZoneTeachWindow::twoCornersSpanTheBoxInTheZonesFrame_data() {
    QTest::addColumn<Jog>("first");
    QTest::addColumn<Jog>("second");
    const Jog a{3000, 0, 0};
    const Jog b{6000, 1000, -1500};
    QTest::newRow("near corner first") << a << b;
    // The same two places the other way round: the same box.
    QTest::newRow("far corner first") << Jog{9000, 1000, -1500} << Jog{-6000, -1000, 1500};
}

void TestZoneTeachWindow::twoCornersSpanTheBoxInTheZonesFrame() {
    QFETCH(Jog, first);
    QFETCH(Jog, second);
    selectZone("Cell");
    jog(first);
    const auto pointA = inFrame(kTable, tcp());
    QTest::mouseClick(button("pbn_teach_first_corner"), Qt::LeftButton);
    // Nothing is stored by the first corner alone.
    QCOMPARE(storedZone("Cell")["x_plus"].get<double>(), 0.1);
    jog(second);
    const auto pointB = inFrame(kTable, tcp());
    QTest::mouseClick(button("pbn_teach_opposite_corner"), Qt::LeftButton);

    const auto stored = storedZone("Cell");
    const char* plus[] = {"x_plus", "y_plus", "z_plus"};
    const char* minus[] = {"x_minus", "y_minus", "z_minus"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(std::abs(pointA[i] - pointB[i]) > 0.01, "the corners must differ on each axis");
        QVERIFY2(std::abs(stored[plus[i]].get<double>() - std::max(pointA[i], pointB[i])) <= 1e-9,
                 plus[i]);
        QVERIFY2(std::abs(stored[minus[i]].get<double>() - std::min(pointA[i], pointB[i])) <= 1e-9,
                 minus[i]);
    }
    // The box drawn spans the two points.
    const auto& box = window_->renderView()->boxes().at("Cell");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(std::abs(box.size[i] - std::abs(pointA[i] - pointB[i])) <= 1e-9);
    }
    QCOMPARE(page_->findChild<QLineEdit*>("le_y_minus")->text(),
             QString::number(stored["y_minus"].get<double>() * 1000, 'g', 6));
    QVERIFY(!message().contains("Refused"));
}

void TestZoneTeachWindow::teachBeyondTenMetresIsRefusedAndStoresNothing_data() {
    QTest::addColumn<QString>("teach");
    QTest::newRow("centre here") << "centre";
    QTest::newRow("first corner") << "first";
    QTest::newRow("opposite corner") << "opposite";
}

void TestZoneTeachWindow::teachBeyondTenMetresIsRefusedAndStoresNothing() {
    QFETCH(QString, teach);
    selectZone("Far");
    const std::string before = window_->installation()->dataModel->get("cubes", "");
    const int writes = window_->installation()->dataModel->writes();
    const QString shownFace = page_->findChild<QLineEdit*>("le_x_minus")->text();
    // Every point the arm reaches lies beyond 10 m along x of the faraway frame.
    QVERIFY(inFrame(kFaraway, tcp())[0] > 10.0);

    if (teach == "centre") {
        QTest::mouseClick(button("pbn_teach_centre"), Qt::LeftButton);
    } else if (teach == "first") {
        QTest::mouseClick(button("pbn_teach_first_corner"), Qt::LeftButton);
    } else {
        // A first corner taught on the zone near the base, then the opposite one on Far: a
        // corner belongs to the zone it was taught for.
        selectZone("Cell");
        QTest::mouseClick(button("pbn_teach_first_corner"), Qt::LeftButton);
        selectZone("Far");
        jog({1500, 500});
        QTest::mouseClick(button("pbn_teach_opposite_corner"), Qt::LeftButton);
        QVERIFY2(message().contains("first corner"), qPrintable(message()));
    }
    auto* label = page_->findChild<QLabel*>("lbl_teach_message");
    QVERIFY(label && label->isVisible());
    QVERIFY2(message().startsWith("Refused"), qPrintable(message()));
    if (teach != "opposite") {
        QVERIFY2(message().contains("10000 mm"), qPrintable(message()));
    }
    QCOMPARE(window_->installation()->dataModel->get("cubes", ""), before);
    QCOMPARE(window_->installation()->dataModel->writes(), writes);
    QCOMPARE(page_->findChild<QLineEdit*>("le_x_minus")->text(), shownFace);
}

void TestZoneTeachWindow::aHostWithoutARobotShowsNoTeachGroup() {
    // The window's page has the group; the same installation opened by a host that offers no
    // TCP pose (as the command line's hosts do) has none, and its form is the one it always
    // was. The window's registration would be found: take it away first.
    QVERIFY(page_->findChild<QGroupBox*>("grp_teach"));
    window_.reset();
    auto installation = testfiles::loadedBundle().open(document());
    auto* page = installation->container->findChild<QWidget*>("ReduceInstallationNodeView");
    QVERIFY(page);
    QVERIFY(page->findChild<QGroupBox*>("grp_teach") == nullptr);
    QVERIFY(page->findChild<QPushButton*>("pbn_teach_centre") == nullptr);
    QVERIFY(page->findChild<QLineEdit*>("le_x_plus"));
}

void TestZoneTeachWindow::theWindowsSourceFollowsTheArmAndIsWithdrawnWithTheWindow() {
    ArmTcpPose* source = window_->tcpPoseSource();
    QVERIFY(source);
    QSignalSpy changed(source, &lumo::tarv_sdk::TcpPoseSource::tcpPoseChanged);
    jog({0, 2000});
    QVERIFY(changed.count() >= 1);
    const auto pose = source->tcpPose();
    QVERIFY(lumo::robot_math::pose_distance(pose, tcp()) < 1e-12);
    // Home on the joints panel.
    changed.clear();
    QTest::mouseClick(window_->findChild<QPushButton*>("joints_home"), Qt::LeftButton);
    QVERIFY(changed.count() >= 1);
    QVERIFY(lumo::robot_math::pose_distance(source->tcpPose(), tcp()) < 1e-12);

    auto context = testfiles::loadedBundle().context();
    QVERIFY(context.GetServiceReference<lumo::tarv_sdk::TcpPoseSource>());
    window_.reset();
    QVERIFY(!context.GetServiceReference<lumo::tarv_sdk::TcpPoseSource>());
}

int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestZoneTeachWindow test;
    const int failed = QTest::qExec(&test, argc, argv);
    testfiles::checkLeaksNow();
    return failed;
}
#include "test_zone_teach_window.moc"
