// The window's panels: the docks of the run and joints panels, kept on the screen when they
// float, the View menu, and the layout the window starts with and goes back to.

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "quarvel/host/window/joints_panel.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"
#include "quarvel/host/window/slow_down_shells.h"

namespace quarvel {
namespace host {
namespace {

// The tree's width at the start, px: the node's icon and title, no more; on a pendant's
// screen every pixel it does not need is the page's.
constexpr int kTreeWidth = 120;

// Keeps a floating dock inside the available area of its screen. Without a window manager
// (as on a pendant) nothing else would: a panel dropped at the screen's edge, or beyond it,
// could not be reached again. Docked, the main window places it and there is nothing to do.
class KeepOnScreen : public QObject {
public:
    KeepOnScreen(QDockWidget* dock, QWidget* window) : QObject(dock), dock_(dock), window_(window) {
        dock->installEventFilter(this);
        connect(dock, &QDockWidget::topLevelChanged, this, [this]() { clamp(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dock_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::Show))
            clamp();
        return false;
    }

private:
    QScreen* screenOf(const QRect& frame) const {
        if (QScreen* under = QGuiApplication::screenAt(frame.center())) return under;
        // Off every screen: back onto the screen of the window it belongs to.
        if (QScreen* own = window_->screen()) return own;
        return QGuiApplication::primaryScreen();
    }

    void clamp() {
        if (!dock_->isFloating() || !dock_->isWindow() || clamping_) return;
        const QRect frame = dock_->frameGeometry();
        const QScreen* screen = screenOf(frame);
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        if (area.contains(frame)) return;
        clamping_ = true;
        // The frame (title and borders of a window manager, if any) stays on screen too.
        const QSize margins = frame.size() - dock_->size();
        const QSize most = area.size() - margins;
        if (dock_->width() > most.width() || dock_->height() > most.height()) {
            dock_->resize(dock_->size().boundedTo(most).expandedTo(dock_->minimumSize()));
        }
        const QSize whole = dock_->size() + margins;
        const int x =
            std::max(area.left(), std::min(frame.left(), area.right() + 1 - whole.width()));
        const int y =
            std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - whole.height()));
        if (QPoint(x, y) != frame.topLeft()) dock_->move(x, y);
        clamping_ = false;
    }

    QDockWidget* dock_;
    QWidget* window_;
    bool clamping_ = false;
};

}  // namespace

void PendantWindow::arrangePanels(QMenu* view) {
    splitter_->setSizes({kTreeWidth, std::max(1280 - kTreeWidth, 1)});

    runDock_ = new QDockWidget(tr("Program run"), this);
    runDock_->setObjectName("program_dock");
    // The panel sits in a holder that collapses to nothing: a dock whose own widget is
    // hidden would shrink to its title's width as well as its height.
    auto* holder = new QWidget(runDock_);
    holder->setObjectName("program_holder");
    auto* holding = new QVBoxLayout(holder);
    holding->setContentsMargins(0, 0, 0, 0);
    holding->addWidget(runPanel_);
    runDock_->setWidget(holder);
    runDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, runDock_);
    new KeepOnScreen(runDock_, this);

    jointsDock_ = new QDockWidget(tr("Joints"), this);
    jointsDock_->setObjectName("joints_dock");
    auto* joints = new JointsPanel(jointsDock_);
    // The angle fields on the pendant's keypads, as the page's fields.
    joints->setKeyboards(keyboards_.get());
    jointsDock_->setWidget(joints);
    jointsDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                             QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::RightDockWidgetArea, jointsDock_);
    jointsDock_->hide();
    new KeepOnScreen(jointsDock_, this);

    // Until a run is shown the panel is its title bar, and the page has the height.
    setRunPanelOpen(false);
    connect(runPanel_, &ProgramRunPanel::runStarted, this, [this]() {
        runDock_->show();
        setRunPanelOpen(true);
    });

    QAction* run = runDock_->toggleViewAction();
    run->setObjectName("view_program_run");
    run->setText(tr("&Program run"));
    view->addAction(run);
    QAction* showJoints = jointsDock_->toggleViewAction();
    showJoints->setObjectName("view_joints");
    showJoints->setText(tr("&Joints"));
    view->addAction(showJoints);

    // Off at first: the view looks as it did before the shells until the operator asks.
    shells_ = new SlowDownShells(renderView_.get(), this);
    QAction* shells = view->addAction(tr("Slow-down shells"));
    shells->setObjectName("view_slow_down_shells");
    shells->setCheckable(true);
    shells->setChecked(renderView_->slowDownShellsShown());
    connect(shells, &QAction::toggled, this, [this](bool shown) {
        renderView_->setSlowDownShellsShown(shown);
        shells_->refresh();
    });
    // The robot's maximum is set back when a run ends.
    connect(runPanel_, &ProgramRunPanel::simulated, shells_, &SlowDownShells::refreshSoon);
    connect(runPanel_, &ProgramRunPanel::playbackFinished, shells_, &SlowDownShells::refreshSoon);
    view->addSeparator();
    view->addAction(tr("&Reset layout"), this, [this]() { resetLayout(); })
        ->setObjectName("view_reset_layout");
}

void PendantWindow::setRunPanelOpen(bool open) {
    // Collapsed, the dock is as high as its title bar, docked or floating.
    runPanel_->setVisible(open);
    runDock_->widget()->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
    if (!open) return;
    // The chart and the log get the room they ask for, but the page keeps half the window.
    const int wanted = runPanel_->sizeHint().height() + runDock_->height() - runPanel_->height();
    const int height = std::min(std::max(wanted, 260), std::max(this->height() / 2, 120));
    if (runDock_->isFloating()) {
        runDock_->resize(runDock_->width(), height);
    } else {
        resizeDocks({runDock_}, {height}, Qt::Vertical);
    }
}

bool PendantWindow::isRunPanelOpen() const { return !runPanel_->isHidden(); }

void PendantWindow::resetLayout() {
    const struct {
        QDockWidget* dock;
        Qt::DockWidgetArea area;
        bool shown;
    } docks[] = {{runDock_, Qt::BottomDockWidgetArea, true},
                 {jointsDock_, Qt::RightDockWidgetArea, false}};
    for (const auto& d : docks) {
        d.dock->setFloating(false);
        // Taken out and added again: back in its own area, whichever it was dragged to.
        removeDockWidget(d.dock);
        addDockWidget(d.area, d.dock);
        d.dock->setVisible(d.shown);
    }
    setRunPanelOpen(false);
    splitter_->setSizes({kTreeWidth, std::max(splitter_->width() - kTreeWidth, 1)});
}

}  // namespace host
}  // namespace quarvel
