#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "quarvel/host/sdk/plugin_host.h"

class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarvel {
namespace host {

class ArmTcpPose;
class PendantKeyboardManager;
class ProgramCheckDialog;
class ProgramRunPanel;
class RenderView3D;
class SlowDownShells;
class ZoneCheckDialog;
class ZoneVerdicts;

// The pendant's main window: the installation tree on the left (one entry per node service
// of the loaded bundle), the selected node's page on the right, a status line with the
// unit and the installation file, the Installation menu (open, save, save as, units,
// frames, zone check) and the Program menu (run a program, check one). The node is opened
// when its entry is selected and closed when another is.
//
// The layout is made for a 1280 x 800 pendant screen: the tree stays narrow, and the
// "Program run" panel, docked at the bottom, is collapsed to its title bar until a run
// starts, so that the page has the height for its zone's fields; a click on its title bar
// opens it with the last run (and collapses it again), and View > Program run shows it open.
// The "Joints" panel is docked on the right and hidden at first. A panel dragged out of the
// window floats, but never beyond the screen's available area; the run panel floats open,
// clear of the status line. View > Program run and View > Joints show and hide the panels;
// View > Reset layout puts everything back as the window started.
//
// The window owns the services the node's page gets (the 3D view and the keypads), made
// once for its whole life, and the arm's TCP pose, which it registers with the plug-in
// host's framework while it lives. While a program is being simulated, opening an installation or
// another program is refused with a message; closing the window (Quit too) or destroying it
// ends the run at once: it stops at its next control cycle, with the host's reset then.
class PendantWindow : public QMainWindow {
    Q_OBJECT
public:
    // `unit` overrides the installation's unit when it is 0 or 1. An installation that
    // cannot be opened is reported in a message box, and the window starts without one.
    PendantWindow(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                  const QString& path, int unit = -1, QWidget* parent = nullptr);
    ~PendantWindow() override;
    // The window of `pendant gui`: the installation of the file at `path` (an empty path: a
    // new installation). A file that cannot be read or opened (missing, a directory,
    // unreadable, not an installation) is reported in a message box naming the file and the
    // problem once the event loop runs, and the window starts with an empty installation
    // and no file, so that saving asks where to.
    static std::unique_ptr<PendantWindow> forFile(PluginHost& host, const QString& path,
                                                  int unit = -1);

    // Replaces the installation with the file's, all or nothing: a file that cannot be read
    // or opened (whatever the plug-in throws on the way) is reported in a message box naming
    // the file and the problem, and the current installation stays as it was. Unsaved
    // changes are first offered for saving, as on closing.
    bool openFile(const QString& path);
    // Writes the installation atomically; the previous file survives any failure.
    bool save();
    bool saveAs(const QString& path);
    // Millimetres (0) or inches (1); the page shows it when the node is opened again.
    void setUnit(int unit);
    void selectNode(int index);
    void showFramesDialog();
    // Installation > Check zones: the dialog with the installation's own braking figures, its
    // check not started (its Check button starts it); null without an installation.
    ZoneCheckDialog* showZoneCheck();
    // Program > Check program: the dialog with the node's fragment as it is now and the
    // installation's own braking figures, no program chosen yet; null without an installation.
    ProgramCheckDialog* showProgramCheck();
    // Runs the program file on the controller simulator with the node's fragment and plays
    // it back in the 3D view, the chart and the log; a bad file is reported in a message box.
    bool runProgram(const QString& path);
    ProgramRunPanel* runPanel() const { return runPanel_; }
    // The docks of the "Program run" and "Joints" panels.
    QDockWidget* runDock() const { return runDock_; }
    QDockWidget* jointsDock() const { return jointsDock_; }
    // The tree and the page, side by side.
    QSplitter* splitter() const { return splitter_; }
    // Opens the run panel (docked: to a height for its chart and log) or collapses it to its
    // title bar; a floating panel stays open. Showing the dock is the View menu's business,
    // not this one's.
    void setRunPanelOpen(bool open);
    bool isRunPanelOpen() const;
    // View > Reset layout: the panels docked where they started, shown or hidden as at the
    // start, the run panel collapsed, the tree and the page at their first widths.
    void resetLayout();

    bool isModified() const;
    QString filePath() const { return path_; }
    OpenInstallation* installation() const { return installation_.get(); }
    PendantKeyboardManager* keyboards() const { return keyboards_.get(); }
    // The 3D view the node draws into.
    RenderView3D* renderView() const { return renderView_.get(); }
    // Where the arm of the 3D view has its TCP, offered to the plug-in for as long as the
    // window lives (registered with the plug-in host's framework before any page is built).
    ArmTcpPose* tcpPoseSource() const { return tcpPose_.get(); }
    // The slow-down shells of the 3D view (View > Slow-down shells shows them), kept in step
    // with the installation.
    SlowDownShells* slowDownShells() const { return shells_; }
    QTreeWidget* tree() const { return tree_; }
    // What the last zone check said of the installation's zones, and the automatic check
    // (Installation > Check after every change); its verdict shows in the status line.
    ZoneVerdicts* verdicts() const { return verdicts_; }
    // A warning box (object name "error_box"), not modal to the event loop.
    void showError(const QString& title, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool load(std::shared_ptr<InstallationDocument> document, const QString& path);
    void openNodePage();
    void closeNodePage();
    // Runs a call into the node; what it throws is reported, not passed on.
    bool callNode(const QString& what, const std::function<void()>& call);
    // Save, discard or cancel when there are unsaved changes; true to go on.
    bool settleUnsavedChanges();
    // While a run is simulated: reports that `what` has to wait, and returns true.
    bool refuseWhileSimulating(const QString& what);
    void refreshTitle();
    // The docks, the View menu and the panels' first state; called once, by the constructor.
    void arrangePanels(QMenu* view);
    // Hands the heap's free pages back to the system soon, once what was just let go of has
    // been deleted: after a page closes, an installation is replaced or a run ends.
    void giveMemoryBackSoon();

    PluginHost& host_;
    std::shared_ptr<RenderView3D> renderView_;
    std::shared_ptr<PendantKeyboardManager> keyboards_;
    std::shared_ptr<ArmTcpPose> tcpPose_;
    cppmicroservices::ServiceRegistrationU tcpPoseRegistration_;
    std::shared_ptr<OpenInstallation> installation_;
    QString path_;
    nlohmann::json saved_;
    QTreeWidget* tree_;
    QStackedWidget* pages_;
    QLabel* status_;
    QLabel* checkStatus_;
    ZoneVerdicts* verdicts_;
    ProgramRunPanel* runPanel_;
    QSplitter* splitter_ = nullptr;
    QDockWidget* runDock_ = nullptr;
    QDockWidget* jointsDock_ = nullptr;
    QTreeWidgetItem* nodeItem_ = nullptr;
    bool nodeOpen_ = false;
    QTimer* trim_ = nullptr;
    SlowDownShells* shells_ = nullptr;
};

}  // namespace host
}  // namespace quarvel
