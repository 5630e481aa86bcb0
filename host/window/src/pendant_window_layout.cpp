// The window's panels: the docks of the run and joints panels, kept on the screen when they
// float (the run panel clear of the status line too), the run panel opened and collapsed by
// its title bar, the View menu, and the layout the window starts with and goes back to.

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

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
//
// `clear`, when given, is a part of the window the dock never covers while it floats (the
// status line, where the zone check's verdict is read): the dock goes above it, or below it,
// where the screen has the room, and is made lower to fit above it where neither has.
class KeepOnScreen : public QObject {
public:
    KeepOnScreen(QDockWidget* dock, QWidget* window, QWidget* clear = nullptr)
        : QObject(dock), dock_(dock), window_(window), clear_(clear) {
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
        const QRect keepClear = clearArea();
        if (area.contains(frame) && !frame.intersects(keepClear)) return;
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
        int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - whole.height()));
        if (QRect(QPoint(x, y), whole).intersects(keepClear)) y = clearOf(keepClear, area, margins);
        if (QPoint(x, y) != frame.topLeft()) dock_->move(x, y);
        clamping_ = false;
    }

    // The part of the screen the dock keeps clear of, in global coordinates; empty if none.
    QRect clearArea() const {
        if (!clear_ || !clear_->isVisible()) return QRect();
        return QRect(clear_->mapToGlobal(QPoint(0, 0)), clear_->size());
    }

    // The top of the dock's frame above `keepClear`, or below it, within `area`; the dock is
    // made lower to fit above it when neither has the room for it as it is.
    int clearOf(const QRect& keepClear, const QRect& area, const QSize& margins) {
        const int height = dock_->height() + margins.height();
        if (keepClear.top() - area.top() >= height) return keepClear.top() - height;
        if (area.bottom() - keepClear.bottom() >= height) return keepClear.bottom() + 1;
        const int room = keepClear.top() - area.top() - margins.height();
        if (room >= dock_->minimumHeight()) dock_->resize(dock_->width(), room);
        return area.top();
    }

    QDockWidget* dock_;
    QWidget* window_;
    QWidget* clear_;
    bool clamping_ = false;
};

// A click on a docked panel's title bar opens or collapses the panel (`toggle`); a double
// click counts as one click and never floats the panel (it floats by dragging its title or
// by its float button).
class TitleClickOpens : public QObject {
public:
    TitleClickOpens(QDockWidget* dock, std::function<void()> toggle)
        : QObject(dock), dock_(dock), toggle_(std::move(toggle)) {
        dock->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dock_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                pressed_ = mouse->button() == Qt::LeftButton && onTitle(mouse->pos());
                pressedAt_ = mouse->globalPos();
                return false;  // the dock's own handling: dragging it out
            }
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // Floating, a double click docks the panel again, as the dock does.
                if (dock_->isFloating() || !onTitle(mouse->pos())) return false;
                // The second press of a double click: one click with the first, which has
                // counted already when it came just before. Its release counts for nothing.
                pressed_ = false;
                const bool counted =
                    clicked_.isValid() && clicked_.elapsed() <= QApplication::doubleClickInterval();
                if (!counted) click();
                return true;
            }
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                const bool click = pressed_ && mouse->button() == Qt::LeftButton &&
                                   !dock_->isFloating() && onTitle(mouse->pos()) &&
                                   (mouse->globalPos() - pressedAt_).manhattanLength() <
                                       QApplication::startDragDistance();
                pressed_ = false;
                if (click) this->click();
                return false;
            }
            default:
                return false;
        }
    }

private:
    void click() {
        clicked_.start();
        toggle_();
    }

    // Above the panel's widget: the title bar the dock draws.
    bool onTitle(const QPoint& pos) const {
        return dock_->rect().contains(pos) && (!dock_->widget() || pos.y() < dock_->widget()->y());
    }

    QDockWidget* dock_;
    std::function<void()> toggle_;
    bool pressed_ = false;
    QPoint pressedAt_;
    QElapsedTimer clicked_;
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
    // Closable: View > Program run shows and hides it, as the Joints panel.
    runDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                          QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::BottomDockWidgetArea, runDock_);
    new KeepOnScreen(runDock_, this, statusBar());
    // Its title bar opens it with the last run and collapses it again.
    new TitleClickOpens(runDock_, [this]() { setRunPanelOpen(!isRunPanelOpen()); });
    // Floating, it is a window of its own with its chart and log, never a title strip.
    connect(runDock_, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating) setRunPanelOpen(true);
    });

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
    // Shown from the menu, it is open, with the last run where there is one.
    connect(run, &QAction::triggered, this, [this](bool shown) {
        if (shown) setRunPanelOpen(true);
    });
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
    // Collapsed, the dock is as high as its title bar; floating, it stays open.
    if (!open && runDock_->isFloating()) return;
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
