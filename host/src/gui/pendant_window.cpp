/*
 * Runs the main window around one open installation, whose page, 3D view and keyboard manager are
 * replaced together whenever another document is loaded. The constructor builds the widgets and
 * menus and then hands the first document to load(), which later file openings use too. Selecting
 * the tree entry opens or closes the node's page, with nodeOpen_ keeping the two calls paired.
 * Unsaved changes are found by comparing the document's JSON with a snapshot taken at load or
 * save, and that comparison drives the title and the question on closing.
 */
#include "gui/pendant_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "gui/joints_panel.h"
#include "gui/keypad_dialog.h"
#include "gui/render_view3d.h"
#include "gui/run_panel.h"
#include "gui/zone_check_dialog.h"

namespace quarvel {
namespace host {

// A unit of 0 or 1 overrides the document's own; other values leave it alone. The override comes
// before load(), so it is part of the snapshot and does not count as an unsaved change. load()
// must come after the widgets and menus, because it uses the tree, the pages, the panels and the
// unit actions.
PendantWindow::PendantWindow(PluginHost& host, std::shared_ptr<InstallationDocument> document,
                             const QString& path, int unit, QWidget* parent)
    : QMainWindow(parent), host_(host) {
    setObjectName("pendant_window");
    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName("installation_tree");
    tree_->setHeaderLabel(tr("Installation"));
    tree_->setMinimumWidth(180);
    pages_ = new QStackedWidget(splitter);
    pages_->setObjectName("node_pages");
    auto* none = new QLabel(tr("Select a node of the installation."), pages_);
    none->setAlignment(Qt::AlignCenter);
    // This placeholder must stay page 0: load(), selectNode() and the destructor switch to that
    // index when no node page should show.
    pages_->addWidget(none);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    runPanel_ = new ProgramRunPanel(this);
    auto* dock = new QDockWidget(tr("Program run"), this);
    dock->setObjectName("program_dock");
    dock->setWidget(runPanel_);
    // The closable feature is left out, so the operator can move or float this dock but has no
    // button to close it.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    auto* joints = new QDockWidget(tr("Joints"), this);
    joints->setObjectName("joints_dock");
    joints->setWidget(new JointsPanel(joints));
    addDockWidget(Qt::RightDockWidgetArea, joints);
    joints->hide();
    connect(runPanel_, &ProgramRunPanel::failed, this,
            [this](const QString& message) { showError(tr("Run program"), message); });
    status_ = new QLabel(this);
    status_->setObjectName("status_line");
    statusBar()->addWidget(status_, 1);

    auto* menu = menuBar()->addMenu(tr("&Installation"));
    menu->addAction(tr("&Open..."), this,
                    [this]() {
                        const QString file = QFileDialog::getOpenFileName(
                            this, tr("Open installation"), path_, tr("Installations (*.json)"));
                        if (!file.isEmpty()) openFile(file);
                    })
        ->setShortcut(QKeySequence::Open);
    menu->addAction(tr("&Save"), this, [this]() { save(); })->setShortcut(QKeySequence::Save);
    menu->addAction(tr("Save &as..."), this, [this]() {
        const QString file = QFileDialog::getSaveFileName(this, tr("Save installation"), path_,
                                                          tr("Installations (*.json)"));
        if (!file.isEmpty()) saveAs(file);
    });
    menu->addSeparator();
    menu->addAction(tr("&Frames..."), this, [this]() { showFramesDialog(); });
    menu->addAction(tr("&Check zones..."), this, [this]() { showZoneCheck(); });
    auto* units = menu->addMenu(tr("&Units"));
    auto* group = new QActionGroup(this);
    for (int u : {0, 1}) {
        QAction* action = units->addAction(u == 0 ? tr("Millimetres") : tr("Inches"));
        action->setObjectName(u == 0 ? "unit_mm" : "unit_in");
        action->setCheckable(true);
        group->addAction(action);
        // triggered fires on a user's choice but not on setChecked(), so load() can update the
        // check marks without calling setUnit().
        connect(action, &QAction::triggered, this, [this, u]() { setUnit(u); });
    }
    menu->addSeparator();
    menu->addAction(tr("&Quit"), this, &QWidget::close)->setShortcut(QKeySequence::Quit);
    auto* programMenu = menuBar()->addMenu(tr("&Program"));
    programMenu->addAction(tr("&Run program..."), this, [this]() {
        const QString file = QFileDialog::getOpenFileName(this, tr("Run program"), QString(),
                                                          tr("Programs (*.json)"));
        if (!file.isEmpty()) runProgram(file);
    });

    menuBar()->addMenu(tr("&View"))->addAction(joints->toggleViewAction());

    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectNode(current == nodeItem_ ? 0 : -1); });

    if (unit == 0 || unit == 1) {
        document->unit = unit;
    }
    load(std::move(document), path);
    resize(1440, 1130);
}

// The body runs before the members are destroyed, so installation_ is still alive here. The child
// widgets go later still, in the base class destructors, which is why pages_ can be used.
PendantWindow::~PendantWindow() {
    // The page hands the 3D view back while the installation still exists.
    pages_->setCurrentIndex(0);
}

// Returns null without an installation or when its renderer is of another type. The installation
// holds the view, so the pointer must be fetched again after each load().
RenderView3D* PendantWindow::renderView() const {
    if (!installation_) return nullptr;
    return dynamic_cast<RenderView3D*>(installation_->viewApi->ui->interaction->render.get());
}

PendantKeyboardManager* PendantWindow::keyboards() const {
    if (!installation_) return nullptr;
    return dynamic_cast<PendantKeyboardManager*>(
        installation_->viewApi->ui->interaction->keyboards.get());
}

// Replaces the current installation in a fixed order: close the node's view, detach the panel and
// the page, open the new document, then connect everything to it. nodeOpen_ is cleared before the
// tree, because clearing the tree can run selectNode(-1), which would otherwise close the view a
// second time.
void PendantWindow::load(std::shared_ptr<InstallationDocument> document, const QString& path) {
    if (installation_ && nodeOpen_) {
        installation_->node->closeView();
    }
    nodeOpen_ = false;
    if (installation_) {
        runPanel_->setInstallation(nullptr, nullptr);
        pages_->setCurrentIndex(0);
        // removeWidget() takes the page out of the stack without deleting it; the container
        // remains the installation's to release.
        pages_->removeWidget(installation_->container.get());
    }
    tree_->clear();
    nodeItem_ = nullptr;
    // The right-hand side is evaluated first, so the old installation stays alive until the new
    // one has been opened. A document without a robot gets the built-in one.
    installation_ = host_.open(std::move(document), [](OpenInstallation& inst) {
        inst.viewApi->ui->interaction->keyboards = std::make_shared<PendantKeyboardManager>();
        auto view = std::make_shared<RenderView3D>();
        view->setFrames(inst.document->features);
        view->setRobot(inst.document->robot.value_or(builtInRobot()));
        inst.viewApi->ui->interaction->render = view;
    });
    installation_->dataModel->onChange = [this]() { refreshTitle(); };
    runPanel_->setInstallation(installation_.get(), renderView());
    findChild<JointsPanel*>()->setView(renderView());
    pages_->addWidget(installation_->container.get());
    path_ = path;
    // Taken after the node has been opened, so anything written to the document while opening
    // belongs to the baseline and does not show as a change.
    saved_ = installation_->document->toJson();

    nodeItem_ = new QTreeWidgetItem(tree_);
    nodeItem_->setText(0, QString::fromStdString(host_.service()->getTitle()));
    nodeItem_->setIcon(0, QIcon(QString::fromStdString(host_.service()->getIcon())));
    // The host opens the node when its entry is selected; `open` did that already.
    nodeOpen_ = true;
    {
        // Muting the tree lets the entry appear selected without running selectNode().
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
}

bool PendantWindow::runProgram(const QString& path) { return runPanel_->run(path); }

// Index 0 opens the node and any other value closes it. Repeated calls do nothing, since nodeOpen_
// already matches the request.
void PendantWindow::selectNode(int index) {
    if (!installation_) return;
    if (index == 0) {
        if (!nodeOpen_) {
            pages_->setCurrentWidget(installation_->container.get());
            installation_->node->openView();
            nodeOpen_ = true;
        }
    } else if (nodeOpen_) {
        installation_->node->closeView();
        nodeOpen_ = false;
        pages_->setCurrentIndex(0);
    }
}

// The file is read completely before load() touches anything, so a file that fails to load leaves
// the current installation open and unchanged.
bool PendantWindow::openFile(const QString& path) {
    std::shared_ptr<InstallationDocument> document;
    try {
        document =
            std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString()));
    } catch (const std::exception& e) {
        showError(tr("Open installation"), QString::fromStdString(e.what()));
        return false;
    }
    load(std::move(document), path);
    return true;
}

// Returns false when the operator cancels the file dialog or the write fails; closeEvent() depends
// on that to keep the window open.
bool PendantWindow::save() {
    if (path_.isEmpty()) {
        const QString file = QFileDialog::getSaveFileName(this, tr("Save installation"), QString(),
                                                          tr("Installations (*.json)"));
        return !file.isEmpty() && saveAs(file);
    }
    return saveAs(path_);
}

// The path and the snapshot change only after a successful write. After a failure the document
// keeps its old path and still counts as modified.
bool PendantWindow::saveAs(const QString& path) {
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
    // The page reads the unit when it is opened: open it again so the operator sees it now.
    if (nodeOpen_) {
        installation_->node->closeView();
        installation_->node->openView();
    }
    refreshTitle();
}

// Compares content instead of keeping a flag, so switching the unit to inches and back to
// millimetres leaves the document unmodified.
bool PendantWindow::isModified() const {
    return installation_ && installation_->document->toJson() != saved_;
}

void PendantWindow::refreshTitle() {
    const QString file = path_.isEmpty() ? tr("(new installation)") : path_;
    // Qt shows the [*] mark as an asterisk only while the window is flagged as modified, which the
    // next call sets.
    setWindowTitle(tr("Quarvel pendant - %1[*]").arg(file));
    setWindowModified(isModified());
    const int unit = installation_ ? installation_->document->unit : 0;
    // Both values are passed in one arg() call, so a "%1" or "%2" inside the file path is not
    // taken for a placeholder.
    status_->setText(
        tr("Unit: %1    Installation: %2").arg(unit == 1 ? tr("inches") : tr("millimetres"), file));
}

// open() returns at once, so callers carry on while the message is still showing. The box
// therefore lives on the heap and deletes itself when closed.
void PendantWindow::showError(const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName("error_box");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The script is generated anew on each call, so the check sees the current state of the node. The
// returned dialog deletes itself on closing, so callers must not keep the pointer beyond that.
ZoneCheckDialog* PendantWindow::showZoneCheck() {
    if (!installation_) return nullptr;
    // The fragment as the node writes it now, checked on a worker thread of the dialog.
    auto* dialog =
        new ZoneCheckDialog(installation_->generateScript().text(), *installation_->document, this);
    dialog->setObjectName("zone_check_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->start();
    return dialog;
}

void PendantWindow::showFramesDialog() {
    if (!installation_) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName("frames_dialog");
    dialog->setWindowTitle(tr("Frames"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto& features = installation_->document->features;
    auto* table = new QTableWidget(static_cast<int>(features.size()), 7, dialog);
    table->setObjectName("frames_table");
    table->setHorizontalHeaderLabels(
        {tr("Frame"), "x (m)", "y (m)", "z (m)", "rx (rad)", "ry (rad)", "rz (rad)"});
    for (int r = 0; r < table->rowCount(); ++r) {
        auto* name = new QTableWidgetItem(QString::fromStdString(features[r].name));
        // Names are read-only because rows are matched to frames by position and the name is the
        // key for finding the live feature.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(r, 0, name);
        for (int c = 0; c < 6; ++c) {
            const double v =
                c < static_cast<int>(features[r].pose.size()) ? features[r].pose[c] : 0;
            table->setItem(r, c + 1, new QTableWidgetItem(QString::number(v, 'g', 10)));
        }
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, table]() {
        auto& frames = installation_->document->features;
        // The document is looked up again and the loop bounded by both sizes, since the dialog
        // does not block the event loop and the rows were built earlier.
        for (int r = 0; r < table->rowCount() && r < static_cast<int>(frames.size()); ++r) {
            std::vector<double> pose(6, 0.0);
            bool all = true;
            for (int c = 0; c < 6; ++c) {
                bool ok = false;
                pose[c] = table->item(r, c + 1)->text().toDouble(&ok);
                all = all && ok && std::isfinite(pose[c]);
            }
            if (!all) {
                showError(tr("Frames"), tr("Frame %1: every value must be a finite number.")
                                            .arg(QString::fromStdString(frames[r].name)));
                return;
            }
            if (pose != frames[r].pose) {
                frames[r].pose = pose;
                // A pose is held both in the document and in the installation's feature of the
                // same name, so the two are updated together; a frame without such a feature
                // changes in the document alone.
                if (auto feature = installation_->features->find(frames[r].name)) {
                    feature->setPose(pose);
                }
            }
        }
        if (RenderView3D* view = renderView()) {
            view->setFrames(frames);
        }
        refreshTitle();
        dialog->accept();
    });
    dialog->resize(640, 320);
    dialog->open();
}

// Uses the blocking exec() because the event must be accepted or ignored before this method
// returns. Discard closes without saving. Save closes only if save() succeeds, so a failed write
// or a cancelled file dialog keeps the window and its changes.
void PendantWindow::closeEvent(QCloseEvent* event) {
    if (!isModified()) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, tr("Unsaved changes"),
                    tr("The installation has unsaved changes. Save them?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName("unsaved_box");
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save())) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace host
}  // namespace quarvel
