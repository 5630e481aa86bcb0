// Program files: defaults, accepted shapes and the messages for bad ones.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "quarvel/controller/simulator.h"
#include "support.h"

namespace quarvel {
namespace controller {
namespace {

const char* const kMinimal =
    R"({"start": [0, 0, 0, 0, 0, 0], "moves": [{"to": [1, 0, 0, 0, 0, 0], "speed": 0.5}]})";

TEST(ParseProgram, MissingSettingsTakeDefaults) {
    const Program program = parseProgram(kMinimal, "prog.json");
    EXPECT_DOUBLE_EQ(program.cycle, 0.002);
    EXPECT_DOUBLE_EQ(program.maxLinearVelocity, 1.5);
    EXPECT_DOUBLE_EQ(program.acceleration, 2.5);
    EXPECT_EQ(program.start, (Pose{0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(program.moves.size(), 1u);
    EXPECT_EQ(program.moves[0].to, (Pose{1, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(program.moves[0].speed, 0.5);
}

TEST(ParseProgram, BrakingOfTheRobotDefaultsToTheAccelerationAndOneCycle) {
    struct Case {
        std::string settings;
        double deceleration;
        long long latencyCycles;
    };
    const Case cases[] = {
        {"", 2.5, 1},
        {R"("deceleration": 0.5,)", 0.5, 1},
        {R"("latency": 0,)", 2.5, 1},
        {R"("latency": 0.002,)", 2.5, 1},
        {R"("latency": 0.006,)", 2.5, 3},  // 0.006 / 0.002 is a hair above 3 in doubles
        {R"("latency": 0.007, "deceleration": 4,)", 4, 4},
        {R"("cycle": 0.004, "latency": 0.01,)", 2.5, 3},
    };
    for (const Case& c : cases) {
        const Program program = parseProgram(
            "{" + c.settings +
                R"("start": [0, 0, 0, 0, 0, 0], "moves": [{"to": [1, 0, 0, 0, 0, 0], "speed": 0.5}]})",
            "prog.json");
        EXPECT_DOUBLE_EQ(program.effectiveDeceleration(), c.deceleration) << c.settings;
        EXPECT_EQ(program.latencyCycles(), c.latencyCycles) << c.settings;
    }
}

TEST(ParseProgram, ReadsEverySetting) {
    const Program program = parseProgram(R"({
        "cycle": 0.004, "max_linear_velocity": 0.8, "acceleration": 1.2,
        "start": [0.1, 0.2, 0.3, 3.1, -0.1, 1.5],
        "moves": [{"to": [0.4, 0.5, 0.6, 0, 0, 0], "speed": 0.25},
                  {"to": [0.7, 0.8, 0.9, 0, 0, 1], "speed": 1}]})",
                                         "prog.json");
    EXPECT_DOUBLE_EQ(program.cycle, 0.004);
    EXPECT_DOUBLE_EQ(program.maxLinearVelocity, 0.8);
    EXPECT_DOUBLE_EQ(program.acceleration, 1.2);
    EXPECT_EQ(program.start, (Pose{0.1, 0.2, 0.3, 3.1, -0.1, 1.5}));
    ASSERT_EQ(program.moves.size(), 2u);
    EXPECT_EQ(program.moves[1].to, (Pose{0.7, 0.8, 0.9, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(program.moves[1].speed, 1.0);
}

struct BadProgram {
    const char* name;
    std::string text;
    std::string messageStart;
};

void PrintTo(const BadProgram& value, std::ostream* out) { *out << value.name; }

class ParseProgramRejects : public ::testing::TestWithParam<BadProgram> {};

TEST_P(ParseProgramRejects, WithMessageNamingTheFileAndPlace) {
    try {
        parseProgram(GetParam().text, "prog.json");
        FAIL() << "accepted: " << GetParam().text;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind(GetParam().messageStart, 0), 0u) << error.what();
    }
}

const std::string kMove = R"({"to": [1, 0, 0, 0, 0, 0], "speed": 0.5})";
const std::string kStart = R"("start": [0, 0, 0, 0, 0, 0])";

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParseProgramRejects,
    ::testing::Values(
        BadProgram{"SyntaxErrorOnLaterLine",
                   "{\n  \"start\": [0, 0, 0, 0, 0, 0],\n  \"moves\": [}\n}",
                   "prog.json:3:13: JSON syntax error: "},
        BadProgram{"SyntaxErrorOnFirstLine", R"({"cycle": 0.002,, })",
                   "prog.json:1:17: JSON syntax error: "},
        BadProgram{"TruncatedText", "{\"start\": [0, 0", "prog.json:1:"},
        BadProgram{"NumberTooLarge", "{\"cycle\": 1e400}",
                   "prog.json: cycle: number out of range: 1e400 does not fit a double"},
        BadProgram{"PoseNumberTooLarge",
                   "{" + kStart + R"(, "moves": [)" + kMove +
                       R"(, {"to": [1, 0, -1e999, 0, 0, 0], "speed": 1}]})",
                   "prog.json: moves[1].to[2]: number out of range: -1e999 does not fit a double"},
        BadProgram{"TopLevelNotObject", "[1, 2]",
                   "prog.json: expected a JSON object at the top level"},
        BadProgram{"UnknownKey", "{" + kStart + R"(, "accel": 1, "moves": [)" + kMove + "]}",
                   "prog.json: accel: unknown key"},
        BadProgram{"UnknownMoveKey",
                   "{" + kStart + R"(, "moves": [{"to": [1, 0, 0, 0, 0, 0], "sped": 1}]})",
                   "prog.json: moves[0].sped: unknown key"},
        BadProgram{"StartMissing", "{\"moves\": [" + kMove + "]}", "prog.json: start: missing"},
        BadProgram{"StartFiveNumbers", R"({"start": [0, 0, 0, 0, 0], "moves": [)" + kMove + "]}",
                   "prog.json: start: expected a pose of six numbers"},
        BadProgram{"StartWithText", R"({"start": [0, 0, 0, 0, 0, "0"], "moves": [)" + kMove + "]}",
                   "prog.json: start: expected a pose of six numbers"},
        BadProgram{"MovesMissing", "{" + kStart + "}",
                   "prog.json: moves: expected a non-empty list"},
        BadProgram{"MovesEmpty", "{" + kStart + ", \"moves\": []}",
                   "prog.json: moves: expected a non-empty list"},
        BadProgram{"MoveNotObject", "{" + kStart + ", \"moves\": [" + kMove + ", 3]}",
                   "prog.json: moves[1]: expected an object"},
        BadProgram{"MoveTargetMissing", "{" + kStart + R"(, "moves": [{"speed": 1}]})",
                   "prog.json: moves[0].to: missing"},
        BadProgram{"MoveTargetSevenNumbers",
                   "{" + kStart + R"(, "moves": [{"to": [1, 0, 0, 0, 0, 0, 0], "speed": 1}]})",
                   "prog.json: moves[0].to: expected a pose of six numbers"},
        BadProgram{"SpeedMissing", "{" + kStart + R"(, "moves": [{"to": [1, 0, 0, 0, 0, 0]}]})",
                   "prog.json: moves[0].speed: missing"},
        BadProgram{"SpeedZero",
                   "{" + kStart + R"(, "moves": [{"to": [1, 0, 0, 0, 0, 0], "speed": 0}]})",
                   "prog.json: moves[0].speed: expected a positive number (m/s), got 0"},
        BadProgram{"SpeedNegative",
                   "{" + kStart + R"(, "moves": [{"to": [1, 0, 0, 0, 0, 0], "speed": -0.5}]})",
                   "prog.json: moves[0].speed: expected a positive number (m/s), got -0.5"},
        BadProgram{"CycleZero", "{\"cycle\": 0, " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: cycle: expected a positive number (s), got 0"},
        BadProgram{"CycleAsText",
                   "{\"cycle\": \"0.002\", " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: cycle: expected a positive number (s), got \"0.002\""},
        BadProgram{"MaxVelocityZero",
                   "{\"max_linear_velocity\": 0, " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: max_linear_velocity: expected a positive number (m/s)"},
        BadProgram{"AccelerationNegative",
                   "{\"acceleration\": -2, " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: acceleration: expected a positive number (m/s^2)"},
        BadProgram{"DecelerationZero",
                   "{\"deceleration\": 0, " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: deceleration: expected a positive number (m/s^2), got 0"},
        BadProgram{"LatencyNegative",
                   "{\"latency\": -0.01, " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: latency: expected a number >= 0 (s), got -0.01"},
        BadProgram{"LatencyAsText",
                   "{\"latency\": \"1\", " + kStart + ", \"moves\": [" + kMove + "]}",
                   "prog.json: latency: expected a number >= 0 (s), got \"1\""}),
    [](const ::testing::TestParamInfo<BadProgram>& info) { return std::string(info.param.name); });

// Values nested deeper than any stack would hold, and texts far longer than a message line:
// the messages name the place and the kind of value, and quote a bounded excerpt.
TEST(ParseProgram, MessagesNeitherRecurseIntoNorRepeatTheInput) {
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    const std::string huge(10 << 20, 'x');
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{\"cycle\": " + deep + ", " + kStart + ", \"moves\": [" + kMove + "]}",
         "prog.json: cycle: expected a positive number (s), got an array of 1 element"},
        {"{" + kStart + R"(, "moves": [{"to": )" + deep + R"(, "speed": 1}]})",
         "prog.json: moves[0].to: expected a pose of six numbers [x, y, z, rx, ry, rz] (m, rad), "
         "got an array of 1 element"},
        {"{\"cycle\": \"" + huge + "\", " + kStart + ", \"moves\": [" + kMove + "]}",
         "prog.json: cycle: expected a positive number (s), got \"" + std::string(60, 'x') +
             "\"... (10485760 bytes)"},
        {"{\"" + huge + "\": 1}",
         "prog.json: \"" + std::string(60, 'x') + "\"... (10485760 bytes): unknown key"},
        {"{\"cycle\": 1" + std::string(10 << 20, '0') + "e400}",
         "prog.json: cycle: number out of range: 1" + std::string(59, '0') +
             "... (10485765 bytes) does not fit a double"},
    };
    for (const auto& c : cases) {
        try {
            parseProgram(c.text, "prog.json");
            FAIL() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // A syntax error inside a long string quotes only the start of the token.
    try {
        parseProgram("{\"cycle\": \"" + huge + "\x01\"}", "prog.json");
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("prog.json:1:", 0), 0u);
        EXPECT_LT(std::string(error.what()).size(), 400u) << error.what();
        EXPECT_NE(std::string(error.what()).find("bytes)"), std::string::npos) << error.what();
    }
}

TEST(LoadProgram, ReadsTheExampleApproach) {
    const Program program = loadProgram(testing::sourceFile("examples/approach.json"));
    ASSERT_EQ(program.moves.size(), 1u);
    EXPECT_DOUBLE_EQ(program.moves[0].speed, 0.5);
}

TEST(LoadProgram, MissingFileNamesThePath) {
    try {
        loadProgram("/nonexistent/prog.json");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("/nonexistent/prog.json: cannot open", 0), 0u);
    }
}

}  // namespace
}  // namespace controller
}  // namespace quarvel
