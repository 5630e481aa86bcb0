#include "quarvel/host/commands/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <map>

#ifndef QUARVEL_VERSION
#define QUARVEL_VERSION "unknown"
#endif

namespace quarvel {
namespace host {
namespace {

struct OptionEntry {
    const char* name;   // without the dashes
    const char* value;  // what the value is, as the help names it
    const char* text;   // what it does, with units and default
    std::string PendantOptions::*member;
    // For an option that may be given more than once: where every value goes, in order
    // (`member` is then null).
    std::vector<std::string> PendantOptions::*every = nullptr;
};

struct CommandEntry {
    const char* name;
    const char* arguments;  // after the command, as the usage line shows them
    const char* summary;    // one line for the general help
    const char* text;       // what it does, for the command's help
    std::vector<OptionEntry> own;
    int mostPositional;  // positional arguments it takes at most
};

// Taken by every command.
const std::vector<OptionEntry>& commonOptions() {
    static const std::vector<OptionEntry> options = {
        {"bundle", "PATH",
         "the bundle to load (default: Quarvel.so beside pendant, else in the installed bundle "
         "directory)",
         &PendantOptions::bundle},
        {"installation", "FILE", "the installation, a JSON file (default: an empty installation)",
         &PendantOptions::installation},
        {"lang", "LOCALE",
         "the language of the host's and the plug-in's texts, e.g. zh_CN (default: the "
         "environment's, LANG)",
         &PendantOptions::lang},
    };
    return options;
}

const OptionEntry kUnit = {
    "unit", "mm|in", "show lengths in millimetres or inches (default: the installation's own)",
    &PendantOptions::unit};

const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"info",
         "[BUNDLE]",
         "the bundle's name, service, properties, node title and icon",
         "Loads the bundle (BUNDLE, else --bundle, else the default) and prints what it "
         "registers: its name and location, the service's interface and properties, the node's "
         "title and icon.",
         {},
         1},
        {"open",
         "",
         "load the bundle into the host with the installation",
         "Loads the bundle into the host, opens the installation in the node and prints the "
         "node's title and icon, the installation's frames and the length of the program "
         "fragment the node writes.",
         {},
         0},
        {"script",
         "",
         "write the node's program fragment to standard output",
         "Writes the program fragment the node writes for the installation (the zones' monitor) "
         "to standard output; nothing when no zone is enabled.",
         {},
         0},
        {"simulate",
         "--installation FILE PROGRAM",
         "run the program on the controller simulator with the fragment",
         "Runs PROGRAM (a JSON file of linear moves) on the controller simulator with the "
         "fragment the node writes, and prints each zone entry with the TCP speed and the zone's "
         "limit (m/s), the set-points the monitor sent and the controller log. Exits 1 when the "
         "controller stopped the script.",
         {{"trace", "FILE.csv", "also write the run, one row per control cycle, to FILE.csv",
           &PendantOptions::trace},
          {"plot", "FILE.png",
           "also draw the TCP speed and the maximum linear velocity over time into FILE.png",
           &PendantOptions::plot}},
         1},
        {"screenshot",
         "--out PAGE.png",
         "a picture of the node's page, or of its keypad",
         "Writes a PNG of the node's page at its form size with the named zone selected; with a "
         "display, of the whole pendant window, after PROGRAM has run in it.",
         {{"out", "PAGE.png", "the PNG to write (required)", &PendantOptions::out},
          {"select", "NAME", "select the zone named NAME (default: none)", &PendantOptions::select},
          kUnit,
          {"program", "PROGRAM",
           "with a display, run PROGRAM in the window before the picture (default: none)",
           &PendantOptions::program},
          {"keypad", "FIELD",
           "draw the keypad of the page's field FIELD (its object name, e.g. le_tcp_speed) "
           "instead of the page",
           &PendantOptions::keypad}},
         0},
        {"gui",
         "",
         "the pendant's window with the installation (needs a display)",
         "Opens the pendant's window with the installation until it is closed; needs a display.",
         {kUnit,
          {"program", "PROGRAM", "run PROGRAM in the window at start (default: none)",
           &PendantOptions::program}},
         0},
        {"check",
         "--installation FILE [--program P.json ...]",
         "does every zone hold on a given robot?",
         "Runs N random approaches per zone on the controller simulator with the installation's "
         "monitor, on a robot that brakes at A m/s^2 after T s, at up to V m/s, and tells "
         "whether every zone holds. With --program, runs those programs through the monitor "
         "on that robot instead, at speed overrides of 25%, 50% and 100%, and tells for each "
         "program and zone how often it entered the zone, above the limit and why, and what "
         "the monitor costs in time. Exits 0 when every zone holds (or none is enabled), 1 when "
         "one does not (or the controller stopped a program), 2 on bad input.",
         {{"deceleration", "A",
           "the robot's braking deceleration, m/s^2, 0.01 to 100 (default: the installation's "
           "braking deceleration, else 2)",
           &PendantOptions::deceleration},
          {"latency", "T",
           "the robot's reaction time to a new maximum, s, 0 to 5 (default: the installation's "
           "reaction time, else 0.01)",
           &PendantOptions::latency},
          {"max-speed", "V", "the highest approach speed, m/s, 0.01 to 10 (default: 1.5)",
           &PendantOptions::maxSpeed},
          {"approaches", "N", "approaches per zone, 1 to 100000 (default: 200)",
           &PendantOptions::approaches},
          {"seed", "S", "the seed of the random approaches, a whole number (default: 1)",
           &PendantOptions::seed},
          {"format", "text|json",
           "the report on standard output: a table for people, or one JSON document (default: "
           "text)",
           &PendantOptions::format},
          {"program", "P.json",
           "check the program P.json (linear moves, as simulate runs) instead of random "
           "approaches; give it again for each further program (default: none)",
           nullptr, &PendantOptions::programs},
          {"junit", "FILE",
           "also write a JUnit XML report to FILE, one test case per zone (per program and zone "
           "with --program) (default: none)",
           &PendantOptions::junit}},
         0},
    };
    return table;
}

const CommandEntry* findCommand(const std::string& name) {
    for (const CommandEntry& entry : commands()) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

// Every option some command takes, with the commands that take it, in the order of the help.
std::vector<std::pair<const OptionEntry*, std::vector<std::string>>> everyOption() {
    std::vector<std::pair<const OptionEntry*, std::vector<std::string>>> all;
    for (const OptionEntry& option : commonOptions()) {
        all.push_back({&option, pendantCommands()});
    }
    for (const CommandEntry& command : commands()) {
        for (const OptionEntry& option : command.own) {
            auto known = std::find_if(all.begin(), all.end(), [&](const auto& entry) {
                return std::string(entry.first->name) == option.name;
            });
            if (known == all.end()) {
                all.push_back({&option, {}});
                known = all.end() - 1;
            }
            known->second.push_back(command.name);
        }
    }
    return all;
}

bool takesValue(const std::string& name) {
    for (const auto& entry : everyOption()) {
        if (name == entry.first->name) {
            return true;
        }
    }
    return false;
}

std::vector<const OptionEntry*> optionsOf(const CommandEntry& command) {
    std::vector<const OptionEntry*> options;
    for (const OptionEntry& option : command.own) {
        options.push_back(&option);
    }
    for (const OptionEntry& option : commonOptions()) {
        options.push_back(&option);
    }
    return options;
}

// "a, b and c"
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// `text` wrapped at 79 columns, each line after the first indented by `indent`, the first
// starting at column `column`.
std::string wrapped(const std::string& text, std::size_t column, std::size_t indent) {
    constexpr std::size_t kWidth = 79;
    std::string out;
    std::size_t at = column;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        if (at > column && at + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            at = indent;
        } else if (at > column) {
            out += " ";
            ++at;
        }
        out += word;
        at += word.size();
        start = end + 1;
    }
    return out;
}

// One row of an option or command list: the name in a column of its own, the text beside it.
std::string row(const std::string& name, const std::string& text) {
    constexpr std::size_t kColumn = 24;
    std::string line = "  " + name;
    if (line.size() + 2 > kColumn) {
        line += "\n" + std::string(kColumn, ' ');
    } else {
        line += std::string(kColumn - line.size(), ' ');
    }
    return line + wrapped(text, kColumn, kColumn) + "\n";
}

std::string optionRow(const OptionEntry& option) {
    return row(std::string("--") + option.name + " " + option.value, option.text);
}

std::string helpRows() {
    return row("--verbose", "also print the plug-in's log lines on standard error") +
           row("-h, --help", "this help; with a command, the command's") +
           row("--version", "the version");
}

std::string usageLine(const CommandEntry& command) {
    std::string line = std::string("usage: pendant ") + command.name;
    if (*command.arguments != '\0') {
        line += std::string(" ") + command.arguments;
    }
    return line + " [options]\n";
}

// The refusal of an option `name` that `command` does not take.
std::string refusal(const CommandEntry& command, const std::string& name) {
    std::vector<std::string> takers;
    for (const auto& entry : everyOption()) {
        if (name == entry.first->name) {
            takers = entry.second;
        }
    }
    std::vector<std::string> own;
    for (const OptionEntry* option : optionsOf(command)) {
        own.push_back(std::string("--") + option->name);
    }
    return std::string(command.name) + " does not take --" + name + " (--" + name + " belongs to " +
           listed(takers) + "); " + command.name + " takes " + listed(own) + "\n" +
           usageLine(command);
}

ParsedCommandLine failure(const std::string& message, const std::string& usage) {
    ParsedCommandLine parsed;
    parsed.status = ParsedCommandLine::Status::Error;
    parsed.text = "pendant: " + message + "\n" + usage;
    return parsed;
}

}  // namespace

std::vector<std::string> pendantCommands() {
    std::vector<std::string> names;
    for (const CommandEntry& entry : commands()) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> commandOptions(const std::string& name) {
    const CommandEntry* command = findCommand(name);
    if (command == nullptr) {
        return {};
    }
    std::vector<std::string> names;
    for (const OptionEntry* option : optionsOf(*command)) {
        names.push_back(std::string("--") + option->name);
    }
    names.push_back("--verbose");
    names.push_back("--help");
    return names;
}

std::string pendantVersion() { return std::string("pendant ") + QUARVEL_VERSION + "\n"; }

std::string pendantUsage() {
    std::string text = "usage: pendant <command> [options] [arguments]\ncommands: ";
    text += listed(pendantCommands());
    return text + "\nsee pendant --help, and pendant <command> --help for a command's options\n";
}

std::string pendantHelp() {
    std::string text =
        "Usage: pendant <command> [options] [arguments]\n"
        "\n" +
        wrapped(
            "The teach pendant's plug-in host on the command line: loads the Quarvel bundle "
            "with an installation, writes the node's program fragment, runs programs on the "
            "controller simulator and checks that the zones hold.",
            0, 0) +
        "\n\nCommands:\n";
    for (const CommandEntry& command : commands()) {
        text += row(command.name, command.summary);
    }
    text += "\nOptions of every command:\n";
    for (const OptionEntry& option : commonOptions()) {
        text += optionRow(option);
    }
    text += helpRows();
    text += "\n" +
            wrapped(
                "Options come before or after the command, as --name VALUE or --name=VALUE. "
                "pendant <command> --help lists a command's own options. Exit status: 0 "
                "success, 1 failure (check: a zone does not hold), 2 a bad command line or "
                "bad input.",
                0, 0) +
            "\n";
    return text;
}

std::string commandHelp(const std::string& name) {
    const CommandEntry* command = findCommand(name);
    if (command == nullptr) {
        return {};
    }
    std::string text = usageLine(*command) + "\n" + wrapped(command->text, 0, 0) + "\n\nOptions:\n";
    for (const OptionEntry* option : optionsOf(*command)) {
        text += optionRow(*option);
    }
    return text + helpRows();
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    // The command is the first word that is neither an option nor an option's value; every
    // option but --verbose, --help and --version takes a value.
    std::string command;
    std::string missingValue;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            if (command.empty() && i + 1 < args.size()) {
                command = args[i + 1];
            }
            break;
        }
        // "-name" is read as "--name" (the parser below does the same).
        const std::size_t dashes = arg.compare(0, 2, "--") == 0 ? 2 : 1;
        if (arg.size() > dashes && arg[0] == '-') {
            if (arg.find('=') == std::string::npos && takesValue(arg.substr(dashes))) {
                if (i + 1 == args.size()) {
                    missingValue = arg;
                }
                ++i;
            }
        } else if (command.empty()) {
            command = arg;
        }
    }
    const CommandEntry* entry = findCommand(command);

    QCommandLineParser parser;
    // "-name" is a long option too, so that a mistyped one is named as given.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(verbose);
    std::vector<const OptionEntry*> options;
    if (entry != nullptr) {
        options = optionsOf(*entry);
    } else {
        for (const OptionEntry& option : commonOptions()) {
            options.push_back(&option);
        }
    }
    for (const OptionEntry* option : options) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option->name), QString(),
                                            QString::fromLatin1(option->value)));
    }
    QStringList list{QStringLiteral("pendant")};
    for (const std::string& arg : args) {
        list << QString::fromStdString(arg);
    }
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const std::string name = unknown.front().toStdString();
            if (entry != nullptr && takesValue(name)) {
                return failure(refusal(*entry, name), "");
            }
            return failure("unknown option " + std::string(name.size() == 1 ? "-" : "--") + name,
                           pendantUsage());
        }
        if (!missingValue.empty()) {
            return failure(missingValue + " needs a value", pendantUsage());
        }
        return failure(parser.errorText().toStdString(), pendantUsage());
    }
    ParsedCommandLine parsed;
    if (parser.isSet(version)) {
        parsed.status = ParsedCommandLine::Status::Version;
        parsed.text = pendantVersion();
        return parsed;
    }
    if (parser.isSet(help)) {
        if (command.empty()) {
            parsed.status = ParsedCommandLine::Status::Help;
            parsed.text = pendantHelp();
            return parsed;
        }
        if (entry == nullptr) {
            return failure("unknown command " + command, pendantUsage());
        }
        parsed.status = ParsedCommandLine::Status::Help;
        parsed.text = commandHelp(command);
        return parsed;
    }
    if (command.empty()) {
        return failure("no command given", pendantUsage());
    }
    if (entry == nullptr) {
        return failure("unknown command " + command, pendantUsage());
    }
    parsed.status = ParsedCommandLine::Status::Run;
    parsed.options.command = command;
    parsed.options.verbose = parser.isSet(verbose);
    for (const OptionEntry* option : options) {
        const QString name = QString::fromLatin1(option->name);
        // The last value of an option, every value of one that may be repeated.
        QStringList values = parser.values(name);
        if (option->every == nullptr && values.size() > 1) {
            values = QStringList{values.back()};
        }
        for (const QString& given : values) {
            const std::string value = given.toStdString();
            // An unset variable in a script (`--junit "$REPORT"`) must not switch a feature
            // off quietly.
            if (value.empty()) {
                return failure(
                    std::string("--") + option->name + " needs a value, not an empty one",
                    usageLine(*entry));
            }
            if (option->every != nullptr) {
                (parsed.options.*(option->every)).push_back(value);
            } else {
                parsed.options.*(option->member) = value;
            }
        }
    }
    QStringList positional = parser.positionalArguments();
    positional.removeFirst();  // the command
    for (const QString& arg : positional) {
        parsed.options.positional.push_back(arg.toStdString());
    }
    if (static_cast<int>(parsed.options.positional.size()) > entry->mostPositional) {
        return failure(
            "unexpected argument " +
                parsed.options.positional[static_cast<std::size_t>(entry->mostPositional)],
            usageLine(*entry));
    }
    return parsed;
}

}  // namespace host
}  // namespace quarvel
