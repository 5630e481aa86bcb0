// The pendant's window commands: `screenshot`, `gui` and the speed chart of `simulate --plot`.

#include "quarvel/host/window/pendant_window_commands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "quarvel/host/commands/pendant_commands.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"
#include "quarvel/host/window/speed_chart.h"

namespace quarvel {
namespace host {
namespace {

// Runs the event loop until what is pending has been handled (layout, painting, the page's
// posted calls). Only from a command's own top level, where no event handler is below on
// the stack.
void runPendingEvents() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// `text` in quotes, cut short when long: it came from the command line.
std::string quoted(const std::string& text) {
    constexpr std::size_t kMost = 80;
    return "\"" + (text.size() > kMost ? text.substr(0, kMost) + "..." : text) + "\"";
}

// Makes the zone called `name` the current row of the page's list.
void selectZone(QWidget* page, const WindowOptions& options) {
    auto* list = page->findChild<QListWidget*>("lsw_markers");
    const QString wanted = QString::fromStdString(options.select);
    int row = -1;
    for (int i = 0; list && i < list->count() && row < 0; ++i) {
        QWidget* rowWidget = list->itemWidget(list->item(i));
        auto* label = rowWidget ? rowWidget->findChild<QLabel*>("lbl_name") : nullptr;
        if (label && label->text() == wanted) {
            row = i;
        }
    }
    if (row < 0) {
        throw HostError(options.installation + ": no zone named " + quoted(options.select));
    }
    list->setCurrentRow(row);
    runPendingEvents();
}

void savePicture(const QPixmap& picture, const WindowOptions& options, const char* what,
                 std::ostream& out) {
    if (picture.isNull() || !picture.save(QString::fromStdString(options.out), "PNG")) {
        throw HostError(options.out + ": the picture could not be written");
    }
    out << what << ": " << picture.width() << "x" << picture.height() << " written to "
        << options.out << "\n";
}

// The keypad of the field named `options.keypad` under `root`, as a tap opens it.
void saveKeypad(PendantKeyboardManager& keyboards, QWidget* root, const WindowOptions& options,
                std::ostream& out) {
    auto* field = root->findChild<QWidget*>(QString::fromStdString(options.keypad));
    if (field == nullptr) {
        throw HostError("the page has no field named " + quoted(options.keypad));
    }
    KeypadDialog* keypad = keyboards.open(field);
    if (keypad == nullptr) {
        throw HostError("the field " + quoted(options.keypad) + " has no keypad open to it");
    }
    runPendingEvents();
    savePicture(keypad->grab(), options, "Keypad", out);
    keypad->close();
}

// The page as the operator sees it: built as `open` does, shown at the form's size, with
// the named zone selected, then drawn into a PNG. With a display, the whole pendant window
// with its 3D view; without one (offscreen), the page alone, its 3D frame empty.
int screenshot(PluginHost& host, std::shared_ptr<InstallationDocument> document,
               const WindowOptions& options, std::ostream& out) {
    if (options.unit == "in") {
        document->unit = 1;
    } else if (options.unit == "mm") {
        document->unit = 0;
    }
    if (QGuiApplication::platformName() != "offscreen") {
        PendantWindow window(host, document, QString::fromStdString(options.installation));
        if (window.installation() == nullptr) {
            auto* box = window.findChild<QMessageBox*>("error_box");
            throw HostError(box ? box->text().toStdString() : options.installation);
        }
        window.show();
        runPendingEvents();
        if (!options.select.empty()) {
            selectZone(window.findChild<QWidget*>("ReduceInstallationNodeView"), options);
        }
        if (!options.program.empty()) {
            window.runPanel()->setPlaybackSpeed(0.0);
            QEventLoop simulated;
            QObject::connect(window.runPanel(), &ProgramRunPanel::simulated, &simulated,
                             &QEventLoop::quit);
            if (!window.runProgram(QString::fromStdString(options.program))) {
                throw HostError(window.runPanel()->lastError().toStdString());
            }
            simulated.exec();
        }
        if (RenderView3D* view = window.renderView()) {
            const bool drawn = !view->captureSettled().isNull();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - processStartTime())
                                .count();
            out << (drawn ? "First settled 3D frame: " + std::to_string(ms) + " ms after start\n"
                          : std::string("The 3D view drew no frame\n"));
        }
        runPendingEvents();
        if (!options.keypad.empty()) {
            saveKeypad(*window.keyboards(), &window, options, out);
            return 0;
        }
        savePicture(window.screen()->grabWindow(window.winId()), options, "Window", out);
        return 0;
    }
    // The page as it is on the pendant, keypads included; no 3D view without a display.
    auto keyboards = std::make_shared<PendantKeyboardManager>();
    auto installation = host.open(document, HostServices{nullptr, keyboards});
    QWidget* container = installation->container.get();
    auto* page = container->findChild<QWidget*>("ReduceInstallationNodeView");
    if (page == nullptr) {
        throw HostError("the node's view has no page to show");
    }
    container->layout()->setContentsMargins(0, 0, 0, 0);
    container->resize(page->size());
    container->show();
    runPendingEvents();
    if (!options.select.empty()) {
        selectZone(page, options);
    }
    if (!options.keypad.empty()) {
        saveKeypad(*keyboards, container, options, out);
        return 0;
    }
    savePicture(container->grab(), options, "Page", out);
    return 0;
}

// The pendant's window, until it is closed.
int gui(PluginHost& host, std::shared_ptr<InstallationDocument> document,
        const WindowOptions& options, std::ostream& err) {
    if (QGuiApplication::platformName() == "offscreen") {
        err << "pendant: gui needs a display: set DISPLAY, or run it under xvfb-run\n";
        return 1;
    }
    const int unit = options.unit == "in" ? 1 : (options.unit == "mm" ? 0 : -1);
    const QString path = QString::fromStdString(options.installation);
    // Without a document the file could not be read: the window reads it again to report
    // why, and starts with an empty installation.
    auto window = document ? std::make_unique<PendantWindow>(host, std::move(document), path, unit)
                           : PendantWindow::forFile(host, path, unit);
    window->show();
    if (!options.program.empty()) {
        window->runProgram(QString::fromStdString(options.program));
    }
    return QCoreApplication::exec();
}

class PendantWindowCommands : public WindowCommands {
public:
    int screenshot(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                   const WindowOptions& options, std::ostream& out) override {
        return host::screenshot(host, std::move(document), options, out);
    }
    int gui(PluginHost& host, std::shared_ptr<InstallationDocument> document,
            const WindowOptions& options, std::ostream& err) override {
        return host::gui(host, std::move(document), options, err);
    }
    void writePlot(const controller::RunResult& result, const std::string& path) override {
        SpeedChart::writePng(result, path);
    }
};

}  // namespace

WindowCommands& pendantWindowCommands() {
    static PendantWindowCommands commands;
    return commands;
}

}  // namespace host
}  // namespace quarvel
