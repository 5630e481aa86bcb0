// `pendant check --program`: the integrator's own programs through the installation's monitor
// at each speed override, as people (the table), pipelines (JSON, JUnit) and the exit status
// tell it; and sampled programs that turn, start near, cross thin zones and clip edges, failed
// exactly when the controller itself lets them into a zone above its limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bundle_files.h"
#include "quarvel/controller/simulator.h"
#include "quarvel/host/commands/command_line.h"
#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/commands/window_commands.h"
#include "quarvel/host/simulation/program_check_report.h"
#include "quarvel/host/simulation/zone_check_report.h"
#include "quarvel/host/window/pendant_window_commands.h"
#include "sampled_paths.h"

using nlohmann::json;
using quarvel::controller::Program;

namespace {

using Vec = std::array<double, 3>;

// What one run of the command gives back: its exit status and the text it wrote to each stream, so
// a test can compare all three without starting a process.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the command inside the test process. The window commands are registered again on each call,
// before runPendant, so a test does not depend on another one having done it. Both streams are
// captured in full, and the status is taken before their text is copied out.
Outcome pendant(const std::vector<std::string>& args) {
    quarvel::host::setWindowCommands(&quarvel::host::pendantWindowCommands());
    std::ostringstream out, err;
    const int code = quarvel::host::runPendant(args, testfiles::binDir(), out, err);
    return {code, out.str(), err.str()};
}

// Needs QUARVEL_SOURCE_DIR in the environment. The path this builds is also text the tests look
// for in the output, because the check prints file names as they were given to it.
std::string example(const std::string& name) {
    return std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/examples/" + name;
}

// Plain substring search with no pattern matching, so the spaces in an expected table row have to
// match exactly.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A stored zone of the "Reduce" node on the base frame: a box of half sizes `half` (m) around
// `centre`, with its speed (m/s).
json storedBox(const std::string& name, const Vec& centre, const Vec& half, double speed,
               const std::string& frame = "Base") {
    // The sides are offsets from the pose, not coordinates: centre 0.5 with half size 0.1 stores
    // x_minus -0.1 and x_plus 0.1, so the faces lie at 0.4 and 0.6. The pose has no rotation,
    // which keeps the box parallel to its frame. A `frame` that the installation does not define
    // makes the check leave the zone out, which one case of the table test relies on.
    return {{"color_idx", 2},
            {"disable", false},
            {"feature_name", frame},
            {"name", name},
            {"pose", {centre[0], centre[1], centre[2], 0.0, 0.0, 0.0}},
            {"speed", speed},
            {"visible", true},
            {"x_minus", -half[0]},
            {"x_plus", half[0]},
            {"y_minus", -half[1]},
            {"y_plus", half[1]},
            {"z_minus", -half[2]},
            {"z_plus", half[2]}};
}

// The example's zone: Future_1, 0.2 m around (0.5, -0.2, 0.3), 0.25 m/s.
json exampleZone() { return storedBox("Future_1", {0.5, -0.2, 0.3}, {0.1, 0.1, 0.1}, 0.25); }

// The node's figures with the rule that the lowest limit applies.
const char* const kLowestLimit =
    R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";

// An installation of `zones` on the base frame, under the lowest-limit rule when asked.
std::string installationFile(const QTemporaryDir& dir, const std::string& name,
                             const std::vector<json>& zones, bool lowestLimit = false) {
    // The zone list is stored as a string holding JSON text, not as a nested array, hence the
    // dump() here and a second one when the whole file is written. With no zones the string is
    // "[]", so the key is still present.
    json reduce = {{"cubes", json(zones).dump()}};
    if (lowestLimit) {
        // Also a string of JSON text inside the JSON. Without this key the tests expect the rule
        // by zone number.
        reduce["monitor"] = kLowestLimit;
    }
    // Base sits at the origin without rotation, so zone coordinates and program coordinates can be
    // compared directly in these tests.
    const json installation = {{"unit", 0},
                               {"features", {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}}}},
                               {"nodes", {{"Reduce", reduce}}}};
    // Files of one test share its directory, so each needs its own name; a second file of the same
    // name would take the place of the first.
    const std::string file = dir.path().toStdString() + "/" + name;
    testfiles::writeAll(file, installation.dump());
    return file;
}

// Goes through a vector so that the pose becomes one flat list of numbers, in the order the
// controller type keeps them.
json pose(const quarvel::controller::Pose& p) {
    return json(std::vector<double>(p.begin(), p.end()));
}

// `program` as the JSON a program file holds.
std::string programFile(const QTemporaryDir& dir, const std::string& name, const Program& program) {
    // Starts as an array rather than a default json value, so a program without moves is written
    // as [] and not as null.
    json moves = json::array();
    for (const auto& move : program.moves) {
        moves.push_back({{"to", pose(move.to)}, {"speed", move.speed}});
    }
    // Deceleration and latency are not written here. They belong to the robot the check assumes,
    // set by --deceleration and --latency, and the sampled test has to copy them from the report
    // before it repeats a run.
    json text = {{"cycle", program.cycle},
                 {"max_linear_velocity", program.maxLinearVelocity},
                 {"acceleration", program.acceleration},
                 {"start", pose(program.start)},
                 {"moves", moves}};
    const std::string file = dir.path().toStdString() + "/" + name;
    testfiles::writeAll(file, text.dump());
    return file;
}

// Through `points` at `speed`, the tool pointing down.
Program through(const std::vector<Vec>& points, double speed, double cycle = 0.002) {
    // The first point is the start and each later one a move, so three points give two moves.
    // `points` must hold at least one entry, as points[0] is read unchecked. Fields not set here
    // keep the defaults of Program, which programFile then writes out.
    Program program;
    program.cycle = cycle;
    program.start = {points[0][0], points[0][1], points[0][2], M_PI, 0, 0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        program.moves.push_back({{points[i][0], points[i][1], points[i][2], M_PI, 0, 0}, speed});
    }
    return program;
}

// Along the example zone's face y = -0.3, 5 cm off it at 1 m/s, then a turn into it.
Program turnIntoTheExample() {
    // The zone spans x 0.4 to 0.6 and y -0.3 to -0.1. The first leg ends at x = 0.5, beside the
    // middle of the face, and never crosses it; only the second leg points at the zone, with 0.05
    // m left to slow down in.
    return through({{0.0, -0.35, 0.3}, {0.5, -0.35, 0.3}, {0.5, 0.0, 0.3}}, 1.0);
}

// 4 m at 1 cm/s with a 10 ms cycle: 400 s at full speed, beyond the controller's 600 s limit at
// a quarter or half of it.
Program tooSlowToFinish() { return through({{0.0, 0.5, 0.3}, {4.0, 0.5, 0.3}}, 0.01, 0.01); }

}  // namespace

// The table of each program and zone, the causes and the verdict, with the exit status.
TEST(PendantProgramCheck, TellsForEachProgramAndZoneWhetherItHolds) {
    // Declared first so that it outlives everything using its files; the directory is removed when
    // the test ends, also after a failed assertion.
    QTemporaryDir dir;
    const std::string installation = example("approach_installation.json");
    const std::string approach = example("approach.json");
    const std::string turn = programFile(dir, "turn.json", turnIntoTheExample());
    const std::string slow = programFile(dir, "slow.json", tooSlowToFinish());
    const std::string lowest = installationFile(dir, "lowest.json", {exampleZone()}, true);
    const std::string numberRule = installationFile(dir, "number.json", {exampleZone()});
    // One run of the command and what to expect of it. `args` leaves out the word check, which the
    // loop puts in front.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitStatus;
        std::vector<std::string> texts;  // each in the output, in this order
        std::string never;
    };
    // Status 1 covers three different outcomes: an entry above a limit, a program the controller
    // stopped and an enabled zone that could not be checked. Having no zone at all is 0. The last
    // figure of a zone row is the worst entry speed as a multiple of the limit: 1.75 at 0.240 m/s
    // means 0.42 m/s. The slow program needs 4 m / 0.0025 m/s = 1600 s at 25 %, so its row shows
    // the 600 s at which it was cut off.
    const std::vector<Case> cases = {
        {"the example holds",
         {"--installation", installation, "--program", approach},
         0,
         {"Program check of " + installation + "\n",
          "Robot: braking 2 m/s^2 after 0.01 s; speed overrides 25 %, 50 %, 100 %\n",
          "Monitor plans with: braking 2 m/s^2, reaction 0.01 s, margin 0.01 m\n",
          "\n" + approach + "\noverride  duration s  without monitor s  monitor's cost s\n",
          "Future_1       1      0.240      25 %        1            0           0.52\n",
          "Future_1       1      0.240     100 %        1            0           1.00\n",
          "\nEvery program holds: no program entered a zone above its limit at any speed "
          "override.\n"},
         "FAILS"},
        {"a robot that brakes softer than planned",
         {"--installation", installation, "--program", approach, "--deceleration", "0.5"},
         1,
         {"Robot: braking 0.5 m/s^2 after 0.01 s",
          "Future_1       1      0.240     100 %        1            1           1.75  FAILS "
          "(braking)\n",
          approach + " at 100 %: Future_1 (zone 1): entries above the limit: 1, with only its "
                     "own slow-down acting",
          "NOT HELD: 1 of 1 programs entered a zone above its limit.\n"},
         "Every program holds"},
        {"a turn into the zone under the number rule, then the example",
         {"--installation", numberRule, "--program", turn, "--program", approach},
         1,
         {turn + "\n", "     100 %        1            1", "FAILS (heading)\n", approach + "\n",
          turn + " at 100 %: Future_1 (zone 1): ", "was not heading for the zone",
          "NOT HELD: 1 of 2 programs entered a zone above its limit.\n"},
         approach + " at"},
        {"the same turn under the lowest-limit rule",
         {"--installation", lowest, "--program", turn},
         0,
         {"Every program holds"},
         "FAILS"},
        {"a program the controller stops",
         {"--installation", installation, "--program", slow},
         1,
         {"    25 %     600.000            600.000             0.000  STOPPED\n",
          slow + " at 25 %: the controller stopped the script: the program did not finish within "
                 "600 s",
          "NOT HELD: the controller stopped 1 of 1 programs before their end.\n"},
         slow + " at 100 %: the controller"},
        {"no zone",
         {"--installation", installationFile(dir, "none.json", {}), "--program", approach},
         0,
         {"No zone is written into the program: there is nothing to check.\n"},
         "zone      number"},
        {"a zone left out of the monitor",
         {"--installation",
          installationFile(dir, "left.json",
                           {exampleZone(), storedBox("Lost", {0, 0.5, 0.3}, {0.1, 0.1, 0.1}, 0.25,
                                                     "NoSuchFrame")}),
          "--program", approach},
         1,
         {"Lost is enabled but left out of the program: no frame named \"NoSuchFrame\".\n",
          "NOT HELD: 1 enabled zones cannot be checked as stored.\n"},
         "Every program holds"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = pendant(args);
        EXPECT_EQ(r.code, c.exitStatus) << c.name << "\n" << r.err << r.out;
        // A program that fails the check is a result, not an error: the verdict belongs in the
        // normal output, and the error stream stays empty even with status 1.
        EXPECT_EQ(r.err, "") << c.name;
        // Each search begins where the last match ended, which proves the order and keeps one
        // piece of output from satisfying two entries. That matters where a program's path comes
        // first as a table heading and again in the line giving the cause.
        std::size_t at = 0;
        for (const std::string& text : c.texts) {
            const std::size_t found = r.out.find(text, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << text << "\n" << r.out;
            // After a miss the position stays where it was, so the remaining texts are still
            // looked for and one missing line does not make all later ones fail too.
            at = found == std::string::npos ? at : found + text.size();
        }
        // Searched from the beginning of the output, not from the last match, so the text may not
        // appear anywhere.
        EXPECT_FALSE(contains(r.out, c.never)) << c.name << ": " << c.never << "\n" << r.out;
    }
}

// Runs each bad command line twice, as text and with --format json. Both must give status 2, which
// keeps a check that could not run apart from status 1, a check that ran and did not hold. The
// text form puts the message on the error stream, the JSON form in a document on the normal
// output.
TEST(PendantProgramCheck, RefusesBadInputWithTwoAndRunsNothing) {
    QTemporaryDir dir;
    const std::string installation = example("approach_installation.json");
    const std::string approach = example("approach.json");
    const std::string notJson = dir.path().toStdString() + "/broken.json";
    // Cut off in the middle of an array, so it fails in the parser, and the expected message gives
    // the file and the line.
    testfiles::writeAll(notJson, "{\"start\": [0, 0,");
    const std::string noMoves = dir.path().toStdString() + "/nomoves.json";
    // Valid JSON with an empty list, so it gets through the parser and is refused for its content;
    // the message names the field instead of a line.
    testfiles::writeAll(noMoves, R"({"start": [0.5, 0, 0.3, 0, 0, 0], "moves": []})");
    // 1.5 m at 1 cm/s in cycles of 0.5 ms fits the simulator at full speed, not at 25 %.
    const std::string slowest =
        programFile(dir, "slowest.json", through({{0.0, 0.5, 0.3}, {1.5, 0.5, 0.3}}, 0.01, 0.0005));
    struct Case {
        std::vector<std::string> args;  // after check --installation <example>
        std::string message;
    };
    // For the slowest program, 1.5 m at a quarter of 0.01 m/s takes 600 s, or 1200000 cycles of
    // 0.5 ms, and the expected 1200055 lies just above that. At full speed it is 150 s and about
    // 300000 cycles. Two rows put a good program first, to show that a later bad one or a
    // conflicting option still refuses the whole check.
    const std::vector<Case> cases = {
        {{"--program", dir.path().toStdString() + "/missing.json"},
         "missing.json: cannot open the program file: there is no such file"},
        {{"--program", notJson}, "broken.json:1:"},
        {{"--program", approach, "--program", noMoves}, "nomoves.json: moves"},
        {{"--program", slowest},
         "slowest.json at 25 %: the program needs at least 1200055 control cycles"},
        {{"--program", approach, "--approaches", "20"},
         "--approaches sets the random approaches, which --program replaces"},
        {{"--program", approach, "--seed", "3"}, "--seed sets the random approaches"},
        {{"--program", approach, "--max-speed", "1"}, "--max-speed sets the random approaches"},
        {{"--program", "-", "--program", "-"}, "standard input can be read as one program only"},
        {{"--program", approach, "--deceleration", "0"},
         "--deceleration takes a number from 0.01 to 100, not \"0\""},
        {{"--program", approach, "--latency", "fast"}, "--latency takes a number"},
        {{"--program", ""}, "--program needs a value, not an empty one"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check", "--installation", installation};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome text = pendant(args);
        EXPECT_EQ(text.code, 2) << c.message << "\n" << text.out;
        EXPECT_TRUE(contains(text.err, c.message)) << c.message << "\n" << text.err;
        EXPECT_EQ(text.out, "") << c.message;
        // Appended to the same arguments, so the two runs differ in their output format only.
        args.insert(args.end(), {"--format", "json"});
        const Outcome data = pendant(args);
        EXPECT_EQ(data.code, 2) << c.message;
        json document;
        // Asserted rather than expected, because the lines below read fields of the document and
        // would throw on one that was not parsed.
        ASSERT_NO_THROW(document = json::parse(data.out)) << c.message << "\n" << data.out;
        EXPECT_EQ(document.at("exit_status"), 2) << c.message;
        // The same message as in the text form is required, so scripts and people are told the
        // same reason.
        EXPECT_TRUE(contains(document.at("error").get<std::string>(), c.message))
            << c.message << "\n"
            << document.dump();
    }
    // Kept out of the table because every row there begins with the example installation, while
    // this conflict needs the installation itself to come from standard input.
    const Outcome both =
        pendant({"check", "--installation", "-", "--program", approach, "--program", "-"});
    EXPECT_EQ(both.code, 2);
    EXPECT_TRUE(
        contains(both.err, "the installation and the program cannot both be standard input"))
        << both.err;
}

// The JSON document holds what the table of the same run shows: every program, run and zone,
// the causes' sentences, the verdict and the exit status.
TEST(PendantProgramCheck, TheJsonHoldsWhatTheTableShows) {
    QTemporaryDir dir;
    const std::string installation = example("approach_installation.json");
    const std::string approach = example("approach.json");
    const std::string turn = programFile(dir, "turn.json", turnIntoTheExample());
    const std::string slow = programFile(dir, "slow.json", tooSlowToFinish());
    const std::string numberRule = installationFile(dir, "number.json", {exampleZone()});
    struct Case {
        std::string installation;
        std::vector<std::string> given;
    };
    // Between them the cases cover a default robot, a robot with both figures changed, so the
    // report cannot just repeat defaults, and a run that the controller stops. Every list must
    // begin with --program and a path, since given[1] serves as the label.
    const std::vector<Case> cases = {
        {installation, {"--program", approach}},
        {installation,
         {"--program", turn, "--program", approach, "--deceleration", "0.5", "--latency", "0.02"}},
        {numberRule, {"--program", slow, "--program", turn}},
    };
    for (const auto& [file, given] : cases) {
        std::vector<std::string> args = {"check", "--installation", file};
        args.insert(args.end(), given.begin(), given.end());
        const Outcome table = pendant(args);
        // The table run comes first and this one adds only the format, so any difference between
        // the two outputs is a difference in reporting.
        args.insert(args.end(), {"--format", "json"});
        const Outcome data = pendant(args);
        const std::string label = given[1];
        ASSERT_EQ(data.code, table.code) << label;
        json report;
        ASSERT_NO_THROW(report = json::parse(data.out)) << data.out;
        EXPECT_EQ(report.at("schema_version"), quarvel::host::kCheckSchemaVersion);
        EXPECT_EQ(report.at("installation"), file);
        EXPECT_EQ(report.at("exit_status"), data.code) << label;
        // `holds` must agree with the exit status in the stopped case as well, where the status is
        // 1 although no zone need have failed.
        EXPECT_EQ(report.at("holds"), data.code == 0) << label;
        // The report gives overrides as fractions and the table as percentages; overrideText below
        // turns one into the other.
        EXPECT_EQ(report.at("robot").at("overrides"), json({0.25, 0.5, 1.0}));
        std::ostringstream robot;
        // The classic locale fixes the decimal point, so the rebuilt text does not change with the
        // locale of the machine. Default formatting drops trailing zeros, which gives "2" for 2.0
        // and "0.5" for 0.5, as the table has it.
        robot.imbue(std::locale::classic());
        robot << "Robot: braking " << report.at("robot").at("deceleration_m_per_s2").get<double>()
              << " m/s^2 after " << report.at("robot").at("latency_s").get<double>() << " s";
        EXPECT_TRUE(contains(table.out, robot.str())) << report.at("robot").dump() << "\n"
                                                      << table.out;
        EXPECT_EQ(report.at("left_out"), json::array());
        EXPECT_TRUE(report.at("zone_list_error").is_null());
        // Counts the option words in the arguments, so the second case expects two programs and
        // its --deceleration and --latency add nothing.
        ASSERT_EQ(report.at("programs").size(),
                  static_cast<std::size_t>(std::count(given.begin(), given.end(), "--program")))
            << label;
        bool stopped = false;
        for (const json& program : report.at("programs")) {
            // From here to the end of this loop `file` is the program's path and hides the
            // installation path of the outer loop.
            const std::string file = program.at("file");
            EXPECT_TRUE(contains(table.out, "\n" + file + "\n")) << file;
            ASSERT_EQ(program.at("runs").size(), 3u);
            for (const json& run : program.at("runs")) {
                const std::string share =
                    quarvel::host::overrideText(run.at("override").get<double>());
                std::ostringstream durations;
                durations.imbue(std::locale::classic());
                // Rebuilds the table's cells from the JSON figures. A width applies to the next
                // value only and is set for each one, while fixed and the precision stay in force.
                durations << std::fixed << std::setprecision(3) << std::setw(10)
                          << run.at("duration_s").get<double>() << "  " << std::setw(17)
                          << run.at("duration_without_monitor_s").get<double>();
                // Right-aligns the override in 8 columns by hand: "25 %" has 4 characters and gets
                // 4 spaces. The text must not be longer than 8, because the subtraction is
                // unsigned.
                EXPECT_TRUE(contains(
                    table.out, std::string(8 - share.size(), ' ') + share + "  " + durations.str()))
                    << durations.str() << "\n"
                    << table.out;
                // A stopped run still has its durations checked above and its zones below; the
                // error comes on top of them and does not replace them.
                if (!run.at("error").is_null()) {
                    stopped = true;
                    EXPECT_TRUE(contains(table.out, file + " at " + share +
                                                        ": the controller stopped the script: " +
                                                        run.at("error").get<std::string>()));
                }
                for (const json& zone : run.at("zones")) {
                    std::ostringstream row;
                    row.imbue(std::locale::classic());
                    // The row starts at the zone's name and leaves out the padding behind it only
                    // as far as these names allow. The precision changes from 3 to 2 before the
                    // last figure, so the limit reads 0.240 and the multiple 1.75.
                    row << zone.at("name").get<std::string>() << "  " << std::setw(6)
                        << zone.at("number").get<int>() << "  " << std::fixed
                        << std::setprecision(3) << std::setw(9)
                        << zone.at("limit_m_per_s").get<double>() << "  " << std::setw(8) << share
                        << "  " << std::setw(7) << zone.at("entries").get<int>() << "  "
                        << std::setw(11) << zone.at("above_limit").get<int>() << "  "
                        << std::setprecision(2) << std::setw(13)
                        << zone.at("worst_multiple_of_limit").get<double>();
                    const auto at = table.out.find(row.str());
                    ASSERT_NE(at, std::string::npos) << row.str() << "\n" << table.out;
                    // Takes the rest of the line as well, since the word FAILS and the kinds of
                    // cause stand after the figures.
                    const std::string line = table.out.substr(at, table.out.find('\n', at) - at);
                    EXPECT_EQ(contains(line, "FAILS"), zone.at("failed").get<bool>()) << line;
                    EXPECT_EQ(zone.at("failed").get<bool>(), zone.at("above_limit") > 0) << line;
                    // The counts of the causes must add up to the entries above the limit, so none
                    // is left unexplained or counted twice. A zone that holds needs a sum of 0.
                    int explained = 0;
                    for (const json& cause : zone.at("causes")) {
                        explained += cause.at("approaches").get<int>();
                        EXPECT_TRUE(contains(line, cause.at("kind").get<std::string>())) << line;
                        EXPECT_TRUE(contains(table.out, file + " at " + share + ": " +
                                                            cause.at("text").get<std::string>() +
                                                            "\n"))
                            << cause.dump();
                    }
                    EXPECT_EQ(explained, zone.at("above_limit").get<int>()) << line;
                }
            }
        }
        // One stopped run in any program is enough to fill the report's own error field, and
        // without one it has to be null. That is why `stopped` is gathered over all programs of
        // the case.
        EXPECT_EQ(!report.at("error").is_null(), stopped) << label;
        for (const json& line : report.at("verdict")) {
            EXPECT_TRUE(contains(table.out, line.get<std::string>() + "\n")) << line;
        }
    }
}

// One JUnit test case per program and zone, failing when any override entered the zone above
// its limit, with those overrides and the causes; a program the controller stopped is an error.
TEST(PendantProgramCheck, TheJUnitReportHasACasePerProgramAndZone) {
    QTemporaryDir dir;
    const std::string turn = programFile(dir, "turn.json", turnIntoTheExample());
    const std::string slow = programFile(dir, "slow.json", tooSlowToFinish());
    const std::string approach = example("approach.json");
    const std::string xml = dir.path().toStdString() + "/report.xml";
    // The example's zone under the rule that the lower-numbered zone applies.
    const std::string numberRule = installationFile(dir, "number.json", {exampleZone()});
    const Outcome r = pendant({"check", "--installation", numberRule, "--program", turn,
                               "--program", approach, "--program", slow, "--junit", xml});
    // Status 1 is needed before the report is read: with 2 the check would have refused its input,
    // and the file would say nothing about these programs.
    ASSERT_EQ(r.code, 1) << r.err << r.out;
    QFile file(QString::fromStdString(xml));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    std::vector<std::string> cases;
    std::map<std::string, std::string> failures;  // case: message, then text
    std::map<std::string, std::string> errors;    // case: message
    std::string current;
    // Reads the report as a stream. `current` keeps the name of the last testcase opened, and a
    // failure or error found after it is filed under that name, since those elements are nested in
    // their test case.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == QLatin1String("testsuite")) {
            // Three programs with one zone each make three cases, and the stopped program adds a
            // fourth for its runs. It counts as an error and not as a failure.
            EXPECT_EQ(reader.attributes().value("tests").toInt(), 4);
            EXPECT_EQ(reader.attributes().value("failures").toInt(), 1);
            EXPECT_EQ(reader.attributes().value("errors").toInt(), 1);
        } else if (reader.name() == QLatin1String("testcase")) {
            current = reader.attributes().value("name").toString().toStdString();
            cases.push_back(current);
        } else if (reader.name() == QLatin1String("failure")) {
            // The attribute has to be read before readElementText, which moves the reader on to
            // the end of the element.
            const std::string message =
                reader.attributes().value("message").toString().toStdString();
            failures[current] = message + "\n" + reader.readElementText().toStdString();
        } else if (reader.name() == QLatin1String("error")) {
            errors[current] = reader.attributes().value("message").toString().toStdString();
        }
    }
    // The loop also ends on malformed XML, because atEnd is true after an error; only this check
    // tells that apart from a complete document.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Cases follow the order of the --program options. The slow program keeps its zone case, which
    // does not fail, and its stop is reported in a separate case ending in "runs".
    EXPECT_EQ(cases, (std::vector<std::string>{turn + ": Future_1 (zone 1)",
                                               approach + ": Future_1 (zone 1)",
                                               slow + ": Future_1 (zone 1)", slow + ": runs"}));
    ASSERT_EQ(failures.size(), 1u);
    const std::string& failure = failures[turn + ": Future_1 (zone 1)"];
    // At 50 % the turn leaves 0.05 m to slow from 0.5 m/s. Even down to the zone's 0.25 m/s this
    // takes (0.25 - 0.0625) / 4 = 0.047 m at 2 m/s^2, plus 0.005 m during the 0.01 s delay,
    // together 0.052 m. At 25 % the program moves at no more than 0.25 m/s, and that override is
    // not listed.
    EXPECT_TRUE(contains(failure, "entered above the limit at 50 %, 100 % (heading)")) << failure;
    // The message and the text were joined with a newline, so the leading "\n" requires the
    // sentence to start a line of its own.
    EXPECT_TRUE(contains(failure, "\nAt 50 %: Future_1 (zone 1): entries above the limit: 1,"))
        << failure;
    EXPECT_TRUE(contains(failure, "\nAt 100 %: Future_1 (zone 1): ")) << failure;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(
        contains(errors[slow + ": runs"], "at 25 %: the program did not finish within 600 s"))
        << errors[slow + ": runs"];
}

// Every --program counts, in the order given, in either spelling.
TEST(PendantProgramCheck, EveryProgramGivenIsTakenInOrder) {
    // Puts one --program ahead of the command word, uses the form with an equals sign once and
    // repeats a.json, so it shows that position and spelling do not matter and that duplicates are
    // kept.
    const auto parsed =
        quarvel::host::parseCommandLine({"--program", "a.json", "check", "--program=b.json",
                                         "--installation", "i.json", "--program", "a.json"});
    ASSERT_EQ(parsed.status, quarvel::host::ParsedCommandLine::Status::Run) << parsed.text;
    EXPECT_EQ(parsed.options.programs, (std::vector<std::string>{"a.json", "b.json", "a.json"}));
    EXPECT_EQ(parsed.options.program, "");
}

// A check cancelled before it starts runs nothing and holds nothing.
TEST(ProgramCheck, ACancelledCheckRunsNothingAndSaysSo) {
    // Already set before the call, so the outcome does not depend on timing between threads.
    const std::atomic<bool> cancel{true};
    const std::string script = testfiles::readAll(std::string(std::getenv("QUARVEL_SOURCE_DIR")) +
                                                  "/tests/controller/data/monitor_one_zone.lua");
    const std::vector<quarvel::controller::ProgramCheckReport> reports =
        quarvel::host::checkPrograms(script, {turnIntoTheExample(), tooSlowToFinish()}, {}, 0, {},
                                     &cancel);
    // A cancelled check still returns one report per program, in place, so callers can pair
    // reports with files by index.
    ASSERT_EQ(reports.size(), 2u);
    std::vector<quarvel::host::CheckedProgram> checked;
    for (const auto& report : reports) {
        EXPECT_TRUE(report.cancelled);
        EXPECT_TRUE(report.runs.empty());
        checked.push_back({"p.json", report});
    }
    // No run means no failed zone either, so a verdict based on failures alone would pass.
    // Cancelled reports must count as not holding.
    EXPECT_FALSE(quarvel::host::programCheckHolds(checked, {}));
    EXPECT_EQ(quarvel::host::programVerdictLines(checked, {}),
              std::vector<std::string>{"Cancelled before every program had run."});
}

// ---- sampled programs ----

namespace {

// Sums for one rule over all clusters. A program counts once however many overrides or zones it
// fails at, while `causes` counts single entries, so the two do not add up to each other.
struct RuleTally {
    int programs = 0;
    int failing = 0;
    std::map<std::string, int> failingByPath;
    std::map<std::string, int> causes;  // entries by kind
};

}  // namespace

// Sampled clusters of zones, each with programs that turn in, start near, run straight (at
// zones 1 mm to 10 cm thin too) or clip an edge, through `pendant check --program` under both
// rules. Each run's entries above a zone's limit are exactly those of the same program run on
// the controller with the same script and robot, and each has its cause: a program fails
// exactly when it enters a zone above its limit.
TEST(PendantProgramCheck, SampledProgramsFailExactlyWhenTheyEnterAZoneAboveItsLimit) {
    // Gives 60 programs, each checked under both rules at every override. Path kinds rotate
    // through the running program number, so each of the four comes up 15 times: cluster 0 gets
    // turn, start near and straight, cluster 1 starts with edge.
    constexpr int kClusters = 20;
    constexpr int kProgramsPerCluster = 3;
    const char* const kinds[] = {"turn", "start near", "straight", "edge"};
    QTemporaryDir dir;
    testpaths::PathSampler sampler(11);
    RuleTally tally[2];  // [0] zone number, [1] lowest limit
    for (int c = 0; c < kClusters; ++c) {
        // True for clusters 2, 6, 10, 14 and 18. The rotation below gives each of these the kinds
        // straight, edge and turn.
        const std::vector<testpaths::PathBox> boxes = sampler.cluster(c % 4 == 2);
        std::vector<json> zones;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            zones.push_back(storedBox("Z" + std::to_string(k + 1), boxes[k].centre, boxes[k].half,
                                      boxes[k].speed));
        }
        // Sampled once per cluster, ahead of the loop over the rules, so both rules face the same
        // zones and the same motions and their tallies can be compared.
        std::vector<Program> programs;
        std::vector<std::string> pathKinds;
        std::vector<std::string> args;
        for (int p = 0; p < kProgramsPerCluster; ++p) {
            pathKinds.push_back(kinds[(c * kProgramsPerCluster + p) % 4]);
            programs.push_back(sampler.path(boxes, pathKinds.back()));
            // The options are added in the order of `programs`, which lets the report's entry p be
            // matched with programs[p] further down.
            args.insert(
                args.end(),
                {"--program",
                 programFile(dir, "p" + std::to_string(c) + "_" + std::to_string(p) + ".json",
                             programs.back())});
        }
        for (int rule = 0; rule < 2; ++rule) {
            const std::string installation = installationFile(
                dir, "cluster" + std::to_string(c) + "_" + std::to_string(rule) + ".json", zones,
                rule == 1);
            // Gets the monitor script from the same installation file that the check reads, so the
            // direct runs below use the installation's own zones and rule.
            const Outcome script = pendant({"script", "--installation", installation});
            ASSERT_EQ(script.code, 0) << script.err;
            std::vector<std::string> check = {"check", "--installation", installation, "--format",
                                              "json"};
            check.insert(check.end(), args.begin(), args.end());
            const Outcome r = pendant(check);
            json report;
            ASSERT_NO_THROW(report = json::parse(r.out)) << r.err << r.out;
            ASSERT_TRUE(report.at("left_out").empty()) << report.at("left_out").dump();
            // Read from the report instead of being repeated as constants, so the direct run
            // brakes like the robot the check used, whatever its defaults are.
            const double deceleration = report.at("robot").at("deceleration_m_per_s2");
            const double latency = report.at("robot").at("latency_s");
            bool anyFails = false;
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const json& checked = report.at("programs").at(p);
                bool fails = false;
                for (const json& run : checked.at("runs")) {
                    ASSERT_TRUE(run.at("error").is_null()) << run.at("error");
                    // A fresh copy for every run. Scaling the stored program in place would
                    // compound the overrides: 0.25 and then 0.5 would run at 0.125.
                    Program robot = programs[p];
                    robot.deceleration = deceleration;
                    robot.latency = latency;
                    for (auto& move : robot.moves) {
                        // An override scales the speed of the moves only; acceleration,
                        // deceleration and latency stay as they are.
                        move.speed *= run.at("override").get<double>();
                    }
                    quarvel::controller::Simulator simulator(robot, script.out);
                    const quarvel::controller::RunResult direct = simulator.run();
                    ASSERT_TRUE(direct.ok()) << direct.error;
                    ASSERT_EQ(run.at("zones").size(), direct.zones.size());
                    for (const json& zone : run.at("zones")) {
                        int entries = 0;
                        int above = 0;
                        for (const auto& entry : direct.zoneEntries) {
                            if (entry.zone == zone.at("number").get<int>()) {
                                ++entries;
                                // Counts entries independently of the report, from the speed and
                                // limit the simulator recorded. The tolerance of 1e-9 m/s keeps an
                                // entry exactly at the limit from counting as above it through
                                // rounding.
                                above += entry.speed > entry.limit + 1e-9 ? 1 : 0;
                            }
                        }
                        // With sampled input a bare mismatch says little, so the label names
                        // cluster, program, path kind, rule, override and zone, enough to find the
                        // one run again.
                        const std::string where =
                            "cluster " + std::to_string(c) + ", program " + std::to_string(p) +
                            " (" + pathKinds[p] + "), rule " + std::to_string(rule) + ", at " +
                            run.at("override").dump() + ", zone " + zone.at("number").dump();
                        EXPECT_EQ(zone.at("entries").get<int>(), entries) << where;
                        EXPECT_EQ(zone.at("above_limit").get<int>(), above) << where;
                        EXPECT_EQ(zone.at("failed").get<bool>(), above > 0) << where;
                        int explained = 0;
                        for (const json& cause : zone.at("causes")) {
                            explained += cause.at("approaches").get<int>();
                            tally[rule].causes[cause.at("kind")] +=
                                cause.at("approaches").get<int>();
                        }
                        // Compared with the count from the direct run and not with the report's
                        // own figure, so a cause that is missing or doubled shows up here.
                        EXPECT_EQ(explained, above) << where << ": " << zone.at("causes").dump();
                        fails = fails || above > 0;
                    }
                }
                ++tally[rule].programs;
                if (fails) {
                    ++tally[rule].failing;
                    ++tally[rule].failingByPath[pathKinds[p]];
                }
                anyFails = anyFails || fails;
            }
            // The verdict of the whole command must follow from the direct runs: 1 as soon as one
            // program entered one zone too fast at one override, otherwise 0.
            EXPECT_EQ(r.code, anyFails ? 1 : 0) << r.err;
            EXPECT_EQ(report.at("holds").get<bool>(), !anyFails);
        }
    }
    const char* const rules[] = {"zone_number", "lowest_limit"};
    // Printed for information only. The share of failing programs may change without failing the
    // test; the assertion after the loop is the one that depends on it.
    for (int rule = 0; rule < 2; ++rule) {
        const RuleTally& t = tally[rule];
        std::cout << "[ programs ] " << rules[rule] << ": " << t.failing << " of " << t.programs
                  << " programs failed (by path:";
        for (const auto& [path, count] : t.failingByPath) {
            std::cout << " " << path << " " << count;
        }
        std::cout << (t.failingByPath.empty() ? " none" : "")
                  << "); entries above the limit by cause:";
        for (const auto& [kind, count] : t.causes) {
            std::cout << " " << kind << " " << count;
        }
        std::cout << (t.causes.empty() ? " none" : "") << "\n";
    }
    // Keeps the comparison from passing on empty ground: if no sample failed under the number
    // rule, all counts above would agree at zero and prove little. The lowest-limit tally has no
    // such demand, so zero failures are accepted there.
    EXPECT_GT(tally[0].failing, 0) << "the samples no longer reach what the number rule lets in";
}
