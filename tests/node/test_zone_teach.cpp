// The arithmetic of teaching a zone from the robot's TCP: points carried into a zone's frame,
// a box centred on the TCP, a box spanned by two corners, and the refusals, without the node
// or any widget. Then the node's operation that stores a taught box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "log_capture.h"
#include "node/zone_teach.h"
#include "node_fixture.h"
#include "robot_math/robot_math.h"

using nlohmann::json;
using zone_teach::Faces;
using zone_teach::Refusal;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Both arithmetic functions take this limit as an argument. The node uses its own, which the last
// tests probe with 10.5 and -10.0001.
constexpr double kLimit = 10.0;
// Taken from the node, so these cases are judged by the thickness the node itself uses. The cases
// below hold it between 0.000005, which is refused, and 0.00002, which is accepted.
constexpr double kThinnest = ReduceInstallationNode::kThinnestZone;

// A point given in the frame, as the robot's TCP in the base frame (with an orientation of its
// own, which teaching ignores).
std::vector<double> tcpAt(const std::vector<double>& frame, double x, double y, double z) {
    // pose_trans carries the local point out to the base frame, the reverse of what pointInFrame
    // must do. A case can therefore state its expected numbers in the frame's own axes, whatever
    // the frame.
    std::vector<double> tcp = lumo::robot_math::pose_trans(frame, {x, y, z, 0, 0, 0});
    // The rotation is overwritten with values unrelated to the frame. If teaching let the TCP's
    // orientation into the result, the expected positions would no longer match.
    tcp[3] = 0.7;
    tcp[4] = -0.4;
    tcp[5] = 2.1;
    return tcp;
}

// Faces run plus before minus, for x, then y, then z. The expected lists in this file rely on that
// order, so {0.3, 0.1, ...} means x_plus 0.3 and x_minus 0.1.
void expectFacesNear(const Faces& actual, const Faces& expected, double tolerance = 1e-12) {
    static const char* const names[] = {"x_plus",  "x_minus", "y_plus",
                                        "y_minus", "z_plus",  "z_minus"};
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << names[i];
    }
}

// Three frames of growing difficulty: with the first, a missing transform goes unnoticed; the
// second swaps the x and y axes and shifts the origin; the third has a rotation vector with three
// non-zero parts, so no axis stays aligned with the base.
const std::vector<double> kStraight{0, 0, 0, 0, 0, 0};
const std::vector<double> kTurned{0.5, 0.1, 0.0, 0, 0, kPi / 2};
const std::vector<double> kTilted{0.3, -0.2, 0.4, 0.4, -0.3, 1.2};

}  // namespace

// ---- a point in a frame ----

TEST(ZoneTeachPoint, TcpPositionComesOutInTheFramesAxes) {
    struct Case {
        const char* name;
        std::vector<double> frame;
        std::vector<double> local;
    };
    const Case cases[] = {
        {"base frame", kStraight, {0.2, -0.3, 0.4}},
        {"frame turned a quarter about z", kTurned, {0.2, -0.3, 0.4}},
        {"frame turned about all three axes", kTilted, {-1.5, 0.25, 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A round trip: the local point goes out through pose_trans and must come back unchanged.
        // It would not notice a mistake shared by both directions, which is why a case with
        // hand-worked numbers follows the loop.
        const auto point =
            zone_teach::pointInFrame(c.frame, tcpAt(c.frame, c.local[0], c.local[1], c.local[2]));
        // The size is asserted before indexing, because a refused pose comes back as an empty
        // vector.
        ASSERT_EQ(point.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(point[i], c.local[i], 1e-12) << i;
    }
    // The quarter turn by hand: the frame's x axis is the base's y axis.
    const auto point = zone_teach::pointInFrame(kTurned, {0.5, 0.3, 0.1, 0, 0, 0});
    // The TCP less the frame's origin is (0, 0.2, 0.1) in base axes. The frame's x axis lies along
    // base y, which gives x = 0.2, and its y axis along negative base x, which gives y = 0.
    ASSERT_EQ(point.size(), 3u);
    EXPECT_NEAR(point[0], 0.2, 1e-12);
    EXPECT_NEAR(point[1], 0.0, 1e-12);
    EXPECT_NEAR(point[2], 0.1, 1e-12);
}

TEST(ZoneTeachPoint, SomethingThatIsNotAPoseGivesNoPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Either argument can spoil the result: an empty pose, a frame of five numbers, or a NaN in
    // the position or the rotation. The answer is an empty vector, not a point holding NaN, so
    // callers can test for it with empty().
    EXPECT_TRUE(zone_teach::pointInFrame({}, {0, 0, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(zone_teach::pointInFrame({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(zone_teach::pointInFrame(kStraight, {}).empty());
    EXPECT_TRUE(zone_teach::pointInFrame(kStraight, {nan, 0, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(zone_teach::pointInFrame({0, 0, 0, 0, nan, 0}, kStraight).empty());
}

// ---- two corners ----

TEST(ZoneTeachCorners, FacesAreTheTwoPointsInTheFrameEitherWayRound) {
    // The corners are given in the frame and turned into base-frame TCPs in the loop. The same
    // faces are expected in the straight and the turned frame, since faces belong to the frame's
    // axes and not to the base's.
    struct Case {
        const char* name;
        std::vector<double> frame;
        std::vector<double> a;  // corners, in the frame
        std::vector<double> b;
        Faces faces;
    };
    // Each axis is sorted by itself. In the mixed case the first corner has the larger x and z but
    // the smaller y, yet the faces equal those of the first case. The limit is inclusive, as faces
    // at exactly 10 and -10 pass, and a slab 0.00002 thick is still a zone.
    const Case cases[] = {
        {"base frame",
         kStraight,
         {0.1, -0.2, 0.05},
         {0.3, 0.1, 0.4},
         {0.3, 0.1, 0.1, -0.2, 0.4, 0.05}},
        {"turned frame",
         kTurned,
         {0.1, -0.2, 0.05},
         {0.3, 0.1, 0.4},
         {0.3, 0.1, 0.1, -0.2, 0.4, 0.05}},
        {"tilted frame",
         kTilted,
         {-1.0, 2.0, 0.5},
         {1.5, -0.5, -0.25},
         {1.5, -1.0, 2.0, -0.5, 0.5, -0.25}},
        {"corners mixed along each axis",
         kTurned,
         {0.3, -0.2, 0.4},
         {0.1, 0.1, 0.05},
         {0.3, 0.1, 0.1, -0.2, 0.4, 0.05}},
        {"up to the face limit itself",
         kStraight,
         {-kLimit, -kLimit, -kLimit},
         {kLimit, kLimit, kLimit},
         {kLimit, -kLimit, kLimit, -kLimit, kLimit, -kLimit}},
        {"a slab twice the thinnest zone",
         kStraight,
         {0.1, 0.2, 0.3},
         {0.4, 0.5, 0.30002},
         {0.4, 0.1, 0.5, 0.2, 0.30002, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = tcpAt(c.frame, c.a[0], c.a[1], c.a[2]);
        const auto second = tcpAt(c.frame, c.b[0], c.b[1], c.b[2]);
        const auto forward = zone_teach::spannedBy(c.frame, first, second, kLimit, kThinnest);
        // The refusal is printed as a number when the assertion fails, to tell which check turned
        // the corners down.
        ASSERT_TRUE(forward.ok()) << static_cast<int>(forward.refusal);
        // The tolerance of 1e-9 is far below the 0.00002 between the slab's two z faces, so
        // swapped or merged faces would still be caught.
        expectFacesNear(forward.faces, c.faces, 1e-9);
        const auto reversed = zone_teach::spannedBy(c.frame, second, first, kLimit, kThinnest);
        ASSERT_TRUE(reversed.ok());
        // Compared exactly, not within a tolerance: swapping the corners may only change which
        // value is picked as the larger, never the computed value itself.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(reversed.faces[i], forward.faces[i]) << i;
    }
}

TEST(ZoneTeachCorners, RefusalsNameTheirCauseAndGiveNoFaces) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> frame;
        std::vector<double> first;
        std::vector<double> second;
        Refusal refusal;
    };
    // The limit and the thickness are judged on the faces in the frame. A y of 10.000001 is
    // already too far, and one flat axis is enough for NoSize even when the other two have extent.
    // Heights 3e-16 apart are unequal as doubles, so a plain equality test would accept them; the
    // comparison with the thinnest zone is what refuses them.
    const Case cases[] = {
        {"no frame", {}, tcpAt(kStraight, 0, 0, 0), tcpAt(kStraight, 1, 1, 1), Refusal::NoFrame},
        {"frame not finite",
         {0, 0, 0, nan, 0, 0},
         tcpAt(kStraight, 0, 0, 0),
         tcpAt(kStraight, 1, 1, 1),
         Refusal::NoFrame},
        {"first corner unknown", kStraight, {}, tcpAt(kStraight, 1, 1, 1), Refusal::NoTcp},
        {"second corner not finite",
         kStraight,
         tcpAt(kStraight, 0, 0, 0),
         {nan, 0, 0, 0, 0, 0},
         Refusal::NoTcp},
        {"a face just beyond the limit", kStraight, tcpAt(kStraight, 0, 0, 0),
         tcpAt(kStraight, 1, 10.000001, 1), Refusal::BeyondRange},
        {"beyond the limit only in the frame", kTurned, tcpAt(kTurned, 0, 0, 0),
         tcpAt(kTurned, 1, -10.5, 1), Refusal::BeyondRange},
        {"both corners on one plane", kTurned, tcpAt(kTurned, 0.1, 0.2, 0.3),
         tcpAt(kTurned, 0.4, 0.5, 0.3), Refusal::NoSize},
        {"the same point twice", kTilted, tcpAt(kTilted, 0.1, 0.2, 0.3),
         tcpAt(kTilted, 0.1, 0.2, 0.3), Refusal::NoSize},
        // A jog in x and y alone: the heights differ by rounding only.
        {"corners apart by rounding",
         kStraight,
         {0.1, 0.2, 0.3, 0, 0, 0},
         {0.4, 0.5, 0.3 + 3e-16, 0, 0, 0},
         Refusal::NoSize},
        {"corners 5 micrometres apart", kTurned, tcpAt(kTurned, 0.1, 0.2, 0.3),
         tcpAt(kTurned, 0.4, 0.5, 0.300005), Refusal::NoSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = zone_teach::spannedBy(c.frame, c.first, c.second, kLimit, kThinnest);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_FALSE(result.ok());
        // A refused result carries six exact zeros and no half-computed values, so nothing that
        // looks like a usable box comes out beside the refusal.
        for (double face : result.faces) EXPECT_EQ(face, 0.0);
    }
}

// ---- centre here ----

TEST(ZoneTeachCentre, CentreMovesToTheTcpAndTheExtentsStay) {
    struct Case {
        const char* name;
        std::vector<double> frame;
        Faces faces;
        std::vector<double> tcp;  // in the frame
        Faces expected;
    };
    // Only the middle of each pair moves. In the first case z runs from 0.0 to 0.3, so its middle
    // is 0.15 and its half extent 0.15; moved to 0.5 that gives 0.65 and 0.35. In the last case
    // the x half extent is -0.1, so around 1.0 the plus face becomes 0.9 and the minus face 1.1:
    // the order is kept, not sorted.
    const Case cases[] = {
        {"base frame",
         kStraight,
         {0.1, -0.1, 0.2, -0.2, 0.3, 0.0},
         {0.5, 0.5, 0.5},
         {0.6, 0.4, 0.7, 0.3, 0.65, 0.35}},
        {"turned frame",
         kTurned,
         {0.1, -0.1, 0.2, -0.2, 0.3, 0.0},
         {-1.0, 0.25, 0.0},
         {-0.9, -1.1, 0.45, 0.05, 0.15, -0.15}},
        {"a plus face below its minus face stays below",
         kTilted,
         {-0.1, 0.1, 0.2, -0.2, 0.3, 0.0},
         {1.0, 1.0, 1.0},
         {0.9, 1.1, 1.2, 0.8, 1.15, 0.85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = zone_teach::centredAt(
            c.faces, c.frame, tcpAt(c.frame, c.tcp[0], c.tcp[1], c.tcp[2]), kLimit, kThinnest);
        ASSERT_TRUE(result.ok()) << static_cast<int>(result.refusal);
        expectFacesNear(result.faces, c.expected, 1e-9);
        // The centre the node stores for these faces is the TCP itself, in the base frame.
        const std::vector<double> offset{(result.faces[0] + result.faces[1]) / 2,
                                         (result.faces[2] + result.faces[3]) / 2,
                                         (result.faces[4] + result.faces[5]) / 2,
                                         0,
                                         0,
                                         0};
        // The offset has no rotation, so its position part alone decides the centre. Taking the
        // mean of a pair works for the inverted case too, because it does not depend on which face
        // is larger.
        const auto centre = lumo::robot_math::pose_trans(c.frame, offset);
        const auto tcp = tcpAt(c.frame, c.tcp[0], c.tcp[1], c.tcp[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], tcp[i], 1e-9) << i;
    }
}

// The zone's faces are measured from where its frame was when it was placed; a frame that has
// moved since is taken where it is now, so that the taught box lies where the TCP was.
TEST(ZoneTeachCentre, AFrameMovedSinceThePlacingIsTakenWhereItIsNow) {
    // This pose is never handed to zone_teach. It serves only the comparison further down, showing
    // where the box would have ended up on the old frame.
    const std::vector<double> placedOn{0.5, 0.1, 0.0, 0, 0, 0.3};
    const std::vector<double> movedTo{0.8, -0.2, 0.1, 0, 0, 0.9};
    const Faces faces{0.1, -0.1, 0.1, -0.1, 0.2, 0.0};
    const auto tcp = tcpAt(movedTo, 0.3, 0.2, 0.1);
    const auto result = zone_teach::centredAt(faces, movedTo, tcp, kLimit, kThinnest);
    ASSERT_TRUE(result.ok());
    // The half extents are all 0.1. The z middle was already at 0.1, the TCP's height in the
    // frame, so the z faces stay as they were while x and y move.
    expectFacesNear(result.faces, {0.4, 0.2, 0.3, 0.1, 0.2, 0.0}, 1e-9);
    // Placed on the moved frame the centre is the TCP; the same faces on the frame where the
    // zone was placed would put it far from it.
    const std::vector<double> offset{0.3, 0.2, 0.1, 0, 0, 0};
    const auto onMoved = lumo::robot_math::pose_trans(movedTo, offset);
    const auto onPlaced = lumo::robot_math::pose_trans(placedOn, offset);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(onMoved[i], tcp[i], 1e-12) << i;
    // The two centres are about 0.26 apart with these poses, so the threshold of 0.2 shows that
    // the choice of frame matters here and that the match above is no coincidence.
    EXPECT_GT(std::hypot(onPlaced[0] - tcp[0], onPlaced[1] - tcp[1], onPlaced[2] - tcp[2]), 0.2);

    // Two corners taught on the moved frame span the box in its present axes.
    const auto spanned = zone_teach::spannedBy(movedTo, tcpAt(movedTo, 0.0, 0.0, 0.0),
                                               tcpAt(movedTo, 0.2, 0.4, 0.6), kLimit, kThinnest);
    ASSERT_TRUE(spanned.ok());
    expectFacesNear(spanned.faces, {0.2, 0.0, 0.4, 0.0, 0.6, 0.0}, 1e-9);
}

TEST(ZoneTeachCentre, RefusalsNameTheirCause) {
    const Faces box{0.1, -0.1, 0.1, -0.1, 0.1, -0.1};
    struct Case {
        const char* name;
        Faces faces;
        std::vector<double> frame;
        std::vector<double> tcp;
        Refusal refusal;
    };
    // The limit applies to the moved faces, not to the TCP: a TCP at 9.95 is within range, but
    // with a half extent of 0.1 the face lands at 10.05. Centring keeps the extents, so a box with
    // y_plus equal to y_minus, or a new zone with every face at zero, has no size to keep and is
    // refused.
    const Case cases[] = {
        {"no frame", box, {}, tcpAt(kStraight, 0, 0, 0), Refusal::NoFrame},
        {"no TCP", box, kStraight, {}, Refusal::NoTcp},
        {"a face beyond the limit", box, kStraight, tcpAt(kStraight, 9.95, 0, 0),
         Refusal::BeyondRange},
        {"beyond the limit in a turned frame", box, kTurned, tcpAt(kTurned, 0, -9.95, 0),
         Refusal::BeyondRange},
        {"a box of no size",
         {0.1, -0.1, 0.2, 0.2, 0.1, -0.1},
         kStraight,
         tcpAt(kStraight, 0.5, 0, 0),
         Refusal::NoSize},
        {"a new zone", Faces{}, kStraight, tcpAt(kStraight, 0.5, 0, 0), Refusal::NoSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = zone_teach::centredAt(c.faces, c.frame, c.tcp, kLimit, kThinnest);
        EXPECT_EQ(result.refusal, c.refusal);
        for (double face : result.faces) EXPECT_EQ(face, 0.0);
    }
}

// ---- the node stores a taught box ----

class NodeTaughtFaces : public NodeTest {
protected:
    // The frame is in the document before the zone is put on it by name. These steps may already
    // write to the data model, so the tests compare write counts with a count taken later instead
    // of with zero.
    void SetUp() override {
        document->features.push_back({"Fixture", {0.5, 0.1, 0.2, 0, 0, kPi / 2}});
        node = makeNode();
        node->addCube();
        node->setCube("Future_1", "Fixture");
    }
    // Index 0 is the zone added in SetUp. The tests fetch it after the call under test, so that
    // they read the pose as it is then.
    const FutureCube& zone() { return node->getCubes()[0]; }
    std::shared_ptr<ReduceInstallationNode> node;
};

TEST_F(NodeTaughtFaces, AllSixFacesAndTheCentreAreStoredAtOnce) {
    const int writes = dataModel->writes();
    const Faces faces{0.3, 0.1, 0.1, -0.2, 0.4, 0.05};
    ASSERT_TRUE(node->setCubeFaces("Future_1", faces));
    // One write for six faces: storing them one at a time would leave mixtures of the old and the
    // new box in the data model along the way.
    EXPECT_EQ(dataModel->writes(), writes + 1);
    const json stored_zone = json::parse(stored())[0];
    EXPECT_EQ(stored_zone["x_plus"], 0.3);
    EXPECT_EQ(stored_zone["y_minus"], -0.2);
    EXPECT_EQ(stored_zone["z_minus"], 0.05);
    // Centre (0.2, -0.05, 0.225) in the frame turned a quarter about z.
    const auto& pose = zone().pose;
    // The frame turns the centre's x of 0.2 into base y and its y of -0.05 into base x +0.05, each
    // added to the frame's origin. The zone also takes over the frame's rotation, hence the
    // quarter turn in the last element.
    ASSERT_EQ(pose.size(), 6u);
    EXPECT_NEAR(pose[0], 0.5 + 0.05, 1e-12);
    EXPECT_NEAR(pose[1], 0.1 + 0.2, 1e-12);
    EXPECT_NEAR(pose[2], 0.2 + 0.225, 1e-12);
    EXPECT_NEAR(pose[5], kPi / 2, 1e-12);
}

TEST_F(NodeTaughtFaces, AMovedFrameIsTakenWhereItIsNow) {
    // The frame moves after the zone was placed on it, so a pose remembered from SetUp would give
    // the wrong centre and a rotation of a quarter turn instead of zero.
    features->find("Fixture")->setPose({1.0, 0.0, 0.0, 0, 0, 0});
    EXPECT_EQ(node->framePoseOf("Future_1"), (std::vector<double>{1.0, 0.0, 0.0, 0, 0, 0}));
    ASSERT_TRUE(node->setCubeFaces("Future_1", {0.2, 0.0, 0.2, 0.0, 0.2, 0.0}));
    const auto& pose = zone().pose;
    // The box from 0.0 to 0.2 has its middle at 0.1 on each axis; with the frame's origin at x =
    // 1.0 that makes 1.1.
    EXPECT_NEAR(pose[0], 1.1, 1e-12);
    EXPECT_NEAR(pose[1], 0.1, 1e-12);
    EXPECT_NEAR(pose[2], 0.1, 1e-12);
    EXPECT_NEAR(pose[5], 0.0, 1e-12);
}

TEST_F(NodeTaughtFaces, RefusedFacesStoreNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Faces faces;
    };
    // The node checks the faces itself and does not depend on zone_teach having done so. The limit
    // holds on the minus side as well. NaN compares false with any number, so a check that only
    // asks whether a face exceeds the limit would let it through.
    const Case cases[] = {
        {"beyond the limit", {10.5, 0, 0.1, 0, 0.1, 0}},
        {"beyond the limit below", {0.1, 0, 0.1, -10.0001, 0.1, 0}},
        {"not finite", {0.1, 0, nan, 0, 0.1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = stored();
        const int writes = dataModel->writes();
        // Created anew for each case, so the count below covers this one call: a refusal warns
        // exactly once.
        LogCapture log;
        EXPECT_FALSE(node->setCubeFaces("Future_1", c.faces));
        EXPECT_EQ(dataModel->writes(), writes);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(log.warnings().size(), 1);
    }
    // A name that no zone has is refused through the same return value.
    EXPECT_FALSE(node->setCubeFaces("Nobody", {0.1, 0, 0.1, 0, 0.1, 0}));
}

TEST_F(NodeTaughtFaces, AZoneWithoutAFrameOrWithAFrameGoneGetsNoFaces) {
    node->addCube();  // Future_2, on no frame
    EXPECT_TRUE(node->framePoseOf("Future_2").empty());
    // Counted after addCube, so that only the two refused calls can change it.
    const int writes = dataModel->writes();
    EXPECT_FALSE(node->setCubeFaces("Future_2", {0.1, 0, 0.1, 0, 0.1, 0}));
    // The zone still exists after this, but its frame does not. An empty pose stands for both
    // situations, no frame chosen and frame gone, and in both there is nothing to measure faces
    // from.
    ASSERT_TRUE(features->remove("Fixture"));
    EXPECT_TRUE(node->framePoseOf("Future_1").empty());
    EXPECT_FALSE(node->setCubeFaces("Future_1", {0.1, 0, 0.1, 0, 0.1, 0}));
    EXPECT_EQ(dataModel->writes(), writes);
}
