// The pendant window's layout with the example installation: the selected zone's fields in
// view without scrolling on a 1280x800 screen, nothing cut off on a smaller one, the run
// panel collapsed until a run starts, floating panels kept on the screen, the View menu
// and Reset layout, the joints panel's width and its keypads, and the name keyboard's shift.

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>
#include <QtTest>
#include <cmath>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/joints_panel.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"
#include "quarvel/host/window/run_panel.h"

using namespace quarvel::host;

namespace {

// The keypad takes degrees while the joints are held in radians; this converts between them.
constexpr double kPi = 3.14159265358979323846;

QString sourceDir() { return qEnvironmentVariable("QUARVEL_SOURCE_DIR"); }

// Lets the window catch up before it is measured. processEvents() leaves deleteLater() requests
// pending when called outside an event loop, so these are delivered separately. It does not wait
// for timers that are not yet due, which is why some checks below poll with QTRY macros.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Where `widget` is, in `other`'s coordinates.
QRect rectIn(const QWidget* widget, const QWidget* other) {
    // mapTo() requires `other` to be an ancestor of `widget`. A field of 100x30 placed at 10,20 in
    // it gives the rectangle 10,20 100x30; a part cut off shows as a rectangle reaching outside
    // other->rect().
    return QRect(widget->mapTo(other, QPoint(0, 0)), widget->size());
}

// How the run panel was put away, and how it is brought back.
enum class Collapse { ResetLayout, TitleClick, ViewMenu };
enum class Reopen { TitleClick, TitleDoubleClick, ViewMenu };

// A click on a dock's title bar, left of its buttons.
void clickTitle(QDockWidget* dock, bool twice = false) {
    const QPoint at(40, std::max(1, dock->widget()->y() / 2));
    QTest::mouseClick(dock, Qt::LeftButton, Qt::NoModifier, at);
    if (twice) {
        // The second press of a double click comes as the double click.
        QTest::mouseDClick(dock, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dock, Qt::LeftButton, Qt::NoModifier, at);
    }
}

// The chart's curves and marks, point by point.
QList<QVector<QPointF>> chartSeries(ProgramRunPanel& panel) {
    QList<QVector<QPointF>> all;
    for (auto* series : panel.chart().chart()->series()) {
        all.append(static_cast<QtCharts::QXYSeries*>(series)->pointsVector());
    }
    return all;
}

// Where `widget` lies when it is not whole in the scroll area's viewport; empty when it is.
QString outsideViewport(const QWidget* widget, const QScrollArea* scroll) {
    const QRect shown = rectIn(widget, scroll->viewport());
    if (scroll->viewport()->rect().contains(shown)) return QString();
    return QString("%1 at %2,%3 %4x%5 outside the viewport %6x%7")
        .arg(widget->objectName())
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height())
        .arg(scroll->viewport()->width())
        .arg(scroll->viewport()->height());
}

// What was moved before View > Reset layout.
enum class Disturbance {
    RunPanelFloated,
    RunPanelOnTheLeft,
    JointsShownAndFloated,
    SplitterMoved,
    RunPanelOpened,
    RunPanelHidden
};

// Why `widget` does not show its whole text within its own bounds; empty when it does. A
// line edit's text must fit between its frame's insides, a label's on its lines: a label
// that wraps must be tall enough for its lines at its width, one that does not wide enough.
QString clippedText(const QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps two pixels either side of its text inside the contents.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
        const int needed = metrics.horizontalAdvance(edit->text());
        if (needed > room) {
            return QString("\"%1\" needs %2 px, has %3").arg(edit->text()).arg(needed).arg(room);
        }
        return QString();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty()) return QString();
        const QRect inside = label->contentsRect();
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height()) {
                return QString("\"%1\" needs %2 px high at %3 px wide, has %4")
                    .arg(label->text())
                    .arg(needed)
                    .arg(label->width())
                    .arg(label->height());
            }
            return QString();
        }
        int needed = 0;
        for (const QString& line : label->text().split('\n')) {
            needed = std::max(needed, metrics.horizontalAdvance(line));
        }
        if (needed > inside.width()) {
            return QString("\"%1\" needs %2 px, has %3")
                .arg(label->text())
                .arg(needed)
                .arg(inside.width());
        }
        return QString();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        const int needed = metrics.horizontalAdvance(button->text());
        if (needed > button->contentsRect().width()) {
            return QString("\"%1\" needs %2 px, has %3")
                .arg(button->text())
                .arg(needed)
                .arg(button->contentsRect().width());
        }
    }
    return QString();
}

// The plug-in's own catalogue, which its bundle installs when it starts: the bundle of the
// tests has started already, in English, so the test installs the catalogue itself.
class PluginCatalogue {
public:
    explicit PluginCatalogue(const QString& locale) {
        if (locale.isEmpty()) return;
        if (translator_.load(QLocale(locale), "quarvel", "_", ":/cube_speed_zone/translations"))
            QCoreApplication::installTranslator(&translator_);
    }
    ~PluginCatalogue() { QCoreApplication::removeTranslator(&translator_); }
    bool installed() const { return !translator_.isEmpty(); }

private:
    QTranslator translator_;
};

}  // namespace

Q_DECLARE_METATYPE(Disturbance)
Q_DECLARE_METATYPE(Collapse)
Q_DECLARE_METATYPE(Reopen)

class TestWindowLayout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void zoneFieldsInViewWithoutScrolling_data();
    void zoneFieldsInViewWithoutScrolling();
    void pageFieldsInsideThePageAtAnySize_data();
    void pageFieldsInsideThePageAtAnySize();
    void teachWorkflowReadableAtEverySize_data();
    void teachWorkflowReadableAtEverySize();
    void examplesOpenWithEveryZoneOnItsFrame_data();
    void examplesOpenWithEveryZoneOnItsFrame();
    void runPanelCollapsedUntilARunStarts();
    void floatingPanelStaysOnTheScreen_data();
    void floatingPanelStaysOnTheScreen();
    void resetLayoutPutsEverythingBack_data();
    void resetLayoutPutsEverythingBack();
    void viewMenuShowsAndHidesThePanels_data();
    void viewMenuShowsAndHidesThePanels();
    void runPanelOpensAgainWithItsLastRun_data();
    void runPanelOpensAgainWithItsLastRun();
    void runPanelFloatsOpenClearOfTheStatusLine();
    void jointsPanelKeepsItsWidthOverAJog();
    void jointFieldOpensTheKeypadWithItsLimits_data();
    void jointFieldOpensTheKeypadWithItsLimits();
    void nameKeyboardShiftActsOnceAndLocksOnADoubleTap_data();
    void nameKeyboardShiftActsOnceAndLocksOnADoubleTap();

private:
    // Opens the window on a copy of the example in the temporary directory, so that whatever is
    // written to its path leaves the source tree alone. QFile::copy does not overwrite, so an
    // earlier copy is removed first. The window is returned shown, sized and settled, ready to be
    // measured.
    std::unique_ptr<PendantWindow> openWindow(const QString& example = "installation.json",
                                              QSize size = QSize(1280, 800)) {
        const QString path = dir_->filePath(example);
        QFile::remove(path);
        QFile::copy(sourceDir() + "/examples/" + example, path);
        auto window = std::make_unique<PendantWindow>(
            testfiles::loadedBundle(),
            std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
            path);
        window->resize(size);
        window->show();
        settle();
        return window;
    }
    template <typename T = QWidget>
    static T* w(PendantWindow& window, const char* name) {
        // Gives null when no child has that name and type, so a caller should check the result
        // before using it.
        return window.findChild<T*>(name);
    }
    // The windows are locals of the test functions and are destroyed before cleanup() runs, so the
    // directory outlives the files' users.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestWindowLayout::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TestWindowLayout::cleanup() { dir_.reset(); }

void TestWindowLayout::zoneFieldsInViewWithoutScrolling_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("unit");
    // A pendant's screen. Smaller ones may scroll (the fonts decide): the next case.
    for (const QSize size : {QSize(1280, 800)}) {
        // The last column is the index given to setUnit(): 0 for millimetres, 1 for inches. Both
        // are tried because the texts differ in length and could change the layout.
        QTest::addRow("%dx%d, millimetres", size.width(), size.height()) << size << 0;
        QTest::addRow("%dx%d, inches", size.width(), size.height()) << size << 1;
    }
}

void TestWindowLayout::zoneFieldsInViewWithoutScrolling() {
    QFETCH(QSize, size);
    QFETCH(int, unit);
    auto window = openWindow("installation.json", size);
    window->setUnit(unit);
    settle();
    QCOMPARE(window->size(), size);
    QVERIFY(!window->isRunPanelOpen());
    auto* scroll = w<QScrollArea>(*window, "page_scroll");
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
    QWidget* page = w(*window, "ReduceInstallationNodeView");
    QVERIFY(page && page->isVisible());
    // A zone is selected, and its page shows it.
    QVERIFY(!w<QLabel>(*window, "lbl_properties_name")->text().isEmpty());
    // The six faces, the speed, the colour and the braking group, whole, in the scroll area's
    // viewport as it opens, and so in the window.
    for (const char* name :
         {"le_x_minus", "le_x_plus", "le_y_minus", "le_y_plus", "le_z_minus", "le_z_plus",
          "le_tcp_speed", "cmb_color", "chk_disable", "frm_monitor"}) {
        QWidget* field = w(*window, name);
        QVERIFY2(field && field->isVisible(), name);
        const QString outside = outsideViewport(field, scroll);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QVERIFY2(window->rect().contains(rectIn(field, window.get())), name);
    }
}

void TestWindowLayout::pageFieldsInsideThePageAtAnySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("jointsShown");
    QTest::newRow("1280x800") << QSize(1280, 800) << false;
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    // The joints panel takes width from the page, so these two rows squeeze the page more than the
    // same sizes without it; 1024x768 with the joints is the tightest.
    QTest::newRow("1280x800, joints shown") << QSize(1280, 800) << true;
    QTest::newRow("1024x768, joints shown") << QSize(1024, 768) << true;
}

void TestWindowLayout::pageFieldsInsideThePageAtAnySize() {
    QFETCH(QSize, size);
    QFETCH(bool, jointsShown);
    auto window = openWindow("installation.json", size);
    window->jointsDock()->setVisible(jointsShown);
    settle();
    QCOMPARE(window->size(), size);
    QWidget* page = w(*window, "ReduceInstallationNodeView");
    auto* scroll = w<QScrollArea>(*window, "page_scroll");
    // Nothing the operator taps is cut off by what holds it (the zone list's delete icon by
    // the list, a field by the page): what the scroll area cannot show, it scrolls to.
    int checked = 0;
    // Only line edits, buttons and combo boxes are checked. Fields hidden within the page are left
    // out, and so are those whose top-level window is another one, such as a popup, because their
    // positions cannot be mapped into this page.
    for (QWidget* field : page->findChildren<QWidget*>()) {
        if (!field->isVisibleTo(page) || field->window() != window.get() ||
            !(qobject_cast<QLineEdit*>(field) || qobject_cast<QPushButton*>(field) ||
              qobject_cast<QComboBox*>(field))) {
            continue;
        }
        ++checked;
        // Climbs from the direct parent up to and including the scroll area's content widget, and
        // stops at the viewport, where being outside is only a matter of scrolling. The page has
        // to lie inside that content widget, or the climb would run past the top-level window to a
        // null parent.
        for (QWidget* holder = field->parentWidget(); holder != scroll->widget()->parentWidget();
             holder = holder->parentWidget()) {
            const QRect inHolder = rectIn(field, holder);
            QVERIFY2(holder->rect().contains(inHolder),
                     qPrintable(QString("%1 cut off by %2 (%3 wide, the field's right edge at %4)")
                                    .arg(field->objectName(), holder->objectName())
                                    .arg(holder->width())
                                    .arg(inHolder.right())));
        }
    }
    // Without a lower bound the loop would pass even if the filter matched nothing.
    QVERIFY(checked >= 10);
    QVERIFY(w(*window, "pbn_delete") && w(*window, "pbn_delete")->isVisible());
    // The joints panel, when shown, is whole in the window too.
    if (jointsShown) {
        QVERIFY(window->rect().contains(rectIn(window->jointsDock(), window.get())));
    }
}

void TestWindowLayout::teachWorkflowReadableAtEverySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("jointsShown");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("locale");
    const struct {
        QSize size;
        bool joints;
        const char* name;
    } screens[] = {{QSize(1280, 800), true, "1280x800, joints shown"},
                   {QSize(1280, 800), false, "1280x800"},
                   {QSize(1024, 768), false, "1024x768"}};
    for (const auto& screen : screens) {
        for (const int unit : {0, 1}) {
            for (const QString& locale : {QString(), QString("zh_CN")}) {
                QTest::addRow("%s, %s, %s", screen.name, unit == 0 ? "mm" : "in",
                              locale.isEmpty() ? "en" : "zh_CN")
                    << screen.size << screen.joints << unit << locale;
            }
        }
    }
}

// The teach workflow as the operator meets it: the faces, the speed, the braking figures and
// the teach group's buttons, TCP line and message, each whole in the page's viewport once
// scrolled to (the page never scrolls sideways) and each showing its whole text, after a
// jog that gives the TCP line long coordinates and a first corner that gives the group its
// message. QUARVEL_PICTURE_DIR set, on a display: the window is written there as
// window_<size>_<joints>_<unit>_<locale>.png, to be looked at.
void TestWindowLayout::teachWorkflowReadableAtEverySize() {
    QFETCH(QSize, size);
    QFETCH(bool, jointsShown);
    QFETCH(int, unit);
    QFETCH(QString, locale);
    // The offscreen platform draws with other fonts than a screen's, wider than the
    // pendant's; the test runs on the X server (test_window_layout_on_display).
    if (QGuiApplication::platformName() == "offscreen") {
        QSKIP("the pendant's fonts are a display's");
    }
    std::unique_ptr<HostTranslation> hostTexts;
    testfiles::loadedBundle();  // its resources hold the plug-in's catalogue
    std::unique_ptr<PluginCatalogue> pageTexts;
    if (!locale.isEmpty()) {
        hostTexts = std::make_unique<HostTranslation>(locale.toStdString());
        pageTexts = std::make_unique<PluginCatalogue>(locale);
        QVERIFY(hostTexts->installed() && pageTexts->installed());
    }
    auto window = openWindow("installation.json", size);
    window->setUnit(unit);
    window->jointsDock()->setVisible(jointsShown);
    settle();
    QCOMPARE(window->size(), size);
    QTRY_VERIFY(window->renderView()->arm());
    // Joint 1 half a turn: the TCP lies far on the negative side of the zone's frame.
    auto* joints = window->jointsDock()->findChild<JointsPanel*>();
    joints->findChild<QSlider*>("joint_1")->setValue(18000);
    joints->findChild<QSlider*>("joint_2")->setValue(4500);
    settle();
    QTest::mouseClick(w(*window, "pbn_teach_first_corner"), Qt::LeftButton);
    settle();
    auto* message = w<QLabel>(*window, "lbl_teach_message");
    QVERIFY(message && !message->text().isEmpty() && !message->property("refused").toBool());
    auto* tcp = w<QLabel>(*window, "lbl_teach_tcp");
    QVERIFY2(tcp->text().contains('-'), qPrintable(tcp->text()));

    auto* scroll = w<QScrollArea>(*window, "page_scroll");
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    for (const char* name : {"le_x_minus",
                             "le_x_plus",
                             "le_y_minus",
                             "le_y_plus",
                             "le_z_minus",
                             "le_z_plus",
                             "le_tcp_speed",
                             "lbl_4",
                             "lbl_5",
                             "lbl_6",
                             "lbl_12",
                             "lbl_13",
                             "lbl_14",
                             "lbl_7",
                             "lbl_11",
                             "lbl_20",
                             "label_2",
                             "le_braking_acc",
                             "le_reaction_time",
                             "le_distance_margin",
                             "lbl_braking_acc_unit",
                             "lbl_reaction_time_unit",
                             "lbl_distance_margin_unit",
                             "lbl_braking_distance",
                             "lbl_teach_zone",
                             "pbn_teach_centre",
                             "pbn_teach_first_corner",
                             "pbn_teach_opposite_corner",
                             "lbl_teach_tcp",
                             "lbl_teach_message"}) {
        QWidget* widget = w(*window, name);
        QVERIFY2(widget && widget->isVisible(), name);
        scroll->ensureWidgetVisible(widget, 0, 0);
        settle();
        const QString outside = outsideViewport(widget, scroll);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        const QString clipped = clippedText(widget);
        QVERIFY2(clipped.isEmpty(), qPrintable(QString("%1: %2").arg(name, clipped)));
    }
    const QString dir = qEnvironmentVariable("QUARVEL_PICTURE_DIR");
    if (!dir.isEmpty() && QGuiApplication::platformName() != "offscreen") {
        scroll->verticalScrollBar()->setValue(0);
        settle();
        window->renderView()->captureSettled();
        const QString file = QString("window_%1x%2_%3_%4_%5.png")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(jointsShown ? "joints" : "nojoints")
                                 .arg(unit == 0 ? "mm" : "in")
                                 .arg(locale.isEmpty() ? "en" : locale);
        QVERIFY(window->screen()->grabWindow(window->winId()).save(QDir(dir).filePath(file)));
    }
}

void TestWindowLayout::examplesOpenWithEveryZoneOnItsFrame_data() {
    QTest::addColumn<QString>("example");
    QTest::newRow("installation.json") << "installation.json";
    QTest::newRow("approach_installation.json") << "approach_installation.json";
}

// An example opens as the page leaves a zone it placed: no zone's frame has moved since, so
// no refresh button offers to place it again.
void TestWindowLayout::examplesOpenWithEveryZoneOnItsFrame() {
    QFETCH(QString, example);
    auto window = openWindow(example);
    auto* list = w<QListWidget>(*window, "lsw_markers");
    QVERIFY(list && list->count() > 1);
    for (int row = 0; row + 1 < list->count(); ++row) {
        list->setCurrentRow(row);
        settle();
        QVERIFY(!w<QLabel>(*window, "lbl_properties_name")->text().isEmpty());
        QVERIFY2(w(*window, "pbn_fresh")->isHidden(), qPrintable(QString::number(row)));
    }
}

void TestWindowLayout::runPanelCollapsedUntilARunStarts() {
    auto window = openWindow("approach_installation.json");
    QDockWidget* dock = window->runDock();
    QVERIFY(dock->isVisible());
    QVERIFY(!window->isRunPanelOpen());
    // Collapsed is not hidden: the dock stays visible while its content does not.
    QVERIFY(!window->runPanel()->isVisible());
    // Its title bar and no more, across the window.
    QVERIFY2(dock->height() <= 2 * dock->fontMetrics().height() + 12,
             qPrintable(QString::number(dock->height())));
    // The dock area and the width are checked together: a strip at the bottom has to span at least
    // half of the window.
    QCOMPARE(window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(dock->width() >= window->width() / 2);

    // The call returns while the simulation may still be going, so the opening of the panel is
    // checked first and the end of the run is waited for further down.
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    settle();
    QVERIFY(window->isRunPanelOpen());
    QVERIFY(window->runPanel()->isVisible());
    // The dock may need several passes of the event loop to reach its new height, so this polls
    // instead of checking once.
    QTRY_VERIFY2(dock->height() >= 200, qPrintable(QString::number(dock->height())));
    // The page keeps half the window.
    QVERIFY(dock->height() <= window->height() / 2 + 1);
    // Simulating and playing are two phases, waited for in turn with up to two minutes for each.
    // The panel is checked once more after both, since the end of a run must not collapse it.
    QTRY_VERIFY_WITH_TIMEOUT(!window->runPanel()->isSimulating(), 120000);
    // A run shown stays open.
    QTRY_VERIFY_WITH_TIMEOUT(!window->runPanel()->isPlaying(), 120000);
    QVERIFY(window->isRunPanelOpen());
}

void TestWindowLayout::floatingPanelStaysOnTheScreen_data() {
    QTest::addColumn<QString>("dock");
    QTest::addColumn<QPoint>("offset");  // from the screen's bottom right corner
    QTest::addColumn<QSize>("size");     // empty: as it floats
    for (const char* dock : {"program_dock", "joints_dock"}) {
        // The offset places the panel's top left corner. At -100,-10 that corner is on the screen
        // but only 10 pixels above its bottom, so nearly the whole panel would hang below. The
        // empty QSize is invalid, which the test reads as "keep the size".
        QTest::addRow("%s, at the bottom edge", dock) << dock << QPoint(-100, -10) << QSize();
        QTest::addRow("%s, beyond the right edge", dock) << dock << QPoint(200, -300) << QSize();
        QTest::addRow("%s, below the screen", dock) << dock << QPoint(-400, 500) << QSize();
        QTest::addRow("%s, above and left of it", dock) << dock << QPoint(-5000, -5000) << QSize();
        QTest::addRow("%s, far off every screen", dock) << dock << QPoint(9000, 9000) << QSize();
        // Moving alone cannot satisfy this row: a panel larger than the screen also has to be made
        // smaller to fit inside it.
        QTest::addRow("%s, larger than the screen", dock)
            << dock << QPoint(-300, -300) << QSize(3000, 2000);
    }
}

void TestWindowLayout::floatingPanelStaysOnTheScreen() {
    QFETCH(QString, dock);
    QFETCH(QPoint, offset);
    QFETCH(QSize, size);
    auto window = openWindow();
    auto* panel = w<QDockWidget>(*window, dock.toUtf8().constData());
    QVERIFY(panel);
    // The joints panel starts hidden, so it is shown before it is floated; the call changes
    // nothing for the run panel.
    panel->show();
    panel->setFloating(true);
    settle();
    const QRect area = window->screen()->availableGeometry();
    // Floating a panel must already leave it on the screen, before the test moves it.
    QVERIFY2(area.contains(panel->frameGeometry()), "floated off the screen");
    // The size is set before the move, so that the position asked for applies to the final size.
    if (size.isValid()) panel->resize(size);
    panel->move(area.bottomRight() + offset);
    settle();
    // The panel has to be brought back as a floating one; docking it again would also put it on
    // the screen, but is not what is wanted.
    QVERIFY(panel->isFloating());
    // frameGeometry() includes the window frame, so a title bar beyond the edge, by which the
    // panel could no longer be dragged, fails here as well.
    QVERIFY2(area.contains(panel->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4 outside %5x%6")
                            .arg(panel->frameGeometry().x())
                            .arg(panel->frameGeometry().y())
                            .arg(panel->frameGeometry().width())
                            .arg(panel->frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height())));
    QVERIFY(panel->isVisible());
}

void TestWindowLayout::resetLayoutPutsEverythingBack_data() {
    QTest::addColumn<Disturbance>("disturbance");
    QTest::newRow("run panel floated off the screen") << Disturbance::RunPanelFloated;
    QTest::newRow("run panel docked on the left") << Disturbance::RunPanelOnTheLeft;
    QTest::newRow("joints shown and floated") << Disturbance::JointsShownAndFloated;
    QTest::newRow("splitter moved") << Disturbance::SplitterMoved;
    QTest::newRow("run panel opened") << Disturbance::RunPanelOpened;
    QTest::newRow("run panel hidden") << Disturbance::RunPanelHidden;
}

void TestWindowLayout::resetLayoutPutsEverythingBack() {
    QFETCH(Disturbance, disturbance);
    auto window = openWindow();
    // The splitter sizes and the dock height are taken before anything is disturbed. They serve as
    // the reference, so the test needs no pixel values that depend on fonts or style.
    const QList<int> sizes = window->splitter()->sizes();
    const int runHeight = window->runDock()->height();
    QDockWidget* run = window->runDock();
    QDockWidget* joints = window->jointsDock();
    switch (disturbance) {
        case Disturbance::RunPanelFloated:
            run->setFloating(true);
            // The top left corner goes 50 pixels past the screen's corner, so the reset has to
            // cope with a panel that was sent out of sight.
            run->move(window->screen()->availableGeometry().bottomRight() + QPoint(50, 50));
            break;
        case Disturbance::RunPanelOnTheLeft:
            // Adding a dock the window already has moves it to the new area.
            window->addDockWidget(Qt::LeftDockWidgetArea, run);
            break;
        case Disturbance::JointsShownAndFloated:
            joints->show();
            joints->setFloating(true);
            break;
        case Disturbance::SplitterMoved:
            // QSplitter fits these numbers to the width it has, so they act as a ratio of one to
            // two rather than as exact pixels.
            window->splitter()->setSizes({400, 800});
            break;
        case Disturbance::RunPanelOpened:
            window->setRunPanelOpen(true);
            break;
        case Disturbance::RunPanelHidden:
            run->hide();
            break;
    }
    // The disturbance has to take effect before the reset; otherwise its late events could arrive
    // afterwards and undo it.
    settle();
    auto* reset = window->findChild<QAction*>("view_reset_layout");
    QVERIFY(reset);
    reset->trigger();
    settle();
    QVERIFY(!run->isFloating());
    QVERIFY(run->isVisible());
    QCOMPARE(window->dockWidgetArea(run), Qt::BottomDockWidgetArea);
    QVERIFY(!window->isRunPanelOpen());
    // As on opening, the height can take several passes to come back, so it is polled.
    QTRY_COMPARE(run->height(), runHeight);
    QVERIFY(!joints->isFloating());
    QVERIFY(!joints->isVisible());
    QCOMPARE(window->dockWidgetArea(joints), Qt::RightDockWidgetArea);
    // value(0) gives 0 instead of failing on an empty list. The window's width has not changed, so
    // the first pane's width shows whether the handle is back.
    QCOMPARE(window->splitter()->sizes().value(0), sizes.value(0));
    // The menu's check marks must follow the reset too, not only clicks on the actions themselves.
    QVERIFY(window->findChild<QAction*>("view_program_run")->isChecked());
    QVERIFY(!window->findChild<QAction*>("view_joints")->isChecked());
}

void TestWindowLayout::viewMenuShowsAndHidesThePanels_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dock");
    QTest::addColumn<bool>("shownAtStart");
    QTest::newRow("Program run") << "view_program_run"
                                 << "program_dock" << true;
    QTest::newRow("Joints") << "view_joints"
                            << "joints_dock" << false;
}

void TestWindowLayout::viewMenuShowsAndHidesThePanels() {
    QFETCH(QString, action);
    QFETCH(QString, dock);
    QFETCH(bool, shownAtStart);
    auto window = openWindow();
    auto* toggle = window->findChild<QAction*>(action);
    auto* panel = w<QDockWidget>(*window, dock.toUtf8().constData());
    // The action and the dock are both looked up by name, so a renamed one stops the test here and
    // not at a null pointer below.
    QVERIFY(toggle && panel);
    QVERIFY(toggle->isCheckable());
    QCOMPARE(panel->isVisible(), shownAtStart);
    QCOMPARE(toggle->isChecked(), shownAtStart);
    // The action is in the View menu, with the reset.
    bool inMenu = false;
    // Finds the menu that holds the action, then asks whether the same menu also holds the reset.
    // An action that is in no menu leaves `inMenu` false.
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->menu() && menu->menu()->actions().contains(toggle)) {
            inMenu =
                menu->menu()->actions().contains(window->findChild<QAction*>("view_reset_layout"));
        }
    }
    QVERIFY(inMenu);
    // Three triggers starting from the opposite of the initial state. A panel shown at first goes
    // hidden, shown, hidden; one hidden at first goes shown, hidden, shown. Both directions are
    // covered whatever the start, and the check mark has to agree after each.
    for (bool shown : {!shownAtStart, shownAtStart, !shownAtStart}) {
        toggle->trigger();
        settle();
        QCOMPARE(panel->isVisible(), shown);
        QCOMPARE(toggle->isChecked(), shown);
    }
    // A floating panel hidden comes back floating, on the screen.
    panel->show();
    // The panel is visible here whichever state the loop ended in, so the next trigger hides it
    // and the one after brings it back.
    panel->setFloating(true);
    // The corner is placed 20 pixels inside the screen's, so most of the panel would lie outside
    // if its position were not corrected.
    panel->move(window->screen()->availableGeometry().bottomRight() + QPoint(-20, -20));
    toggle->trigger();
    settle();
    QVERIFY(!panel->isVisible());
    toggle->trigger();
    settle();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isFloating());
    QVERIFY(window->screen()->availableGeometry().contains(panel->frameGeometry()));
}

void TestWindowLayout::runPanelOpensAgainWithItsLastRun_data() {
    QTest::addColumn<Collapse>("collapse");
    QTest::addColumn<Reopen>("reopen");
    QTest::newRow("Reset layout, then a click on its title")
        << Collapse::ResetLayout << Reopen::TitleClick;
    QTest::newRow("Reset layout, then a double click on its title")
        << Collapse::ResetLayout << Reopen::TitleDoubleClick;
    QTest::newRow("Reset layout, then the View menu") << Collapse::ResetLayout << Reopen::ViewMenu;
    QTest::newRow("a click on its title, then another")
        << Collapse::TitleClick << Reopen::TitleClick;
    QTest::newRow("hidden from the View menu, shown from it")
        << Collapse::ViewMenu << Reopen::ViewMenu;
}

// However the run panel was collapsed or hidden, it opens again, docked, with the last run's
// chart and log, and Replay plays that run.
void TestWindowLayout::runPanelOpensAgainWithItsLastRun() {
    QFETCH(Collapse, collapse);
    QFETCH(Reopen, reopen);
    auto window = openWindow("approach_installation.json");
    ProgramRunPanel& panel = *window->runPanel();
    QDockWidget* dock = window->runDock();
    auto* menu = window->findChild<QAction*>("view_program_run");
    QVERIFY(menu->isEnabled());
    panel.setPlaybackSpeed(0.0);
    QSignalSpy finished(&panel, &ProgramRunPanel::playbackFinished);
    QVERIFY(window->runProgram(sourceDir() + "/examples/approach.json"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    settle();
    QVERIFY(window->isRunPanelOpen());
    const QString log = panel.logText();
    const auto chart = chartSeries(panel);
    QVERIFY(log.contains("TCP enters zone 1"));
    QVERIFY(chart[0].size() > 10);

    switch (collapse) {
        case Collapse::ResetLayout:
            window->findChild<QAction*>("view_reset_layout")->trigger();
            break;
        case Collapse::TitleClick:
            clickTitle(dock);
            break;
        case Collapse::ViewMenu:
            menu->trigger();
            break;
    }
    settle();
    QVERIFY(!window->isRunPanelOpen() || !dock->isVisible());
    QVERIFY(!panel.isVisible());
    // Ticked while the dock shows its title, and never greyed out.
    QCOMPARE(menu->isChecked(), dock->isVisible());
    QVERIFY(menu->isEnabled());

    switch (reopen) {
        case Reopen::TitleClick:
            clickTitle(dock);
            break;
        case Reopen::TitleDoubleClick:
            clickTitle(dock, true);
            break;
        case Reopen::ViewMenu:
            // A ticked item hides the dock first; ticked again, it shows it open.
            if (menu->isChecked()) menu->trigger();
            settle();
            QVERIFY(!dock->isVisible());
            menu->trigger();
            break;
    }
    settle();
    QVERIFY(dock->isVisible());
    QVERIFY(!dock->isFloating());
    QCOMPARE(window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(window->isRunPanelOpen());
    QVERIFY(panel.isVisible());
    QTRY_VERIFY2(dock->height() >= 200, qPrintable(QString::number(dock->height())));
    QVERIFY(menu->isChecked());
    QCOMPARE(panel.logText(), log);
    QCOMPARE(chartSeries(panel), chart);
    auto* replay = window->findChild<QPushButton*>("run_replay");
    QVERIFY(replay->isVisible() && replay->isEnabled());
    QTest::mouseClick(replay, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    QCOMPARE(panel.logText(), log);
    QCOMPARE(chartSeries(panel), chart);
}

// Floated, the run panel is a window with its chart and log, not a title strip, and moved
// over the status line it goes above it.
void TestWindowLayout::runPanelFloatsOpenClearOfTheStatusLine() {
    auto window = openWindow();
    QDockWidget* dock = window->runDock();
    QVERIFY(!window->isRunPanelOpen());
    dock->setFloating(true);
    settle();
    QVERIFY(dock->isFloating());
    QVERIFY(window->isRunPanelOpen());
    QVERIFY(window->runPanel()->isVisible());
    QTRY_VERIFY2(dock->height() >= 200, qPrintable(QString::number(dock->height())));
    // Collapsing a floating panel leaves it open.
    window->setRunPanelOpen(false);
    QVERIFY(window->isRunPanelOpen());
    QStatusBar* status = window->statusBar();
    const QRect line(status->mapToGlobal(QPoint(0, 0)), status->size());
    dock->move(line.left() + 20, line.top() - dock->frameGeometry().height() / 2);
    settle();
    QVERIFY2(!dock->frameGeometry().intersects(line),
             qPrintable(QString("dock %1,%2 %3x%4, status line at %5..%6")
                            .arg(dock->frameGeometry().x())
                            .arg(dock->frameGeometry().y())
                            .arg(dock->frameGeometry().width())
                            .arg(dock->frameGeometry().height())
                            .arg(line.top())
                            .arg(line.bottom())));
    QVERIFY(window->screen()->availableGeometry().contains(dock->frameGeometry()));
    QVERIFY(dock->isVisible() && dock->isFloating());
    // Docked again by Reset layout: collapsed, as the window started.
    window->findChild<QAction*>("view_reset_layout")->trigger();
    settle();
    QVERIFY(!dock->isFloating());
    QVERIFY(!window->isRunPanelOpen());
}

void TestWindowLayout::jointsPanelKeepsItsWidthOverAJog() {
    auto window = openWindow();
    window->jointsDock()->show();
    settle();
    // The arm may not be there as soon as the window is shown, so the test waits until arm() is
    // not null before it moves any joint.
    QTRY_VERIFY(window->renderView()->arm());
    auto* panel = window->jointsDock()->findChild<JointsPanel*>();
    QVERIFY(panel);
    auto* scroll = w<QScrollArea>(*window, "page_scroll");
    // These four values are the reference. The dock and the page share the window's width, so a
    // panel that grew with its text would also narrow the page's viewport or lengthen its scroll
    // range.
    const int panelWidth = panel->width();
    const int dockWidth = window->jointsDock()->width();
    const int viewportWidth = scroll->viewport()->width();
    const int scrollRange = scroll->horizontalScrollBar()->maximum();
    QSet<int> lengths;
    // Poses whose tool line is short and long: negative, many-digit coordinates and angles.
    const int jogs[][6] = {{0, 0, 0, 0, 0, 0},
                           {-35999, -35999, -17499, -35999, -35999, -35999},
                           {12345, -9000, 4500, 17999, -17999, 100},
                           {9000, 9000, 9000, 9000, 9000, 9000}};
    for (const auto& jog : jogs) {
        // The joints move one at a time and the widths are compared after every step, so the mixed
        // poses between two rows are checked too: 4 rows of 6 joints make 24 comparisons.
        for (int j = 0; j < 6; ++j) {
            // Joints are counted from one in the object names and from zero in the table: jog[2]
            // goes to "joint_3".
            panel->findChild<QSlider*>(QString("joint_%1").arg(j + 1))->setValue(jog[j]);
            settle();
            QCOMPARE(panel->width(), panelWidth);
            QCOMPARE(window->jointsDock()->width(), dockWidth);
            QCOMPARE(scroll->viewport()->width(), viewportWidth);
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), scrollRange);
            lengths.insert(panel->toolPoseText().size());
        }
    }
    // The tool line did change its length on the way.
    QVERIFY(lengths.size() > 1);
    // And it is shown whole, wrapped within the panel.
    auto* tool = panel->findChild<QLabel*>("tool_pose");
    // Wrapping is what lets a longer line grow downwards instead of widening the panel.
    QVERIFY(tool->wordWrap());
    QVERIFY(panel->rect().contains(rectIn(tool, panel)));
}

void TestWindowLayout::jointFieldOpensTheKeypadWithItsLimits_data() {
    QTest::addColumn<int>("joint");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("degrees");  // the joint's angle afterwards, when accepted
    // The degree sign is not ASCII, so the text is decoded as UTF-8 explicitly. The title states
    // the limits, which lets one comparison check both the joint and its range.
    const QString base = QString::fromUtf8("J1: -360 to 360 °");
    const QString elbow = QString::fromUtf8("J3: -175 to 175 °");
    QTest::newRow("base, 45") << 1 << "45" << base << true << 45.0;
    QTest::newRow("base, -359.5") << 1 << "-359.5" << base << true << -359.5;
    // The limit itself is accepted, while 360.01 in the next row is refused: the range includes
    // its ends.
    QTest::newRow("base, 360") << 1 << "360" << base << true << 360.0;
    QTest::newRow("base, 360.01 refused") << 1 << "360.01" << base << false << 0.0;
    QTest::newRow("base, 1e9 refused") << 1 << "1000000000" << base << false << 0.0;
    QTest::newRow("elbow, -175") << 3 << "-175" << elbow << true << -175.0;
    QTest::newRow("elbow, 12.25") << 3 << "12.25" << elbow << true << 12.25;
    QTest::newRow("elbow, 176 refused") << 3 << "176" << elbow << false << 0.0;
}

void TestWindowLayout::jointFieldOpensTheKeypadWithItsLimits() {
    QFETCH(int, joint);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(bool, accepted);
    QFETCH(double, degrees);
    auto window = openWindow();
    window->jointsDock()->show();
    settle();
    QTRY_VERIFY(window->renderView()->arm());
    auto* panel = window->jointsDock()->findChild<JointsPanel*>();
    // Kept as the reference: a refused value has to leave all joints as they were, an accepted one
    // all but the one edited.
    const std::vector<double> before = panel->joints();
    auto* field =
        panel->findChild<QLineEdit*>(QString("joint_%1_value").arg(joint).toUtf8().constData());
    QVERIFY(field && field->isVisible());
    // Typing straight into the field opens the keypad too: the keypad is the only way in.
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    // The click returns with the keypad still open, so the test can go on to drive it from here.
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad && keypad->isVisible());
    QVERIFY(keypad->isNumeric());
    QCOMPARE(keypad->title(), title);
    keypad->setText(typed);
    // A value out of range is refused by disabling OK, so it cannot be submitted at all.
    QCOMPARE(keypad->okButton()->isEnabled(), accepted);
    if (!accepted) {
        keypad->reject();
        settle();
        // Comparing the vectors is exact, without a tolerance, so even a rounding of the old
        // angles on cancel would be noticed.
        QCOMPARE(panel->joints(), before);
        return;
    }
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    const std::vector<double> after = panel->joints();
    QVERIFY2(std::abs(after[joint - 1] - degrees * kPi / 180.0) < 1e-9,
             qPrintable(QString::number(after[joint - 1] * 180.0 / kPi)));
    // The arm's joints are independent here: editing one must not move the other five.
    for (int j = 0; j < 6; ++j) {
        if (j != joint - 1) QCOMPARE(after[j], before[j]);
    }
    // The arm went there, and the field shows it.
    QVERIFY(std::abs(window->renderView()->arm()->joints()[joint - 1] - after[joint - 1]) < 1e-12);
    QVERIFY2(std::abs(field->text().toDouble() - degrees) <= 0.05 + 1e-9,
             qPrintable(field->text()));
}

void TestWindowLayout::nameKeyboardShiftActsOnceAndLocksOnADoubleTap_data() {
    // "^" taps shift, "*" taps it twice in a row (a double tap); the rest are keys.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");      // shift on afterwards
    QTest::addColumn<bool>("locked");  // and locked
    QTest::newRow("no shift") << "table"
                              << "table" << false << false;
    QTest::newRow("one tap, the next letter only") << "^table"
                                                   << "Table" << false << false;
    // The first tap capitalises t and is used up, so a stays small; the second does the same for
    // b, and l and e stay small.
    QTest::newRow("one tap in a word") << "big^ta^ble"
                                       << "bigTaBle" << false << false;
    // Shift is used up by a letter and not by other keys: 1 and _ pass with it still on, and a
    // becomes A and turns it off.
    QTest::newRow("one tap, digits and _ leave it on") << "^1_a"
                                                       << "1_A" << false << false;
    QTest::newRow("tapped, not typed") << "^"
                                       << "" << true << false;
    // Two separate clicks are not a double click, so the second one switches shift off instead of
    // locking it.
    QTest::newRow("two taps apart: off again") << "^^table"
                                               << "table" << false << false;
    QTest::newRow("double tap locks") << "*tab"
                                      << "TAB" << true << true;
    QTest::newRow("locked, a tap unlocks") << "*ta^ble"
                                           << "TAble" << false << false;
    // The lock gives A, a single tap ends it so that b stays small, and the second double tap
    // locks again for C and D.
    QTest::newRow("locked again after unlocking") << "*a^b*cd"
                                                  << "AbCD" << true << true;
    // The first tap is used up by A, so the double tap that follows starts from shift off.
    QTest::newRow("one tap, then a double tap") << "^a*bc"
                                                << "ABC" << true << true;
}

void TestWindowLayout::nameKeyboardShiftActsOnceAndLocksOnADoubleTap() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, on);
    QFETCH(bool, locked);
    auto window = openWindow();
    QTest::mouseClick(w(*window, "pbn_rename"), Qt::LeftButton);
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad && !keypad->isNumeric());
    // The keyboard opens for an existing name; clearing it leaves just the typed keys to compare
    // at the end.
    keypad->setText(QString());
    auto* shift = keypad->findChild<QPushButton*>("key_shift");
    QVERIFY(shift);
    for (const QChar key : keys) {
        if (key == '^') {
            QTest::mouseClick(shift, Qt::LeftButton);
        } else if (key == '*') {
            // A double tap: the second press comes as a double click.
            QTest::mouseClick(shift, Qt::LeftButton);
            QTest::mouseDClick(shift, Qt::LeftButton);
            // The release ends the second tap, so the button is not left held down when the next
            // key is clicked.
            QTest::mouseRelease(shift, Qt::LeftButton);
        } else {
            // Key names stay in lower case whatever the shift state, so "key_t" finds the key both
            // when it types t and when it types T.
            QPushButton* button = keypad->findChild<QPushButton*>(QString("key_") + key);
            QVERIFY2(button, qPrintable(QString(key)));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QCOMPARE(keypad->text(), text);
    QCOMPARE(keypad->isShiftOn(), on);
    QCOMPARE(keypad->isShiftLocked(), locked);
    // The button's checked state covers both forms of shift, for one letter and locked; the symbol
    // on it tells the two apart.
    QCOMPARE(shift->isChecked(), on);
    // The key shows the lock; the letters show what they type.
    QCOMPARE(shift->text(), QString::fromUtf8(locked ? "⇪" : "⇧"));
    // One letter stands for the rest here: its label has to change with shift, including after a
    // shift that was used up.
    QCOMPARE(keypad->findChild<QPushButton*>("key_g")->text(), QString(on ? "G" : "g"));
    // The keyboard is closed without accepting the typed name, and before the window it belongs to
    // is destroyed.
    keypad->reject();
    settle();
}

QUARVEL_TEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
