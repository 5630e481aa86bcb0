// The pendant command and its installation documents, bad input first.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "bundle_files.h"
#include "damaged_zones.h"
#include "hand_written_installation.h"
#include "log_capture.h"
#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/commands/window_commands.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window_commands.h"

using nlohmann::json;
using quarvel::host::HostError;
using quarvel::host::InstallationDocument;

namespace {

// Runs the pendant command inside the test process and compares its exit status, standard output
// and error text with what each input calls for. The Pendant fixture gives a test its own
// temporary directory, where inputs are built and outputs land, so a directory listing shows
// whether a refused command left a file behind. Tests of InstallationDocument skip the command and
// work on the document itself. A few tests start built programs instead, where a process has to be
// killed, given another locale or inspected for its libraries. Status 0 stands for success, 1 for
// a simulation or check that ran with a bad result, and 2 for refused input. Examples are found
// through QUARVEL_SOURCE_DIR, which must be set.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Both streams are created afresh for a call, so a test can compare the whole output of one
// command with that of another. The window commands are registered before runPendant, on each
// call, so that a test needing them works when run alone. Their address is passed on, so the
// object behind pendantWindowCommands() has to outlive the run.
Result pendant(const std::vector<std::string>& args) {
    // In this process the command line has the window, as pendant-window does.
    quarvel::host::setWindowCommands(&quarvel::host::pendantWindowCommands());
    std::ostringstream out, err;
    const int code = quarvel::host::runPendant(args, testfiles::binDir(), out, err);
    return {code, out.str(), err.str()};
}

// GoogleTest builds a new fixture object for each test, and QTemporaryDir removes its directory
// with the contents when that object goes. Files of one test therefore cannot disturb the
// directory listings of another.
class Pendant : public ::testing::Test {
protected:
    // Composes a name inside the temporary directory and creates nothing, which is why
    // path("missing.so") can serve as a file that does not exist.
    std::string path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // A copy of `library` with `archive` appended.
    std::string bundleWith(const std::string& name, const std::string& library,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string file = path(name);
        std::string bytes = testfiles::readAll(library);
        // Without entries the result stays byte for byte the library, with no archive part at all.
        // Otherwise the archive bytes go behind the library's, which leaves the offsets inside the
        // ELF part unchanged.
        if (!entries.empty()) {
            bytes += testfiles::makeZip(entries, path(name + ".zip"));
        }
        testfiles::writeAll(file, bytes);
        return file;
    }
    std::string strippedLibrary() {
        // The built bundle without its archive: the ELF part ends where the archive begins.
        const std::string bytes = testfiles::readAll(testfiles::bundlePath());
        const auto at = bytes.rfind(std::string("PK\x03\x04", 4));
        return bytes.substr(0, at);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Pendant, InfoListsBundleServiceAndNode) {
    const Result r = pendant({"info"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"Bundle:    Quarvel", "Interface: lumo::tarv_scope::InstallationNodeService",
          "Property:  Name (std::string) = 22ReduceInstallationNode",
          "Property:  VendorName (std::string) = tarv-robotics", "Property:  Version (int) = 0",
          "Title:     Reduce", "Icon:      :/cube_speed_zone/icons/ins_planes_icon.png (64x64)"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    // The first run named no bundle. Naming the built one, as a plain argument or after --bundle,
    // must give the same text, which ties the default to that file.
    EXPECT_EQ(pendant({"info", testfiles::bundlePath()}).out, r.out);
    EXPECT_EQ(pendant({"info", "--bundle", testfiles::bundlePath()}).out, r.out);
}

TEST_F(Pendant, RejectsFilesThatAreNotBundles) {
    const std::string elf = path("plain.so");
    testfiles::writeAll(elf, strippedLibrary());
    const std::string manifestOk = R"({"bundle.symbolic_name":"Quarvel","bundle.activator":true})";
    // The last row needs a real library that lacks the bundle's entry point. Together with a valid
    // manifest this leaves the missing symbol as the only thing to complain about; the other rows
    // reuse the bundle's own ELF part.
    const std::string platform = testfiles::binDir() + "/liblumo_platform.so";
    struct Case {
        std::string file;
        std::string problem;
    };
    // The rows advance through the checks: opening the file, finding the archive, finding and
    // parsing the manifest, its name, the match with the archive directory, the activator and at
    // last the entry point. Each one satisfies what the earlier rows violate, so the expected
    // message shows which check stopped it. The activatorstring row holds the text "true", which
    // must not pass for the boolean.
    const std::vector<Case> cases = {
        {path("missing.so"), "cannot open the file"},
        {elf, "no bundle archive appended"},
        {bundleWith("nomanifest.so", elf, {{"Quarvel/", ""}}), "no manifest Quarvel/manifest.json"},
        {bundleWith("badjson.so", elf, {{"Quarvel/", ""}, {"Quarvel/manifest.json", "{"}}),
         "Quarvel/manifest.json is not valid JSON"},
        {bundleWith("noname.so", elf, {{"Quarvel/", ""}, {"Quarvel/manifest.json", "{}"}}),
         "has no bundle.symbolic_name"},
        {bundleWith("wrongname.so", elf,
                    {{"Quarvel/", ""},
                     {"Quarvel/manifest.json",
                      R"({"bundle.symbolic_name":"Other","bundle.activator":true})"}}),
         "does not match its archive directory"},
        {bundleWith("noactivator.so", elf,
                    {{"Quarvel/", ""},
                     {"Quarvel/manifest.json",
                      R"({"bundle.symbolic_name":"Quarvel","bundle.activator":false})"}}),
         "bundle.activator is not true"},
        {bundleWith("activatorstring.so", elf,
                    {{"Quarvel/", ""},
                     {"Quarvel/manifest.json",
                      R"({"bundle.symbolic_name":"Quarvel","bundle.activator":"true"})"}}),
         "bundle.activator is not true"},
        {bundleWith("noentry.so", platform,
                    {{"Quarvel/", ""}, {"Quarvel/manifest.json", manifestOk}}),
         "missing bundle entry point _us_set_bundle_context_instance_Quarvel"},
    };
    for (const auto& c : cases) {
        const Result r = pendant({"info", "--bundle", c.file});
        EXPECT_EQ(r.code, 2) << c.file;
        // A refusal leaves standard output empty, so a script that pipes the command never
        // receives half a report along with the error.
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
    }
}

TEST_F(Pendant, RejectsBadInstallationsAndWritesNothing) {
    struct Case {
        std::string text;
        std::string problem;
    };
    // Positions count from 1: in the third line of the first row two spaces, the ten characters of
    // "features" in quotes, a colon, a space and the bracket fill columns 1 to 15, so the stray
    // comma is at 16. 4294967297 is 2^32 + 1 and -4294967295 is -2^32 + 1; cut to 32 bits, both
    // would become the valid unit 1. 18446744073709551617 is 2^64 + 1 and exceeds 64-bit integers
    // too. 1e400 is above the largest double, about 1.8e308.
    const std::vector<Case> cases = {
        {"{\n  \"unit\": 0,\n  \"features\": [,]\n}", "not valid JSON at line 3, column 16"},
        {"", "not valid JSON at line 1, column 1"},
        {"[]", "must be a JSON object"},
        {R"({"unit": 2})", "\"unit\" must be 0"},
        {R"({"unit": "mm"})", "\"unit\" must be 0"},
        // Beyond the range of an int: never wrapped into a valid unit.
        {R"({"unit": 4294967297})",
         "\"unit\" must be 0 (millimetres) or 1 (inches), got 4294967297"},
        {R"({"unit": -4294967295})",
         "\"unit\" must be 0 (millimetres) or 1 (inches), got -4294967295"},
        {R"({"unit": 18446744073709551617})", "\"unit\" must be 0"},
        {R"({"runs_kept": 0})", "\"runs_kept\" must be a whole number from 1 to 20, got 0"},
        {R"({"runs_kept": 21})", "\"runs_kept\" must be a whole number from 1 to 20, got 21"},
        {R"({"runs_kept": 2.5})", "\"runs_kept\" must be a whole number from 1 to 20"},
        {R"({"runs_kept": "5"})", "\"runs_kept\" must be a whole number from 1 to 20"},
        {R"({"runs_kept": 4294967297})", "\"runs_kept\" must be a whole number from 1 to 20"},
        {R"({"features": [{"name": "A", "pose": [0,0,0,1e400,0,0]}]})",
         "features[0].pose[3]: number out of range: 1e400 does not fit a double"},
        {R"({"nodes": {"Reduce": {"cubes": "[]", "x": -1e400}}})",
         "nodes.Reduce.x: number out of range: -1e400 does not fit a double"},
        {R"({"features": {}})", "\"features\" must be an array"},
        {R"({"features": [{"pose": [0,0,0,0,0,0]}]})",
         "features[0].name must be a non-empty string"},
        {R"({"features": [{"name": "A", "pose": [0,0,0]}]})",
         "features[0].pose must be an array of six numbers"},
        {R"({"features": [{"name": "A", "joggable": 1}]})",
         "features[0].joggable must be true or false"},
        {R"({"nodes": []})", "\"nodes\" must be an object"},
        {R"({"nodes": {"Reduce": {"cubes": 5}}})", "nodes.Reduce.cubes must be a string"},
        {R"({"robot": []})", "\"robot\" must be an object"},
        {R"({"robot": {"name": "Arm"}})", "robot.dh is missing"},
    };
    for (const auto& c : cases) {
        const std::string file = path("installation.json");
        testfiles::writeAll(file, c.text);
        // These commands have different work to do with an installation, but a bad one has to stop
        // them all in the same way, before any output.
        for (const char* command : {"open", "script", "info"}) {
            const Result r = pendant({command, "--installation", file});
            EXPECT_EQ(r.code, 2) << c.text;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(file + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        }
        EXPECT_EQ(testfiles::readAll(file), c.text);
        // Each row overwrites the same installation.json, so a count of one holds for the whole
        // loop, and a second file could only have come from the command.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
}

TEST_F(Pendant, UsageErrorsExitWithTwo) {
    // In order: no command, an unknown command, an unknown option, an option without its value,
    // and an argument the command does not take. The leading empty braces are an empty argument
    // list, not an empty string.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"frobnicate"},
                                                                  {"info", "--bogus"},
                                                                  {"script", "--installation"},
                                                                  {"open", "extra"}}) {
        const Result r = pendant(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: pendant"), std::string::npos);
    }
}

TEST_F(Pendant, OpenLoadsTheExampleInstallation) {
    const std::string example =
        std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/examples/installation.json";
    const Result r = pendant({"open", "--installation", example});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Title:        Reduce"), std::string::npos);
    // The same fragment the script command prints for this installation, whose lines are counted
    // there as 144 + 17 = 161. A change to the generated script has to be followed in both places.
    EXPECT_NE(r.out.find("Script lines: 161"), std::string::npos) << r.out;
}

TEST_F(Pendant, InstallationThatCannotBeReadIsNamedInPlainWords) {
    struct Case {
        std::string file;
        std::string problem;
    };
    const std::string folder = path("folder.json");
    // The directory carries the name of a JSON file, so only its kind can tell it from an
    // installation. ASSERT stops here if it cannot be made, since the row would otherwise test a
    // missing file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::vector<Case> cases = {
        {path("missing.json"), "cannot open the installation file: there is no such file"},
        {folder, "cannot open the installation file: it is a directory"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"open", "script", "info"}) {
            const Result r = pendant({command, "--installation", c.file});
            EXPECT_EQ(r.code, 2) << command;
            // The error stream is compared whole, not searched: one line with the program's name,
            // the file and the reason, and nothing before or after it.
            EXPECT_EQ(r.err, "pendant: " + c.file + ": " + c.problem + "\n") << r.err;
        }
    }
}

TEST(InstallationDocument, UnreadableFileIsNamedInPlainWords) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("locked.json").toStdString();
    testfiles::writeAll(file, "{}");
    // The owner may write but not read, so the file exists and yet cannot be opened for reading.
    // Deleting it with the directory still works, because that depends on the directory's
    // permissions and not on the file's.
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(file), QFileDevice::WriteOwner));
    try {
        InstallationDocument::load(file);
        // Reached only when load() returned without throwing; FAIL records the failure and leaves
        // the test.
        FAIL() << "read";
    } catch (const HostError& e) {
        EXPECT_EQ(std::string(e.what()),
                  file + ": cannot open the installation file: permission denied");
    }
}

TEST(InstallationDocument, SavedAsWrittenWhenNothingChanged) {
    const std::string text = hand_written::kInstallation;
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("hand.json").toStdString();
    testfiles::writeAll(file, text);
    auto doc = InstallationDocument::load(file);
    // Saving straight after loading has to give back the same bytes, so the spacing and number
    // forms of a hand-written file survive when nothing was edited.
    doc.save(file);
    EXPECT_EQ(testfiles::readAll(file), text);

    // A change shows where it is made, and only there.
    doc.features[0].pose[2] = 0.25;
    doc.features[1].joggable = true;
    doc.unit = 1;
    doc.save(file);
    const auto saved = nlohmann::json::parse(testfiles::readAll(file));
    // The expectation is the original text with the same three edits made on the parsed JSON. Any
    // other member that save() added, dropped or altered would make the two differ.
    auto expected = nlohmann::json::parse(text);
    expected["features"][0]["pose"] = {0.0, 0.0, 0.25, 0.0, 0.0, 0.0};
    expected["features"][1]["joggable"] = true;
    expected["unit"] = 1;
    // This comparison takes the integer 0 and the double 0.0 as equal, so it cannot show whether
    // numbers kept their written form. The check on the number type below covers that.
    EXPECT_EQ(saved, expected);
    // The untouched pose keeps its integers as written.
    EXPECT_TRUE(saved["features"][1]["pose"][2].is_number_integer());
}

TEST(InstallationDocument, NewDocumentIsWrittenWithEveryMember) {
    InstallationDocument doc;
    quarvel::host::FeatureSpec base;
    base.name = "Base";
    doc.features.push_back(base);
    // Only a name was set, so the other values are the defaults of a feature: all three flags true
    // and a pose of zeros. Members come out in alphabetical order because nlohmann's default
    // object is a sorted map. The number of runs kept is absent, being at its default.
    EXPECT_EQ(doc.toJson().dump(),
              R"({"features":[{"defined":true,"joggable":true,"name":"Base",)"
              R"("pose":[0.0,0.0,0.0,0.0,0.0,0.0],"resolvable":true}],"nodes":{},"unit":0})");
}

TEST(InstallationDocument, DefaultsAndRoundTrip) {
    // "unit" and two of the three flags are left out, so the checks that follow show their
    // defaults of 0 and true, while the stored false of "joggable" must survive. The text comes
    // from memory; no file x.json is written here.
    const auto doc = InstallationDocument::parse(
        R"({"features":[{"name":"Table","pose":[0.5,0.1,0,0,0,0.3],"joggable":false}],
            "nodes":{"Reduce":{"cubes":"[]"}}})",
        "x.json");
    EXPECT_EQ(doc.unit, 0);
    ASSERT_EQ(doc.features.size(), 1u);
    EXPECT_FALSE(doc.features[0].joggable);
    EXPECT_TRUE(doc.features[0].defined);
    EXPECT_TRUE(doc.features[0].resolvable);
    // Writing and reading once more must change nothing: defaults filled in by the first reading
    // are now written out and read back as the same values.
    const auto again = InstallationDocument::parse(doc.toJson().dump(), "y.json");
    EXPECT_EQ(again.toJson(), doc.toJson());
}

// The run panel's number of runs kept: read, written only when it is not the default, and
// kept as stored otherwise.
TEST(InstallationDocument, RunsKeptWrittenOnlyWhenNotTheDefault) {
    struct Case {
        const char* text;
        int kept;
        int changedTo;
        const char* written;  // the document's "runs_kept" after the change, or "" for none
    };
    // Three rules meet here. A document without the member stays without it while the value is 1,
    // and gains it on a change to 5. A stored 1 stays written although it equals the default. A
    // stored 7 changed back to 1 is written as 1, not removed.
    const Case cases[] = {
        {R"({"unit": 0})", 1, 1, ""},
        {R"({"unit": 0})", 1, 5, "5"},
        {R"({"unit": 0, "runs_kept": 1})", 1, 1, "1"},
        {R"({"unit": 0, "runs_kept": 7})", 7, 7, "7"},
        {R"({"unit": 0, "runs_kept": 7})", 7, 1, "1"},
        {R"({"unit": 0, "runs_kept": 20})", 20, 3, "3"},
    };
    for (const Case& c : cases) {
        auto doc = InstallationDocument::parse(c.text, "x.json");
        EXPECT_EQ(doc.runsKept, c.kept) << c.text;
        doc.runsKept = c.changedTo;
        const auto json = doc.toJson();
        // The member is compared as text, so a number written as 5.0 would not pass for 5. An
        // absent member gives the empty string used in the table.
        EXPECT_EQ(json.contains("runs_kept") ? json["runs_kept"].dump() : "", c.written) << c.text;
        // Reading back has to give the new value even when the member was left out, as in the
        // first row, where the default of 1 stands in for it.
        EXPECT_EQ(InstallationDocument::parse(json.dump(), "y.json").runsKept, c.changedTo);
    }
    InstallationDocument fresh;
    EXPECT_FALSE(fresh.toJson().contains("runs_kept"));
    fresh.runsKept = 4;
    EXPECT_EQ(fresh.toJson()["runs_kept"], 4);
}

TEST(InstallationDocument, SaveReplacesTheFileWhole) {
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("inst.json").toStdString();
    // The earlier content is not JSON, so the save may not depend on being able to read what it
    // replaces.
    testfiles::writeAll(file, "old");
    InstallationDocument doc;
    doc.unit = 1;
    doc.nodes["Reduce"]["cubes"] = "[]";
    doc.save(file);
    EXPECT_EQ(InstallationDocument::load(file).toJson(), doc.toJson());
    // One file in the listing means that no temporary or backup file is left beside the
    // installation after a successful save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"inst.json"});

    const std::string nowhere = QDir(dir.path()).filePath("no/such/dir/inst.json").toStdString();
    // A missing parent directory is an error for the caller to handle and not something save()
    // creates. The file saved before must still be the only one there.
    EXPECT_THROW(doc.save(nowhere), HostError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"inst.json"});
}

TEST(InstallationDocument, SaveKilledAtAnyMomentLeavesOldOrNewFile) {
    // A process saving two documents in turn, killed at random moments: the file is always
    // one of the two whole documents.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("inst.json");
    // The seed is fixed, so the pauses are the same from run to run and only the scheduling of the
    // processes varies. They range from 0 to 15 ms, to spread the kills over the saver's work.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pause(0, 15000);
    int seen[2] = {0, 0};
    for (int round = 0; round < 120; ++round) {
        QProcess saver;
        saver.start(QString::fromStdString(testfiles::binDir() + "/installation_save_loop"),
                    {file, "400"});
        ASSERT_TRUE(saver.waitForStarted());
        // Waiting for the saver's first output starts the pause when its own code is running.
        // Without this the shorter pauses could end while the program was still being loaded, and
        // nothing would be interrupted.
        ASSERT_TRUE(saver.waitForReadyRead(10000));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
        // On Unix kill() sends SIGKILL, which a process cannot catch, so the saver gets no chance
        // to tidy up. waitForFinished() then makes sure that nobody is still writing when the file
        // is loaded.
        saver.kill();
        saver.waitForFinished();
        InstallationDocument doc;
        ASSERT_NO_THROW(doc = InstallationDocument::load(file.toStdString())) << "round " << round;
        ASSERT_TRUE(doc.unit == 0 || doc.unit == 1);
        // The zone list is stored as a string that itself holds JSON, so it needs a second parse
        // after the document's own.
        const auto zones = nlohmann::json::parse(doc.nodes["Reduce"]["cubes"].get<std::string>());
        ASSERT_EQ(zones.size(), 400u) << "round " << round;
        // The speed of the last zone depends on the document: 0.1 with unit 0 and 1.1 with unit 1.
        // A file with the head of one document and the tail of the other would parse but fail
        // here.
        EXPECT_EQ(zones[399]["speed"].get<double>(), 0.1 + doc.unit);
        // The unit serves as the index, which is within bounds because the assertion above admits
        // only 0 and 1.
        ++seen[doc.unit];
    }
    // Both documents were caught, so the kills landed at different moments of the saving.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(Pendant, ScriptWritesTheFragmentOrNothing) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    // Having no installation is not an error: there is nothing to monitor, so the command succeeds
    // and prints nothing.
    const Result empty = pendant({"script"});
    EXPECT_EQ(empty.code, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    const Result one =
        pendant({"script", "--installation", source + "/examples/installation.json"});
    ASSERT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 144 + 17);
    // The 31 characters are the leading newline, the 29 of the words and brackets with their
    // space, and the closing newline. The blank line in front is part of the fragment, and so is
    // the one that ends the tail below.
    EXPECT_EQ(one.out.substr(0, 31), "\nfunction p_check_robot_pose()\n");
    const std::string tail = "run(handler_check_robot_pose)\n\n";
    EXPECT_EQ(one.out.substr(one.out.size() - tail.size()), tail);
}

// The language changes what the operator reads, never what the controller runs: the script and
// the node's title are the same under every --lang, and --lang is taken by every command.
TEST_F(Pendant, ScriptAndTitleAreTheSameInEveryLanguage) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::vector<std::string> script{"script", "--installation",
                                          source + "/examples/installation.json"};
    // The reference run passes no --lang, so the loop also compares a run without the option with
    // runs that have it. de_DE stands for a language the host has no catalogue for.
    const Result english = pendant(script);
    ASSERT_EQ(english.code, 0) << english.err;
    for (const char* lang : {"zh_CN", "en_US", "de_DE"}) {
        std::vector<std::string> args = script;
        args.insert(args.end(), {"--lang", lang});
        const Result translated = pendant(args);
        EXPECT_EQ(translated.code, 0) << translated.err;
        EXPECT_EQ(translated.out, english.out) << lang;
        const Result info = pendant({"info", "--lang", lang});
        EXPECT_NE(info.out.find("Title:     Reduce\n"), std::string::npos) << lang << info.out;
    }
    // The option without its value is a usage error and does not fall back to some default
    // language.
    EXPECT_EQ(pendant({"script", "--lang"}).code, 2);
}

// One run covers the text report, the trace and the plot. The installation and the program are a
// matched pair of examples, so the figures expected below change when either file is edited.
TEST_F(Pendant, SimulateRunsTheProgramAgainstTheGeneratedMonitor) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string trace = path("trace.csv");
    const std::string plot = path("plot.png");
    const Result r =
        pendant({"simulate", "--installation", source + "/examples/approach_installation.json",
                 source + "/examples/approach.json", "--trace", trace, "--plot", plot});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Zones in the monitor: 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Zone entries: 1\n  zone 1 at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TCP 0.240 m/s, limit 0.240 m/s\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Set-points sent: 18\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Velocity resets by the host: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[Cube] Enter cubic1"), std::string::npos);
    const std::string csv = testfiles::readAll(trace);
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix: the header has to be the first line of the file.
    EXPECT_EQ(csv.rfind("time_s,x_m,y_m,z_m,speed_mps,max_linear_velocity_mps,zone\n", 0), 0u);
    // More than a thousand lines show that the trace follows the motion in small time steps and
    // does not just list the zone entry.
    EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 1000);
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so the test reads three
    // characters from index 1.
    EXPECT_EQ(testfiles::readAll(plot).substr(1, 3), "PNG");
}

TEST_F(Pendant, SimulateRejectsABadProgramAndWritesNothing) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string program = path("program.json");
    // The comma before the closing brace of the move is the error, and it is on the third line of
    // the text, hence the ":3:" expected after the file name.
    testfiles::writeAll(program, "{\n  \"moves\": [\n    {\"to\": [1,2,3], }\n  ]\n}\n");
    const Result r =
        pendant({"simulate", "--installation", source + "/examples/approach_installation.json",
                 program, "--trace", path("trace.csv"), "--plot", path("plot.png")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(program + ":3:"), std::string::npos) << r.err;
    // Both output files were asked for by name, so their absence shows that the program is read
    // before either is created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"program.json"});
    EXPECT_EQ(pendant({"simulate", program}).code, 2);  // no installation
    EXPECT_EQ(pendant({"script", "--trace", path("t.csv")}).code, 2);
}

TEST_F(Pendant, ScreenshotDrawsThePageAtTheFormSize) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string installation = source + "/examples/installation.json";
    const std::string png = path("page.png");
    const Result r = pendant({"screenshot", "--installation", installation, "--out", png,
                              "--select", "Future_1", "--unit", "in"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage page(QString::fromStdString(png));
    // The pixel areas below are fixed coordinates on a page of exactly this size, so a different
    // size must stop the test here. An image that could not be read has size 0 x 0 and stops here
    // too.
    ASSERT_EQ(page.size(), QSize(1109, 809));

    // Pixels of a colour within a rectangle of the page.
    const auto count = [&](const QRect& area, const std::function<bool(QColor)>& wanted) {
        // QRect counts its right and bottom edges as inside, so the loops include them: the area
        // (515, 60, 590, 100) covers x 515 to 1104 and y 60 to 159. An area has to stay within the
        // page for its pixels to have colours.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) n += wanted(page.pixelColor(x, y));
        }
        return n;
    };
    // The limits are wide enough for slight rendering differences but still shut out white and
    // grey, whose blue is as high as their red, and yellow, whose green is too high. Softened
    // edges of letters fall outside, so the tests ask for few pixels.
    const auto orange = [](QColor c) {
        return c.red() > 200 && c.green() > 80 && c.green() < 150 && c.blue() < 60;
    };
    const auto dark = [](QColor c) { return c.lightness() < 100; };
    const auto white = [](QColor c) { return c.lightness() > 250; };
    // The orange "Add Feature" text and eye sit in the list at the upper right, not left.
    EXPECT_GT(count(QRect(515, 60, 590, 100), orange), 50);
    // No tolerance is given here: one orange pixel in the left 500 columns means that the row's
    // text or eye was drawn in the wrong half.
    EXPECT_EQ(count(QRect(0, 60, 500, 700), orange), 0);
    // Dark heading text above the list, white line edits in the lower right panel.
    EXPECT_GT(count(QRect(520, 20, 200, 30), dark), 50);
    // The area has 560 x 120 = 67200 pixels, so the threshold asks for about a seventh of it to be
    // white, more than text or borders could give.
    EXPECT_GT(count(QRect(520, 560, 560, 120), white), 10000);
}

TEST_F(Pendant, ScreenshotRefusesUnknownZoneAndBadOptions) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string installation = source + "/examples/installation.json";
    const std::string png = path("page.png");
    const Result unknown = pendant(
        {"screenshot", "--installation", installation, "--out", png, "--select", "Nowhere"});
    // An unknown zone is treated as bad input. The message has to name both the zone asked for and
    // the installation searched, and no picture may be written.
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("no zone named \"Nowhere\""), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("installation.json"), std::string::npos) << unknown.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
    // In order: a missing --out, a unit the page does not have, and two options given to commands
    // they do not belong to. Such options are refused rather than ignored.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"screenshot"},
                                               {"screenshot", "--out", png, "--unit", "cm"},
                                               {"open", "--out", png},
                                               {"script", "--select", "A"}}) {
        EXPECT_EQ(pendant(args).code, 2) << args.back();
    }
}

TEST_F(Pendant, ScreenshotOfAFieldsKeypad) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string installation = source + "/examples/installation.json";
    const std::string png = path("keypad.png");
    const Result r = pendant(
        {"screenshot", "--installation", installation, "--out", png, "--keypad", "le_tcp_speed"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Keypad: ", 0), 0u) << r.out;
    const QImage image(QString::fromStdString(png));
    // A picture that failed to load has width and height 0 and would meet the upper limits below,
    // so this has to be ruled out first.
    ASSERT_FALSE(image.isNull());
    // The numeric keypad alone, far smaller than the page.
    EXPECT_GT(image.height(), 200);
    EXPECT_LT(image.width(), 700);
    EXPECT_LT(image.height(), 700);

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // The first two rows separate a name the page does not know from a field that exists but has
    // no keypad. The third shows that the option is tied to screenshot, even with a valid field
    // name.
    const std::vector<Case> cases = {
        {{"screenshot", "--installation", installation, "--out", png, "--keypad", "le_nothing"},
         2,
         "the page has no field named \"le_nothing\""},
        {{"screenshot", "--installation", installation, "--out", png, "--keypad", "lsw_markers"},
         2,
         "the field \"lsw_markers\" has no keypad open to it"},
        {{"open", "--installation", installation, "--keypad", "le_tcp_speed"},
         2,
         "--keypad belongs to screenshot"},
    };
    for (const auto& c : cases) {
        const Result refused = pendant(c.args);
        EXPECT_EQ(refused.code, c.code) << c.message;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    }
}

namespace {

// The installation of the examples with `cubes` as its stored zone list.
std::string installationWith(const std::string& cubes) {
    // Made an array before anything is added, so that push_back appends each braced list as one
    // whole feature object.
    json features = json::array();
    features.push_back({{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}});
    features.push_back({{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}});
    json document = {{"unit", 0}, {"features", features}};
    // The node stores its zones as text inside a JSON string. dump() escapes that text, so even a
    // damaged list leaves the surrounding document valid and reaches the node's own reader.
    document["nodes"]["Reduce"]["cubes"] = cubes;
    return document.dump(2);
}

// The node's warnings while `pendant script` runs over the stored list `cubes`: those of the
// reading, and apart those naming a loaded value the page would not accept.
struct ScriptRun {
    Result result;
    QStringList warnings;
    QStringList rangeWarnings;
};

ScriptRun scriptOver(const std::string& cubes, const std::string& file) {
    testfiles::writeAll(file, installationWith(cubes));
    // The capture has to exist before the command runs, and its warnings are read while it is
    // still alive.
    LogCapture log;
    ScriptRun run{pendant({"script", "--verbose", "--installation", file}), {}, {}};
    for (const QString& warning : log.warnings()) {
        // Other parts of the program may log as well; only messages with the node's prefix count,
        // so that the exact numbers of warnings checked later depend on the node alone.
        if (!warning.startsWith("[Reduce]->")) {
            continue;
        }
        // Warnings about a value outside the page's ranges are kept apart, because a readable but
        // extreme value causes one without the record being damaged. Speeds are recognised by the
        // first wording and faces by the second.
        if (warning.contains(" lies outside the ") || warning.contains(" lies beyond +-")) {
            run.rangeWarnings.append(warning);
        } else {
            run.warnings.append(warning);
        }
    }
    return run;
}

}  // namespace

// Each damaged record is run twice: as stored, and as a valid record holding the values the reader
// is expected to fall back to. Equal fragments then show that one bad member did not spoil its
// neighbours, without spelling out the whole script for each case.
TEST_F(Pendant, ScriptKeepsTheIntactMembersOfADamagedZone) {
    const std::string file = path("installation.json");
    for (const auto& c : damaged_zones::cases()) {
        SCOPED_TRACE(damaged_zones::describe(c));
        const ScriptRun damaged = scriptOver(damaged_zones::storedText(c), file);
        ASSERT_EQ(damaged.result.code, 0) << damaged.result.err;
        if (c.problem.empty()) {
            EXPECT_TRUE(damaged.warnings.isEmpty());
        } else {
            // Exactly one warning for one bad member. The count is asserted because the next line
            // indexes the list.
            ASSERT_EQ(damaged.warnings.size(), 1);
            EXPECT_TRUE(
                damaged.warnings[0].endsWith(QString::fromStdString(damaged_zones::warningTail(c))))
                << damaged.warnings[0].toStdString();
        }
        // The same fragment as the valid record holding what the damaged one loads as.
        const ScriptRun loaded = scriptOver(damaged_zones::loadedText(c), file);
        EXPECT_TRUE(loaded.warnings.isEmpty());
        EXPECT_EQ(damaged.result.out, loaded.result.out);
        // A value read beyond the page's ranges (a speed of 1e-400 is 0) is named, as stored or
        // as loaded.
        const bool face = c.member.size() > 2 && c.member[0] >= 'x' && c.member[1] == '_';
        // is_number() comes first because get<double>() throws on other JSON types. A face is a
        // member named x_, y_ or z_ and something more, and may lie up to 10 m from its frame; a
        // speed has to be from 0.01 to 1.0 m/s. Both ends are accepted: 10.0 and 1.0 are still
        // inside.
        const bool outsideThePage =
            c.loaded.is_number() && ((c.member == "speed" && !(c.loaded.get<double>() >= 0.01 &&
                                                               c.loaded.get<double>() <= 1.0)) ||
                                     (face && std::abs(c.loaded.get<double>()) > 10.0));
        EXPECT_EQ(damaged.rangeWarnings.size(), outsideThePage ? 1 : 0);
        EXPECT_EQ(loaded.rangeWarnings.size(), outsideThePage ? 1 : 0);
        // Without its frame, or with a short pose, the zone is not monitored; otherwise its
        // stored limit survives, and an unreadable one becomes the lowest the monitor applies.
        const bool monitored =
            c.member != "feature_name" && !(c.member == "pose" && c.loaded.size() < 6);
        // A pose needs six numbers, so a loaded array of five leaves the zone out of the program.
        // This is the only zone in the list, so the whole output is then empty.
        if (!monitored) {
            EXPECT_EQ(damaged.result.out, "");
            continue;
        }
        char speed[32];
        // For damage to any member but the speed, the stored 0.05 has to come through, giving the
        // line "local speed1 = 0.050000 - 0.01". Six decimals and the spaces are part of the
        // expected text.
        std::snprintf(speed, sizeof speed, "%.6f",
                      c.member == "speed" ? c.loaded.get<double>() : 0.05);
        EXPECT_NE(
            damaged.result.out.find("\n    local speed1 = " + std::string(speed) + " - 0.01\n"),
            std::string::npos)
            << damaged.result.out;
    }
}

// A program file next to the test's other files; `settings` go before "start".
class PendantSimulate : public Pendant {
protected:
    // Both arguments are pasted into the file as raw text, so a test can put in broken JSON.
    // Non-empty settings must end with a comma, because "start" follows directly. The file name is
    // fixed, so a second call in the same test replaces the first program.
    std::string program(const std::string& settings,
                        const std::string& firstMove = "[0.5, 0.2, 0.3, 3.14159, 0, 0]") {
        const std::string file = path("program.json");
        testfiles::writeAll(file, "{" + settings + R"("start": [0.5, -0.6, 0.3, 3.14159, 0, 0],
            "moves": [{"to": )" + firstMove +
                                      R"(, "speed": 0.5}]})");
        return file;
    }
    Result simulate(const std::string& programFile, bool outputs = true) {
        std::vector<std::string> args = {
            "simulate", "--installation",
            std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/examples/approach_installation.json",
            programFile};
        // Trace and plot are requested by default so that a refused program can be shown to have
        // created neither of them.
        if (outputs) {
            args.insert(args.end(), {"--trace", path("trace.csv"), "--plot", path("plot.png")});
        }
        return pendant(args);
    }
};

TEST_F(PendantSimulate, ReportsDeeplyNestedValuesWithoutRenderingThem) {
    // 60000 arrays, one inside the other. Rendering such a value would put 120000 brackets into
    // the message and, if done by recursion, go equally deep on the stack. The message has to
    // describe it by kind and size: the outermost array has one element.
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    const struct {
        std::string settings;
        std::string move;
        std::string problem;
    } cases[] = {
        {"\"cycle\": " + deep + ", ", "[0.5, 0.2, 0.3, 3.14159, 0, 0]",
         "cycle: expected a positive number (s), got an array of 1 element"},
        {"", deep, "moves[0].to: expected a pose of six numbers"},
    };
    for (const auto& c : cases) {
        const std::string file = program(c.settings, c.move);
        const Result r = simulate(file);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("pendant: " + file + ": " + c.problem, 0), 0u) << r.err;
        // The limit includes the path of the temporary file, so it leaves room for a sentence but
        // not for the value itself.
        EXPECT_LT(r.err.size(), 300u);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"program.json"});
    }
}

TEST_F(PendantSimulate, RefusesAProgramBeyondTheCycleLimitBeforeRunningIt) {
    // The move covers 0.8 m, from y -0.6 to 0.2, at no more than 0.5 m/s, so it takes at least 1.6
    // s. In cycles of 1e-9 s that is 1.6 billion, against a limit of one million.
    const std::string file = program("\"cycle\": 1e-9, ");
    const Result r = simulate(file);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("pendant: " + file + ": the program needs at least ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("control cycles of 1e-09 s, more than the simulator runs (1000000)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"program.json"});
}

TEST_F(PendantSimulate, PlotsARunWhoseVelocityRangeIsTiny) {
    // The TCP hardly moves: the run ends at the time limit, 6000 cycles of 0.1 s.
    const Result r = simulate(program(R"("cycle": 0.1, "max_linear_velocity": 1e-300, )"));
    // Status 1 and not 2: the program was valid and did run, but it did not reach its end. The
    // plot is still written, and its velocity axis has to cope with a range close to zero.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("did not finish within 600 s"), std::string::npos) << r.err;
    EXPECT_EQ(testfiles::readAll(path("plot.png")).substr(1, 3), "PNG");
}

// Damaged files holding megabytes of text: the message quotes a bounded excerpt.
TEST_F(PendantSimulate, ErrorMessagesQuoteInputInBoundedLength) {
    // 10 << 20 is 10485760 characters, 10 MiB, far more than a message may repeat.
    const std::string huge(10 << 20, 'x');
    const std::string installation = path("installation.json");
    // A valid installation, so that the later rows get past it and fail on the program file.
    const std::string kEmpty = R"({"features": [], "nodes": {}})";
    // The long text appears as a value, as a key and inside a string that a raw control character
    // makes invalid. The last kind matters because the parser reports it only after reading all
    // the text, with the whole token at hand to quote.
    const struct {
        std::string installation;
        std::string settings;
        std::string problem;
    } cases[] = {
        {R"({"unit": ")" + huge + "\"}", "", "\"unit\" must be 0"},
        {R"({"nodes": {")" + huge + "\": 1}}", "", "nodes.\"xxxx"},
        {R"({"nodes": {"Reduce": {")" + huge + "\": 1}}}", "", "nodes.Reduce.\"xxxx"},
        {R"({"features": [], "nodes": {"Reduce": {"cubes": ")" + huge + "\x01\"}}}", "",
         "not valid JSON"},
        {kEmpty, "\"cycle\": \"" + huge + "\", ", "cycle: expected a positive number"},
        {kEmpty, "\"" + huge + "\": 1, ", "unknown key"},
        {kEmpty, "\"cycle\": \"" + huge + "\x01\", ", "JSON syntax error"},
    };
    for (const auto& c : cases) {
        testfiles::writeAll(installation, c.installation);
        const Result r = pendant({"simulate", "--installation", installation, program(c.settings)});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err.substr(0, 300);
        // The shortened quotation has to state the full length in bytes, so the reader knows that
        // the excerpt is not the whole value. The failure messages here are cut to 300 characters
        // for the same reason of length.
        EXPECT_NE(r.err.find(" bytes)"), std::string::npos) << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 300);
    }
}

namespace {

// The example installation under the rule a new installation gets, written to `file`.
std::string lowestLimitExample(const std::string& file) {
    InstallationDocument document = InstallationDocument::load(
        std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/examples/approach_installation.json");
    // "monitor" is stored like the zone list, as a string holding JSON. It plans with braking at 2
    // m/s^2, a reaction time of 0.01 s and a margin of 0.01 m, and lets the lowest limit count
    // where zones overlap.
    document.nodes["Reduce"]["monitor"] =
        R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";
    document.save(file);
    return file;
}

}  // namespace

TEST_F(Pendant, CheckFailsOnASofterRobotUntilTheInstallationKnowsItsBraking) {
    const std::string example = lowestLimitExample(path("lowest.json"));
    InstallationDocument document = InstallationDocument::load(example);
    // The first check gives no figures for the robot, and the plan holds. This is the reference:
    // the failure that follows is due to the softer braking and not to the zone.
    const Result planned = pendant({"check", "--installation", example});
    ASSERT_EQ(planned.code, 0) << planned.err << planned.out;
    EXPECT_NE(planned.out.find("Every zone holds"), std::string::npos) << planned.out;
    EXPECT_NE(planned.out.find("Future_1       1      0.240         200            0"),
              std::string::npos)
        << planned.out;

    // The robot now brakes at a quarter of the planned 2 m/s^2. Stopping from 1.5 m/s takes v^2 /
    // 2a, about 0.56 m as planned but 2.25 m in fact, so it is still too fast when it reaches the
    // zone. Status 1 reports that verdict.
    const Result softer = pendant(
        {"check", "--installation", example, "--deceleration", "0.5", "--approaches", "80"});
    ASSERT_EQ(softer.code, 1) << softer.err << softer.out;
    EXPECT_NE(softer.out.find("FAILS (braking)"), std::string::npos) << softer.out;
    // The advice has to repeat the robot's own figures, because these are what the operator must
    // enter; the second half of the test does just that.
    EXPECT_NE(softer.out.find("Enter the robot's figures on the node's page: braking "
                              "deceleration 0.5 m/s^2 and reaction time 0.01 s"),
              std::string::npos)
        << softer.out;
    // Under this rule the advice never asks for it, nor for other zone numbers.
    EXPECT_EQ(softer.out.find("the lowest limit applies"), std::string::npos) << softer.out;
    EXPECT_EQ(softer.out.find("renumber"), std::string::npos) << softer.out;

    // The same installation, braking figures entered: the same check holds.
    document.nodes["Reduce"]["monitor"] =
        R"({"braking_acc":0.5,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";
    // Saved under a second name, so the installation that failed stays as it was and the two
    // remain comparable.
    const std::string entered = path("entered.json");
    document.save(entered);
    // The robot options are the same as in the failing run. Only the installation differs, so the
    // change of verdict comes from the figures entered in it.
    const Result matched = pendant(
        {"check", "--installation", entered, "--deceleration", "0.5", "--approaches", "80"});
    EXPECT_EQ(matched.code, 0) << matched.out;
    EXPECT_NE(matched.out.find("Monitor plans with: braking 0.5 m/s^2"), std::string::npos);
}

TEST_F(Pendant, CheckRefusesBadInputWithTwo) {
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const std::string example = source + "/examples/approach_installation.json";
    const std::string broken = path("broken.json");
    testfiles::writeAll(broken, "{\"unit\": 0,");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The rows cover a missing installation, files that cannot be used, numbers out of range or
    // malformed, and an option of check given to script. "nan" gets a row because common number
    // parsers accept the word, while it fits no range. A whole number is required for
    // --approaches, so 2.5 is refused and not rounded.
    const Case cases[] = {
        {{"check"}, "check needs --installation FILE"},
        {{"check", "--installation", path("missing.json")}, "missing.json"},
        {{"check", "--installation", broken}, "broken.json: not valid JSON at line 1"},
        {{"check", "--installation", example, "--deceleration", "0"},
         "--deceleration takes a number from 0.01 to 100, not \"0\""},
        {{"check", "--installation", example, "--latency", "fast"}, "--latency takes a number"},
        {{"check", "--installation", example, "--approaches", "2.5"},
         "--approaches takes a whole number, not \"2.5\""},
        {{"check", "--installation", example, "--max-speed", "nan"}, "--max-speed takes"},
        {{"script", "--installation", example, "--seed", "3"}, "--seed belongs to check"},
    };
    for (const Case& c : cases) {
        const Result r = pendant(c.args);
        EXPECT_EQ(r.code, 2) << c.message << "\n" << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

namespace {

// A stored zone of the "Reduce" node on the base frame: a box of edges `edge` (m) around
// `centre`, with its speed (m/s).
json storedZone(const std::string& name, std::array<double, 3> centre, std::array<double, 3> edge,
                double speed) {
    // The faces are offsets from the centre, half an edge to either side: an edge of 0.2 m gives
    // -0.1 and 0.1. The three zero angles keep the box parallel to the base frame, so positions in
    // the layouts can be worked out axis by axis.
    return {{"color_idx", 2},
            {"disable", false},
            {"feature_name", "Base"},
            {"name", name},
            {"pose", {centre[0], centre[1], centre[2], 0.0, 0.0, 0.0}},
            {"speed", speed},
            {"visible", true},
            {"x_minus", -edge[0] / 2},
            {"x_plus", edge[0] / 2},
            {"y_minus", -edge[1] / 2},
            {"y_plus", edge[1] / 2},
            {"z_minus", -edge[2] / 2},
            {"z_plus", edge[2] / 2}};
}

json cube(const std::string& name, std::array<double, 3> centre, double edge, double speed) {
    return storedZone(name, centre, {edge, edge, edge}, speed);
}

// The zone is taken by value, so the caller's zone stays unchanged and can be used in other
// layouts. A member that is not there yet would be added.
json with(json zone, const std::string& member, json value) {
    zone[member] = std::move(value);
    return zone;
}

}  // namespace

// Layouts of zones through `pendant check`, on a robot with the braking figures the
// installation plans with: the verdict, the exit status and what the text names.
TEST_F(Pendant, CheckLayoutsGiveTheirVerdict) {
    // One row is a whole installation reduced to its zones and overlap rule. The order of the
    // zones matters, since a zone's number is its place in the list, counted from 1.
    struct Layout {
        const char* name;
        std::vector<json> zones;
        // The node's "precedence" member of "monitor": empty for none (the zone number rule).
        std::string precedence;
        int exitStatus;
        std::vector<std::string> texts;  // each in the output
    };
    // Both share a centre: Outer spans x 0.2 to 0.8 and Inner 0.4 to 0.6, so the zone with the
    // tight limit lies entirely within the loose one.
    const json outer = cube("Outer", {0.5, 0, 0.3}, 0.6, 1.0);
    const json inner = cube("Inner", {0.5, 0, 0.3}, 0.2, 0.1);
    // Loose spans x 0.3 to 0.5 and Tight 0.5 to 0.7: they meet in one plane, and the TCP can pass
    // from 1.0 to 0.1 m/s with no distance left to brake.
    const json loose = cube("Loose", {0.4, 0, 0.3}, 0.2, 1.0);
    const json tight = cube("Tight", {0.6, 0, 0.3}, 0.2, 0.1);
    // Limits in the output are the stored speed less 0.01, so Inner at 0.1 m/s shows as 0.090. The
    // 5 cm gaps come from edges at x 0.5 and 0.55. Flat gets z_plus -0.1, equal to its z_minus,
    // and so has no height. Unframed and Flat are the two enabled zones that cannot be checked;
    // Disabled is not counted. With all zones off, the check succeeds because nothing is left to
    // fail.
    const Layout layouts[] = {
        // The number rule slows down only for a zone the TCP heads for: paths that turn into
        // the zone or start near it enter it too fast.
        {"one zone",
         {cube("Alone", {0.5, -0.2, 0.3}, 0.2, 0.25)},
         "",
         1,
         {"FAILS (heading)", "because the TCP was not heading for the zone",
          "Choose \"the lowest limit applies\" under \"Where zones overlap:\"", "NOT HELD"}},
        {"nested, looser first",
         {outer, inner},
         "",
         1,
         {"Inner       2      0.090", "FAILS (precedence",
          "while the looser limit of Outer (zone 1) was in force",
          "Choose \"the lowest limit applies\" under \"Where zones overlap:\"",
          "renumber the zones so that Inner (zone 2) comes before Outer (zone 1)", "NOT HELD"}},
        {"nested, looser first, number rule stored",
         {outer, inner},
         "zone_number",
         1,
         {"FAILS (precedence"}},
        {"nested, looser second", {inner, outer}, "", 1, {"NOT HELD"}},
        {"touching, looser first",
         {loose, tight},
         "",
         1,
         {"FAILS (precedence", "the looser limit of Loose (zone 1)"}},
        {"touching, looser second", {tight, loose}, "", 1, {"NOT HELD"}},
        // 5 cm apart, far less than the braking distance from 1.5 m/s (0.6 m).
        {"side by side, gap smaller than the braking distance, looser first",
         {cube("Wide", {0.4, 0, 0.3}, 0.2, 0.5), cube("Narrow", {0.65, 0, 0.3}, 0.2, 0.1)},
         "",
         1,
         {"Narrow       2      0.090", "FAILS (precedence", "the looser limit of Wide (zone 1)"}},
        {"side by side, gap smaller than the braking distance, tighter first",
         {cube("Narrow", {0.65, 0, 0.3}, 0.2, 0.1), cube("Wide", {0.4, 0, 0.3}, 0.2, 0.5)},
         "",
         1,
         {"NOT HELD"}},
        // Leaving the slow 0.6 m cube releases the maximum: the robot speeds up into the next
        // zone, as slow.
        {"side by side, gap smaller than the braking distance, same limits",
         {cube("Big", {0.2, 0, 0.3}, 0.6, 0.1), cube("Small", {0.65, 0, 0.3}, 0.2, 0.1)},
         "",
         1,
         {"FAILS (release", "after the robot sped up on leaving Big (zone 1)"}},
        {"a zone left out of the fragment",
         {cube("Kept", {0.5, -0.2, 0.3}, 0.2, 0.25),
          with(cube("Unframed", {0, 0.5, 0.3}, 0.2, 0.25), "feature_name", "Nowhere"),
          with(cube("Flat", {0, -0.5, 0.3}, 0.2, 0.25), "z_plus", -0.1),
          with(cube("Disabled", {-0.5, 0, 0.3}, 0.2, 0.25), "disable", true)},
         "",
         1,
         {"Unframed is enabled but left out of the program: no frame named \"Nowhere\".",
          "Flat is enabled but left out of the program: a face of zero size.",
          "NOT HELD: 2 enabled zones cannot be checked as stored."}},
        {"stored beyond the page's ranges",
         {cube("Fast", {0.5, -0.2, 0.3}, 0.2, 2.008),
          with(cube("Far", {0, 0.5, 0.3}, 0.2, 0.25), "x_plus", 1e20)},
         "",
         1,
         {"Fast (zone 1) lies outside what the node's page takes: its speed 2.008 m/s is "
          "outside 0.01 to 1 m/s.",
          "Far (zone 2) lies outside what the node's page takes: its face x_plus at 1e+20 m is "
          "beyond 10 m of its frame.",
          "FAILS (stored values)"}},
        {"every zone disabled",
         {with(cube("Off", {0.5, -0.2, 0.3}, 0.2, 0.25), "disable", true)},
         "",
         0,
         {"there is nothing to check"}},  // The same layouts under the rule that every zone counts:
                                          // they hold, whatever the order.
        {"one zone, lowest limit",
         {cube("Alone", {0.5, -0.2, 0.3}, 0.2, 0.25)},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"nested, looser first, lowest limit",
         {outer, inner},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"nested, looser second, lowest limit",
         {inner, outer},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"touching, looser first, lowest limit",
         {loose, tight},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"side by side, gap smaller than the braking distance, looser first, lowest limit",
         {cube("Wide", {0.4, 0, 0.3}, 0.2, 0.5), cube("Narrow", {0.65, 0, 0.3}, 0.2, 0.1)},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"side by side, gap smaller than the braking distance, same limits, lowest limit",
         {cube("Big", {0.2, 0, 0.3}, 0.6, 0.1), cube("Small", {0.65, 0, 0.3}, 0.2, 0.1)},
         "lowest_limit",
         0,
         {"Every zone holds"}},
        {"a zone left out of the fragment, lowest limit",
         {cube("Kept", {0.5, -0.2, 0.3}, 0.2, 0.25),
          with(cube("Unframed", {0, 0.5, 0.3}, 0.2, 0.25), "feature_name", "Nowhere")},
         "lowest_limit",
         1,
         {"Unframed is enabled but left out of the program: no frame named \"Nowhere\"."}},
    };
    for (const Layout& layout : layouts) {
        json cubes = json::array();
        for (const json& zone : layout.zones) {
            cubes.push_back(zone);
        }
        // dump() turns the list into the text the node stores; an array put here directly would be
        // refused, as "cubes" must be a string.
        json reduce = {{"cubes", cubes.dump()}};
        // Without a rule the member is left out altogether, so those rows test what an
        // installation with no stored monitor settings gets.
        if (!layout.precedence.empty()) {
            reduce["monitor"] = json{
                {"braking_acc", 2.0},
                {"delay_compensation", 0.01},
                {"distance_margin", 0.01},
                {"precedence",
                 layout.precedence}}.dump();
        }
        // The extra pair of braces makes "features" an array holding one object; an object in its
        // place would be refused. Base is the only frame, which is why a zone placed on "Nowhere"
        // cannot be monitored.
        const json installation = {{"unit", 0},
                                   {"features", {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}}}},
                                   {"nodes", {{"Reduce", reduce}}}};
        const std::string file = path("layout.json");
        testfiles::writeAll(file, installation.dump());
        const Result r = pendant({"check", "--installation", file, "--approaches", "60"});
        EXPECT_EQ(r.code, layout.exitStatus) << layout.name << "\n" << r.err << r.out;
        for (const std::string& text : layout.texts) {
            EXPECT_NE(r.out.find(text), std::string::npos) << layout.name << ": " << text << "\n"
                                                           << r.out;
        }
        // Status 0 alone is not enough: no line of the table may report a failure that the overall
        // verdict passes over.
        if (layout.exitStatus == 0) {
            EXPECT_EQ(r.out.find("FAILS"), std::string::npos) << layout.name << "\n" << r.out;
        }
    }
}

// Figures the page refuses are never advised: beyond its ranges the advice says so and what
// would hold instead.
TEST_F(Pendant, CheckAdvisesOnlyFiguresThePageTakes) {
    const std::string example = lowestLimitExample(path("lowest.json"));
    struct Case {
        std::vector<std::string> robot;
        std::vector<std::string> texts;
        std::string never;
    };
    // The page's lowest braking is 0.1 m/s^2. From 1.5 m/s a robot at 0.05 needs 22.5 m to stop
    // against 11.25 m planned, and a margin of 0.5 m cannot cover that. From 0.5 m/s at 0.08 it
    // needs 1.5625 m against 1.25 m, which a margin of 0.314 m covers. A reaction of 0.6 s is 0.1
    // s beyond the page's limit, or 0.05 m at 0.5 m/s, hence 0.051 m.
    const Case cases[] = {
        {{"--deceleration", "0.05"},
         {"The robot brakes at 0.05 m/s^2 after 0.01 s, beyond what the node's page takes "
          "(braking deceleration 0.1 to 20 m/s^2, reaction time up to 0.5 s).",
          "No margin the page takes covers it at 1.5 m/s: enter 0.1 m/s^2, 0.01 s and a distance "
          "margin of 0.5 m, and keep the TCP at or below "},
         "enter 0.05"},
        {{"--deceleration", "0.08", "--max-speed", "0.5"},
         {"beyond what the node's page takes",
          "Enter 0.1 m/s^2 and 0.01 s with a distance margin of 0.314 m instead"},
         "0.08 m/s^2 and"},
        {{"--latency", "0.6", "--max-speed", "0.5"},
         {"The robot brakes at 2 m/s^2 after 0.6 s",
          "Enter 2 m/s^2 and 0.5 s with a distance "
          "margin of 0.051 m instead"},
         "0.6 s (the installation"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check", "--installation", example, "--approaches", "60"};
        args.insert(args.end(), c.robot.begin(), c.robot.end());
        const Result r = pendant(args);
        EXPECT_EQ(r.code, 1) << r.err << r.out;
        for (const std::string& text : c.texts) {
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        }
        // The refused figure may be described but not recommended, so the text searched for is a
        // piece of the advice that would tell the operator to enter it.
        EXPECT_EQ(r.out.find(c.never), std::string::npos) << r.out;
    }
}

// The real program under a German number format reads and prints numbers as under "C".
TEST_F(Pendant, CheckReadsAndPrintsNumbersWhateverTheLocale) {
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (tools/setup.sh generates it)";
    }
    // The locale object was needed only to find out whether the system has it. It is never made
    // current, so this process keeps its own number format.
    freelocale(german);
    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    const QString example = QString::fromStdString(source + "/examples/approach_installation.json");
    // A separate process is needed because a program takes its locale from the environment when it
    // starts. The two runs get the same arguments and differ only in the locale.
    const auto run = [&](const char* locale) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides LANG and the settings for single categories, so whatever the machine
        // has set for numbers cannot leak into the run.
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(testfiles::binDir() + "/pendant"),
                      {"check", "--installation", example, "--deceleration", "0.5", "--latency",
                       "0.01", "--approaches", "40"});
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only be used
        // where nothing is returned. The limit is five minutes.
        EXPECT_TRUE(process.waitForFinished(300000)) << locale;
        return Result{process.exitCode(), process.readAllStandardOutput().toStdString(),
                      process.readAllStandardError().toStdString()};
    };
    const Result inGerman = run("de_DE.UTF-8");
    const Result c = run("C");
    // Status 1 is the expected verdict for a robot braking at only 0.5 m/s^2. It also means that
    // the report contains both measured figures and advice, and so plenty of numbers to compare.
    EXPECT_EQ(c.code, 1) << c.err << c.out;
    EXPECT_EQ(inGerman.code, c.code) << inGerman.err;
    // Under German rules 0.240 would print as 0,240, and reading "0.5" could stop at the point and
    // give 0. Comparing the complete reports catches both.
    EXPECT_EQ(inGerman.out, c.out);
    EXPECT_NE(c.out.find("0.240"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("braking 0.5 m/s^2 after 0.01 s"), std::string::npos) << c.out;
}

// The pendant program carries no window: it links neither Qt3D nor Qt Charts, runs `script` on
// its own and hands `screenshot` to pendant-window.
TEST_F(Pendant, TheCommandLineLinksNoWindowAndHandsWindowCommandsOn) {
    const QString pendantProgram = QString::fromStdString(testfiles::binDir() + "/pendant");
    QProcess ldd;
    // ldd also lists libraries that come in through other libraries, so an indirect link to the
    // window's modules would show up as well.
    ldd.start("ldd", {pendantProgram});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Besides stating a dependency, this proves that ldd produced a real list. On empty output the
    // two checks for absent libraries would pass without meaning anything.
    EXPECT_TRUE(libraries.contains("libQt5Widgets")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("Qt53D")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("Qt5Charts")) << libraries.toStdString();

    const std::string source = std::getenv("QUARVEL_SOURCE_DIR");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    const QString picture = QString::fromStdString(path("page.png"));
    // The caller sees only the pendant program: the status, the "Page: " line and the picture of
    // the window's work all have to come through it. The width of 1109 is that of the page drawn
    // in this process.
    run.start(pendantProgram,
              {"screenshot", "--installation",
               QString::fromStdString(source + "/examples/installation.json"), "--out", picture});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardOutput()).startsWith("Page: "));
    EXPECT_EQ(QImage(picture).width(), 1109);

    // The command is recognised after an option and its value too, as in the second row, where
    // "mm" must not be taken for it. simulate needs a window only for its plot, asked for with a
    // space or with an equals sign.
    std::vector<std::string> cases[] = {
        {"screenshot", "--out", "x.png"},
        {"--unit", "mm", "gui"},
        {"simulate", "--installation", "i.json", "p.json", "--plot", "p.png"},
        {"simulate", "--installation", "i.json", "--plot=p.png", "p.json"}};
    for (const auto& args : cases) {
        EXPECT_TRUE(quarvel::host::needsWindow(args)) << args.front();
    }
    // "gui" and "screenshot" are values of options here, not commands, and this simulate asks for
    // no plot. Treating them as commands would send work to the window program that the command
    // line does on its own.
    EXPECT_FALSE(quarvel::host::needsWindow({"simulate", "--installation", "gui", "p.json"}));
    EXPECT_FALSE(quarvel::host::needsWindow({"script", "--out", "gui"}));
    EXPECT_FALSE(quarvel::host::needsWindow({"check", "--installation", "screenshot"}));
}
