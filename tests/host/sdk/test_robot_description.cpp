// The "robot" object of the installation file: read, checked member by member with the
// file named in every complaint, written back as it was read, and absent when it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/robot_description.h"

using quarvel::host::builtInRobot;
using quarvel::host::HostError;
using quarvel::host::InstallationDocument;
using quarvel::host::RobotDescription;

namespace {

// A two-joint arm as a file would hold it.
const char* const kTwoJoints = R"({
  "name": "Bench arm",
  "dh": [[0, 1.5707963267948966], [0, 0.3], [0.2, 0], [0, 0.1]],
  "joint_limits": [[-3, 3], [-1.5, 2]],
  "home": [0.5, -0.25],
  "tool": [0, 0, 0.05, 0, 0, 0]
})";

// The robot text is spliced in raw rather than built as a JSON value, so broken members such as
// 1e999 reach the parser exactly as written. The other members are well formed, which leaves the
// robot object as the only thing to complain about.
std::string installationWith(const std::string& robot) {
    return R"({"unit": 0, "features": [], "nodes": {}, "robot": )" + robot + "}";
}

// Only HostError is caught: an exception of another type escapes and fails the calling test. Text
// that parses gives "accepted", which lacks the "cell.json: " prefix, so a damaged case that slips
// through fails the first check on it.
std::string problemOf(const std::string& text) {
    try {
        InstallationDocument::parse(text, "cell.json");
    } catch (const HostError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(RobotDescription, ReadsEveryMember) {
    const auto doc = InstallationDocument::parse(installationWith(kTwoJoints), "cell.json");
    ASSERT_TRUE(doc.robot.has_value());
    const RobotDescription& robot = *doc.robot;
    EXPECT_EQ(robot.name, "Bench arm");
    EXPECT_EQ(robot.joints(), 2u);
    ASSERT_EQ(robot.dh.size(), 4u);
    // Rows are parameters and columns are joints, in the order alpha, a, d, theta offset: row 1
    // holds a for both joints, row 3 the theta offsets.
    EXPECT_EQ(robot.dh[1], (std::vector<double>{0, 0.3}));
    EXPECT_EQ(robot.dh[3], (std::vector<double>{0, 0.1}));
    ASSERT_EQ(robot.jointLimits.size(), 2u);
    EXPECT_EQ(robot.jointLimits[1][0], -1.5);
    EXPECT_EQ(robot.jointLimits[1][1], 2.0);
    EXPECT_EQ(robot.home, (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(robot.tool, (std::vector<double>{0, 0, 0.05, 0, 0, 0}));
}

TEST(RobotDescription, SavedAsItWasRead) {
    // With a robot: the same object comes back, number for number.
    const auto withRobot = InstallationDocument::parse(installationWith(kTwoJoints), "a.json");
    // Compared as JSON values, so key order and spacing do not matter, and an integer 0 in the
    // file equals a 0.0 written back.
    EXPECT_EQ(withRobot.toJson()["robot"], nlohmann::json::parse(kTwoJoints));
    // The second pass goes through text, so it also shows that numbers such as 1.5707963267948966
    // survive being printed and parsed again.
    const auto again = InstallationDocument::parse(withRobot.toJson().dump(), "b.json");
    EXPECT_EQ(again.toJson(), withRobot.toJson());

    // Without one: none is written, not even the built-in arm the window draws.
    const auto without = InstallationDocument::parse(R"({"unit": 1})", "c.json");
    EXPECT_FALSE(without.robot.has_value());
    EXPECT_FALSE(without.toJson().contains("robot"));
}

// Each case takes a valid set of members and damages or leaves out what the complaint should be
// about. The case with empty dh rows empties the limits and home too, so that the missing joints
// are the only disagreement.
TEST(RobotDescription, DamagedMembersAreNamedWithTheFile) {
    struct Case {
        std::string robot;
        std::string problem;
    };
    const std::string dh = R"("dh": [[0, 0], [0, 0.3], [0.2, 0], [0, 0]])";
    const std::string limits = R"("joint_limits": [[-3, 3], [-1, 1]])";
    const std::string home = R"("home": [0, 0])";
    const std::string tool = R"("tool": [0, 0, 0, 0, 0, 0])";
    // Joins ready-made "key": value pieces into an object. An empty piece stands for a missing
    // member.
    const auto robot = [&](const std::string& name, const std::string& d, const std::string& l,
                           const std::string& h, const std::string& t) {
        std::string members;
        for (const std::string& m : {name, d, l, h, t}) {
            if (m.empty()) continue;
            // The comma depends on what has been gathered so far, not on the position, so leaving
            // out the first member does not leave a leading comma and turn the case into a syntax
            // error.
            members += (members.empty() ? "" : ", ") + m;
        }
        return "{" + members + "}";
    };
    const std::string name = R"("name": "Arm")";
    // The expected texts are fragments: the dh complaint is spelled out in full once and shortened
    // afterwards. In the home case 1.5 lies outside the second joint's [-1, 1], hence index 1 in
    // both names.
    const std::vector<Case> cases = {
        {"[]", "\"robot\" must be an object"},
        {"null", "\"robot\" must be an object"},
        {robot("", dh, limits, home, tool), "robot.name is missing"},
        {robot(R"("name": "")", dh, limits, home, tool), "robot.name must be a non-empty string"},
        {robot(R"("name": 7)", dh, limits, home, tool), "robot.name must be a non-empty string"},
        {robot(name, "", limits, home, tool), "robot.dh is missing"},
        {robot(name, R"("dh": [[0, 0], [0, 0], [0, 0]])", limits, home, tool),
         "robot.dh must be four rows (alpha, a, d, theta offset) of one number per joint"},
        {robot(name, R"("dh": [[0, 0], [0, 0], [0, 0], [0]])", limits, home, tool),
         "robot.dh must be four rows"},
        {robot(name, R"("dh": [[], [], [], []])", R"("joint_limits": [])", R"("home": [])", tool),
         "robot.dh must be four rows"},
        {robot(name, R"("dh": [[0, 0], [0, "a"], [0, 0], [0, 0]])", limits, home, tool),
         "robot.dh must be four rows"},
        {robot(name, R"("dh": {"alpha": [0]})", limits, home, tool), "robot.dh must be four rows"},
        {robot(name, dh, "", home, tool), "robot.joint_limits is missing"},
        {robot(name, dh, R"("joint_limits": [[-1, 1]])", home, tool),
         "robot.joint_limits must hold one [min, max] pair per joint (2 joints)"},
        {robot(name, dh, R"("joint_limits": [[-1, 1], [1, -1]])", home, tool),
         "robot.joint_limits[1] must be [min, max] in radians with min <= max"},
        {robot(name, dh, R"("joint_limits": [[-1, 1], [0, 1, 2]])", home, tool),
         "robot.joint_limits[1] must be [min, max]"},
        {robot(name, dh, R"("joint_limits": [[-1, 1], [null, 1]])", home, tool),
         "robot.joint_limits[1] must be [min, max]"},
        {robot(name, dh, limits, "", tool), "robot.home is missing"},
        {robot(name, dh, limits, R"("home": [0, 0, 0])", tool),
         "robot.home must hold one angle per joint (2 joints)"},
        {robot(name, dh, limits, R"("home": [0, 1.5])", tool),
         "robot.home[1] lies outside robot.joint_limits[1]"},
        {robot(name, dh, limits, home, ""), "robot.tool is missing"},
        {robot(name, dh, limits, home, R"("tool": [0, 0, 0])"),
         "robot.tool must be an array of six numbers"},
        {robot(name, dh, limits, home, R"("tool": [0, 0, 0, 0, 0, true])"),
         "robot.tool must be an array of six numbers"},
        // Beyond a double: the reader names the value's place.
        {robot(name, R"("dh": [[0, 0], [0, 1e999], [0, 0], [0, 0]])", limits, home, tool),
         "robot.dh[1][1]: number out of range"},
    };
    for (const auto& c : cases) {
        const std::string problem = problemOf(installationWith(c.robot));
        // rfind with position 0 matches only at the start, so the file name has to lead the
        // message.
        EXPECT_EQ(problem.rfind("cell.json: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.robot << "\n -> " << problem;
    }
}

TEST(RobotDescription, BuiltInArmIsASixAxisArmThatPassesItsOwnChecks) {
    const RobotDescription arm = builtInRobot();
    EXPECT_EQ(arm.joints(), 6u);
    // Reading the built-in arm's own JSON puts it through the checks a file gets; a complaint
    // would throw here and fail the test.
    const RobotDescription read = RobotDescription::fromJson(arm.toJson(), "built-in");
    EXPECT_EQ(read.toJson(), arm.toJson());
}
