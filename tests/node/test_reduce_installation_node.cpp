/*
 * Drives ReduceInstallationNode through its public calls and checks each edit in up to four
 * places: the zones the node returns, the JSON text in the data model, the count of writes and the
 * captured log. A test that needs other frames or damaged settings changes the shared document
 * before it calls makeNode, because the node reads them from there. makeNode can also take a
 * stored zone text and a creation type, where 0 starts a new installation and 1 loads an existing
 * one. A LogCapture is opened after the set-up steps whose messages should not count. NodeFaces
 * builds on this with one ready zone for the tests of faces, frames and poses.
 */
#include <cmath>
#include <functional>
#include <random>

#include "map_translator.h"
#include "node_fixture.h"
#include "robot_math/robot_math.h"

using nlohmann::json;

namespace {

// Written exactly as the node stores a zone, with sorted keys and no spaces, so that tests can
// compare the stored text character by character and notice any rewrite.
const std::string kZoneOnTable =
    R"([{"color_idx":1,"disable":false,"feature_name":"Table","name":"Future_1","pose":[0.5,0.1,0.1,0.0,0.0,0.3],)"
    R"("speed":0.3,"visible":true,"x_minus":-0.1,"x_plus":0.1,"y_minus":-0.1,"y_plus":0.1,"z_minus":0.0,"z_plus":0.2}])";

void expectPoseNear(const std::vector<double>& actual, const std::vector<double>& expected,
                    double tolerance = 1e-9) {
    // A failed ASSERT leaves only this helper, not the calling test. It still has to come first,
    // since the loop indexes both vectors by the size of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

// Gives the midpoint between opposite faces, in the zone's own axes and without rotation. Faces at
// 0.3 and -0.1 give (0.3 - 0.1) / 2 = 0.1.
std::vector<double> offsetOf(const FutureCube& c) {
    return {(c.x_plus + c.x_minus) / 2,
            (c.y_plus + c.y_minus) / 2,
            (c.z_plus + c.z_minus) / 2,
            0,
            0,
            0};
}

}  // namespace

// ---- zone list ----

TEST_F(NodeTest, FirstZoneOfANewNodeIsStoredWithDefaults) {
    auto node = makeNode();
    const FutureCube cube = node->addCube();
    EXPECT_EQ(cube.name, "Future_1");
    // Comparing the whole text pins the key order and the number format as well as the defaults. A
    // new zone has no frame, a speed of 0.2 and all faces at 0, so it has no volume yet.
    EXPECT_EQ(
        stored(),
        R"([{"color_idx":0,"disable":false,"feature_name":"","name":"Future_1","pose":[0.0,0.0,0.0,0.0,0.0,0.0],)"
        R"("speed":0.2,"visible":true,"x_minus":0.0,"x_plus":0.0,"y_minus":0.0,"y_plus":0.0,"z_minus":0.0,"z_plus":0.0}])");
}

TEST_F(NodeTest, NamesFollowOrderOfAdditionAndReservedNumbers) {
    auto node = makeNode();
    node->addCube();
    node->addCube();
    node->removeCube("Future_1");
    node->addCube();
    // The new zone takes the lowest free number, here the 1 that the removal released, but it goes
    // to the end of the list. Position and number are therefore independent.
    EXPECT_EQ(node->getCubeNames(), (QStringList{"Future_2", "Future_1"}));
    node->renameCube("Future_2", "Future_7");
    node->addCube();
    node->addCube();
    node->addCube();
    node->addCube();  // a sixth zone: only the view keeps the count at five
    // With 7 and 1 in use, the four additions take 2, 3, 4 and 5. The renamed zone keeps its place
    // at the front.
    EXPECT_EQ(node->getCubeNames(), (QStringList{"Future_7", "Future_1", "Future_2", "Future_3",
                                                 "Future_4", "Future_5"}));
    // The rename releases the number 1, so the next zone gets it although 2 to 5 and 7 are still
    // in use.
    node->renameCube("Future_1", "Future_07");
    EXPECT_EQ(node->addCube().name, "Future_1");
}

TEST_F(NodeTest, GeneratedNamesUseTheTranslatedPrefix) {
    MapTranslator translator;
    translator.add("QObject", "Future", QString::fromUtf8("区域"));
    auto node = makeNode();
    EXPECT_EQ(node->addCube().name, QString::fromUtf8("区域_1"));
    // The second name shows that the search for a free number compares against translated names.
    // If it looked for "Future_" it would find none and hand out 1 again.
    EXPECT_EQ(node->addCube().name, QString::fromUtf8("区域_2"));
}

TEST_F(NodeTest, SettersStoreTheirValuesUnchecked) {
    auto node = makeNode();
    node->addCube();
    // The call says enable but the stored key says disable, so the value is inverted on the way:
    // false is stored as true.
    node->setCubeEnable("Future_1", false);
    node->setCubeVisible("Future_1", false);
    node->setCubeColor("Future_1", 9);
    // A negative speed is stored as given. Only numbers that are not finite are refused by this
    // setter, so any range must be kept by the caller.
    node->setCubeSpeed("Future_1", -0.5);
    const json zone = json::parse(stored())[0];
    EXPECT_EQ(zone["disable"], true);
    EXPECT_EQ(zone["visible"], false);
    EXPECT_EQ(zone["color_idx"], 9);
    EXPECT_EQ(zone["speed"], -0.5);
    node->setCubeSpeed("Future_1", 0);
    EXPECT_EQ(json::parse(stored())[0]["speed"], 0.0);
}

TEST_F(NodeTest, GetCubeOfAnUnknownNameIsADefaultRecord) {
    auto node = makeNode();
    node->addCube();
    // An unknown name gives no error. The empty name is what tells the caller, since the default
    // speed of 0.2 looks like that of a real zone.
    const FutureCube cube = node->getCube("Future_9");
    EXPECT_TRUE(cube.name.isEmpty());
    EXPECT_EQ(cube.speed, 0.2);
}

TEST_F(NodeTest, DuplicateNamesReachOnlyTheFirstZone) {
    auto node = makeNode();
    node->addCube();
    node->addCube();
    node->renameCube("Future_2", "Future_1");
    // Names are not kept unique, and a lookup stops at the first match. The second zone stays at
    // 0.2 and cannot be reached by name until the first is gone.
    node->setCubeSpeed("Future_1", 0.9);
    ASSERT_EQ(node->getCubes().size(), 2);
    EXPECT_EQ(node->getCubes()[0].speed, 0.9);
    EXPECT_EQ(node->getCubes()[1].speed, 0.2);
    // Removal takes one zone, not every zone of that name: the one at 0.9 goes and the one at 0.2
    // remains.
    node->removeCube("Future_1");
    ASSERT_EQ(node->getCubes().size(), 1);
    EXPECT_EQ(node->getCubes()[0].speed, 0.2);
}

TEST_F(NodeTest, UnknownNamesLeaveTheDataModelAlone) {
    auto node = makeNode();
    node->addCube();
    const std::string before = stored();
    const int writes = dataModel->writes();
    // The NaN entry shows the order of the checks: the name is looked up before the value is
    // judged, so an unknown zone gives no warning even with a bad number.
    const std::vector<std::function<void()>> operations = {
        [&] { node->removeCube("nope"); },
        [&] { node->renameCube("nope", "x"); },
        [&] { node->setCubeVisible("nope", false); },
        [&] { node->setCubeColor("nope", 2); },
        [&] { node->setCubeEnable("nope", false); },
        [&] { node->setCubeSpeed("nope", 0.5); },
        [&] { node->setCubeSpeed("nope", NAN); },
        [&] { node->setCube("nope", "Table"); },
        [&] { node->setCubeBoundary("nope", 0.1, ReduceInstallationNode::XPlus); },
        [&] { node->setCubeXPlus("nope", 0.1); },
        [&] { node->setCubeZMinus("nope", 0.1); },
        [&] {
            node->setCubePose("nope", {1, 2, 3, 0, 0, 0});
        },
        [&] { node->setCubeXPlus("future_1", 0.1); },  // case-sensitive
    };
    LogCapture log;
    for (const auto& operation : operations) {
        operation();
    }
    EXPECT_EQ(dataModel->writes(), writes);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(log.warnings().isEmpty());
    EXPECT_TRUE(log.debug().isEmpty());
}

// ---- persistence ----

TEST_F(NodeTest, ANumberBeyondADoubleCostsOnlyItsMember) {
    // Three zones, the middle one with a speed that no double holds.
    std::string text =
        R"([{"name":"A","speed":0.3},{"name":"B","speed":0.25},{"name":"C","speed":0.1}])";
    // The number is put in as text because no double could carry 1e400 through a JSON writer. The
    // search for 0.25 meets only zone B.
    text.replace(text.find("0.25"), 4, "1e400");
    LogCapture log;
    auto node = makeNode(&text, 1);
    const QList<FutureCube> cubes = node->getCubes();
    ASSERT_EQ(cubes.size(), 3);
    EXPECT_EQ(cubes[0].name, "A");
    EXPECT_EQ(cubes[0].speed, 0.3);
    EXPECT_EQ(cubes[1].name, "B");
    // The unreadable speed becomes 0.01 m/s, the low end of the range the page allows, and not the
    // default of 0.2, which would be faster. The zones before and after it keep their own values.
    EXPECT_EQ(cubes[1].speed, 0.01);
    EXPECT_EQ(cubes[2].name, "C");
    EXPECT_EQ(cubes[2].speed, 0.1);
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].endsWith(
        "FutureCube from_json error: number 1e400 is outside the range of double (zone \"B\", "
        "member \"speed\"), speed set to 0.01 m/s"))
        << log.warnings()[0].toStdString();
    // Reading never writes: the stored text stays as it was until an edit.
    EXPECT_EQ(stored(), text);
    EXPECT_EQ(dataModel->writes(), 0);
}

TEST_F(NodeTest, CreationTypeDecidesWhatHappensToStoredZones) {
    {
        LogCapture log;
        // Creation type 0 drops the stored zones even though a valid list is there, and the
        // emptied text then goes through the same parser, which explains the one warning.
        auto node = makeNode(&kZoneOnTable, 0);
        EXPECT_TRUE(node->getCubes().isEmpty());
        EXPECT_EQ(stored(), "");
        EXPECT_EQ(log.warnings().size(), 1);  // "" is not a JSON document
        EXPECT_TRUE(log.warnings().front().startsWith(
            "[Reduce]->void ReduceInstallationNode::parseProjects() [Json parsing error]: "));
    }
    {
        document->nodes = json::object();
        // A node without "cubes" reads like an empty text: no zones and one warning, but no
        // failure.
        document->nodes["Reduce"] = json::object();  // the node exists, "cubes" does not
        LogCapture log;
        auto node = makeNode(nullptr, 1);
        EXPECT_TRUE(node->getCubes().isEmpty());
        EXPECT_EQ(stored(), "");
        EXPECT_EQ(log.warnings().size(), 1);
    }
    {
        LogCapture log;
        auto node = makeNode(&kZoneOnTable, 1);
        ASSERT_EQ(node->getCubes().size(), 1);
        EXPECT_EQ(node->getCubes()[0].name, "Future_1");
        EXPECT_EQ(node->getCubes()[0].speed, 0.3);
        EXPECT_EQ(stored(), kZoneOnTable);
        EXPECT_TRUE(log.warnings().isEmpty());
        // Loading alone must not write, or opening an installation would already change it.
        EXPECT_EQ(dataModel->writes(), 0);
    }
}

TEST_F(NodeTest, LoadingReportsBadTextOnceAndNeverWrites) {
    struct Case {
        std::string text;
        int zones;
        int warnings;
    };
    // The rows separate damage to the text from damage to a member. Anything after the closing
    // bracket, even a comment, costs the whole list, while the speed "slow" costs only that member
    // and both zones load. "null" counts as an empty list without a warning, and "{}" is a zone
    // made of defaults.
    const Case cases[] = {
        {"[]", 0, 0},
        {"null", 0, 0},
        {" [{}] ", 1, 0},
        {"[{}] x", 0, 1},
        {"[{}] // comment", 0, 1},
        {"{not json", 0, 1},
        {R"([{"name":"A","speed":"slow"},{"name":"B"}])", 2, 1},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto node = makeNode(&c.text, 1);
        EXPECT_EQ(node->getCubes().size(), c.zones) << c.text;
        EXPECT_EQ(log.warnings().size(), c.warnings) << c.text;
        EXPECT_EQ(dataModel->writes(), 0) << c.text;
        EXPECT_EQ(stored(), c.text);
    }
}

TEST_F(NodeTest, WarningsQuoteDamagedTextInBoundedLength) {
    // A 10 MB string that a control character breaks, and a 10 MB zone name beside a bad
    // member.
    const std::string huge(10 << 20, 'x');
    const std::string texts[] = {"[{\"name\":\"A" + huge + "\x01\"}]",
                                 "[{\"name\":\"" + huge + "\",\"speed\":\"slow\"}]"};
    for (const auto& text : texts) {
        LogCapture log;
        auto node = makeNode(&text, 1);
        ASSERT_EQ(log.warnings().size(), 1);
        // Both ways of quoting must shorten the text: the limit is 1000 characters for the whole
        // warning, and the ending checked next shows that a length is given in place of the rest.
        EXPECT_LT(log.warnings()[0].size(), 1000);
        EXPECT_TRUE(log.warnings()[0].contains("characters)")) << log.warnings()[0].toStdString();
    }
}

TEST_F(NodeTest, RelinksFramesByDisplayNameTheLaterOneWinning) {
    // Adds a second frame called "Table", with another pose, behind the existing one. Zones store
    // only the display name, so the name alone decides which frame they are linked to.
    document->features.push_back({"Table", {1, 1, 1, 0, 0, 0}});
    auto node = makeNode(&kZoneOnTable, 1);
    ASSERT_TRUE(node->getCubes()[0].feature);
    EXPECT_EQ(node->getCubes()[0].feature, features->getAll().back());
    EXPECT_EQ(dataModel->writes(), 0);
}

TEST_F(NodeTest, AZoneWhoseFrameIsGoneStoresAnEmptyFrameAfterTheNextChange) {
    document->features.pop_back();  // no "Table" any more
    const std::string two =
        R"([{"name":"A","feature_name":"Table"},{"name":"B","feature_name":"Base"}])";
    auto node = makeNode(&two, 1);
    EXPECT_FALSE(node->getCubes()[0].feature);
    EXPECT_TRUE(node->getCubes()[1].feature);
    EXPECT_EQ(stored(), two);  // untouched until something changes
    // An edit to zone B rewrites the whole list, and with it zone A, whose link was not found at
    // load. From then on the name "Table" is gone from the text, so bringing the frame back would
    // not restore the link.
    node->setCubeColor("B", 2);
    const json zones = json::parse(stored());
    EXPECT_EQ(zones[0]["feature_name"], "");
    EXPECT_EQ(zones[1]["feature_name"], "Base");
}

// ---- frames ----

TEST_F(NodeTest, GetFeatureResolvesBaseToolTranslationsAndDisplayNames) {
    MapTranslator translator;
    translator.add("QObject", "Base", "Basis").add("QObject", "Tool", "Werkzeug");
    auto node = makeNode();
    auto model = features;
    struct Case {
        QString name;
        lumo::tarv_scope::FeaturePtr expected;
    };
    // Base and Tool are found by their plain and by their translated names, so text written under
    // another language still resolves. Matching is case-sensitive: "table" finds nothing.
    const Case cases[] = {
        {"", nullptr},
        {"Base", model->getBaseFeature()},
        {"Basis", model->getBaseFeature()},
        {"Tool", model->getToolFeature()},
        {"Werkzeug", model->getToolFeature()},
        {"Table", model->getByName("Table")},
        {"table", nullptr},
        {"Nowhere", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(node->getFeature(c.name), c.expected) << c.name.toStdString();
        // isFeatureExist must agree with getFeature in each row, or a caller that asks first could
        // still receive null.
        EXPECT_EQ(node->isFeatureExist(c.name), c.expected != nullptr);
    }
}

TEST_F(NodeTest, FeatureNamesLeaveOutToolAndFramesThatCannotBeJogged) {
    // "Toolbox" begins with "Tool" but must stay in the list, which shows that the tool frame is
    // left out by its full name and not by its prefix.
    document->features.push_back({"Toolbox", {0, 0, 0, 0, 0, 0}});
    document->features.push_back({"Hidden", {0, 0, 0, 0, 0, 0}, false, true, true});
    document->features.push_back({"Undefined", {0, 0, 0, 0, 0, 0}, true, false, true});
    MapTranslator translator;
    translator.add("QObject", "Table", "Tisch", "coordinate").add("QObject", "Base", "Basis");
    auto node = makeNode();
    // The list holds translated names, so "Table" appears as "Tisch", and the order is that of the
    // frames in the document.
    EXPECT_EQ(node->getFeatureNames(), (QStringList{"Base", "Tisch", "Toolbox"}));
}

// ---- faces ----

class NodeFaces : public NodeTest {
protected:
    // Each test starts with one zone, "Future_1", that has no frame and all faces at 0. The log
    // and write counts taken later must allow for this first store.
    void SetUp() override {
        node = makeNode();
        node->addCube();
    }
    // Reads through the node member each time, so it follows along when a test replaces the node
    // with a new one.
    const FutureCube& zone() { return node->getCubes()[0]; }
    // The arguments go plus before minus for each axis. Each of the six setters is an edit of its
    // own, so the write count has to be read after this call.
    void setFaces(double xp, double xm, double yp, double ym, double zp, double zm) {
        node->setCubeXPlus("Future_1", xp);
        node->setCubeXMinus("Future_1", xm);
        node->setCubeYPlus("Future_1", yp);
        node->setCubeYMinus("Future_1", ym);
        node->setCubeZPlus("Future_1", zp);
        node->setCubeZMinus("Future_1", zm);
    }
    std::shared_ptr<ReduceInstallationNode> node;
};

TEST_F(NodeFaces, MovingOneFaceKeepsTheOppositeFaceInPlace) {
    setFaces(0.1, -0.1, 0.1, -0.1, 0.1, -0.1);
    expectPoseNear(zone().pose, {0, 0, 0, 0, 0, 0});
    node->setCubeXPlus("Future_1", 0.3);
    EXPECT_EQ(zone().x_plus, 0.3);
    EXPECT_EQ(zone().x_minus, -0.1);
    // The pose marks the centre of the zone, so moving one face shifts it by half the distance.
    // The face goes from 0.1 to 0.3 and the centre from 0 to (0.3 - 0.1) / 2 = 0.1, while x_minus
    // keeps its value.
    expectPoseNear(zone().pose, {0.1, 0, 0, 0, 0, 0});
    EXPECT_NEAR(std::abs(zone().x_plus - zone().x_minus), 0.4, 1e-12);
    const json stored_zone = json::parse(stored())[0];
    EXPECT_EQ(stored_zone["x_plus"], 0.3);
}

TEST_F(NodeFaces, FacesMoveAlongTheZonesOwnAxes) {
    setFaces(0.1, -0.1, 0.1, -0.1, 0.1, -0.1);
    // A quarter turn about z points the zone's x axis along the y axis of the base, so the shift
    // of 0.1 must appear in the second element of the pose. Adding it to x directly would fail
    // here.
    node->setCubePose("Future_1", {0, 0, 0, 0, 0, M_PI / 2});
    node->setCubeXPlus("Future_1", 0.3);
    expectPoseNear(zone().pose, {0, 0.1, 0, 0, 0, M_PI / 2});
}

TEST_F(NodeFaces, PlacingOnAFrameTakesItsPoseAndKeepsTheFaces) {
    document->features.push_back({"Fixture", {0.5, 0, 0.2, 0, 0, 0}});
    node = makeNode();
    node->addCube();
    setFaces(0.1, -0.1, 0.1, -0.1, 0.2, 0);
    LogCapture log;
    node->setCube("Future_1", "Fixture");
    // The centre lies halfway between the z faces 0.2 and 0, at 0.1 above the frame's origin, so
    // the pose gets z = 0.2 + 0.1 = 0.3.
    expectPoseNear(zone().pose, {0.5, 0, 0.3, 0, 0, 0});
    EXPECT_EQ(zone().z_plus, 0.2);
    EXPECT_EQ(json::parse(stored())[0]["feature_name"], "Fixture");
    ASSERT_EQ(log.debug().size(), 1);
    EXPECT_EQ(log.debug()[0],
              "[Reduce]->void ReduceInstallationNode::setCube(const QString&, const QString&) "
              "modify feature -> old:  new: Fixture");

    const int writes = dataModel->writes();
    log.clearDebug();
    // An unknown frame is not refused: the link is cleared, the pose stays where it was, and the
    // change is stored. The log still names the frame that was asked for.
    node->setCube("Future_1", "Nowhere");
    EXPECT_FALSE(zone().feature);
    expectPoseNear(zone().pose, {0.5, 0, 0.3, 0, 0, 0});
    EXPECT_EQ(dataModel->writes(), writes + 1);
    EXPECT_EQ(json::parse(stored())[0]["feature_name"], "");
    EXPECT_TRUE(log.debug()[0].endsWith("modify feature -> old: Fixture new: Nowhere"));
}

TEST_F(NodeFaces, AFaceMayMeetItsOppositeFace) {
    setFaces(0.1, -0.1, 0.1, -0.1, 0.1, -0.1);
    // Opposite faces may coincide, which leaves a zone of no thickness with its centre on the
    // common face at 0.1.
    node->setCubeYMinus("Future_1", 0.1);
    EXPECT_EQ(zone().y_plus, zone().y_minus);
    expectPoseNear(zone().pose, {0, 0.1, 0, 0, 0, 0});
    node->setCubeYMinus("Future_1", 0.4);  // and pass it
    // With y_minus at 0.4 and y_plus at 0.1 the faces are reversed, and the centre is still their
    // midpoint: (0.1 + 0.4) / 2 = 0.25.
    expectPoseNear(zone().pose, {0, 0.25, 0, 0, 0, 0});
}

TEST_F(NodeFaces, SetterLogsNameOldAndNewValue) {
    LogCapture log;
    node->setCubeZMinus("Future_1", -0.25);
    ASSERT_EQ(log.debug().size(), 1);
    EXPECT_TRUE(log.debug()[0].startsWith(
        "[Reduce]->void ReduceInstallationNode::setCubeZMinus(const QString&, double) Future_1"));
    EXPECT_TRUE(log.debug()[0].contains("0")) << log.debug()[0].toStdString();
    EXPECT_TRUE(log.debug()[0].contains("-0.25"));
}

TEST_F(NodeFaces, RandomEditsKeepTheCentreOnTheOriginAndReloadEqual) {
    // A fixed seed repeats the same edits in each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> face(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 7);
    const std::vector<QString> frames = {"Base", "Table", "Tool"};
    QString frame = "Table";
    node->setCube("Future_1", frame);
    for (int step = 0; step < 300; ++step) {
        const int what = pick(rng);
        // Values 0 to 5 are cast straight to the six faces, and 6 and 7 change the frame, so about
        // one step in four is a change of frame. Faces stay between -1 and 1, well inside the 10 m
        // limit, so no edit is refused on that account.
        if (what < 6) {
            node->setCubeBoundary("Future_1", face(rng),
                                  static_cast<ReduceInstallationNode::CubeBoundary>(what));
        } else {
            frame = frames[step % frames.size()];
            node->setCube("Future_1", frame);
        }
        const auto origin = node->getFeature(frame)->getPose();
        // The rule that must survive any mix of edits: the pose equals the frame's pose combined
        // with the midpoint of the faces. Checking after each step catches an error before a later
        // change of frame could cover it.
        expectPoseNear(zone().pose, lumo::robot_math::pose_trans(origin, offsetOf(zone())), 1e-9);
    }
    const std::string text = stored();
    auto reloaded = makeNode(&text, 1);
    EXPECT_EQ(reloaded->getCubes().size(), 1);
    EXPECT_EQ(reloaded->getCubes()[0].name, zone().name);
    // Compared exactly, unlike the tolerance above, because storing and loading must not move a
    // zone by even the last bit.
    EXPECT_EQ(reloaded->getCubes()[0].pose, zone().pose);  // shortest round-trip numbers
    EXPECT_EQ(reloaded->getCubes()[0].x_plus, zone().x_plus);
    EXPECT_EQ(reloaded->getCubes()[0].feature->getDisplayName(), frame.toStdString());
}

// Non-finite numbers cannot be stored in JSON (they would come back as null), so every
// numeric setter refuses them: no change, no store, one warning.
TEST_F(NodeFaces, NonFiniteValuesAreRefused) {
    setFaces(0.1, -0.1, 0.1, -0.1, 0.1, -0.1);
    const std::vector<std::pair<const char*, std::function<void(double)>>> setters = {
        {"speed", [&](double v) { node->setCubeSpeed("Future_1", v); }},
        {"boundary",
         [&](double v) { node->setCubeBoundary("Future_1", v, ReduceInstallationNode::YMinus); }},
        {"x+", [&](double v) { node->setCubeXPlus("Future_1", v); }},
        {"x-", [&](double v) { node->setCubeXMinus("Future_1", v); }},
        {"y+", [&](double v) { node->setCubeYPlus("Future_1", v); }},
        {"y-", [&](double v) { node->setCubeYMinus("Future_1", v); }},
        {"z+", [&](double v) { node->setCubeZPlus("Future_1", v); }},
        {"z-", [&](double v) { node->setCubeZMinus("Future_1", v); }},
        {"pose",
         [&](double v) {
             node->setCubePose("Future_1", {0, 0, v, 0, 0, 0});
         }},
    };
    // A copy, not a reference, so that a wrongly accepted edit cannot change both sides of the
    // later comparison.
    const FutureCube before = zone();
    const std::string text = stored();
    for (const auto& setter : setters) {
        for (double value : {NAN, INFINITY, -INFINITY}) {
            LogCapture log;
            const int writes = dataModel->writes();
            setter.second(value);
            EXPECT_EQ(dataModel->writes(), writes) << setter.first;
            EXPECT_EQ(log.warnings().size(), 1) << setter.first;
            // value(0) gives an empty string when there is no warning, so a missing one fails the
            // check instead of indexing an empty list.
            EXPECT_TRUE(
                log.warnings().value(0).startsWith("[Reduce]->void ReduceInstallationNode::"));
            EXPECT_TRUE(log.debug().isEmpty()) << setter.first;
        }
    }
    EXPECT_EQ(zone(), before);
    EXPECT_EQ(zone().speed, before.speed);
    EXPECT_EQ(stored(), text);
}

// A face lies within 10 m of the zone's origin either way, limits included; a value beyond
// is refused like a non-finite one: no change, no store, one warning and no change logged.
// Faces in reverse order stay allowed.
TEST_F(NodeFaces, FacesBeyondTenMetresAreRefused) {
    // The values are in metres: the 1e18 of the row "1e21 mm" is the same length in metres.
    struct Case {
        const char* name;
        ReduceInstallationNode::CubeBoundary face;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {"x+ at the limit", ReduceInstallationNode::XPlus, 10.0, true},
        {"x- at the negative limit", ReduceInstallationNode::XMinus, -10.0, true},
        {"y- above y+", ReduceInstallationNode::YMinus, 5.0, true},
        {"x+ just beyond", ReduceInstallationNode::XPlus, 10.000001, false},
        {"z- just beyond", ReduceInstallationNode::ZMinus, -10.000001, false},
        {"nine after nine", ReduceInstallationNode::YPlus, 999999999999.0, false},
        {"1e21 mm", ReduceInstallationNode::ZPlus, 1e18, false},
        {"largest double", ReduceInstallationNode::XMinus, -1.7e308, false},
    };
    for (const Case& c : cases) {
        // A new node for each row, so that a face accepted in one row cannot affect the next.
        node = makeNode();
        node->addCube();
        setFaces(0.1, -0.1, 0.1, -0.1, 0.1, -0.1);
        const FutureCube before = zone();
        const int writes = dataModel->writes();
        LogCapture log;
        // Indexed by the CubeBoundary value of the row, so the order must match the enumeration:
        // x, y, z, with plus before minus. A swapped pair would move the wrong face.
        const std::function<void(const QString&, double)> setters[] = {
            [&](const QString& n, double v) { node->setCubeXPlus(n, v); },
            [&](const QString& n, double v) { node->setCubeXMinus(n, v); },
            [&](const QString& n, double v) { node->setCubeYPlus(n, v); },
            [&](const QString& n, double v) { node->setCubeYMinus(n, v); },
            [&](const QString& n, double v) { node->setCubeZPlus(n, v); },
            [&](const QString& n, double v) { node->setCubeZMinus(n, v); },
        };
        setters[c.face]("Future_1", c.value);
        if (c.accepted) {
            EXPECT_EQ(dataModel->writes(), writes + 1) << c.name;
            EXPECT_TRUE(log.warnings().isEmpty()) << c.name;
            // An accepted value must also change the zone. Without this check a setter that stored
            // the text again but ignored the value would pass.
            EXPECT_NE(zone(), before) << c.name;
        } else {
            EXPECT_EQ(dataModel->writes(), writes) << c.name;
            EXPECT_EQ(zone(), before) << c.name;
            ASSERT_EQ(log.warnings().size(), 1) << c.name;
            EXPECT_TRUE(log.warnings()[0].contains("beyond +-10 m")) << c.name;
            EXPECT_TRUE(log.debug().isEmpty()) << c.name;
        }
    }
}

// A stored zone with a face beyond the limit loads as it was stored.
TEST_F(NodeFaces, StoredFacesBeyondTheLimitLoadAsBefore) {
    const std::string text =
        R"([{"name":"Wide","feature_name":"Table","pose":[0,0,0,0,0,0],"x_plus":25.0,)"
        R"("x_minus":-25.0,"y_plus":0.1,"y_minus":-0.1,"z_plus":0.1,"z_minus":0.0,)"
        R"("disable":false,"visible":true,"color_idx":0,"speed":0.2}])";
    node = makeNode(&text);
    ASSERT_EQ(node->getCubes().size(), 1);
    // The limit of 10 m applies to edits, not to loading. Cutting 25 back to 10 here would quietly
    // shrink a zone that is already in use.
    EXPECT_EQ(node->getCubes()[0].x_plus, 25.0);
    EXPECT_EQ(node->getCubes()[0].x_minus, -25.0);
    EXPECT_EQ(stored(), text);
}

TEST_F(NodeFaces, FacesOutsideTheSixAreRefused) {
    LogCapture log;
    const int writes = dataModel->writes();
    // The six faces have the values 0 to 5, so 6 is the first one outside. The zone name is valid
    // and 0.2 is within the limit, which leaves the face as the only reason for the warning.
    node->setCubeBoundary("Future_1", 0.2, static_cast<ReduceInstallationNode::CubeBoundary>(6));
    EXPECT_EQ(dataModel->writes(), writes);
    EXPECT_EQ(log.warnings().size(), 1);
}

// Faces stay within 10 m, so only a frame whose pose a double cannot hold (a damaged
// installation) could still give a zone a pose that is not finite.
TEST_F(NodeFaces, EditsThatWouldOverflowThePoseAreRefused) {
    // The product exceeds the largest double, about 1.8e308, and becomes infinity, so a zone
    // placed on this frame would get an infinite x.
    document->features.push_back({"Far", {1.5e308 * 10, 0, 0, 0, 0, 0}});
    node = makeNode();
    node->addCube();
    node->setCubeXPlus("Future_1", 0.3);
    node->setCubeXMinus("Future_1", 0.1);
    const FutureCube before = zone();
    const int writes = dataModel->writes();
    LogCapture log;
    node->setCube("Future_1", "Far");
    // This face is finite but far beyond 10 m, so the limit refuses it before any pose is worked
    // out. It accounts for the second of the two warnings.
    node->setCubeXPlus("Future_1", -1.7e308);
    EXPECT_EQ(log.warnings().size(), 2);
    EXPECT_EQ(dataModel->writes(), writes);
    EXPECT_EQ(zone(), before);
    // A refused placement must leave the link alone as well. Keeping "Far" as the frame would
    // bring the infinite pose back with the next edit.
    EXPECT_FALSE(zone().feature);
}

// ---- monitor settings ----

TEST_F(NodeTest, MonitorSettingsOfANewNodeAreStoredAndOldInstallationsKeepTheDefaults) {
    {
        // A new cell gets the rule under which every zone counts.
        auto node = makeNode(nullptr, 0);
        EXPECT_EQ(dataModel->get("monitor", "<unset>"),
                  R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,)"
                  R"("precedence":"lowest_limit"})");
        MonitorSettings expected;
        // A default MonitorSettings has the zone-number rule, so a new installation differs from
        // it in this one member, and the rule has to be stored explicitly.
        expected.precedence = MonitorSettings::Precedence::LowestLimit;
        EXPECT_EQ(node->getMonitorSettings(), expected);
    }
    {
        // Clears what the first block stored. Otherwise the second node would find those monitor
        // settings and not stand for an older installation.
        document->nodes = json::object();
        LogCapture log;
        auto node = makeNode(&kZoneOnTable, 1);
        EXPECT_EQ(node->getMonitorSettings(), MonitorSettings());
        // The defaults are used but not written, so an older installation does not gain the key
        // just by being opened.
        EXPECT_FALSE(dataModel->isSet("monitor"));
        EXPECT_EQ(dataModel->writes(), 0);
        EXPECT_TRUE(log.warnings().isEmpty());
    }
}

TEST_F(NodeTest, MonitorSettingsAreStoredAtOnceAndOutOfRangeValuesRefused) {
    auto node = makeNode(&kZoneOnTable, 1);
    node->setMonitorSetting(MonitorSettings::BrakingAcc, 0.5);
    node->setMonitorSetting(MonitorSettings::DelayCompensation, 0.032);
    // The text holds all three figures even though only two were set; the margin comes from its
    // default. The precedence is missing because this installation uses the zone-number rule.
    EXPECT_EQ(dataModel->get("monitor", ""),
              R"({"braking_acc":0.5,"delay_compensation":0.032,"distance_margin":0.01})");
    EXPECT_EQ(stored(), kZoneOnTable);  // the zones stay as they were

    const int writes = dataModel->writes();
    LogCapture log;
    // 25 lies above the upper end of 20. The value is refused and not cut to 20, so the 0.5 set
    // before stays in force.
    node->setMonitorSetting(MonitorSettings::BrakingAcc, 25);
    node->setMonitorSetting(MonitorSettings::DistanceMargin, std::nan(""));
    EXPECT_EQ(dataModel->writes(), writes);
    EXPECT_EQ(node->getMonitorSettings().braking_acc, 0.5);
    ASSERT_EQ(log.warnings().size(), 2);
    EXPECT_TRUE(log.warnings()[0].contains("refused braking_acc 25"))
        << log.warnings()[0].toStdString();

    // A node over the same data model reads them back.
    auto again = makeNode(&kZoneOnTable, 1);
    EXPECT_EQ(again->getMonitorSettings().braking_acc, 0.5);
    EXPECT_EQ(again->getMonitorSettings().delay_compensation, 0.032);
}

TEST_F(NodeTest, DamagedMonitorSettingsLoadCautiousWithOneWarningEach) {
    // Two members are damaged in different ways, one by its type and one by its range (9 against
    // at most 0.5), with a good one between them that must be kept.
    document->nodes["Reduce"]["monitor"] =
        R"({"braking_acc":"fast","delay_compensation":0.02,"distance_margin":9})";
    LogCapture log;
    auto node = makeNode(&kZoneOnTable, 1);
    EXPECT_EQ(node->getMonitorSettings().braking_acc, 0.1);
    EXPECT_EQ(node->getMonitorSettings().delay_compensation, 0.02);
    EXPECT_EQ(node->getMonitorSettings().distance_margin, 0.5);
    ASSERT_EQ(log.warnings().size(), 2);
    EXPECT_TRUE(log.warnings()[0].endsWith(
        "damaged monitor setting braking_acc: using the most cautious value 0.1"))
        << log.warnings()[0].toStdString();
    EXPECT_TRUE(log.warnings()[1].contains("distance_margin"));
    EXPECT_EQ(dataModel->writes(), 0);
}

TEST_F(NodeTest, PrecedenceIsStoredAtOnceAndADamagedOneReadsAsTheLowestLimit) {
    auto node = makeNode(&kZoneOnTable, 1);
    node->setPrecedence(MonitorSettings::Precedence::LowestLimit);
    EXPECT_EQ(dataModel->get("monitor", ""),
              R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,)"
              R"("precedence":"lowest_limit"})");
    // Going back to the zone-number rule removes the key from the text again, so the result equals
    // that of an installation that never had it.
    node->setPrecedence(MonitorSettings::Precedence::ZoneNumber);
    EXPECT_EQ(dataModel->get("monitor", ""),
              R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})");

    // "lowest" is close to a valid text but not equal to it, so it counts as damage. The
    // acceleration beside it is good and must load as 1.5.
    document->nodes["Reduce"]["monitor"] = R"({"braking_acc":1.5,"precedence":"lowest"})";
    LogCapture log;
    auto damaged = makeNode(&kZoneOnTable, 1);
    EXPECT_EQ(damaged->getMonitorSettings().precedence, MonitorSettings::Precedence::LowestLimit);
    EXPECT_EQ(damaged->getMonitorSettings().braking_acc, 1.5);
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(
        log.warnings()[0].endsWith("damaged monitor setting precedence: using lowest_limit"))
        << log.warnings()[0].toStdString();
    EXPECT_EQ(dataModel->writes(), 0);
}

// A file edited by hand may hold what the page never accepts: the zone stays as stored, and
// each such value is named once at load.
TEST_F(NodeTest, StoredValuesBeyondThePagesRangesAreNamedAtLoad) {
    json zones = json::parse(kZoneOnTable);
    // Both values are readable numbers outside the page's ranges: 2.008 is above 1 m/s and 1e20 is
    // beyond 10 m. That sets them apart from damaged members, which are replaced at load.
    zones[0]["speed"] = 2.008;
    zones[0]["x_plus"] = 1e20;
    const std::string text = zones.dump();
    LogCapture log;
    auto node = makeNode(&text, 1);
    ASSERT_EQ(log.warnings().size(), 2) << log.warnings().join("\n").toStdString();
    const QString name = node->getCubeNames().value(0);
    EXPECT_TRUE(log.warnings()[0].endsWith(
        QString(" zone %1: stored speed 2.008 m/s lies outside the 0.01 to 1 m/s the page allows")
            .arg(name)))
        << log.warnings()[0].toStdString();
    EXPECT_TRUE(log.warnings()[1].endsWith(
        QString(" zone %1: stored x_plus 1e+20 m lies beyond +-10 m").arg(name)))
        << log.warnings()[1].toStdString();
    // The warning changes nothing: the node works with the stored 2.008, neither cut to 1 nor
    // replaced by 0.01.
    EXPECT_EQ(node->getCube(name).speed, 2.008);
    EXPECT_EQ(stored(), text);
    EXPECT_EQ(dataModel->writes(), 0);
}
