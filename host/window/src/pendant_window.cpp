#include "quarvel/host/window/pendant_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include "quarvel/host/window/arm_tcp_pose.h"
#include "quarvel/host/window/display_units.h"
#include "quarvel/host/window/file_dialog.h"
#include "quarvel/host/window/frames_dialog.h"
#include "quarvel/host/window/joints_panel.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/program_check_dialog.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"
#include "quarvel/host/window/slow_down_shells.h"
#include "quarvel/host/window/zone_check_dialog.h"
#include "quarvel/host/window/zone_verdicts.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarvel {
namespace host {
namespace {

// The current row of every list on a page, to make current again once the page has been
// filled anew: by row, as long as the list has as many rows as before.
class PageSelection {
public:
    explicit PageSelection(QWidget* page) {
        if (page == nullptr) return;
        for (QListWidget* list : page->findChildren<QListWidget*>()) {
            rows_.push_back({list, list->currentRow(), list->count()});
        }
    }
    void restore() const {
        for (const Row& row : rows_) {
            if (row.list && row.list->count() == row.count && row.current >= 0 &&
                row.list->currentRow() != row.current) {
                row.list->setCurrentRow(row.current);
            }
        }
    }

private:
    struct Row {
        QPointer<QListWidget> list;
        int current;
        int count;
    };
    std::vector<Row> rows_;
};

}  // namespace

PendantWindow::PendantWindow(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                             const QString& path, int unit, QWidget* parent)
    : QMainWindow(parent),
      host_(host),
      renderView_(std::make_shared<RenderView3D>()),
      keyboards_(std::make_shared<PendantKeyboardManager>()) {
    setObjectName("pendant_window");
    splitter_ = new QSplitter(this);
    auto* splitter = splitter_;
    splitter->setObjectName("main_splitter");
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName("installation_tree");
    tree_->setHeaderLabel(tr("Installation"));
    tree_->setMinimumWidth(120);
    // The page keeps its form's size: on a screen smaller than the form it scrolls, so
    // that every field stays reachable and nothing is squeezed or cut off.
    auto* scroll = new QScrollArea(splitter);
    scroll->setObjectName("page_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pages_ = new QStackedWidget();
    pages_->setObjectName("node_pages");
    scroll->setWidget(pages_);
    auto* none = new QLabel(tr("Select a node of the installation."), pages_);
    none->setAlignment(Qt::AlignCenter);
    pages_->addWidget(none);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);
    runPanel_ = new ProgramRunPanel(this);
    connect(runPanel_, &ProgramRunPanel::failed, this,
            [this](const QString& message) { showError(tr("Run program"), message); });
    // glibc keeps what the program frees for its own later use, in every arena a thread has
    // used: over a long day of pages, unit switches and runs the resident memory climbed
    // while the heap in use stayed the same. Trimmed after the events that free the most,
    // once their deferred deletions have run; several in a row trim once.
    trim_ = new QTimer(this);
    trim_->setSingleShot(true);
    trim_->setInterval(200);
    connect(trim_, &QTimer::timeout, this, []() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
    connect(runPanel_, &ProgramRunPanel::playbackFinished, this,
            [this]() { giveMemoryBackSoon(); });
    // The number of runs kept is the installation's: a change is one to save.
    connect(runPanel_, &ProgramRunPanel::runsKeptChanged, this, [this]() { refreshTitle(); });
    status_ = new QLabel(this);
    status_->setObjectName("status_line");
    statusBar()->addWidget(status_, 1);
    checkStatus_ = new QLabel(this);
    checkStatus_->setObjectName("check_status");
    statusBar()->addPermanentWidget(checkStatus_);
    verdicts_ = new ZoneVerdicts(this);
    connect(verdicts_, &ZoneVerdicts::statusChanged, checkStatus_, &QLabel::setText);
    // The zones that did not hold, outlined in red in the 3D view with their row's cause.
    connect(verdicts_, &ZoneVerdicts::failedChanged, this, [this]() {
        std::vector<RenderView3D::FailedZoneOutline> outlines;
        for (const ZoneVerdicts::Failed& failed : verdicts_->failed()) {
            if (failed.pose.empty()) continue;  // a zone the program leaves out has no box
            outlines.push_back(
                {failed.pose, {failed.size[0], failed.size[1], failed.size[2]}, failed.cause});
        }
        renderView_->setFailedZones(std::move(outlines));
    });

    auto* menu = menuBar()->addMenu(tr("&Installation"));
    menu->addAction(tr("&Open..."), this,
                    [this]() {
                        const QString file =
                            chooseFile(this, tr("Open installation"), path_,
                                       tr("Installations (*.json)"), QFileDialog::AcceptOpen);
                        if (!file.isEmpty()) openFile(file);
                    })
        ->setShortcut(QKeySequence::Open);
    menu->addAction(tr("&Save"), this, [this]() { save(); })->setShortcut(QKeySequence::Save);
    menu->addAction(tr("Save &as..."), this, [this]() {
        const QString file = chooseFile(this, tr("Save installation"), path_,
                                        tr("Installations (*.json)"), QFileDialog::AcceptSave);
        if (!file.isEmpty()) saveAs(file);
    });
    menu->addSeparator();
    menu->addAction(tr("&Frames..."), this, [this]() { showFramesDialog(); });
    menu->addAction(tr("&Check zones..."), this, [this]() { showZoneCheck(); });
    QAction* automatic = menu->addAction(tr("Check &after every change"));
    automatic->setObjectName("check_automatically");
    automatic->setCheckable(true);
    connect(automatic, &QAction::toggled, verdicts_, &ZoneVerdicts::setAutomatic);
    auto* units = menu->addMenu(tr("&Units"));
    auto* group = new QActionGroup(this);
    for (int u : {0, 1}) {
        QAction* action = units->addAction(u == 0 ? tr("Millimetres") : tr("Inches"));
        action->setObjectName(u == 0 ? "unit_mm" : "unit_in");
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, u]() { setUnit(u); });
    }
    menu->addSeparator();
    menu->addAction(tr("&Quit"), this, &QWidget::close)->setShortcut(QKeySequence::Quit);
    auto* programMenu = menuBar()->addMenu(tr("&Program"));
    programMenu->addAction(tr("&Run program..."), this, [this]() {
        const QString file = chooseFile(this, tr("Run program"), QString(), tr("Programs (*.json)"),
                                        QFileDialog::AcceptOpen);
        if (!file.isEmpty()) runProgram(file);
    });
    programMenu
        ->addAction(tr("&Check program..."), this,
                    [this]() {
                        if (ProgramCheckDialog* dialog = showProgramCheck()) {
                            dialog->chooseProgram();
                        }
                    })
        ->setObjectName("check_program");

    arrangePanels(menuBar()->addMenu(tr("&View")));

    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectNode(current == nodeItem_ ? 0 : -1); });

    // Before the first page is built: a page looks the source up when it is made.
    tcpPose_ = std::make_shared<ArmTcpPose>(renderView_.get());
    tcpPoseRegistration_ = host_.context().RegisterService(
        cppmicroservices::MakeInterfaceMap<lumo::tarv_sdk::TcpPoseSource>(tcpPose_));

    if (document && (unit == 0 || unit == 1)) {
        document->unit = unit;
    }
    if (document) load(std::move(document), path);
    // A pendant's screen: 1280 x 800, or the screen's room when it has less.
    QSize size(1280, 800);
    if (const QScreen* shown = screen()) {
        size = size.boundedTo(shown->availableGeometry().size());
    }
    resize(size);
}

std::unique_ptr<PendantWindow> PendantWindow::forFile(PluginHost& host, const QString& path,
                                                      int unit) {
    auto document = std::make_shared<InstallationDocument>();
    QString problem;
    if (!path.isEmpty()) {
        try {
            *document = InstallationDocument::load(path.toStdString());
        } catch (const std::exception& e) {
            problem = QString::fromStdString(e.what());
        }
    }
    auto window =
        std::make_unique<PendantWindow>(host, document, problem.isEmpty() ? path : QString(), unit);
    if (!problem.isEmpty()) {
        // After the window is shown, so that the box comes up over it.
        PendantWindow* shown = window.get();
        QTimer::singleShot(
            0, shown, [shown, problem]() { shown->showError(tr("Open installation"), problem); });
    }
    return window;
}

PendantWindow::~PendantWindow() {
    // A run still going on ends here, while the installation it runs against still exists.
    runPanel_->stopNow(ProgramRunPanel::Shown::Nothing);
    // The page hands the 3D view back while the installation still exists.
    pages_->setCurrentIndex(0);
    renderView_->release();
    // Another window of the same plug-in host must not find this one's arm.
    tcpPoseRegistration_.Unregister();
}

bool PendantWindow::load(std::shared_ptr<InstallationDocument> document, const QString& path) {
    // The page being opened fills the 3D view as it opens: the current page lets go of it
    // first, and gets it back when the new installation cannot be opened.
    const bool wasOpen = nodeOpen_;
    closeNodePage();
    renderView_->reset(document);
    std::shared_ptr<OpenInstallation> next;
    try {
        next = host_.open(document, HostServices{renderView_, keyboards_});
    } catch (const std::exception& e) {
        renderView_->reset(installation_ ? installation_->document : nullptr);
        if (installation_ && wasOpen) {
            openNodePage();
        }
        const QString problem = QString::fromStdString(e.what());
        showError(tr("Open installation"),
                  path.isEmpty() ? problem : tr("%1: %2").arg(path, problem));
        return false;
    }

    runPanel_->setInstallation({}, renderView_.get());
    if (installation_) {
        pages_->removeWidget(installation_->container.get());
    }
    tree_->clear();
    nodeItem_ = nullptr;
    installation_ = std::move(next);
    // The zone the page shows, named in its panel's title, is the one whose slow-down shell
    // stands out: followed as the page's current row changes, and after a change (a rename,
    // once the page has shown the new name).
    const auto followShownZone = [this]() {
        const auto* name = installation_
                               ? installation_->container->findChild<QLabel*>("lbl_properties_name")
                               : nullptr;
        renderView_->setSelectedZone(name ? name->text().toStdString() : std::string());
    };
    installation_->dataModel->onChange = [this, followShownZone]() {
        refreshTitle();
        verdicts_->changed();
        shells_->refreshSoon();
        QTimer::singleShot(0, this, followShownZone);
    };
    if (auto* zones = installation_->container->findChild<QListWidget*>("lsw_markers")) {
        connect(zones, &QListWidget::currentRowChanged, this, followShownZone);
    }
    verdicts_->setInstallation(
        [installation = std::weak_ptr<OpenInstallation>(installation_)]() {
            const auto open = installation.lock();
            return open ? open->generateScript().text() : std::string();
        },
        installation_->document);
    shells_->setInstallation(installation_);
    runPanel_->setInstallation(installation_, renderView_.get());
    runPanel_->setUnit(installation_->document->unit);
    findChild<JointsPanel*>()->setView(renderView_.get());
    // The page's own form has its margins; the window's splitter frames it already.
    if (QLayout* holder = installation_->container->layout())
        holder->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(installation_->container.get());
    path_ = path;
    saved_ = installation_->document->toJson();

    nodeItem_ = new QTreeWidgetItem(tree_);
    nodeItem_->setText(0, QString::fromStdString(host_.service()->getTitle()));
    nodeItem_->setIcon(0, QIcon(QString::fromStdString(host_.service()->getIcon())));
    // The host opens the node when its entry is selected; `open` did that already.
    nodeOpen_ = true;
    {
        const QSignalBlocker blocker(tree_);
        tree_->setCurrentItem(nodeItem_);
    }
    pages_->setCurrentWidget(installation_->container.get());
    for (QAction* action : findChildren<QAction*>()) {
        if (action->objectName() == "unit_mm")
            action->setChecked(installation_->document->unit == 0);
        if (action->objectName() == "unit_in")
            action->setChecked(installation_->document->unit == 1);
    }
    refreshTitle();
    // The installation replaced is gone once its deferred deletions have run.
    giveMemoryBackSoon();
    return true;
}

void PendantWindow::openNodePage() {
    if (!installation_ || nodeOpen_) return;
    pages_->setCurrentWidget(installation_->container.get());
    nodeOpen_ = true;
    callNode(tr("Open the node"), [this]() { installation_->node->openView(); });
}

void PendantWindow::closeNodePage() {
    if (!installation_ || !nodeOpen_) return;
    nodeOpen_ = false;
    callNode(tr("Close the node"), [this]() { installation_->node->closeView(); });
    // Hiding the page hands the 3D view back.
    pages_->setCurrentIndex(0);
    giveMemoryBackSoon();
}

void PendantWindow::giveMemoryBackSoon() { trim_->start(); }

bool PendantWindow::callNode(const QString& what, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        showError(what, QString::fromStdString(e.what()));
    } catch (...) {
        showError(what, tr("unknown exception"));
    }
    return false;
}

bool PendantWindow::refuseWhileSimulating(const QString& what) {
    if (!runPanel_->isSimulating()) return false;
    showError(what, tr("A program is being simulated; try again when it has finished."));
    return true;
}

bool PendantWindow::runProgram(const QString& path) {
    if (refuseWhileSimulating(tr("Run program"))) return false;
    return runPanel_->run(path);
}

void PendantWindow::selectNode(int index) {
    if (index == 0) {
        openNodePage();
    } else {
        closeNodePage();
    }
}

bool PendantWindow::openFile(const QString& path) {
    if (refuseWhileSimulating(tr("Open installation"))) return false;
    std::shared_ptr<InstallationDocument> document;
    const auto read = [&]() {
        try {
            document = std::make_shared<InstallationDocument>(
                InstallationDocument::load(path.toStdString()));
            return true;
        } catch (const std::exception& e) {
            showError(tr("Open installation"), QString::fromStdString(e.what()));
            return false;
        }
    };
    // Read first, so that a file that cannot be opened asks nothing.
    if (!read()) return false;
    const bool modified = isModified();
    if (!settleUnsavedChanges()) return false;
    // The changes may have been saved into the very file being opened: open what it holds now.
    if (modified && !read()) return false;
    return load(std::move(document), path);
}

bool PendantWindow::save() {
    if (path_.isEmpty()) {
        const QString file = chooseFile(this, tr("Save installation"), QString(),
                                        tr("Installations (*.json)"), QFileDialog::AcceptSave);
        return !file.isEmpty() && saveAs(file);
    }
    return saveAs(path_);
}

bool PendantWindow::saveAs(const QString& path) {
    if (!installation_) return false;
    try {
        installation_->document->save(path.toStdString());
    } catch (const std::exception& e) {
        showError(tr("Save installation"), QString::fromStdString(e.what()));
        return false;
    }
    path_ = path;
    saved_ = installation_->document->toJson();
    refreshTitle();
    return true;
}

void PendantWindow::setUnit(int unit) {
    if (!installation_ || installation_->document->unit == unit) return;
    installation_->document->unit = unit;
    runPanel_->setUnit(unit);
    shells_->refreshSoon();
    // The page reads the unit when it is opened: open it again so the operator sees it now,
    // with the rows the operator had selected current again.
    if (nodeOpen_) {
        const PageSelection selection(installation_->container.get());
        callNode(tr("Units"), [this]() {
            installation_->node->closeView();
            installation_->node->openView();
        });
        selection.restore();
        giveMemoryBackSoon();
    }
    refreshTitle();
}

bool PendantWindow::isModified() const {
    return installation_ && installation_->document->toJson() != saved_;
}

void PendantWindow::refreshTitle() {
    const QString file = path_.isEmpty() ? tr("(new installation)") : path_;
    setWindowTitle(tr("Quarvel pendant - %1[*]").arg(file));
    setWindowModified(isModified());
    const DisplayUnit unit{installation_ ? installation_->document->unit : 0};
    status_->setText(tr("Unit: %1 (%2, %3)    Installation: %4")
                         .arg(unit.inches() ? tr("inches") : tr("millimetres"), unit.length(),
                              unit.speed(), file));
}

void PendantWindow::showError(const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName("error_box");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

ZoneCheckDialog* PendantWindow::showZoneCheck() {
    if (!installation_) return nullptr;
    // The fragment as the node writes it now, checked on a worker thread of the dialog.
    auto* dialog = new ZoneCheckDialog(installation_->generateScript().text(),
                                       *installation_->document, keyboards_, this);
    dialog->setObjectName("zone_check_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A check finished after another installation was opened is not this one's: neither its
    // verdict nor its robot may reach the new installation.
    const std::shared_ptr<InstallationDocument> document = installation_->document;
    connect(dialog, &ZoneCheckDialog::checkFinished, this, [this, dialog, document]() {
        if (!installation_ || installation_->document != document) return;
        verdicts_->showReport(dialog->script(), dialog->figures(), dialog->report());
    });
    dialog->show();
    return dialog;
}

ProgramCheckDialog* PendantWindow::showProgramCheck() {
    if (!installation_) return nullptr;
    // The fragment as the node writes it now, checked on the dialog's worker threads.
    auto* dialog = new ProgramCheckDialog(installation_->generateScript().text(),
                                          *installation_->document, keyboards_, this);
    dialog->setObjectName("program_check_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The verdict in the view, as for the zone check, while the installation is the same.
    const std::shared_ptr<InstallationDocument> document = installation_->document;
    connect(dialog, &ProgramCheckDialog::checkFinished, this, [this, dialog, document]() {
        if (!installation_ || installation_->document != document) return;
        verdicts_->showProgramReport(dialog->script(), dialog->checked());
    });
    dialog->show();
    return dialog;
}

void PendantWindow::showFramesDialog() {
    if (!installation_) return;
    const std::shared_ptr<InstallationDocument> document = installation_->document;
    auto* dialog = new FramesDialog(document, keyboards_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FramesDialog::moved, this, [this, document]() {
        if (!installation_ || installation_->document != document) return;
        renderView_->refreshFrames();
        // Open the page again, as when the operator comes back to it, so that it shows the
        // frames as they are now. Its lists come back with their last row current: the
        // rows the operator had selected are made current again.
        if (nodeOpen_) {
            const PageSelection selection(installation_->container.get());
            callNode(tr("Frames"), [this]() {
                installation_->node->closeView();
                installation_->node->openView();
            });
            selection.restore();
            giveMemoryBackSoon();
        }
        refreshTitle();
        verdicts_->changed();
    });
    dialog->open();
}

bool PendantWindow::settleUnsavedChanges() {
    if (!isModified()) return true;
    QMessageBox box(QMessageBox::Question, tr("Unsaved changes"),
                    tr("The installation has unsaved changes. Save them?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName("unsaved_box");
    const int answer = box.exec();
    return !(answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save()));
}

void PendantWindow::closeEvent(QCloseEvent* event) {
    if (!settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    // A run still going on is cancelled here: it stops at its next control cycle, with the
    // host's reset at that moment. The window goes at once: what ran is written to the log
    // and the chart, not drawn into the 3D view nobody sees any more.
    runPanel_->stopNow(ProgramRunPanel::Shown::LogAndChart);
    event->accept();
}

}  // namespace host
}  // namespace quarvel
