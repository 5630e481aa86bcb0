// The slow-down shells' arithmetic and geometry, without drawing: the braking distance for a
// speed and the monitor's figures, the distances the real node's fragment gives each stored
// zone, and the outline of the surface at that distance from a box. And the window's side
// under the offscreen platform: View > Slow-down shells (off at first, translated), and the
// distances following the page's braking figures, the zones and the unit.

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/slow_down_shells.h"

using namespace quarvel::host;

namespace {

// The distance of `p` from a box of `size` centred on the origin along its axes.
double distanceFromBox(const QVector3D& p, const QVector3D& size) {
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double out = std::max(0.0, std::abs(double(p[axis])) - double(size[axis]) / 2);
        sum += out * out;
    }
    return std::sqrt(sum);
}

nlohmann::json zone(const std::string& name, double x, bool disabled, bool visible) {
    return {{"name", name},        {"feature_name", "Base"}, {"pose", {x, 0.2, 0.1, 0, 0, 0}},
            {"x_plus", x + 0.1},   {"x_minus", x - 0.1},     {"y_plus", 0.3},
            {"y_minus", 0.1},      {"z_plus", 0.2},          {"z_minus", 0.0},
            {"disable", disabled}, {"visible", visible},     {"color_idx", 1},
            {"speed", 0.25}};
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An installation with the zones "Shown" and "Off" (disabled) on Base, braking at 4 m/s²
// after 50 ms with a 20 mm margin.
std::shared_ptr<InstallationDocument> twoZones() {
    auto document = std::make_shared<InstallationDocument>();
    document->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}}};
    document->nodes["Reduce"]["cubes"] =
        nlohmann::json::array({zone("Shown", 0.3, false, true), zone("Off", 0.6, true, true)})
            .dump();
    document->nodes["Reduce"]["monitor"] =
        R"({"braking_acc":4,"delay_compensation":0.05,"distance_margin":0.02})";
    return document;
}

QAction* viewAction(PendantWindow& window, const char* name) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (!menu->menu()) continue;
        for (QAction* action : menu->menu()->actions()) {
            if (action->objectName() == name) return action;
        }
    }
    return nullptr;
}

}  // namespace

class TestSlowDownShells : public QObject {
    Q_OBJECT

private slots:
    void slowDownDistance_followsTheBrakingFormula_data();
    void slowDownDistance_followsTheBrakingFormula();
    void slowDownDistances_everyZoneTheMonitorWatches_data();
    void slowDownDistances_everyZoneTheMonitorWatches();
    void shellOutline_liesAtTheDistanceFromTheBox_data();
    void shellOutline_liesAtTheDistanceFromTheBox();
    void shellOutline_reachesTheDistanceOnEverySide();
    void shellOutline_withoutADistanceIsTheBoxsEdges();
    void viewMenu_switchesTheShellsOffAtFirst();
    void viewMenu_translated();
    void window_distancesFollowTheBrakingFiguresZonesAndUnit();
    void window_theShownZonesShellStandsOut();
};

void TestSlowDownShells::slowDownDistance_followsTheBrakingFormula_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("deceleration");
    QTest::addColumn<double>("reaction");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("distance");  // NaN: none
    const double none = std::nan("");
    QTest::newRow("standing: the margin") << 0.0 << 2.0 << 0.01 << 0.01 << 0.01;
    QTest::newRow("standing without a margin") << 0.0 << 2.0 << 0.5 << 0.0 << 0.0;
    QTest::newRow("1.5 m/s, the node's defaults") << 1.5 << 2.0 << 0.01 << 0.01 << 0.5875;
    QTest::newRow("braking alone") << 1.0 << 0.5 << 0.0 << 0.0 << 1.0;
    QTest::newRow("reaction alone counts v t") << 2.0 << 1e9 << 0.25 << 0.0 << 0.5 + 4.0 / 2e9;
    QTest::newRow("page's highest figures") << 0.25 << 20.0 << 0.5 << 0.5 << 0.6265625;
    QTest::newRow("a negative speed stands") << -1.0 << 2.0 << 0.01 << 0.02 << 0.02;
    QTest::newRow("no deceleration") << 1.0 << 0.0 << 0.01 << 0.01 << none;
    QTest::newRow("a negative deceleration") << 1.0 << -2.0 << 0.01 << 0.01 << none;
    QTest::newRow("speed not a number") << none << 2.0 << 0.01 << 0.01 << none;
    QTest::newRow("infinite reaction") << 1.0 << 2.0 << HUGE_VAL << 0.01 << none;
    QTest::newRow("margin not a number") << 1.0 << 2.0 << 0.01 << none << none;
}

void TestSlowDownShells::slowDownDistance_followsTheBrakingFormula() {
    QFETCH(double, speed);
    QFETCH(double, deceleration);
    QFETCH(double, reaction);
    QFETCH(double, margin);
    QFETCH(double, distance);
    const double got = slowDownDistance(speed, deceleration, reaction, margin);
    if (std::isnan(distance)) {
        QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
    } else {
        QVERIFY2(std::abs(got - distance) <= 1e-12 * std::max(1.0, distance),
                 qPrintable(QString::number(got, 'g', 17)));
    }
}

void TestSlowDownShells::slowDownDistances_everyZoneTheMonitorWatches_data() {
    QTest::addColumn<QString>("monitor");  // the stored braking figures; empty: none stored
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("distance");
    QTest::newRow("node's defaults, 1.5 m/s") << QString() << 1.5 << 0.5875;
    QTest::newRow("stored figures, 1 m/s")
        << R"({"braking_acc":4,"delay_compensation":0.05,"distance_margin":0.02})" << 1.0
        << 0.125 + 0.05 + 0.02;
    QTest::newRow("standing: the margin")
        << R"({"braking_acc":4,"delay_compensation":0.05,"distance_margin":0.03})" << 0.0 << 0.03;
}

void TestSlowDownShells::slowDownDistances_everyZoneTheMonitorWatches() {
    QFETCH(QString, monitor);
    QFETCH(double, speed);
    QFETCH(double, distance);
    auto document = std::make_shared<InstallationDocument>();
    document->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}}};
    // A disabled zone is not in the monitor; a hidden one is (its box is not drawn, so it
    // gets no shell in the view, but the robot slows down in front of it all the same).
    document->nodes["Reduce"]["cubes"] =
        nlohmann::json::array({zone("Shown", 0.3, false, true), zone("Off", 0.6, true, true),
                               zone("Hidden", 0.9, false, false)})
            .dump();
    if (!monitor.isEmpty()) document->nodes["Reduce"]["monitor"] = monitor.toStdString();
    const auto installation = testfiles::loadedBundle().open(document);
    const std::string script = installation->generateScript().text();

    const std::map<std::string, double> got = slowDownDistances(script, *document, speed);
    QCOMPARE(got.size(), size_t(2));
    QVERIFY(got.count("Shown") && got.count("Hidden"));
    for (const auto& entry : got) {
        QVERIFY2(std::abs(entry.second - distance) <= 1e-12,
                 qPrintable(QString::number(entry.second, 'g', 17)));
    }
    // Without the monitor's deceleration there is nothing to plan with.
    QVERIFY(slowDownDistances("", *document, speed).empty());
    // A script zone that no stored zone matches has no box to follow.
    auto other = std::make_shared<InstallationDocument>(*document);
    other->nodes["Reduce"]["cubes"] = "[]";
    QVERIFY(slowDownDistances(script, *other, speed).empty());
}

void TestSlowDownShells::shellOutline_liesAtTheDistanceFromTheBox_data() {
    QTest::addColumn<QVector3D>("size");
    QTest::addColumn<float>("distance");
    QTest::addColumn<int>("pieces");
    QTest::newRow("cube, near") << QVector3D(0.2f, 0.2f, 0.2f) << 0.05f << 6;
    QTest::newRow("flat box, far") << QVector3D(1.0f, 0.4f, 0.02f) << 0.6f << 8;
    QTest::newRow("one arc piece") << QVector3D(0.3f, 0.1f, 0.2f) << 0.1f << 1;
    QTest::newRow("pieces below one count as one") << QVector3D(0.3f, 0.1f, 0.2f) << 0.1f << 0;
}

void TestSlowDownShells::shellOutline_liesAtTheDistanceFromTheBox() {
    QFETCH(QVector3D, size);
    QFETCH(float, distance);
    QFETCH(int, pieces);
    const std::vector<QVector3D> lines = shellOutline(size, distance, pieces);
    // 6 faces of 4 sides, then 24 quarter circles.
    const int arcs = std::max(1, pieces);
    QCOMPARE(lines.size(), size_t(2 * (24 + 24 * arcs)));
    for (const QVector3D& p : lines) {
        QVERIFY2(std::abs(distanceFromBox(p, size) - distance) < 1e-5,
                 qPrintable(QString("(%1, %2, %3)").arg(p.x()).arg(p.y()).arg(p.z())));
    }
    // Each arc's pieces are chords of a circle of that radius: their midpoints lie inside the
    // shell, by no more than the chord's sagitta.
    const double sagitta = distance * (1 - std::cos(M_PI / 4 / arcs));
    for (size_t i = 48; i < lines.size(); i += 2) {
        const double middle = distanceFromBox((lines[i] + lines[i + 1]) / 2, size);
        QVERIFY(middle <= distance + 1e-5 && middle >= distance - sagitta - 1e-5);
    }
}

void TestSlowDownShells::shellOutline_reachesTheDistanceOnEverySide() {
    const QVector3D size(0.4f, 0.2f, 0.1f);
    const float distance = 0.25f;
    const std::vector<QVector3D> lines = shellOutline(size, distance);
    for (int axis = 0; axis < 3; ++axis) {
        float low = 0, high = 0;
        for (const QVector3D& p : lines) {
            low = std::min(low, p[axis]);
            high = std::max(high, p[axis]);
        }
        QCOMPARE(high, size[axis] / 2 + distance);
        QCOMPARE(low, -size[axis] / 2 - distance);
    }
}

void TestSlowDownShells::shellOutline_withoutADistanceIsTheBoxsEdges() {
    const QVector3D size(0.4f, 0.2f, 0.1f);
    for (const float distance : {0.0f, -0.1f}) {
        const std::vector<QVector3D> lines = shellOutline(size, distance);
        QCOMPARE(lines.size(), size_t(24));
        for (const QVector3D& p : lines) QVERIFY(distanceFromBox(p, size) < 1e-7);
    }
    QVERIFY(shellOutline(QVector3D(0.1f, std::nanf(""), 0.1f), 0.1f).empty());
    QVERIFY(shellOutline(size, std::nanf("")).empty());
}

void TestSlowDownShells::viewMenu_switchesTheShellsOffAtFirst() {
    PendantWindow window(testfiles::loadedBundle(), twoZones(), QString());
    window.show();
    settle();
    QAction* toggle = viewAction(window, "view_slow_down_shells");
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QString("Slow-down shells"));
    QVERIFY(toggle->isCheckable());
    // Off at first: nothing is asked of the node for them.
    QVERIFY(!toggle->isChecked());
    QVERIFY(!window.renderView()->slowDownShellsShown());
    QVERIFY(window.renderView()->slowDownDistances().empty());
    toggle->trigger();
    QVERIFY(window.renderView()->slowDownShellsShown());
    QCOMPARE(window.renderView()->slowDownDistances().size(), size_t(1));
    // Reset layout is about the panels: the shells stay as they are.
    viewAction(window, "view_reset_layout")->trigger();
    settle();
    QVERIFY(toggle->isChecked());
    QVERIFY(window.renderView()->slowDownShellsShown());
    toggle->trigger();
    QVERIFY(!window.renderView()->slowDownShellsShown());
}

void TestSlowDownShells::viewMenu_translated() {
    const HostTranslation chinese("zh_CN");
    PendantWindow window(testfiles::loadedBundle(), twoZones(), QString());
    QAction* toggle = viewAction(window, "view_slow_down_shells");
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QString::fromUtf8("减速包络"));
}

void TestSlowDownShells::window_distancesFollowTheBrakingFiguresZonesAndUnit() {
    PendantWindow window(testfiles::loadedBundle(), twoZones(), QString());
    window.show();
    settle();
    RenderView3D& view = *window.renderView();
    viewAction(window, "view_slow_down_shells")->setChecked(true);
    // The robot's maximum as the motion control has it: the speed the page states its
    // braking distance for.
    const double speed = window.installation()->motion->getTcpMaxLinearVelocity();
    QCOMPARE(window.slowDownShells()->speed(), speed);
    const auto expect = [&](const char* name, double deceleration, double reaction, double margin) {
        const auto found = view.slowDownDistances().find(name);
        return found != view.slowDownDistances().end() &&
               std::abs(found->second - slowDownDistance(speed, deceleration, reaction, margin)) <
                   1e-12;
    };
    QVERIFY(expect("Shown", 4.0, 0.05, 0.02));
    QCOMPARE(view.slowDownDistances().size(), size_t(1));

    // Each of the page's braking figures, in the unit it shows (mm/s², ms, mm).
    window.findChild<QLineEdit*>("le_braking_acc")->setText("1000");
    QTRY_VERIFY(expect("Shown", 1.0, 0.05, 0.02));
    window.findChild<QLineEdit*>("le_reaction_time")->setText("100");
    QTRY_VERIFY(expect("Shown", 1.0, 0.1, 0.02));
    window.findChild<QLineEdit*>("le_distance_margin")->setText("40");
    QTRY_VERIFY(expect("Shown", 1.0, 0.1, 0.04));

    // In inches the page shows other figures; the distance is the same.
    window.setUnit(1);
    settle();
    QTRY_VERIFY(expect("Shown", 1.0, 0.1, 0.04));
    window.setUnit(0);
    settle();

    // A zone deleted on the page leaves the monitor, and so loses its shell.
    auto* list = window.findChild<QListWidget*>("lsw_markers");
    // The zones' rows, then the row that adds one.
    QVERIFY(list && list->count() == 3);
    QTest::mouseClick(list->itemWidget(list->item(0))->findChild<QPushButton*>("pbn_delete"),
                      Qt::LeftButton);
    settle();
    QTRY_VERIFY(view.slowDownDistances().empty());
}

// Of several shells, the one of the zone the page shows is drawn at full strength and the
// others fainter; choosing another zone on the page, or renaming the one shown, follows.
void TestSlowDownShells::window_theShownZonesShellStandsOut() {
    auto document = std::make_shared<InstallationDocument>();
    document->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}}};
    document->nodes["Reduce"]["cubes"] =
        nlohmann::json::array({zone("Near", 0.3, false, true), zone("Mid", 0.6, false, true),
                               zone("Far", 0.9, false, true)})
            .dump();
    PendantWindow window(testfiles::loadedBundle(), document, QString());
    window.show();
    settle();
    RenderView3D& view = *window.renderView();
    viewAction(window, "view_slow_down_shells")->setChecked(true);
    settle();
    QCOMPARE(view.slowDownShellsDrawn(), size_t(3));
    const QColor green =
        QColor::fromRgbF(view.boxes().at("Near").rgba[0], view.boxes().at("Near").rgba[1],
                         view.boxes().at("Near").rgba[2]);
    const auto expect = [&](const std::string& shown) -> QString {
        if (view.selectedZone() != shown)
            return QString("selected: %1").arg(view.selectedZone().c_str());
        for (const std::string name : {"Near", "Mid", "Far"}) {
            const auto colour =
                name == shown ? view.shellColour(green) : view.otherShellColour(green);
            if (view.shellColourOf(name) != colour)
                return QString("%1's shell is %2")
                    .arg(name.c_str(), view.shellColourOf(name).name());
        }
        return QString();
    };
    // The page shows the last zone when it opens.
    QTRY_COMPARE(expect("Far"), QString());
    QVERIFY(view.otherShellColour(green) != view.shellColour(green));
    auto* list = window.findChild<QListWidget*>("lsw_markers");
    list->setCurrentRow(0);
    settle();
    QCOMPARE(expect("Near"), QString());
    list->setCurrentRow(1);
    settle();
    QCOMPARE(expect("Mid"), QString());
    // Renamed on its keypad, the zone shown keeps its shell at full strength.
    QTest::mouseClick(window.findChild<QPushButton*>("pbn_rename"), Qt::LeftButton);
    settle();
    KeypadDialog* keypad = window.keyboards()->current();
    QVERIFY(keypad);
    keypad->setText("Middle");
    QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
    settle();
    QCOMPARE(view.boxes().count("Middle"), size_t(1));
    QCOMPARE(view.shellColourOf("Middle"), view.shellColour(green));
    QCOMPARE(view.selectedZone(), std::string("Middle"));
    QCOMPARE(view.shellColourOf("Near"), view.otherShellColour(green));
    // Hidden and shown again, the shells keep the distinction.
    viewAction(window, "view_slow_down_shells")->setChecked(false);
    viewAction(window, "view_slow_down_shells")->setChecked(true);
    settle();
    QCOMPARE(view.shellColourOf("Middle"), view.shellColour(green));
    QCOMPARE(view.shellColourOf("Far"), view.otherShellColour(green));
}

QUARVEL_TEST_MAIN(TestSlowDownShells)
#include "test_slow_down_shells.moc"
