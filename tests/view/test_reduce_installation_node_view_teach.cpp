// The page's "Teach from robot" group under the offscreen platform, with a TCP pose the test
// registers with the plug-in host's framework as the pendant window does with its arm's: the
// group's presence follows the host's offer, the taught faces reach the node, the fields and
// the scene, and every refusal says why and stores nothing.

#include <lumo/tarv_sdk/tcp_pose_source.h>

#include <QGroupBox>
#include <cmath>

#include "leak_check.h"
#include "page_fixture.h"
#include "robot_math/robot_math.h"

using namespace pagetest;
using nlohmann::json;

namespace {

// Position in metres, then a rotation vector in radians: the frame sits at x 0.5, y 0.1 and is
// turned 0.3 about z. It has to agree with the page's "Table" frame, since points placed through
// it are expected back unchanged as that frame's coordinates.
const std::vector<double> kTable{0.5, 0.1, 0.0, 0, 0, 0.3};

// A robot whose TCP the test puts where it likes.
class PlacedTcp : public lumo::tarv_sdk::TcpPoseSource {
public:
    // An empty vector means the pose is not known; it is also the state before the first move.
    std::vector<double> tcpPose() const override { return pose_; }
    void moveTo(std::vector<double> pose) {
        pose_ = std::move(pose);
        // Emitted after the pose is stored, so a listener that calls tcpPose() from its slot reads
        // the new value. The TCP line is refreshed this way, with no click.
        emit tcpPoseChanged();
    }
    // The TCP at a point given in the frame, with an orientation of its own.
    void moveToIn(const std::vector<double>& frame, double x, double y, double z) {
        // Composing the frame with a pure translation turns frame coordinates into a base
        // position.
        auto pose = lumo::robot_math::pose_trans(frame, {x, y, z, 0, 0, 0});
        // Overwriting two rotation components leaves the position alone but tilts the tool away
        // from the frame's axes. A teach that let the tool's orientation into the faces would miss
        // the expected numbers.
        pose[3] = 3.0;
        pose[4] = 0.2;
        moveTo(pose);
    }

private:
    std::vector<double> pose_;
};

}  // namespace

// Qt Test runs init() and cleanup() around every data row, so each row starts with a new robot at
// a known point and its own registration. The pages are locals of the test functions, built after
// the offer is made.
class TestReduceInstallationNodeViewTeach : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void groupFollowsTheHostsOffer();
    void centreHereKeepsSizeAndFrame_data();
    void centreHereKeepsSizeAndFrame();
    void cornersSpanTheBoxEitherWayRound_data();
    void cornersSpanTheBoxEitherWayRound();
    void refusedTeachSaysWhyAndStoresNothing_data();
    void refusedTeachSaysWhyAndStoresNothing();
    void tcpLineFollowsTheRobotInTheZonesFrameAndUnit_data();
    void tcpLineFollowsTheRobotInTheZonesFrameAndUnit();
    void tcpLineFollowsAFrameChosenForTheZone();

private:
    // Has to run before a page is built: a page built while no pose source is registered has no
    // teach group.
    void offer() {
        registration_ = testfiles::loadedBundle().context().RegisterService(
            cppmicroservices::MakeInterfaceMap<lumo::tarv_sdk::TcpPoseSource>(tcp_));
    }
    static QString message(const Page& page) { return page.w<QLabel>("lbl_teach_message")->text(); }

    // Shared with the framework through the interface map, so moving this object moves the robot
    // the page listens to.
    std::shared_ptr<PlacedTcp> tcp_;
    // Kept because the offer can only be withdrawn through it.
    cppmicroservices::ServiceRegistrationU registration_;
};

void TestReduceInstallationNodeViewTeach::init() {
    tcp_ = std::make_shared<PlacedTcp>();
    // A known pose from the start, 200, 300, 400 mm in the table frame. The last test relies on
    // these numbers, and the row that skips the first corner needs a valid TCP so that only the
    // missing corner can be refused.
    tcp_->moveToIn(kTable, 0.2, 0.3, 0.4);
    offer();
}

void TestReduceInstallationNodeViewTeach::cleanup() {
    registration_.Unregister();
    tcp_.reset();
}

void TestReduceInstallationNodeViewTeach::groupFollowsTheHostsOffer() {
    {
        // The inner scope ends this page before the next is built, so each page meets the host's
        // offer afresh.
        Page page(document(json::array({zone("Cell")})));
        auto* group = page.w<QGroupBox>("grp_teach");
        QVERIFY(group && group->isVisible());
        QCOMPARE(group->title(), QString("Teach from robot"));
        QCOMPARE(page.w<QPushButton>("pbn_teach_centre")->text(), QString("Centre here"));
        QCOMPARE(page.w<QPushButton>("pbn_teach_first_corner")->text(), QString("First corner"));
        QCOMPARE(page.w<QPushButton>("pbn_teach_opposite_corner")->text(),
                 QString("Opposite corner"));
        // It names the zone it teaches, beside the braking settings.
        QCOMPARE(page.w<QLabel>("lbl_teach_zone")->text(), QString("Cell"));
        QVERIFY(group->isEnabled());
        QVERIFY(page.w<QWidget>("wd_robot_frm")->isAncestorOf(group));
        QVERIFY(page.w<QWidget>("wd_robot_frm")->isAncestorOf(page.w<QWidget>("frm_monitor")));
    }
    {
        // No zone shown: the group rests.
        Page page(document(json::array()));
        auto* group = page.w<QGroupBox>("grp_teach");
        QVERIFY(group && !group->isEnabled());
        QVERIFY(page.w<QLabel>("lbl_teach_zone")->text().isEmpty());
    }
    // Withdrawn: a page built afterwards has no group, and the form's fields are all there.
    registration_.Unregister();
    Page page(document(json::array({zone("Cell")})));
    // The lookup gives null for a missing widget, so this checks that the group was not built at
    // all, rather than hidden or disabled.
    QVERIFY(page.w<QGroupBox>("grp_teach") == nullptr);
    QVERIFY(page.w<QPushButton>("pbn_teach_centre") == nullptr);
    for (const char* name : {"le_x_plus", "le_x_minus", "le_y_plus", "le_y_minus", "le_z_plus",
                             "le_z_minus", "le_tcp_speed", "cmb_feature", "pbn_fresh"}) {
        QVERIFY2(page.w<QWidget>(name), name);
    }
}

// The rows differ in both frame and unit, because the stored faces must stay in metres along the
// frame's own axes whatever unit the page shows.
void TestReduceInstallationNodeViewTeach::centreHereKeepsSizeAndFrame_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("unit");
    QTest::newRow("turned frame, mm") << "Table" << 0;
    QTest::newRow("tilted frame, in") << "Fixture" << 1;
}

void TestReduceInstallationNodeViewTeach::centreHereKeepsSizeAndFrame() {
    QFETCH(QString, frame);
    QFETCH(int, unit);
    Page page(document(json::array({zone("Cell", frame.toStdString())}), unit));
    QCOMPARE(page.shownName(), QString("Cell"));
    // Taken from the page's own frame list, so the point below is given in the axes of whichever
    // frame the row names.
    const auto framePose = page.frames().find(frame.toStdString())->getPose();
    tcp_->moveToIn(framePose, -0.25, 0.4, 0.15);
    // Counted after the page is built, so that only writes caused by the click are measured.
    const int writes = page.writes();
    page.click(page.w<QPushButton>("pbn_teach_centre"));

    QCOMPARE(page.writes(), writes + 1);
    const json z = page.storedZone("Cell");
    QCOMPARE(z["feature_name"].get<std::string>(), frame.toStdString());
    // The zone is 0.2 m wide on each axis, so each face lies 0.1 from the taught centre: x -0.25
    // gives -0.15 and -0.35, y 0.4 gives 0.5 and 0.3, z 0.15 gives 0.25 and 0.05.
    const double faces[6] = {-0.15, -0.35, 0.5, 0.3, 0.25, 0.05};
    const char* names[6] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};
    for (int i = 0; i < 6; ++i) {
        QVERIFY2(std::abs(z[names[i]].get<double>() - faces[i]) < 1e-9, names[i]);
    }
    // The faces are in the zone's frame, but the stored pose is the box's centre in the robot's
    // base, so its position must equal the TCP's. Only x, y and z are compared, as the tool's
    // orientation is its own.
    const auto tcp = tcp_->tcpPose();
    for (int i = 0; i < 3; ++i) QVERIFY(std::abs(z["pose"][i].get<double>() - tcp[i]) < 1e-9);
    // The fields show the faces in the page's unit, and the box is drawn there.
    const double perUnit = unit == 1 ? 25.4 : 1.0;
    // Metres to millimetres, then to the page's unit: y_plus 0.5 m reads 500 in mm, and 500 / 25.4
    // = 19.685 in inches, at six significant digits.
    QCOMPARE(page.w<QLineEdit>("le_y_plus")->text(),
             QString::number(z["y_plus"].get<double>() * 1000 / perUnit, 'g', 6));
    const auto box = page.scene().boxes.at("Cell");
    for (int i = 0; i < 3; ++i) QVERIFY(std::abs(box.pose[i] - tcp[i]) < 1e-9);
    QVERIFY(std::abs(box.size[0] - 0.2) < 1e-9);
    QCOMPARE(message(page), QString("Centre taught."));
}

void TestReduceInstallationNodeViewTeach::cornersSpanTheBoxEitherWayRound_data() {
    QTest::addColumn<bool>("reversed");
    QTest::newRow("low corner first") << false;
    QTest::newRow("high corner first") << true;
}

// Both rows expect the same box, so the page has to sort the two corners on each axis instead of
// taking the first as the minus side.
void TestReduceInstallationNodeViewTeach::cornersSpanTheBoxEitherWayRound() {
    QFETCH(bool, reversed);
    Page page(document(json::array({zone("Cell")})));
    const std::vector<double> low{-0.1, 0.05, 0.0};
    const std::vector<double> high{0.3, 0.45, 0.25};
    const auto& a = reversed ? high : low;
    const auto& b = reversed ? low : high;
    const int writes = page.writes();
    tcp_->moveToIn(kTable, a[0], a[1], a[2]);
    page.click(page.w<QPushButton>("pbn_teach_first_corner"));
    // The first corner is only remembered; nothing is stored until the opposite one completes the
    // pair.
    QCOMPARE(page.writes(), writes);
    QCOMPARE(message(page), QString("First corner taught; move the robot to the opposite corner."));
    tcp_->moveToIn(kTable, b[0], b[1], b[2]);
    page.click(page.w<QPushButton>("pbn_teach_opposite_corner"));
    QCOMPARE(page.writes(), writes + 1);
    QCOMPARE(message(page), QString("Corners taught."));

    const json z = page.storedZone("Cell");
    // The larger coordinate on each axis is the plus face and the smaller the minus face, for
    // example x 0.3 and -0.1. That gives the box sizes checked below: 0.4, 0.4 and 0.25.
    const double faces[6] = {0.3, -0.1, 0.45, 0.05, 0.25, 0.0};
    const char* names[6] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};
    for (int i = 0; i < 6; ++i) {
        QVERIFY2(std::abs(z[names[i]].get<double>() - faces[i]) < 1e-9, names[i]);
        // Wrapping the literal in std::string compares the text; two plain char pointers would be
        // compared by address.
        QCOMPARE(page.w<QLineEdit>(names[i] == std::string("x_plus")    ? "le_x_plus"
                                   : names[i] == std::string("x_minus") ? "le_x_minus"
                                   : names[i] == std::string("y_plus")  ? "le_y_plus"
                                   : names[i] == std::string("y_minus") ? "le_y_minus"
                                   : names[i] == std::string("z_plus")  ? "le_z_plus"
                                                                        : "le_z_minus")
                     ->text(),
                 QString::number(z[names[i]].get<double>() * 1000, 'g', 6));
    }
    const auto box = page.scene().boxes.at("Cell");
    QVERIFY(std::abs(box.size[0] - 0.4) < 1e-9);
    QVERIFY(std::abs(box.size[1] - 0.4) < 1e-9);
    QVERIFY(std::abs(box.size[2] - 0.25) < 1e-9);
    // The pair is used up: the opposite corner alone is refused now.
    page.click(page.w<QPushButton>("pbn_teach_opposite_corner"));
    QCOMPARE(message(page), QString("Refused: teach the first corner first."));
    QCOMPARE(page.writes(), writes + 1);
}

// "teach" picks the button, and "corners" also teaches a good first corner beforehand. "situation"
// is what goes wrong before the final click, and "said" is the exact message expected.
void TestReduceInstallationNodeViewTeach::refusedTeachSaysWhyAndStoresNothing_data() {
    QTest::addColumn<QString>("teach");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("said");
    const QString beyond = "Refused: a face would lie more than 10000 mm from the frame's origin.";
    const QString gone = "Refused: the zone's frame does not exist; choose a frame first.";
    QTest::newRow("centre beyond 10 m") << "centre"
                                        << "far" << beyond;
    QTest::newRow("first corner beyond 10 m") << "first"
                                              << "far" << beyond;
    QTest::newRow("opposite corner beyond 10 m") << "corners"
                                                 << "far" << beyond;
    QTest::newRow("centre on a zone of no size")
        << "centre"
        << "flat"
        << "Refused: the zone has no size; teach its two corners first.";
    QTest::newRow("both corners at one point") << "corners"
                                               << "same point"
                                               << "Refused: the two corners give a box of no size.";
    QTest::newRow("centre, frame gone") << "centre"
                                        << "gone" << gone;
    QTest::newRow("first corner, frame gone") << "first"
                                              << "gone" << gone;
    QTest::newRow("opposite corner, frame gone") << "corners"
                                                 << "gone" << gone;
    QTest::newRow("centre, robot unknown") << "centre"
                                           << "unknown"
                                           << "Refused: the robot's TCP is not known.";
    QTest::newRow("opposite corner without a first") << "opposite"
                                                     << ""
                                                     << "Refused: teach the first corner first.";
}

void TestReduceInstallationNodeViewTeach::refusedTeachSaysWhyAndStoresNothing() {
    QFETCH(QString, teach);
    QFETCH(QString, situation);
    QFETCH(QString, said);
    json cell = zone("Cell");
    if (situation == "flat") cell["y_minus"] = 0.1;  // y_plus is 0.1 as well
    Page page(document(json::array({cell})));
    QCOMPARE(page.shownName(), QString("Cell"));

    // The first corner is taught while all is still well, so the refusal below can come only from
    // the opposite corner.
    if (teach == "corners") {
        tcp_->moveToIn(kTable, 0.1, 0.1, 0.1);
        page.click(page.w<QPushButton>("pbn_teach_first_corner"));
        QVERIFY(!message(page).startsWith("Refused"));
    }
    // y is -10.5 m, or -10500 mm, past the 10000 mm limit. Around a centre there, the faces would
    // lie at -10.6 and -10.4, both too far.
    if (situation == "far") tcp_->moveToIn(kTable, 0.1, -10.5, 0.1);
    if (situation == "same point") tcp_->moveToIn(kTable, 0.1, 0.1, 0.1);
    if (situation == "unknown") tcp_->moveTo({});
    // Removed with the page already open, and for the corners row between the two clicks, so the
    // frame has to be looked up again at each teach.
    if (situation == "gone") QVERIFY(page.frames().remove("Table"));
    // The snapshots are taken after the situation is set up, since that may itself alter the page;
    // whatever differs later was done by the refused click.
    const std::string before = page.installation->dataModel->get("cubes", "");
    const int writes = page.writes();
    const QString field = page.w<QLineEdit>("le_x_plus")->text();
    // A zone of no size is not drawn at all.
    const auto boxOf = [&page]() {
        // Searched rather than read with at(), which would throw for the flat zone. An empty
        // vector then stands for "not drawn", and comparing before and after also shows that a
        // refusal draws no new box.
        const auto found = page.scene().boxes.find("Cell");
        return found == page.scene().boxes.end() ? std::vector<double>() : found->second.pose;
    };
    const auto boxBefore = boxOf();

    const char* button = teach == "centre"  ? "pbn_teach_centre"
                         : teach == "first" ? "pbn_teach_first_corner"
                                            : "pbn_teach_opposite_corner";
    page.click(page.w<QPushButton>(button));

    QCOMPARE(message(page), said);
    QVERIFY(page.w<QLabel>("lbl_teach_message")->isVisible());
    QCOMPARE(page.installation->dataModel->get("cubes", ""), before);
    QCOMPARE(page.writes(), writes);
    QCOMPARE(page.w<QLineEdit>("le_x_plus")->text(), field);
    QCOMPARE(boxOf(), boxBefore);
}

// One point read in both units: 0.254 m is 254.0 mm or 10.0 in, -0.508 m is -508.0 mm or -20.0 in,
// and 0.0254 m is 25.4 mm or 1.0 in.
void TestReduceInstallationNodeViewTeach::tcpLineFollowsTheRobotInTheZonesFrameAndUnit_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mm") << 0 << "TCP in the zone's frame (mm):\nx 254.0, y -508.0, z 25.4";
    QTest::newRow("in") << 1 << "TCP in the zone's frame (in):\nx 10.0, y -20.0, z 1.0";
}

void TestReduceInstallationNodeViewTeach::tcpLineFollowsTheRobotInTheZonesFrameAndUnit() {
    QFETCH(int, unit);
    QFETCH(QString, shown);
    Page page(document(json::array({zone("Cell")}), unit));
    // The page is already open, so the new text can only come from the pose change signal.
    tcp_->moveToIn(kTable, 0.254, -0.508, 0.0254);
    QCOMPARE(page.w<QLabel>("lbl_teach_tcp")->text(), shown);
    // Losing the pose must replace the old numbers, or the line would go on showing a place the
    // robot may have left. The unit goes from the heading too.
    tcp_->moveTo({});
    QCOMPARE(page.w<QLabel>("lbl_teach_tcp")->text(), QString("TCP in the zone's frame:\nunknown"));
}

// A zone without a frame has no frame to give the TCP in; once one is chosen the line gives it
// there at once, without the robot moving.
void TestReduceInstallationNodeViewTeach::tcpLineFollowsAFrameChosenForTheZone() {
    Page page(document(json::array({zone("Loose", "")})));
    QCOMPARE(page.w<QLabel>("lbl_teach_tcp")->text(), QString("TCP in the zone's frame:\nunknown"));
    // The robot still stands where init() put it, so the numbers that appear come from the choice
    // of frame alone.
    page.chooseFrame("Table");
    QCOMPARE(page.w<QLabel>("lbl_teach_tcp")->text(),
             QString("TCP in the zone's frame (mm):\nx 200.0, y 300.0, z 400.0"));
}

// The moc include after this is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QUARVEL_TEST_MAIN(TestReduceInstallationNodeViewTeach)
#include "test_reduce_installation_node_view_teach.moc"
