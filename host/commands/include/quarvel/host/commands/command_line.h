#pragma once

// The command line of `pendant` and `pendant-window`: which subcommands there are, which
// options each takes, their help texts and the version. Both programs parse with this, so that
// a command line handed from one to the other means the same in both.

#include <string>
#include <vector>

namespace quarvel {
namespace host {

// What a command line asks for, as given (values are not checked here beyond their presence).
struct PendantOptions {
    std::string command;  // the subcommand, e.g. "check"
    std::string bundle;
    std::string installation;
    std::string lang;
    // simulate
    std::string trace;
    std::string plot;
    // screenshot, gui
    std::string out;
    std::string select;
    std::string unit;
    std::string program;
    std::string keypad;
    // check
    std::string deceleration;
    std::string latency;
    std::string maxSpeed;
    std::string approaches;
    std::string seed;
    std::string format;
    std::string junit;
    // check: every --program, in the order given (the option may be repeated).
    std::vector<std::string> programs;
    // Every command: also show the plug-in's log lines (otherwise only the command's output).
    bool verbose = false;
    // The arguments after the subcommand that are not options (info's BUNDLE, simulate's
    // PROGRAM), in order.
    std::vector<std::string> positional;
};

struct ParsedCommandLine {
    enum class Status {
        Run,      // `options` holds a subcommand to run
        Help,     // `text` is the help asked for (--help), for standard output
        Version,  // `text` is the version line (--version), for standard output
        Error,    // `text` is the message and a usage, for standard error; exit 2
    };
    Status status = Status::Error;
    PendantOptions options;
    std::string text;
};

// Parses a command line (without the program name). Options may come before or after the
// subcommand, as `--name VALUE` or `--name=VALUE`; the last of a repeated option counts, but
// for check's --program, which is taken each time it is given. An
// option the subcommand does not take is an error naming the subcommand and the options it
// takes; an option given with an empty value (`--junit ""`, `--format=`) is an error, never
// taken as not given. `-name` is read as `--name`. `--help` gives the subcommand's help (the
// general help without a subcommand) and
// `--version` the version, whatever else is given. Requirements on the values themselves
// (--installation for check, --out for screenshot, numbers) are the subcommands' own. Never
// throws; needs no QCoreApplication.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The general help: what pendant is, its subcommands with a line each, the options every
// subcommand takes and where to find more. Ends in a line feed.
std::string pendantHelp();

// The help of `command`: its usage, what it does, its options with their units and defaults.
// Empty for a command that does not exist.
std::string commandHelp(const std::string& command);

// The short usage printed with errors (starts "usage: pendant").
std::string pendantUsage();

// "pendant <version>" and a line feed.
std::string pendantVersion();

// The subcommands, in the order the help lists them.
std::vector<std::string> pendantCommands();

// The options `command` takes, as "--name", in the order its help lists them (--verbose and
// --help last);
// empty for a command that does not exist.
std::vector<std::string> commandOptions(const std::string& command);

}  // namespace host
}  // namespace quarvel
