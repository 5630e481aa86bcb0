// The pendant's command line as integrators use it: help, version, the options each command
// takes, the README's invocations as before, and the check's JSON and JUnit reports.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bundle_files.h"
#include "quarvel/host/commands/command_line.h"
#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/commands/window_commands.h"
#include "quarvel/host/window/pendant_window_commands.h"

using nlohmann::json;
using quarvel::host::ParsedCommandLine;

namespace {

// One run's result, filled by three runners: pendant() takes it from string streams in the test's
// own process, program() and shell() from a child process. Those two use code -1 for a child that
// did not start or did not end in time, a value no test expects, so it shows up as an ordinary
// mismatch with its text.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the command line inside the test process, which is quicker than a child but sees just what
// is written to the two streams. Text that Qt or the plug-in writes to the process's real standard
// error does not reach `err`; tests about that use program().
Outcome pendant(const std::vector<std::string>& args) {
    // Set before each run, so that no test depends on another having run first.
    quarvel::host::setWindowCommands(&quarvel::host::pendantWindowCommands());
    std::ostringstream out, err;
    const int code = quarvel::host::runPendant(args, testfiles::binDir(), out, err);
    return {code, out.str(), err.str()};
}

// The program `pendant` itself, headless, with no runtime directory set: as on a CI runner.
Outcome program(const std::vector<std::string>& args, const QString& tmpdir = QString()) {
    // Starts from the machine's environment and changes single entries, so that library paths and
    // the like still reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_RUNTIME_DIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so this moves the place of the fallback
    // runtime directory into a folder the test owns. An empty `tmpdir` leaves the inherited value.
    if (!tmpdir.isEmpty()) {
        env.insert("TMPDIR", tmpdir);
    }
    QStringList list;
    for (const std::string& arg : args) {
        list << QString::fromStdString(arg);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(testfiles::binDir() + "/pendant"), list);
    // The limit is in milliseconds, five minutes in all. The QProcess destructor kills a child
    // that is still running on this return, so a hung run does not outlive its test.
    if (!process.waitForFinished(300000)) {
        return {-1, "", "did not finish"};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::string source() { return std::getenv("QUARVEL_SOURCE_DIR"); }

// Replaces every occurrence from left to right. `from` must not be empty: an empty text is found
// at every position, and the loop would go on inserting.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. With "a.a", "a" and "aa": the match at 0 gives "aa.a", the search from 2 finds 3 and
    // gives "aa.aa", and the search from 5 finds nothing.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Every field of what was parsed, for comparing two parses.
std::vector<std::string> fields(const quarvel::host::PendantOptions& o) {
    // A new option's field has to be added here. BothSpellingsOfAnOptionMeanTheSame looks for the
    // option's value in this list exactly once, so a field left out gives a count of 0 and fails
    // that test.
    std::vector<std::string> all = {
        o.command, o.bundle,   o.installation, o.lang,    o.trace,  o.plot,
        o.out,     o.select,   o.unit,         o.program, o.keypad, o.deceleration,
        o.latency, o.maxSpeed, o.approaches,   o.seed,    o.format, o.junit};
    // The two lists have no fixed length, so they come after the single fields, whose positions
    // then stay the same in every result.
    all.insert(all.end(), o.programs.begin(), o.programs.end());
    all.insert(all.end(), o.positional.begin(), o.positional.end());
    return all;
}

// Every option any command takes.
std::vector<std::string> everyOption() {
    // Several commands share options such as --installation, so each name is added at its first
    // appearance and skipped afterwards. The order is that of the commands and of their own lists.
    std::vector<std::string> all;
    for (const std::string& command : quarvel::host::pendantCommands()) {
        for (const std::string& option : quarvel::host::commandOptions(command)) {
            if (std::find(all.begin(), all.end(), option) == all.end()) {
                all.push_back(option);
            }
        }
    }
    return all;
}

// An empty `part` counts as contained, at position 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(PendantCommandLine, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> texts;  // each in the output
    };
    // Help wins over whatever else is on the line: --installation names an x.json that this test
    // does not make, and the run still has to exit 0. The command may stand before or after
    // --help, as the last case shows with the check's own options.
    const std::vector<Case> cases = {
        {{"--help"},
         {"Usage: pendant <command>", "Commands:", "  info", "  open", "  script", "  simulate",
          "  screenshot", "  gui", "  check", "--bundle PATH", "--installation FILE",
          "--lang LOCALE", "--version"}},
        {{"-h"}, {"Commands:"}},
        {{"--installation", "x.json", "--help"}, {"Commands:"}},
        {{"info", "--help"}, {"usage: pendant info [BUNDLE]", "--bundle PATH"}},
        {{"simulate", "--help"},
         {"usage: pendant simulate --installation FILE PROGRAM", "--trace FILE.csv",
          "--plot FILE.png", "m/s"}},
        {{"screenshot", "--help"},
         {"--out PAGE.png", "(required)", "--select NAME", "--unit mm|in",
          "(default: the installation's own)", "--keypad FIELD", "--program PROGRAM"}},
        {{"gui", "-h"}, {"--unit mm|in", "--program PROGRAM"}},
        {{"check", "--help"},
         {"--deceleration A", "m/s^2, 0.01 to 100", "--latency T", "s, 0 to 5", "--max-speed V",
          "(default: 1.5)", "--approaches N", "(default: 200)", "--seed S", "(default: 1)",
          "--format text|json", "(default: text)", "--junit FILE"}},
        {{"--help", "check"}, {"--deceleration A"}},
    };
    for (const Case& c : cases) {
        const Outcome r = pendant(c.args);
        EXPECT_EQ(r.code, 0) << c.args.front() << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.args.front();
        // Read as one line: the help wraps its texts at 79 columns.
        const std::string flat = QString::fromStdString(r.out).simplified().toStdString();
        // The expected texts go through simplified() as well. It trims the ends and turns each run
        // of blanks into one, so "  info" becomes "info"; left as written, its two leading blanks
        // would not be found in the flattened help.
        for (const std::string& text : c.texts) {
            EXPECT_TRUE(contains(flat, QString::fromStdString(text).simplified().toStdString()))
                << text << "\n"
                << r.out;
        }
    }
    const Outcome version = pendant({"--version"});
    EXPECT_EQ(version.code, 0);
    // Anchored at both ends, the pattern allows one line of three dotted numbers and nothing
    // before or after it, so a stray message on standard output fails here.
    EXPECT_TRUE(QString::fromStdString(version.out)
                    .contains(QRegularExpression("^pendant \\d+\\.\\d+\\.\\d+\\n$")))
        << version.out;
    // After a command, --version gives the program's version and does not run the command.
    EXPECT_EQ(pendant({"check", "--version"}).out, version.out);
}

// Each command's help lists exactly the options it takes; each option the help lists is taken.
TEST(PendantCommandLine, EachCommandsHelpListsItsOwnOptions) {
    const std::vector<std::string> all = everyOption();
    for (const std::string& command : quarvel::host::pendantCommands()) {
        const std::vector<std::string> own = quarvel::host::commandOptions(command);
        const std::string help = pendant({command, "--help"}).out;
        // Goes through the options of all commands, not just this one's, so that an option listed
        // in the wrong command's help is noticed as well as one left out of the right one.
        for (const std::string& option : all) {
            const bool takes = std::find(own.begin(), own.end(), option) != own.end();
            // The blank or line end after the name keeps a longer option from standing in for a
            // shorter one that begins the same way. Comparing with `takes` checks presence and
            // absence in one step.
            EXPECT_EQ(contains(help, option + " ") || contains(help, option + "\n"), takes)
                << command << " " << option << "\n"
                << help;
        }
        for (const std::string& option : own) {
            // Flags, which take no value.
            if (option == "--help" || option == "--verbose") {
                continue;
            }
            // Parsing takes the word "value" for every option, --format included, and does not ask
            // for the others a command requires. Whether a value makes sense is decided when the
            // command runs: `--format xml` is refused there, in the next test.
            const ParsedCommandLine parsed =
                quarvel::host::parseCommandLine({command, option, "value"});
            EXPECT_EQ(parsed.status, ParsedCommandLine::Status::Run)
                << command << " " << option << "\n"
                << parsed.text;
        }
    }
}

TEST(PendantCommandLine, AnOptionACommandDoesNotTakeIsRefusedNamingItsOptions) {
    for (const std::string& command : quarvel::host::pendantCommands()) {
        const std::vector<std::string> own = quarvel::host::commandOptions(command);
        for (const std::string& option : everyOption()) {
            if (std::find(own.begin(), own.end(), option) != own.end()) {
                continue;
            }
            // Two orders are tried: the option after its command with a separate value, and the
            // option before the command, where the parser reads it without yet having met the
            // command's name. The refusal has to name the command in both.
            for (const auto& args : {std::vector<std::string>{command, option, "x"},
                                     std::vector<std::string>{option + "=x", command}}) {
                const Outcome r = pendant(args);
                EXPECT_EQ(r.code, 2) << command << " " << option;
                // A refusal leaves standard output empty, so that a pipeline reading it takes no
                // error text for a result.
                EXPECT_EQ(r.out, "");
                EXPECT_TRUE(contains(r.err, command + " does not take " + option)) << r.err;
                for (const std::string& taken : own) {
                    // The two flags are not looked for in the message; the options that take a
                    // value all have to be there.
                    if (taken != "--help" && taken != "--verbose") {
                        EXPECT_TRUE(contains(r.err, taken)) << taken << "\n" << r.err;
                    }
                }
            }
        }
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Some cases settle which problem is named when there are several. An unknown command is
    // reported even with --help beside it. simulate takes one program, so the second one, q.json,
    // is the unexpected argument. The wrong --format is what the message names, although i.json is
    // not made by this test.
    const std::vector<Case> cases = {
        {{"info", "--bogus"}, "unknown option --bogus"},
        {{"info", "-x"}, "unknown option -x"},
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"frobnicate", "--help"}, "unknown command frobnicate"},
        {{"script", "--installation"}, "--installation needs a value"},
        {{"open", "extra"}, "unexpected argument extra"},
        {{"simulate", "--installation", "i.json", "p.json", "q.json"},
         "unexpected argument q.json"},
        {{"check", "--installation", "i.json", "--format", "xml"}, "--format is text or json"},
    };
    for (const Case& c : cases) {
        const Outcome r = pendant(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
        // The usage line comes with each of these errors, also when no command is known whose
        // usage could be shown.
        EXPECT_TRUE(contains(r.err, "usage: pendant")) << r.err;
    }
}

TEST(PendantCommandLine, BothSpellingsOfAnOptionMeanTheSame) {
    for (const std::string& command : quarvel::host::pendantCommands()) {
        for (const std::string& option : quarvel::host::commandOptions(command)) {
            if (option == "--help" || option == "--verbose") {
                continue;
            }
            // The value has a blank in it, so that a parser which splits or joins words on blanks
            // would give a different field.
            const ParsedCommandLine spaced =
                quarvel::host::parseCommandLine({command, option, "some file.json"});
            // The joined spelling also stands before the command, so one comparison covers both
            // the spelling and the position.
            const ParsedCommandLine joined =
                quarvel::host::parseCommandLine({option + "=some file.json", command});
            ASSERT_EQ(spaced.status, ParsedCommandLine::Status::Run) << spaced.text;
            ASSERT_EQ(joined.status, ParsedCommandLine::Status::Run) << joined.text;
            EXPECT_EQ(fields(spaced.options), fields(joined.options)) << command << " " << option;
            const auto all = fields(spaced.options);
            // Equal fields alone would also be the result if both parses dropped the value. The
            // count shows that it arrived, and in one field only.
            EXPECT_EQ(std::count(all.begin(), all.end(), "some file.json"), 1)
                << command << " " << option;
        }
    }
    // A value that looks like an option is the value; the last of a repeated option counts.
    const ParsedCommandLine negative =
        quarvel::host::parseCommandLine({"check", "--latency", "-1", "--seed", "1", "--seed=2"});
    // Later checks read the options, which mean something only after a successful parse, hence
    // ASSERT and not EXPECT.
    ASSERT_EQ(negative.status, ParsedCommandLine::Status::Run) << negative.text;
    // The parser hands on the text as it stands, although the help gives the latency as 0 to 5 s;
    // the range is not its concern.
    EXPECT_EQ(negative.options.latency, "-1");
    // The repeat mixes the two spellings on purpose: "--seed 1" and then "--seed=2" count as the
    // same option, and the later one stands.
    EXPECT_EQ(negative.options.seed, "2");
}

// The README's invocations (and tools/main.sh's) print what they printed before the command
// line was parsed by QCommandLineParser, byte for byte, with the same exit status, and nothing of
// Qt's about the machine.
TEST(PendantCommandLine, TheReadmesInvocationsPrintAsBefore) {
    // One folder serves all the cases and is removed with everything in it when the test ends.
    QTemporaryDir outputs;
    const json cases = json::parse(
        testfiles::readAll(source() + "/tests/host/commands/data/invocations_before.json"));
    // Guards against a data file that has lost its cases: the loop below would run over an empty
    // list without a single failure.
    ASSERT_GT(cases.size(), 20u);
    // The recorded cases hold markers in place of paths that differ between machines. The same
    // function fills in the arguments and the expected output, so a path printed back by the
    // program matches the one it was given.
    const auto fill = [&](const std::string& text) {
        return replaced(
            replaced(replaced(text, "@SOURCE@", source()), "@BIN@", testfiles::binDir()), "@OUT@",
            outputs.path().toStdString());
    };
    for (const json& c : cases) {
        std::vector<std::string> args;
        std::string shown;
        for (const json& arg : c.at("args")) {
            args.push_back(fill(arg.get<std::string>()));
            // Keeps the markers unfilled, so that a failure names the case as it is written in the
            // data file.
            shown += " " + arg.get<std::string>();
        }
        // Run as a real process because Qt writes its messages to the process's own standard
        // error, which the streams of pendant() would not catch.
        const Outcome r = program(args);
        EXPECT_EQ(r.code, c.at("exit").get<int>()) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, fill(c.at("stdout").get<std::string>())) << shown;
        // Standard error is not compared as a whole; these two names are the traces of Qt's
        // remarks about the runtime directory and the window platform.
        EXPECT_FALSE(contains(r.err, "QStandardPaths")) << shown << "\n" << r.err;
        EXPECT_FALSE(contains(r.err, "propagateSizeHints")) << shown << "\n" << r.err;
    }
}

// Without XDG_RUNTIME_DIR the program makes the private directory Qt would fall back to, and
// says nothing; where that place is taken by something else Qt's own warning stands.
TEST(PendantCommandLine, PreparesAPrivateRuntimeDirectoryOrLetsQtWarn) {
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    struct Case {
        const char* name;
        bool takenByAFile;
    };
    // Each case gets a temporary folder of its own, so the directory made in the first cannot be
    // found by the second.
    for (const Case& c : {Case{"fresh", false}, Case{"taken by a file", true}}) {
        QTemporaryDir tmp;
        // The fallback's name is made of "runtime-" and the user's name. It has to match Qt's
        // exactly, or the test would look at a path nobody uses.
        const QString dir = QDir(tmp.path()).filePath(QString("runtime-") + user->pw_name);
        if (c.takenByAFile) {
            testfiles::writeAll(dir.toStdString(), "not a directory");
        }
        const Outcome r = program({"info"}, tmp.path());
        // A runtime directory that cannot be made is no error for the command: the exit status is
        // 0 in both cases, and only the warning differs.
        EXPECT_EQ(r.code, 0) << c.name << "\n" << r.err;
        // The word `struct` is needed because a function named stat exists too and hides the
        // type's plain name.
        struct stat info {};
        // lstat does not follow a symbolic link, so a link to some directory elsewhere would not
        // pass for a directory in the check below.
        ASSERT_EQ(lstat(dir.toLocal8Bit().constData(), &info), 0) << c.name;
        if (c.takenByAFile) {
            EXPECT_TRUE(contains(r.err, "QStandardPaths")) << c.name << "\n" << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.name;
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            // The mask drops the file type bits and leaves the permissions: 0700 is full access
            // for the owner and none for the group or others.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, geteuid());
        }
    }
}

namespace {

// One stored zone in the form the node keeps it. The faces are distances from the pose, not
// positions: an edge of 0.6 gives -0.3 and +0.3, which about a centre at x = 0.5 covers 0.2 to
// 0.8. The object has 13 members, and ADamagedZoneListFailsAndADamagedZoneIsNamedOnce expects that
// number in a message, so adding one here changes that test.
json cube(const std::string& name, std::array<double, 3> centre, double edge, double speed,
          const std::string& frame = "Base") {
    return {{"color_idx", 2},
            {"disable", false},
            {"feature_name", frame},
            {"name", name},
            {"visible", true},
            {"speed", speed},
            {"pose", {centre[0], centre[1], centre[2], 0.0, 0.0, 0.0}},
            {"x_minus", -edge / 2},
            {"x_plus", edge / 2},
            {"y_minus", -edge / 2},
            {"y_plus", edge / 2},
            {"z_minus", -edge / 2},
            {"z_plus", edge / 2}};
}

// An installation of `zones` on the base frame, under the rule that the lower-numbered zone
// applies, or with `lowestLimit` under the rule a new installation gets.
std::string layoutFile(const QTemporaryDir& dir, const std::string& name,
                       const std::vector<json>& zones, bool lowestLimit = false) {
    // The node stores its zone list as text within the JSON, so the list is dumped once here and
    // the whole installation again below. With no zones the text is "[]", which is not the same as
    // the empty text tested further down.
    json reduce = {{"cubes", json(zones).dump()}};
    if (lowestLimit) {
        // These settings are stored as text too, like the zone list, and not as a nested object.
        reduce["monitor"] =
            R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";
    }
    // The extra pair of braces after "features" makes a list with one object in it. The base frame
    // is the only one defined, so a zone on any other name has no frame to refer to.
    const json installation = {{"unit", 0},
                               {"features", {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}}}},
                               {"nodes", {{"Reduce", reduce}}}};
    const std::string file = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    // An existing file of the same name is the caller's to avoid: each layout in a folder is given
    // its own name by the tests.
    testfiles::writeAll(file, installation.dump());
    return file;
}

// Formats a number the way the table prints it, so that a JSON value can be compared as text:
// fixed(0.25, 3) is "0.250".
std::string fixed(double value, int decimals) {
    std::ostringstream out;
    // A new stream takes the program's global locale, which may write a decimal comma. The classic
    // one gives a point on every machine.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

}  // namespace

// The JSON of a check holds what the table of the same run shows: each row, the causes, the
// overlaps, the verdict, the advice and the exit status.
TEST(PendantCheckJson, AgreesWithTheTableOfTheSameRun) {
    QTemporaryDir dir;
    const std::string example = source() + "/examples/approach_installation.json";
    // Both cubes share a centre, so Inner (x from 0.4 to 0.6) lies wholly within Outer (x from 0.2
    // to 0.8). With Outer listed first, its limit of 1.0 m/s applies inside Inner too, where 0.1
    // m/s was meant, and the check has to fail.
    const json outer = cube("Outer", {0.5, 0, 0.3}, 0.6, 1.0);
    const json inner = cube("Inner", {0.5, 0, 0.3}, 0.2, 0.1);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitStatus;
    };
    // The cases cover the parts a report can have: a run that holds, wrong braking figures,
    // overlapping zones, a zone left out because its frame is not defined, and no zones at all,
    // which holds with status 0.
    const std::vector<Case> cases = {
        {"example holds", {"--installation", example}, 0},
        {"softer robot", {"--installation", example, "--deceleration", "0.5"}, 1},
        {"nested, looser first",
         {"--installation", layoutFile(dir, "nested.json", {outer, inner}), "--approaches", "60"},
         1},
        {"left out and out of range",
         {"--installation",
          layoutFile(dir, "stored.json",
                     {cube("Fast", {0.5, 0, 0.3}, 0.2, 2.0),
                      cube("Nowhere", {0.5, 0, 0.3}, 0.2, 0.5, "NoSuchFrame")},
                     true),
          "--approaches", "20"},
         1},
        {"no zone", {"--installation", layoutFile(dir, "empty.json", {})}, 0},
    };
    for (const Case& c : cases) {
        // The same arguments are run three times: with no format, as JSON and as text. The runs
        // can be compared number by number because none of them sets a seed, so all use the
        // default one.
        std::vector<std::string> text = {"check"};
        text.insert(text.end(), c.args.begin(), c.args.end());
        std::vector<std::string> asJson = text;
        asJson.insert(asJson.end(), {"--format", "json"});
        std::vector<std::string> asText = text;
        asText.insert(asText.end(), {"--format", "text"});
        const Outcome table = pendant(text);
        const Outcome data = pendant(asJson);
        EXPECT_EQ(pendant(asText).out, table.out) << c.name;
        // Stops here when the status is wrong, since comparing the rows of two failed runs would
        // only bury the cause.
        ASSERT_EQ(table.code, c.exitStatus) << c.name << "\n" << table.out << table.err;
        ASSERT_EQ(data.code, c.exitStatus) << c.name << "\n" << data.err;
        // Declared before the macro, because the assignment inside ASSERT_NO_THROW sits in a block
        // of its own and a variable declared there would be gone after it.
        json report;
        ASSERT_NO_THROW(report = json::parse(data.out)) << data.out;
        EXPECT_EQ(report.at("exit_status"), c.exitStatus) << c.name;
        EXPECT_EQ(report.at("holds"), c.exitStatus == 0) << c.name;
        EXPECT_TRUE(contains(
            table.out, "Zone check of " + report.at("installation").get<std::string>() + "\n"));
        const json& robot = report.at("robot");
        EXPECT_TRUE(
            contains(table.out, "; " + std::to_string(robot.at("approaches_per_zone").get<int>()) +
                                    " approaches per zone, seed " +
                                    std::to_string(robot.at("seed").get<int>())))
            << c.name;
        for (const json& zone : report.at("zones")) {
            // Rebuilds the start of a table row: the name, two blanks, and the number set right in
            // six places. Zone 1 gets five blanks of padding, so "Outer" and "1" stand seven
            // blanks apart. The name alone would not do, as it can also occur in the sentences
            // around the table.
            const std::string row =
                std::string(zone.at("name").get<std::string>()) + "  " +
                std::string(6 - std::to_string(zone.at("number").get<int>()).size(), ' ') +
                std::to_string(zone.at("number").get<int>());
            const auto at = table.out.find(row);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << row << "\n" << table.out;
            const std::string line = table.out.substr(at, table.out.find('\n', at) - at);
            // Reading word by word makes the check independent of the column widths. The six
            // values come in the table's order; the rest of the line, with FAILS and the causes,
            // is looked at separately below.
            std::istringstream words(line.substr(row.size()));
            std::string limit, approaches, above, worst, stoppable, failed;
            words >> limit >> approaches >> above >> worst >> stoppable >> failed;
            // The JSON holds the full number and the table a rounded one, so the JSON value is
            // rounded the same way first: three decimals for the limit, two for the worst
            // multiple.
            EXPECT_EQ(limit, fixed(zone.at("limit_m_per_s"), 3)) << line;
            EXPECT_EQ(approaches, std::to_string(zone.at("approaches").get<int>())) << line;
            EXPECT_EQ(above, std::to_string(zone.at("above_limit").get<int>())) << line;
            EXPECT_EQ(worst, fixed(zone.at("worst_multiple_of_limit"), 2)) << line;
            EXPECT_EQ(stoppable, std::to_string(zone.at("stoppable").get<int>())) << line;
            EXPECT_EQ(failed, std::to_string(zone.at("stoppable_above_limit").get<int>())) << line;
            EXPECT_EQ(contains(line, "FAILS"), zone.at("failed").get<bool>()) << line;
            for (const json& cause : zone.at("causes")) {
                EXPECT_TRUE(contains(line, cause.at("kind").get<std::string>())) << line;
                // Other causes have to end their line in the table. For stored values the text may
                // be followed by more on the same line, so the line end is not asked for.
                if (cause.at("kind") != "stored values") {
                    EXPECT_TRUE(contains(table.out, cause.at("text").get<std::string>() + "\n"))
                        << cause.dump();
                } else {
                    EXPECT_TRUE(contains(table.out, cause.at("text").get<std::string>()))
                        << cause.dump();
                }
            }
        }
        for (const json& left : report.at("left_out")) {
            EXPECT_TRUE(contains(table.out, left.at("name").get<std::string>() +
                                                " is enabled but left out of the program: " +
                                                left.at("reason").get<std::string>()))
                << left.dump();
        }
        for (const json& overlap : report.at("overlaps")) {
            EXPECT_TRUE(contains(table.out, overlap.at("text").get<std::string>() + "\n"));
        }
        for (const json& line : report.at("verdict")) {
            EXPECT_TRUE(contains(table.out, line.get<std::string>() + "\n")) << line;
        }
        // The advice is null, not an empty text, when the check has none to give.
        if (!report.at("advice").is_null()) {
            EXPECT_TRUE(contains(table.out, report.at("advice").get<std::string>() + "\n"));
        }
    }
}

// The JUnit report of a failing installation is well-formed XML with one test case per zone,
// a failure with its cause and advice for each zone that does not hold, none for the others.
TEST(PendantCheckJUnit, OneTestCasePerZoneFailuresCarryCauseAndAdvice) {
    QTemporaryDir dir;
    const std::string example = source() + "/examples/approach_installation.json";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitStatus;
        std::vector<std::string> passing;                                       // test case names
        std::vector<std::pair<std::string, std::vector<std::string>>> failing;  // name, texts
    };
    // A left-out zone has no number in the program, so its test case is called plainly "Nowhere",
    // while the others carry "(zone N)". It still counts as a failure, which gives the last case
    // two tests and one failure.
    const std::vector<Case> cases = {
        {"example holds", {"--installation", example}, 0, {"Future_1 (zone 1)"}, {}},
        {"softer robot",
         {"--installation", example, "--deceleration", "0.5"},
         1,
         {},
         {{"Future_1 (zone 1)",
           {"the braking figures do not match the robot",
            "Enter the robot's figures on the node's page: braking deceleration 0.5 m/s^2"}}}},
        {"nested, looser first",
         {"--installation",
          layoutFile(
              dir, "nested.json",
              {cube("Outer", {0.5, 0, 0.3}, 0.6, 1.0), cube("Inner", {0.5, 0, 0.3}, 0.2, 0.1)}),
          "--approaches", "60"},
         1,
         {},
         {{"Outer (zone 1)", {"because the TCP was not heading for the zone"}},
          {"Inner (zone 2)",
           {"while the looser limit of Outer (zone 1) was in force",
            "Choose \"the lowest limit applies\""}}}},
        {"left out",
         {"--installation",
          layoutFile(dir, "left.json",
                     {cube("Here", {0.5, -0.2, 0.3}, 0.2, 0.25),
                      cube("Nowhere", {0.5, 0, 0.3}, 0.2, 0.5, "NoSuchFrame")},
                     true),
          "--approaches", "20"},
         1,
         {"Here (zone 1)"},
         {{"Nowhere", {"no frame named \"NoSuchFrame\""}}}},
    };
    for (const Case& c : cases) {
        // All cases write to the same path, so from the second one on a run also has to replace
        // the report that is already there.
        const std::string file = QDir(dir.path()).filePath("report.xml").toStdString();
        std::vector<std::string> args = {"check", "--junit", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = pendant(args);
        ASSERT_EQ(r.code, c.exitStatus) << c.name << "\n" << r.err;
        QFile xml(QString::fromStdString(file));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << c.name;
        QXmlStreamReader reader(&xml);
        std::vector<std::string> passing;
        std::map<std::string, std::string> failures;  // case name: message and text
        std::string current;
        int suites = 0;
        // A test case is taken as passing when its element starts and is moved to the failures
        // when a failure element follows inside it. For the nested zones: Outer is pushed, its
        // failure takes it off, the same happens with Inner, and `passing` ends up empty with two
        // failures recorded.
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) {
                continue;
            }
            if (reader.name() == QLatin1String("testsuite")) {
                ++suites;
                EXPECT_EQ(reader.attributes().value("failures").toInt(),
                          static_cast<int>(c.failing.size()));
                EXPECT_EQ(reader.attributes().value("tests").toInt(),
                          static_cast<int>(c.failing.size() + c.passing.size()));
            } else if (reader.name() == QLatin1String("testcase")) {
                current = reader.attributes().value("name").toString().toStdString();
                passing.push_back(current);
            } else if (reader.name() == QLatin1String("failure")) {
                // Removes the test case pushed last, which is the one this failure belongs to,
                // because a failure stands inside its test case.
                passing.pop_back();
                // Read before the element's text: readElementText() moves the reader on to the end
                // of the element, where these attributes are no longer available.
                const std::string message =
                    reader.attributes().value("message").toString().toStdString();
                failures[current] = message + "\n" + reader.readElementText().toStdString();
            }
        }
        // The loop also ends when the reader meets malformed XML, so reaching the end proves
        // nothing without this check.
        EXPECT_FALSE(reader.hasError()) << c.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(suites, 1);
        EXPECT_EQ(passing, c.passing) << c.name;
        EXPECT_EQ(failures.size(), c.failing.size()) << c.name;
        for (const auto& failing : c.failing) {
            // Makes sure the entry exists before the lookups below, since operator[] on a map
            // would add an empty one for an unknown name.
            ASSERT_EQ(failures.count(failing.first), 1u) << c.name << ": " << failing.first;
            for (const std::string& text : failing.second) {
                EXPECT_TRUE(contains(failures[failing.first], text)) << text << "\n"
                                                                     << failures[failing.first];
            }
        }
    }
    // A report that cannot be written gives 2, not the 0 this example has without --junit.
    const Outcome unwritable =
        pendant({"check", "--installation", example, "--junit", "/nonexistent/dir/report.xml"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_TRUE(contains(unwritable.err, "/nonexistent/dir/report.xml")) << unwritable.err;
}

namespace {

// What the bash completion offers for the words `words` (the last being completed), one word a
// line, sorted.
std::vector<std::string> completions(const std::vector<std::string>& words) {
    // Plays the part of the interactive shell: it loads the completion, fills in the variables
    // bash would set, calls the function and prints its answer. The child inherits the
    // environment, so the shell itself expands the source folder's variable.
    std::string script =
        "source \"$QUARVEL_SOURCE_DIR/host/programs/completion/pendant\"\n"
        "COMP_WORDS=(";
    for (const std::string& word : words) {
        // The quotes keep an empty word as a word. For "pendant" and "" the line reads
        // COMP_WORDS=( 'pendant' '' ), and COMP_CWORD becomes 1, the empty word to be completed. A
        // word must not contain a single quote itself.
        script += " '" + word + "'";
    }
    script +=
        " )\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_pendant\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    QProcess bash;
    bash.start("bash", {"-c", QString::fromStdString(script)});
    if (!bash.waitForFinished(60000) || bash.exitCode() != 0) {
        // The failure is returned as if it were an offered word. No expected list contains it, so
        // the comparison fails and prints bash's message.
        return {"bash failed: " + bash.readAllStandardError().toStdString()};
    }
    std::vector<std::string> offered;
    // With nothing to offer, printf still prints one blank line. Skipping empty parts turns that
    // into an empty list, which is what the cases with no offers expect.
    for (const QString& line :
         QString::fromLocal8Bit(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        offered.push_back(line.toStdString());
    }
    return offered;
}

// Takes a copy, so the parser's list keeps its order while the expected words are brought into
// that of the completion's output.
std::vector<std::string> sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

// The completion offers the parser's commands and each command's own options, and files
// where an option or argument names one.
TEST(PendantCompletion, OffersTheCommandsOptionsAndFilesTheParserTakes) {
    EXPECT_EQ(completions({"pendant", ""}), sorted(quarvel::host::pendantCommands()));
    for (const std::string& command : quarvel::host::pendantCommands()) {
        std::vector<std::string> options = quarvel::host::commandOptions(command);
        // The parser's lists do not contain --version, as it belongs to no single command, but the
        // completion offers it everywhere.
        options.push_back("--version");
        // In the second line of words, options with values stand before and after the command. The
        // completion has to skip zh_CN as the value of --lang; taken for the command, it would
        // lead to the wrong options.
        for (const auto& words : {std::vector<std::string>{"pendant", command, "--"},
                                  std::vector<std::string>{"pendant", "--lang", "zh_CN", command,
                                                           "--installation", "x.json", "--"}}) {
            EXPECT_EQ(completions(words), sorted(options)) << command;
        }
    }
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    // One file for each kind of ending that the cases tell apart. They are empty, as only their
    // names matter to the completion.
    for (const char* name : {"a.json", "b.json", "c.png", "d.so"}) {
        testfiles::writeAll(base + name, "");
    }
    QDir(dir.path()).mkdir("sub");
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    };
    // The folder "sub" is offered along with the matching files, so that a user can go on into it.
    // The case with a separate "=" is what bash makes of --installation=PATH, since it splits
    // words at that sign. A seed can be any number, so nothing is offered for it.
    const std::vector<Case> cases = {
        {{"pendant", "ch"}, {"check"}},
        {{"pendant", "gui", "--unit", ""}, {"in", "mm"}},
        {{"pendant", "check", "--format", ""}, {"json", "text"}},
        {{"pendant", "check", "--installation", base},
         {base + "a.json", base + "b.json", base + "sub"}},
        {{"pendant", "check", "--installation", "=", base + "a"}, {base + "a.json"}},
        {{"pendant", "simulate", "--installation", base + "a.json", base},
         {base + "a.json", base + "b.json", base + "sub"}},
        {{"pendant", "info", base}, {base + "d.so", base + "sub"}},
        {{"pendant", "check", "--junit", base + "c"}, {}},
        {{"pendant", "check", "--program", base + "a.json", "--program", base + "b"},
         {base + "b.json"}},
        {{"pendant", "screenshot", "--out", base + "c"}, {base + "c.png"}},
        {{"pendant", "check", "--seed", ""}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(completions(c.words), c.offered) << c.words.back();
    }
}

namespace {

// `script` run by bash with $PENDANT the program, headless, in `dir`: for what only a shell
// gives (redirections, process substitution, a file size limit).
Outcome shell(const std::string& script, const QString& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    // Paths are passed as variables, so a script can quote them and still work when a folder's
    // name has a blank in it.
    env.insert("PENDANT", QString::fromStdString(testfiles::binDir() + "/pendant"));
    env.insert("EXAMPLES", QString::fromStdString(source() + "/examples"));
    QProcess process;
    process.setProcessEnvironment(env);
    // Lets the scripts use plain names such as report.xml and have the files land in the test's
    // temporary folder.
    process.setWorkingDirectory(dir);
    process.start("bash", {"-c", QString::fromStdString(script)});
    if (!process.waitForFinished(300000)) {
        return {-1, "", "did not finish"};
    }
    // The code is the script's, so it is the program's status only where the program runs last or
    // the script passes its status on with exit.
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

std::string example(const std::string& name) { return source() + "/examples/" + name; }

}  // namespace

// Every input a pipeline can get wrong ends with exit status 2 and a message naming it, before
// anything is checked: never 1 (which `check` keeps for a zone that does not hold), never 0.
TEST(PendantCommandLine, BadInputExitsTwoNamingTheProblem) {
    QTemporaryDir dir;
    const std::string empty = dir.path().toStdString() + "/empty.json";
    testfiles::writeAll(empty, "{}");
    const std::string approach = example("approach_installation.json");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Several inputs are chosen for their edge. /dev/zero has no end, so reading has to stop at
    // the size limit and not wait for the end of the file. The seed 18446744073709551616 is 2^64,
    // one more than the largest unsigned 64-bit number, and must be refused rather than wrap round
    // to 0.
    const std::vector<Case> cases = {
        {{"info", "--bundle", "/nonexistent.so"}, "/nonexistent.so: cannot open the file"},
        {{"script", "--installation", "/x.json"},
         "/x.json: cannot open the installation file: there is no such file"},
        {{"check", "--installation", empty}, "not an installation: it has no \"features\""},
        {{"check", "--installation", example("approach.json")}, "not an installation"},
        {{"check", "--installation", approach, "--junit", ""}, "--junit needs a value"},
        {{"check", "--installation", approach, "--format="}, "--format needs a value"},
        {{"check", "--installation", approach, "--deceleration="}, "--deceleration needs a value"},
        {{"check", "--installation="}, "--installation needs a value"},
        {{"script", "--installation", "/dev/zero"},
         "/dev/zero: the installation file is larger than 64 MiB"},
        {{"simulate", "--installation", approach, dir.path().toStdString()},
         "cannot open the program file: it is a directory"},
        {{"check", "--installation", approach, "--seed", "18446744073709551616"},
         "--seed takes a whole number from 0 to 18446744073709551615, not "
         "\"18446744073709551616\""},
        {{"check", "--installation", approach, "--junit", dir.path().toStdString() + "/no/r.xml"},
         "cannot write the JUnit report: there is no such folder"},
    };
    for (const Case& c : cases) {
        const Outcome r = program(c.args);
        EXPECT_EQ(r.code, 2) << c.message << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
        // The check's junit case has printed its report; every other case prints nothing.
        if (c.message.find("JUnit") == std::string::npos) {
            // The capital letters in "JUnit" single out the case whose report cannot be written;
            // the message "--junit needs a value" does not match, so that case must print nothing
            // as well.
            EXPECT_EQ(r.out, "") << c.message;
        }
    }
}

// A pipe (process substitution, standard input) can be read once: the installation is read
// once, and "-" is standard input. "-installation" means "--installation".
TEST(PendantCommandLine, TheInstallationIsReadOnceFromAFileAPipeOrStandardInput) {
    QTemporaryDir dir;
    // The plain file gives the output that the four other ways of passing the same installation
    // are compared with. It must not be empty, or they would agree on nothing.
    const Outcome file = program({"script", "--installation", example("installation.json")});
    ASSERT_EQ(file.code, 0) << file.err;
    ASSERT_FALSE(file.out.empty());
    // The first three give the program a stream that it cannot rewind or open again, or standard
    // input; a second read would find it empty. They also differ in where the option stands
    // relative to the command.
    for (const std::string& script :
         {std::string("\"$PENDANT\" script --installation <(cat \"$EXAMPLES/installation.json\")"),
          std::string("\"$PENDANT\" script --installation - < \"$EXAMPLES/installation.json\""),
          std::string("cat \"$EXAMPLES/installation.json\" | \"$PENDANT\" --installation=- script"),
          std::string("\"$PENDANT\" -installation \"$EXAMPLES/installation.json\" script")}) {
        const Outcome r = shell(script, dir.path());
        EXPECT_EQ(r.code, 0) << script << "\n" << r.err;
        EXPECT_EQ(r.out, file.out) << script;
        EXPECT_EQ(r.err, "") << script;
    }
    // The seed is 2^53 + 1, the first whole number a double cannot hold. Passing through a
    // floating-point value anywhere would print 9007199254740992 instead.
    const Outcome check = shell(
        "\"$PENDANT\" check --approaches 5 --installation <(cat "
        "\"$EXAMPLES/approach_installation.json\") --seed 9007199254740993",
        dir.path());
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_TRUE(contains(check.out, "seed 9007199254740993\n")) << check.out;
}

// A write that fails (here: the file size limit, which fails it as a full disk would) is exit
// status 2, with the old report left whole and nothing half written beside it.
TEST(PendantCheckReports, AFailedWriteExitsTwoAndLeavesTheOldReport) {
    QTemporaryDir dir;
    const std::string args =
        " check --installation \"$EXAMPLES/approach_installation.json\" --approaches 20"
        " --deceleration 0.5";
    // The reports are larger than the limit of 1 KiB set below.
    const Outcome whole =
        shell("\"$PENDANT\"" + args + " --junit whole.xml --format json", dir.path());
    // The softer braking makes a zone fail, so an undisturbed run ends with 1. That sets it apart
    // from the 2 expected once a write fails.
    ASSERT_EQ(whole.code, 1) << whole.err;
    ASSERT_GT(whole.out.size(), 1024u);
    ASSERT_GT(testfiles::readAll(dir.path().toStdString() + "/whole.xml").size(), 1024u);
    // bash counts this limit in blocks of 1024 bytes. Going over it would normally kill the
    // process with the signal XFSZ; ignored here, and so in the program started from this shell,
    // it lets the write return an error that the program can report.
    const std::string limited = "ulimit -f 1; trap '' XFSZ; ";

    testfiles::writeAll(dir.path().toStdString() + "/report.xml", "old");
    const Outcome junit =
        shell(limited + "\"$PENDANT\"" + args + " --junit report.xml --format json", dir.path());
    EXPECT_EQ(junit.code, 2) << junit.err;
    EXPECT_TRUE(contains(junit.err,
                         "report.xml: cannot write the JUnit report: the file would "
                         "exceed the size limit"))
        << junit.err;
    // Standard output is a pipe here, to which the file size limit does not apply, so the JSON
    // arrives whole. It has to state 2 as well, which means the outcome of writing the JUnit
    // report must be known before the JSON is finished.
    EXPECT_EQ(json::parse(junit.out).at("exit_status"), 2);
    EXPECT_EQ(testfiles::readAll(dir.path().toStdString() + "/report.xml"), "old");
    // Hidden files are listed too, so a temporary file left under a dotted name would be found.
    // This comes before the next run, which adds out.json to the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"report.xml", "whole.xml"}));

    // Now standard output itself is a regular file and comes under the limit, so the failure is
    // met there.
    const Outcome out =
        shell(limited + "\"$PENDANT\"" + args + " --format json > out.json", dir.path());
    EXPECT_EQ(out.code, 2) << out.err;
    EXPECT_TRUE(contains(out.err, "pendant: cannot write standard output")) << out.err;
}

// A report path that is not a regular file is written to as it is: /dev/stdout keeps the text
// report before it, and a named pipe stays a pipe.
TEST(PendantCheckReports, AReportPathThatIsNoFileIsWrittenToNotReplaced) {
    QTemporaryDir dir;
    const std::string check =
        "\"$PENDANT\" check --installation \"$EXAMPLES/approach_installation.json\" "
        "--approaches 5 --junit /dev/stdout";
    // In the first script standard output is a pipe, in the second a regular file. On Linux,
    // opening /dev/stdout for a redirected file starts at the file's beginning, where the report
    // could overwrite the text already printed. The status is saved because cat would replace it
    // with its own.
    for (const std::string& script :
         {check, check + " > both.txt; status=$?; cat both.txt; exit $status"}) {
        const Outcome r = shell(script, dir.path());
        EXPECT_EQ(r.code, 0) << script << "\n" << r.err;
        EXPECT_TRUE(contains(r.out, "Every zone holds")) << script << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "<testsuites name=\"pendant check\"")) << script;
    }
    // The reader is started in the background first, since opening a named pipe for writing waits
    // for a reader. `wait` lets cat finish before read.xml is looked at. Exit 9 tells a pipe that
    // was replaced by a file from any status of the check itself.
    const Outcome fifo = shell(
        "mkfifo report.fifo && { cat report.fifo > read.xml & } && "
        "\"$PENDANT\" check --installation \"$EXAMPLES/approach_installation.json\" "
        "--approaches 5 --junit report.fifo; status=$?; wait; test -p report.fifo || exit 9; "
        "exit $status",
        dir.path());
    EXPECT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_TRUE(contains(testfiles::readAll(dir.path().toStdString() + "/read.xml"),
                         "<testsuites name=\"pendant check\""));
}

// A zone the check could not judge is never a passing test case: a monitor too large to load
// (25 zones) and a zone too thin for any approach to reach its inside.
TEST(PendantCheckReports, AZoneNotJudgedIsNeverAPassingTestCase) {
    QTemporaryDir dir;
    std::vector<json> many;
    for (int i = 0; i < 25; ++i) {
        // The centres run from x = 0.3 to 1.5 in steps of 0.05 with edges of 0.04, so the cubes do
        // not touch and their number is the only thing that is unusual about them.
        many.push_back(cube("Z" + std::to_string(i + 1), {0.3 + 0.05 * i, 0.0, 0.3}, 0.04, 0.25));
    }
    json thin = cube("Thin", {0.5, 0.0, 0.3}, 0.2, 0.25);
    // Overrides the two faces cube() has set, leaving a height of 3e-16 between them while the
    // other sides keep their 0.2.
    thin["z_minus"] = -1.5e-16;
    thin["z_plus"] = 1.5e-16;
    struct Case {
        std::string name;
        std::string installation;
        int exitStatus;
        int zones;
    };
    // The two ways of not being judged end differently: with 2 when the monitor cannot be loaded
    // and the check does not run, with 1 when it runs but cannot reach the zone. The reports of
    // both have to list every zone all the same.
    const std::vector<Case> cases = {
        {"25 zones", layoutFile(dir, "many.json", many), 2, 25},
        {"3e-16 m thin", layoutFile(dir, "thin.json", {thin}), 1, 1},
    };
    for (const Case& c : cases) {
        const std::string xml = dir.path().toStdString() + "/report.xml";
        const Outcome r = program({"check", "--installation", c.installation, "--approaches", "5",
                                   "--format", "json", "--junit", xml});
        EXPECT_EQ(r.code, c.exitStatus) << c.name << "\n" << r.err;
        const json report = json::parse(r.out);
        EXPECT_FALSE(report.at("holds")) << c.name;
        ASSERT_EQ(report.at("zones").size(), static_cast<std::size_t>(c.zones)) << c.name;
        for (const json& zone : report.at("zones")) {
            EXPECT_EQ(zone.at("state"), "not_judged") << c.name;
            // Not judged counts as failed, so a reader of the JSON who looks at `failed` alone
            // does not take the zone for one that holds.
            EXPECT_TRUE(zone.at("failed")) << c.name;
            EXPECT_TRUE(zone.at("not_judged_reason").is_string()) << c.name;
        }
        // Every zone's test case carries an error.
        QFile file(QString::fromStdString(xml));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&file);
        int cases = 0;
        int judgedOut = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) {
                continue;
            }
            // A test case named "approaches" does not stand for a zone, so it is left out of the
            // count that is compared with the number of zones.
            if (reader.name() == QLatin1String("testcase") &&
                reader.attributes().value("name") != QLatin1String("approaches")) {
                ++cases;
            }
            // Only errors of this type are counted, so an error of another kind cannot make up for
            // a zone that has none.
            if (reader.name() == QLatin1String("error") &&
                reader.attributes().value("type") == QLatin1String("not judged")) {
                ++judgedOut;
            }
        }
        EXPECT_EQ(cases, c.zones) << c.name;
        EXPECT_EQ(judgedOut, c.zones) << c.name;
    }
}

// Only the command's own output: the plug-in's log lines (which name its functions) appear with
// --verbose only, and control characters stored in a zone's name reach no terminal raw.
TEST(PendantCommandLine, PrintsOnlyItsOwnOutput) {
    QTemporaryDir dir;
    // The name holds the terminal sequences for red text and back to normal, and then the bell
    // character.
    json fast = cube("\x1b[31mRed\x1b[0m\x07", {0.5, 0.0, 0.3}, 0.2, 0.25);
    // A text where a number belongs gives the plug-in something to log, which the quiet and the
    // verbose run then treat differently.
    fast["speed"] = "fast";
    const std::string damaged = layoutFile(dir, "damaged.json", {fast});
    const Outcome quiet = program({"script", "--installation", damaged});
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const Outcome verbose = program({"script", "--verbose", "--installation", damaged});
    EXPECT_EQ(verbose.code, 0);
    EXPECT_TRUE(contains(verbose.err, "[Reduce]->")) << verbose.err;
    // The log goes to standard error, so --verbose does not alter a script that is redirected to a
    // file.
    EXPECT_EQ(verbose.out, quiet.out);

    const std::string named =
        layoutFile(dir, "named.json", {cube("\x1b[31mRed\x1b[0m\x07", {0.5, 0.0, 0.3}, 0.2, 0.25)});
    const Outcome check = program({"check", "--installation", named, "--approaches", "5"});
    // Whether the zone holds is of no interest here; 2 would mean that the check did not get as
    // far as printing the name.
    EXPECT_NE(check.code, 2) << check.err;
    EXPECT_EQ(check.out.find('\x1b'), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find('\x07'), std::string::npos) << check.out;
    // In the text report a control character becomes four visible ones: a backslash, an x and two
    // hex digits.
    EXPECT_TRUE(contains(check.out, "\\x1b[31mRed\\x1b[0m\\x07")) << check.out;
    const Outcome json =
        program({"check", "--installation", named, "--approaches", "5", "--format", "json"});
    // JSON has its own escapes for control characters, so a parser gets the stored name back
    // unchanged. The namespace is written out because the variable `json` hides the alias of that
    // name in this test.
    EXPECT_EQ(nlohmann::json::parse(json.out).at("zones").at(0).at("name"),
              "\x1b[31mRed\x1b[0m\x07");
    const Outcome info = program({"info"});
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.err, "");
}

// A stored zone list the node cannot read leaves nothing monitored: the check fails naming it,
// never "nothing to check". The node's empty default text is no zone at all. A zone the node
// read with a member it could not take ("speed": "fast") is named once, as the program has it.
TEST(PendantCheckReports, ADamagedZoneListFailsAndADamagedZoneIsNamedOnce) {
    QTemporaryDir dir;
    // Takes the zone list as raw text, which layoutFile() does not allow, so that the list can be
    // cut or be something other than a list.
    const auto withCubes = [&](const std::string& name, const std::string& cubes) {
        const json installation = {{"unit", 0},
                                   {"features", {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}}}},
                                   {"nodes", {{"Reduce", {{"cubes", cubes}}}}}};
        const std::string file = dir.path().toStdString() + "/" + name;
        testfiles::writeAll(file, installation.dump());
        return file;
    };
    const json zone = cube("A", {0.5, 0.0, 0.3}, 0.2, 0.25);
    const std::string list = json::array({zone}).dump();
    struct Case {
        std::string name;
        std::string cubes;
        int exitStatus;
        std::string listError;  // empty: none
    };
    // Cutting two characters takes the closing "}]" off a valid list. The second case is a whole
    // zone without the list around it, with cube()'s 13 members. The third is the default text,
    // for which no error may be reported.
    const std::vector<Case> cases = {
        {"cut short", list.substr(0, list.size() - 2), 1, "is not valid JSON"},
        {"one object", zone.dump(), 1, "holds an object of 13 members, not a list of zones"},
        {"empty text", "", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string file = withCubes(c.name + ".json", c.cubes);
        const Outcome text = program({"check", "--installation", file, "--approaches", "5"});
        EXPECT_EQ(text.code, c.exitStatus) << c.name << "\n" << text.err;
        // Compares two truth values, so the line has to be there for the damaged lists and must
        // not appear for the empty text.
        EXPECT_EQ(contains(text.out, "NOT HELD: the stored zone list cannot be read."),
                  !c.listError.empty())
            << c.name << "\n"
            << text.out;
        const Outcome r =
            program({"check", "--installation", file, "--approaches", "5", "--format", "json"});
        const json report = json::parse(r.out);
        if (c.listError.empty()) {
            EXPECT_TRUE(report.at("zone_list_error").is_null()) << c.name;
        } else {
            EXPECT_TRUE(contains(report.at("zone_list_error").get<std::string>(), c.listError))
                << c.name << ": " << report.at("zone_list_error");
            EXPECT_FALSE(report.at("holds"));
        }
    }
    // Between two intact zones, a zone with one member the node cannot take as stored: the
    // node writes it with its default for that member, and the program's zones are named in
    // the node's order.
    const std::pair<const char*, json> damaged[] = {
        {"speed", "fast"}, {"pose", "here"}, {"x_minus", json::array()}};
    for (const auto& [member, value] : damaged) {
        json before = zone;
        before["name"] = "Before";
        json hurt = zone;
        hurt["name"] = "Damaged";
        hurt[member] = value;
        json after = zone;
        after["name"] = "After";
        const Outcome r =
            program({"check", "--installation",
                     withCubes("damaged.json", json::array({before, hurt, after}).dump()),
                     "--approaches", "5", "--format", "json"});
        EXPECT_EQ(r.code, 1) << member << ": " << r.err;
        const json report = json::parse(r.out);
        // The damaged zone is still part of the program, so it must not be listed as left out as
        // well. With that list empty and three zones below, each is named once.
        EXPECT_EQ(report.at("left_out"), json::array()) << member;
        ASSERT_EQ(report.at("zones").size(), 3u) << member;
        EXPECT_EQ(report.at("zones")[0].at("name"), "Before") << member;
        EXPECT_EQ(report.at("zones")[1].at("name"), "Damaged") << member;
        EXPECT_EQ(report.at("zones")[2].at("name"), "After") << member;
        const json& causes = report.at("zones")[1].at("causes");
        // The zone's cause has to point to what is stored; an exit status of 1 alone could also
        // come from the limit not being held.
        EXPECT_TRUE(std::any_of(causes.begin(), causes.end(),
                                [](const json& c) { return c.at("kind") == "stored values"; }))
            << member << ": " << causes;
    }
}

// A report path that is a symbolic link replaces the file it names and keeps the link; a link
// that names nothing is refused, never followed into a file made somewhere else.
TEST(PendantCheckReports, ASymbolicLinkIsFollowedAndKept) {
    QTemporaryDir dir;
    // The steps are joined so that a failure in any of them, the check included, ends in 9. A
    // status of 0 therefore means that the check passed and that link.xml is still a link
    // afterwards.
    const Outcome r = shell(
        "echo old > target.xml && ln -s target.xml link.xml && ln -s missing/none.xml dangling.xml"
        " && \"$PENDANT\" check --installation \"$EXAMPLES/approach_installation.json\""
        " --approaches 5 --junit link.xml > /dev/null && test -L link.xml || exit 9",
        dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    // Reads the file behind the link, which held "old" before the run.
    EXPECT_TRUE(contains(testfiles::readAll(dir.path().toStdString() + "/target.xml"),
                         "<testsuites name=\"pendant check\""));
    const Outcome dangling =
        program({"check", "--installation", example("approach_installation.json"), "--approaches",
                 "5", "--junit", dir.path().toStdString() + "/dangling.xml"});
    EXPECT_EQ(dangling.code, 2) << dangling.err;
    EXPECT_TRUE(contains(dangling.err, "dangling.xml: cannot write the JUnit report"))
        << dangling.err;
    // The folder the dangling link points into must not have been created either.
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing"));
}
