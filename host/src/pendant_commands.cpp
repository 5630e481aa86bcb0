#include "pendant_commands.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <memory>

#include "installation_document.h"
#include "plugin_host.h"

namespace quarvel {
namespace host {
namespace {

struct Options {
    std::string command;
    std::string bundle;
    std::string installation;
    std::vector<std::string> positional;
};

const char* kUsage =
    "usage: pendant <command> [--bundle PATH] [--installation FILE] [arguments]\n"
    "commands:\n"
    "  info [BUNDLE]   the bundle's name, service, properties, node title and icon\n"
    "  open            load the bundle into the host with the installation\n"
    "  script          write the node's program fragment to standard output\n";

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            target = args[++i];
            return true;
        };
        if (arg == "--bundle") {
            if (!value(options.bundle)) return false;
        } else if (arg.rfind("--bundle=", 0) == 0) {
            options.bundle = arg.substr(9);
        } else if (arg == "--installation") {
            if (!value(options.installation)) return false;
        } else if (arg.rfind("--installation=", 0) == 0) {
            options.installation = arg.substr(15);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.positional.push_back(arg);
        }
    }
    if (options.command.empty()) {
        error = "no command given";
        return false;
    }
    return true;
}

std::shared_ptr<InstallationDocument> loadInstallation(const Options& options) {
    if (options.installation.empty()) {
        return std::make_shared<InstallationDocument>();
    }
    return std::make_shared<InstallationDocument>(InstallationDocument::load(options.installation));
}

std::string describeIcon(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!QFile::exists(file)) {
        return path + " (does not resolve)";
    }
    const QImage image(file);
    return path + " (" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ")";
}

int info(PluginHost& host, std::ostream& out) {
    out << "Bundle:    " << host.bundle().GetSymbolicName() << "\n";
    out << "Location:  " << host.bundle().GetLocation() << "\n";
    out << "Interface: " << host.interfaceId() << "\n";
    for (const auto& property : host.serviceProperties()) {
        out << "Property:  " << property.key << " (" << property.type << ") = " << property.value
            << "\n";
    }
    out << "Title:     " << host.service()->getTitle() << "\n";
    out << "Icon:      " << describeIcon(host.service()->getIcon()) << "\n";
    return 0;
}

int open(PluginHost& host, const Options& options, std::ostream& out) {
    auto document = loadInstallation(options);
    auto installation = host.open(document);
    out << "Installation: "
        << (options.installation.empty() ? std::string("(empty)") : options.installation) << "\n";
    out << "Title:        " << host.service()->getTitle() << "\n";
    out << "Icon:         " << describeIcon(host.service()->getIcon()) << "\n";
    out << "Frames:       " << document->features.size() << "\n";
    const HostScriptWriter script = installation->generateScript();
    out << "Script lines: " << script.lines().size() << "\n";
    return 0;
}

int script(PluginHost& host, const Options& options, std::ostream& out) {
    auto installation = host.open(loadInstallation(options));
    out << installation->generateScript().text();
    return 0;
}

}  // namespace

int runPendant(const std::vector<std::string>& args, const std::string& programDir,
               std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << "pendant: " << error << "\n" << kUsage;
        return 2;
    }
    if (options.command == "info" && options.bundle.empty() && !options.positional.empty()) {
        options.bundle = options.positional.front();
        options.positional.erase(options.positional.begin());
    }
    if (!options.positional.empty()) {
        err << "pendant: unexpected argument " << options.positional.front() << "\n" << kUsage;
        return 2;
    }
    if (options.command != "info" && options.command != "open" && options.command != "script") {
        err << "pendant: unknown command " << options.command << "\n" << kUsage;
        return 2;
    }
    if (options.bundle.empty()) {
        options.bundle = programDir + "/Quarvel.so";
    }
    try {
        // Read the installation before touching the bundle, so that a bad document is
        // reported as such even when the bundle would load.
        if (!options.installation.empty()) {
            InstallationDocument::load(options.installation);
        }
        PluginHost host;
        host.loadBundle(options.bundle);
        if (options.command == "info") {
            return info(host, out);
        }
        if (options.command == "open") {
            return open(host, options, out);
        }
        return script(host, options, out);
    } catch (const std::exception& e) {
        err << "pendant: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace host
}  // namespace quarvel
