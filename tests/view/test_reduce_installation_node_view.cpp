// The node's page through its real widgets under the offscreen platform: the zone list,
// the property panel with its units and keypads, frames and the refresh button, what
// the page puts into the host's 3D scene, and its run hook on the host's robot proxy.

#include <QScrollBar>
#include <QSignalSpy>
#include <cmath>

#include "leak_check.h"
#include "log_capture.h"
#include "page_fixture.h"

using namespace pagetest;
using nlohmann::json;

// Opens the node's page on a JSON document of zones, works its widgets and keypads as an operator
// would, and compares the outcome in three places: the widgets, the stored zones with their count
// of writes, and the boxes and markers recorded by the scene. Tests that change the unit or a
// frame behind the page's back open the node again or reselect a zone before they look. The run
// hook is tested apart from the widgets, with scripted robots behind the host's proxies. The
// declaration below lets a vector of doubles travel through QVariant as a test column.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Red, green, blue and alpha from 0 to 1, in the order in which the scene records a box's colour.
std::vector<double> rgba(double r, double g, double b, double a) { return {r, g, b, a}; }

// Compares element by element with an absolute tolerance; a difference of exactly tol still
// passes, and vectors of different length are never near.
bool near(const std::vector<double>& a, const std::vector<double>& b, double tol = 1e-9) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > tol) return false;
    }
    return true;
}

// A contribution of another plug-in, handed to our view by a confused host.
class ForeignContribution : public lumo::tarv_scope::InstallationNodeContribution {
public:
    // The bodies stay empty because the object matters only for its type, which is not the
    // contribution the view works with.
    void openView() override {}
    void closeView() override {}
    void generateScript(std::shared_ptr<lumo::tarv_scope::ScriptWriter>) override {}
};

// The robot behind the host's motion control: its reset succeeds or fails as told, and it
// keeps what it was asked.
class ScriptedRobot : public lumo::common_interface::MotionControl {
public:
    // A result of 0 is logged by the hook as "ok" and -3 as "failed". The reset is counted either
    // way, so a test can tell a failed reset from one that was not asked for.
    explicit ScriptedRobot(int resetResult) : resetResult_(resetResult) {}
    double getTcpMaxLinearVelocity() override { return 0.25; }
    int resetTcpMaxLinearVelocity() override {
        ++resets;
        return resetResult_;
    }
    int speedFractionCritical(bool critical) override {
        // Keeps the flag itself and not just a count, so that the test can require it to be false.
        calls.push_back(critical);
        return 0;
    }
    int resets = 0;
    std::vector<bool> calls;

private:
    int resetResult_;
};

}  // namespace

// The bodies of the monitor and precedence tests stand after the test main at the end; being
// declared here is what makes QtTest run them.
class TestReduceInstallationNodeView : public QObject {
    Q_OBJECT

private slots:
    void emptyPage();
    void storedZonesFillTheList();
    void fifthAddHidesAddRowAndDeleteShowsIt();
    void deleteMovesCurrentRow_data();
    void deleteMovesCurrentRow();
    void eyeOnOtherRowSelectsThenHides();
    void unitsShowAndStore_data();
    void unitsShowAndStore();
    void emptyFaceTextMovesFaceToOrigin();
    void speedKeypadRange_data();
    void speedKeypadRange();
    void faceKeypadKeepsThePlusFaceAbove_data();
    void faceKeypadKeepsThePlusFaceAbove();
    void renameKeypad();
    void zoneWithoutFrame();
    void frameNotChoosableAndStaleEntry();
    void refreshAfterFrameMoved();
    void boxColours_data();
    void boxColours();
    void renderFrameHideAndShow();
    void fillingNeverWrites();
    void zoneWithUnreadableNameIsNeverWritten();
    void unknownUnitTypeDisablesNumbers();
    void viewWithoutNodeSurvivesClicks();
    void monitorSettingsOnTheKeypad_data();
    void monitorSettingsOnTheKeypad();
    void precedenceChoiceIsStoredAtOnce_data();
    void precedenceChoiceIsStoredAtOnce();
    void runHookOnTheHostsProxy_data();
    void runHookOnTheHostsProxy();
};

void TestReduceInstallationNodeView::emptyPage() {
    Page page(document(nullptr));
    // The single row is the add row, which shares the list with the zones; it is disabled so that
    // it cannot become the current row like a zone.
    QCOMPARE(page.list()->count(), 1);
    QVERIFY(!(page.addRow()->flags() & Qt::ItemIsEnabled));
    QVERIFY(page.addButton()->isVisible());
    QCOMPARE(page.addButton()->text(), QString("Add Feature"));
    QCOMPARE(page.w<QLabel>("lbl_row_size")->text(), QString("(0 of 5)"));
    QCOMPARE(page.list()->currentRow(), -1);
    QCOMPARE(page.list()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(page.list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(page.w("pbn_fresh")->isHidden());
    QVERIFY(page.w("chk_restrict_elbow")->isHidden());
    QVERIFY(!page.w("wd_plane_property")->isEnabled());
    for (const char* edit : {"le_x_minus", "le_x_plus", "le_y_minus", "le_y_plus", "le_z_minus",
                             "le_z_plus", "le_tcp_speed"}) {
        QCOMPARE(page.w<QLineEdit>(edit)->text(), QString("0"));
    }
    QCOMPARE(page.w<QComboBox>("cmb_feature")->currentIndex(), -1);

    // No re-selection was posted for an empty list.
    QSignalSpy rowChanges(page.list(), &QListWidget::currentRowChanged);
    page.reopen();
    QCOMPARE(rowChanges.count(), 0);

    // Keyboards in registration order, with their kinds.
    std::vector<std::string> kinds;
    // The comparison covers the order as well as the kinds, so a keypad that is added, dropped or
    // registered elsewhere in the sequence has to be reflected in the list below.
    for (const auto& r : page.keyboards().registrations) kinds.push_back(r.kind);
    QCOMPARE(kinds,
             (std::vector<std::string>{"double", "double", "double", "double", "double", "double",
                                       "positive-double", "string", "double", "double", "double"}));
    QCOMPARE(page.w<QLabel>("lbl_7")->text(), QString("mm"));
    QCOMPARE(page.w<QLabel>("lbl_20")->text(), QString("mm/s"));
}

void TestReduceInstallationNodeView::storedZonesFillTheList() {
    Page page(document(json::array({zone("Alpha"), zone("Beta"), zone("Gamma")})));
    QCOMPARE(page.rowNames(), QStringList({"Alpha", "Beta", "Gamma"}));
    // Opening selects the last zone, here row 2 of rows 0 to 2. Other tests build on this: with
    // two zones, the second is current before anything is clicked.
    QCOMPARE(page.list()->currentRow(), 2);
    // The delete button belongs to the current row alone, so this list doubles as a check on the
    // selection.
    QCOMPARE(page.rowsShowingDelete(), std::vector<int>{2});
    QCOMPARE(page.w<QLabel>("lbl_row_size")->text(), QString("(3 of 5)"));
    QCOMPARE(page.shownName(), QString("Gamma"));
    QCOMPARE(page.w<QComboBox>("cmb_feature")->currentText(), QString("Table"));
    QVERIFY(page.w("wd_plane_property")->isEnabled());
    QCOMPARE(page.scene().boxes.size(), size_t(3));
    QVERIFY(page.scene().markers.count("QuarvelCoordinate"));
    // The frames the selector offers: joggable and defined, Tool left out.
    auto* frames = page.w<QComboBox>("cmb_feature");
    QStringList offered;
    for (int i = 0; i < frames->count(); ++i) offered << frames->itemText(i);
    QCOMPARE(offered, QStringList({"Base", "Table", "Fixture"}));
}

void TestReduceInstallationNodeView::fifthAddHidesAddRowAndDeleteShowsIt() {
    Page page(document(json::array({zone("A"), zone("B"), zone("C")})));
    page.click(page.addButton());
    QCOMPARE(page.rowNames(), QStringList({"A", "B", "C", "Future_1"}));
    // Four zones still leave room for one, so the add row must stay until the next click brings
    // the fifth.
    QVERIFY(!page.addRow()->isHidden());
    page.click(page.addButton());
    QCOMPARE(page.zoneRows(), 5);
    QCOMPARE(page.w<QLabel>("lbl_row_size")->text(), QString("(5 of 5)"));
    QVERIFY(page.addRow()->isHidden());
    QCOMPARE(page.list()->currentRow(), 4);
    QCOMPARE(page.rowsShowingDelete(), std::vector<int>{4});
    // The new zone has no frame: the panel shows it with its editors off, nothing drawn.
    QCOMPARE(page.shownName(), QString("Future_2"));
    QVERIFY(!page.w("le_x_plus")->isEnabled());
    QVERIFY(!page.scene().boxes.count("Future_2"));
    // The new zones are stored at once, although they have no frame yet and nothing of them is
    // drawn.
    QCOMPARE(page.stored().size(), size_t(5));

    page.select(1);
    // The delete button shows in the current row only, which is why row 1 is selected first.
    page.click(page.del(1));
    QCOMPARE(page.rowNames(), QStringList({"A", "C", "Future_1", "Future_2"}));
    QVERIFY(!page.addRow()->isHidden());
    QCOMPARE(page.w<QLabel>("lbl_row_size")->text(), QString("(4 of 5)"));
}

// After a deletion the row above becomes current: deleting row 1 selects 0, deleting row 2 selects
// 1. Deleting row 0 gives -1, so no zone is selected even when two remain.
void TestReduceInstallationNodeView::deleteMovesCurrentRow_data() {
    QTest::addColumn<int>("zones");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("shown");
    QTest::newRow("middle of three") << 3 << 1 << 0 << "Z0";
    QTest::newRow("first of three") << 3 << 0 << -1 << "";
    QTest::newRow("last of three") << 3 << 2 << 1 << "Z1";
    QTest::newRow("only zone") << 1 << 0 << -1 << "";
}

void TestReduceInstallationNodeView::deleteMovesCurrentRow() {
    QFETCH(int, zones);
    QFETCH(int, deleted);
    QFETCH(int, current);
    QFETCH(QString, shown);
    json stored = json::array();
    for (int i = 0; i < zones; ++i) stored.push_back(zone("Z" + std::to_string(i)));
    Page page(document(stored));

    page.select(deleted);
    // Read before the click, since the row it names is gone afterwards.
    const QString name = page.rowName(deleted);
    page.click(page.del(deleted));

    QCOMPARE(page.zoneRows(), zones - 1);
    QVERIFY(!page.rowNames().contains(name));
    QVERIFY(page.storedZone(name).is_null());
    QVERIFY(!page.scene().boxes.count(name.toStdString()));
    QCOMPARE(page.list()->currentRow(), current);
    QCOMPARE(page.shownName(), shown);
    // The property panel is enabled exactly while a zone is current, so -1 must switch it off.
    QCOMPARE(page.w("wd_plane_property")->isEnabled(), current >= 0);
    QCOMPARE(page.rowsShowingDelete(),
             current >= 0 ? std::vector<int>{current} : std::vector<int>{});
    // With no zone selected the frame marker has to leave the scene too; otherwise it would point
    // at the frame of a deleted zone.
    if (current < 0) {
        QVERIFY(!page.scene().markers.count("QuarvelCoordinate"));
    }
}

void TestReduceInstallationNodeView::eyeOnOtherRowSelectsThenHides() {
    Page page(document(json::array({zone("A"), zone("B")})));
    QVERIFY(page.eye(0)->isChecked());
    // Row 1 is current after opening. One click on the other row's eye has to do both things,
    // select row 0 and hide its zone, without a second click.
    page.click(page.eye(0));
    QCOMPARE(page.list()->currentRow(), 0);
    QCOMPARE(page.rowsShowingDelete(), std::vector<int>{0});
    QCOMPARE(page.storedZone("A")["visible"], json(false));
    QVERIFY(!page.scene().boxes.count("A"));
    // Hiding concerns the one zone; B keeps its box.
    QVERIFY(page.scene().boxes.count("B"));
    page.click(page.eye(0));
    QCOMPARE(page.storedZone("A")["visible"], json(true));
    QVERIFY(page.scene().boxes.count("A"));
}

void TestReduceInstallationNodeView::unitsShowAndStore_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shownXPlus");
    QTest::addColumn<QString>("shownSpeed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("storedXPlus");
    QTest::addColumn<QString>("lengthLabel");
    QTest::addColumn<QString>("speedLabel");
    // Storage is in metres and metres per second. 0.0125 m shows as 12.5 mm or, divided by 0.0254,
    // as 0.492126 in; the zone's 0.2 m/s shows as 200 mm/s or 7.87402 in/s. The texts have six
    // significant digits. Back again, 300 mm is stored as 0.3 and 1 in as 0.0254.
    QTest::newRow("millimetres") << 0 << "12.5"
                                 << "200"
                                 << "300" << 0.3 << "mm"
                                 << "mm/s";
    QTest::newRow("inches") << 1 << "0.492126"
                            << "7.87402"
                            << "1" << 0.0254 << "in"
                            << "in/s";
}

void TestReduceInstallationNodeView::unitsShowAndStore() {
    QFETCH(int, unit);
    QFETCH(QString, shownXPlus);
    QFETCH(QString, shownSpeed);
    QFETCH(QString, typed);
    QFETCH(double, storedXPlus);
    QFETCH(QString, lengthLabel);
    QFETCH(QString, speedLabel);
    json z = zone("Z");
    z["x_plus"] = 0.0125;
    Page page(document(json::array({z})));
    // The unit is the host's setting: switched between two openings of the node.
    page.doc().unit = unit;
    page.reopen();
    QCOMPARE(page.w<QLineEdit>("le_x_plus")->text(), shownXPlus);
    QCOMPARE(page.w<QLineEdit>("le_tcp_speed")->text(), shownSpeed);
    for (const char* label : {"lbl_7", "lbl_8", "lbl_9", "lbl_11", "lbl_15", "lbl_16"}) {
        QCOMPARE(page.w<QLabel>(label)->text(), lengthLabel);
    }
    QCOMPARE(page.w<QLabel>("lbl_20")->text(), speedLabel);

    QVERIFY(page.type(page.w("le_x_plus"), typed.toStdString()).accepted);
    QCOMPARE(page.w<QLineEdit>("le_x_plus")->text(), typed);
    const json stored = page.storedZone("Z");
    QVERIFY(std::abs(stored["x_plus"].get<double>() - storedXPlus) < 1e-12);
    // The centre follows the face, and the box is drawn with the new size.
    const double size = storedXPlus + 0.1;
    QVERIFY(std::abs(page.scene().boxes.at("Z").size[0] - size) < 1e-12);

    // Keys typed straight into the line edit reach the node on every change.
    auto* speed = page.w<QLineEdit>("le_tcp_speed");
    speed->clear();
    // These keys bypass the keypad, so they test the line edit's own path to the node. Just the
    // value after the last key is compared: 150 mm/s is 0.15 m/s, 5 in/s is 0.127 m/s.
    QTest::keyClicks(speed, unit == 0 ? "150" : "5");
    const double expected = unit == 0 ? 0.15 : 5 * 0.0254;
    QVERIFY(std::abs(page.storedZone("Z")["speed"].get<double>() - expected) < 1e-12);
}

void TestReduceInstallationNodeView::emptyFaceTextMovesFaceToOrigin() {
    Page page(document(json::array({zone("Z")})));
    auto* edit = page.w<QLineEdit>("le_z_plus");
    // Clearing the text is a change like typing: the empty field counts as 0 and is stored, not
    // skipped.
    edit->clear();
    Page::settle();
    QCOMPARE(page.storedZone("Z")["z_plus"], json(0.0));
    // Both z faces at the origin's plane: the zone is flat and leaves the scene.
    QVERIFY(!page.scene().boxes.count("Z"));
    // Letters leave the stored face at 0.
    QTest::keyClicks(edit, "abc");
    QCOMPARE(page.storedZone("Z")["z_plus"], json(0.0));
}

void TestReduceInstallationNodeView::speedKeypadRange_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The range runs from 0.01 to 1 m/s with both ends allowed. In inches that is 10 / 25.4 =
    // 0.3937007874015748 and 1000 / 25.4 = 39.37007874015748; the rows give all the digits because
    // a shortened lower bound could fall outside. 40 in/s is 1016 mm/s and so too fast.
    QTest::newRow("mm lowest") << 0 << "10" << true;
    QTest::newRow("mm highest") << 0 << "1000" << true;
    QTest::newRow("mm below") << 0 << "9.99" << false;
    QTest::newRow("mm above") << 0 << "1000.5" << false;
    QTest::newRow("in lowest") << 1 << "0.3937007874015748" << true;
    QTest::newRow("in highest") << 1 << "39.37007874015748" << true;
    QTest::newRow("in 40") << 1 << "40" << false;
    QTest::newRow("in 200 (fine in mm)") << 1 << "200" << false;
    QTest::newRow("not a number") << 0 << "fast" << false;
}

void TestReduceInstallationNodeView::speedKeypadRange() {
    QFETCH(int, unit);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Page page(document(json::array({zone("Z")})));
    // The range is asked at every entry: a changed setting applies without reopening.
    page.doc().unit = unit;
    const int before = page.writes();
    const auto entry = page.type(page.w("le_tcp_speed"), text.toStdString());
    QCOMPARE(entry.accepted, accepted);
    QCOMPARE(entry.message.empty(), accepted);
    // None of the accepted speeds equals the stored 200 mm/s, so an accepted entry must raise the
    // count, and a refused one must leave it alone.
    QCOMPARE(page.writes() > before, accepted);
    if (!accepted) {
        QCOMPARE(page.storedZone("Z")["speed"], json(0.2));
    }
}

void TestReduceInstallationNodeView::faceKeypadKeepsThePlusFaceAbove_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: accepted
    // Zone "Z": x from -100 to 100 mm, z from 0 to 200 mm.
    QTest::newRow("x+ above x-") << 0 << "le_x_plus"
                                 << "-99.98"
                                 << "";
    QTest::newRow("x+ below x-") << 0 << "le_x_plus"
                                 << "-150"
                                 << "Error: X+ must lie above X- (-100 mm); a zone is at least "
                                    "0.01 mm thick.";
    QTest::newRow("x+ on x-") << 0 << "le_x_plus"
                              << "-100"
                              << "X+ must lie above X-";
    QTest::newRow("x+ thinner than 0.01 mm") << 0 << "le_x_plus"
                                             << "-99.995"
                                             << "X+ must lie above X-";
    QTest::newRow("x- above x+") << 0 << "le_x_minus"
                                 << "100"
                                 << "Error: X- must lie below X+ (100 mm); a zone is at least "
                                    "0.01 mm thick.";
    QTest::newRow("z- below z+") << 0 << "le_z_minus"
                                 << "150"
                                 << "";
    QTest::newRow("z- above z+") << 0 << "le_z_minus"
                                 << "250"
                                 << "Z- must lie below Z+ (200 mm)";
    // Fails the range of the field itself, before the other face matters, hence a different
    // message.
    QTest::newRow("beyond the range") << 0 << "le_x_plus"
                                      << "10001"
                                      << "between";
    // The limit is shown in the unit of entry: -100 mm is -3.93701 in. -4 in is -101.6 mm and lies
    // below it, while -3.9 in is -99.06 mm and leaves 0.94 mm.
    QTest::newRow("in: x+ below x-") << 1 << "le_x_plus"
                                     << "-4"
                                     << "X+ must lie above X- (-3.93701 in)";
    QTest::newRow("in: x+ above x-") << 1 << "le_x_plus"
                                     << "-3.9"
                                     << "";
}

// A plus face typed on or below its minus face, or within the thinnest zone of it, is refused
// with the face it must clear and where that lies; nothing is stored.
void TestReduceInstallationNodeView::faceKeypadKeepsThePlusFaceAbove() {
    QFETCH(int, unit);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Page page(document(json::array({zone("Z")}), unit));
    const json before = page.storedZone("Z");
    const auto entry = page.type(page.w(field.toStdString().c_str()), text.toStdString());
    // An accepted row has an empty message column, which any text contains, so for those rows this
    // line is the real check. Refused rows need just a part of the message to match.
    QCOMPARE(entry.accepted, message.isEmpty());
    QVERIFY2(QString::fromStdString(entry.message).contains(message), entry.message.c_str());
    if (!message.isEmpty()) {
        QCOMPARE(page.storedZone("Z"), before);
    }
}

void TestReduceInstallationNodeView::renameKeypad() {
    Page page(document(json::array({zone("Alpha"), zone("Beta")})));
    auto* rename = page.w("pbn_rename");
    // The second zone is current after opening, so the keypad starts with its name.
    QCOMPARE(page.keyboards().startingText(rename), std::string("Beta"));
    // Its own name passes the uniqueness rule; another zone's does not.
    QVERIFY(page.type(rename, "Beta").accepted);
    const auto refused = page.type(rename, "Alpha");
    QVERIFY(!refused.accepted);
    QVERIFY(!refused.message.empty());
    QCOMPARE(page.rowNames(), QStringList({"Alpha", "Beta"}));

    QVERIFY(page.type(rename, "Gamma").accepted);
    QCOMPARE(page.rowNames(), QStringList({"Alpha", "Gamma"}));
    QCOMPARE(page.shownName(), QString("Gamma"));
    QVERIFY(page.storedZone("Beta").is_null());
    QVERIFY(!page.storedZone("Gamma").is_null());
    // Boxes are kept in the scene by zone name. A rename must therefore take away the old box and
    // draw one under the new name, or the zone would appear twice.
    QVERIFY(!page.scene().boxes.count("Beta"));
    QVERIFY(page.scene().boxes.count("Gamma"));
    QVERIFY(!page.type(rename, "end").accepted);  // a reserved word
}

void TestReduceInstallationNodeView::zoneWithoutFrame() {
    json z = zone("Loose", "");
    Page page(document(json::array({z})));
    QCOMPARE(page.shownName(), QString("Loose"));
    QVERIFY(page.w("wd_plane_property")->isEnabled());
    // Numbers and switches of a zone mean nothing without a frame to place it on, so they are off.
    // The frame selector and the rename button below stay on, since choosing a frame is the way
    // out of this state.
    for (const char* editor : {"chk_disable", "le_x_plus", "le_tcp_speed", "cmb_color"}) {
        QVERIFY2(!page.w(editor)->isEnabled(), editor);
    }
    QVERIFY(page.w("cmb_feature")->isEnabled());
    QVERIFY(page.w("pbn_rename")->isEnabled());
    QCOMPARE(page.w("cmb_feature")->property("box_valid").toString(), QString("invalid"));
    QCOMPARE(page.w<QComboBox>("cmb_feature")->currentIndex(), -1);
    QVERIFY(page.scene().boxes.empty());
    QVERIFY(!page.scene().markers.count("QuarvelCoordinate"));

    // Choosing a frame places the zone on it and switches the editors on.
    page.chooseFrame("Fixture");
    QCOMPARE(page.storedZone("Loose")["feature_name"], json("Fixture"));
    QVERIFY(page.w("le_x_plus")->isEnabled());
    QCOMPARE(page.w("cmb_feature")->property("box_valid").toString(), QString("valid"));
    QVERIFY(page.scene().boxes.count("Loose"));
    // Position and rotation of the marker, which appears as soon as the zone has a frame.
    QVERIFY(near(page.scene().markers.at("QuarvelCoordinate"), {-0.3, 0.4, 0.2, 0.1, 0.2, -0.5}));
}

void TestReduceInstallationNodeView::frameNotChoosableAndStaleEntry() {
    // A zone on a frame the selector does not offer: shown first, marked invalid, editable.
    Page page(document(json::array({zone("Z", "Hidden")})));
    auto* frames = page.w<QComboBox>("cmb_feature");
    QCOMPARE(frames->itemText(0), QString("Hidden"));
    // The entry is put in front of the offered frames so that the selector can show the zone's
    // real frame instead of an unrelated one.
    QCOMPARE(frames->currentIndex(), 0);
    QCOMPARE(frames->property("box_valid").toString(), QString("invalid"));
    QVERIFY(page.w("le_x_plus")->isEnabled());
    // The node still knows the frame: choosing another keeps that entry.
    page.chooseFrame("Table");
    QCOMPARE(frames->itemText(0), QString("Hidden"));
    QCOMPARE(page.storedZone("Z")["feature_name"], json("Table"));

    // A zone whose frame has left the installation: a stale entry.
    Page stale(document(json::array({zone("S", "Fixture")})));
    QVERIFY(stale.frames().remove("Fixture"));
    // The page learns of the removal when the node opens again and fills the selector anew.
    stale.reopen();
    auto* staleFrames = stale.w<QComboBox>("cmb_feature");
    QCOMPARE(staleFrames->itemText(0), QString("Fixture"));
    QCOMPARE(staleFrames->property("box_valid").toString(), QString("invalid"));
    // The box needs only the link to a frame; the marker needs a frame the host resolves.
    QVERIFY(stale.scene().boxes.count("S"));
    // Choosing the stale entry changes nothing.
    {
        // Moves the selector away from entry 0 without the page noticing. QComboBox signals
        // nothing when the index it already has is set again, so without this step the selection
        // of entry 0 below would emit no change and the check would prove nothing. The block ends
        // with the scope, before that selection.
        const QSignalBlocker quiet(staleFrames);
        staleFrames->setCurrentIndex(1);
    }
    const int before = stale.writes();
    staleFrames->setCurrentIndex(0);
    Page::settle();
    QCOMPARE(stale.writes(), before);
    QCOMPARE(stale.storedZone("S")["feature_name"], json("Fixture"));
    // Choosing a known frame drops the stale entry.
    staleFrames->setCurrentIndex(staleFrames->findText("Base"));
    Page::settle();
    QVERIFY(stale.writes() > before);
    QCOMPARE(staleFrames->findText("Fixture"), -1);
    QCOMPARE(stale.storedZone("S")["feature_name"], json(staleFrames->itemText(0).toStdString()));
}

void TestReduceInstallationNodeView::refreshAfterFrameMoved() {
    Page page(document(json::array({zone("A"), zone("B")})));
    QVERIFY(page.w("pbn_fresh")->isHidden());
    auto table = page.frames().find("Table");
    // Moves the frame by 1 mm in x, from 0.5 to 0.501. The zones keep the pose they were placed
    // with, and that difference is what makes the refresh button appear.
    table->setPose({0.501, 0.1, 0.0, 0, 0, 0.3});
    // Nothing shows until the panel is filled again for the zone.
    QVERIFY(page.w("pbn_fresh")->isHidden());
    page.select(0);
    QVERIFY(!page.w("pbn_fresh")->isHidden());
    page.click(page.w<QPushButton>("pbn_fresh"));
    QVERIFY(page.w("pbn_fresh")->isHidden());
    const json a = page.storedZone("A");
    // The refresh must reach both the stored pose and the drawn box, for the selected zone alone.
    QVERIFY(std::abs(a["pose"][0].get<double>() - 0.501) < 1e-12);
    QVERIFY(std::abs(page.scene().boxes.at("A").pose[0] - 0.501) < 1e-12);
    // B was not re-placed: selecting it offers the refresh; opening the node does too.
    page.select(1);
    QVERIFY(!page.w("pbn_fresh")->isHidden());
    page.reopen();
    QCOMPARE(page.shownName(), QString("B"));
    QVERIFY(!page.w("pbn_fresh")->isHidden());
}

void TestReduceInstallationNodeView::boxColours_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<std::vector<double>>("expected");
    QTest::newRow("index 0") << 0 << false << rgba(77 / 255.0, 163 / 255.0, 1, 0.2);
    QTest::newRow("index 3") << 3 << false << rgba(1, 111 / 255.0, 97 / 255.0, 0.2);
    // Grey replaces the colour of index 3 that the row above expects, so the disabled state wins
    // over the chosen colour.
    QTest::newRow("disabled") << 3 << true << rgba(0.2, 0.2, 0.2, 0.2);
    // An index without a colour gives opaque black instead of a translucent box.
    QTest::newRow("unknown index") << 7 << false << rgba(0, 0, 0, 1);
}

void TestReduceInstallationNodeView::boxColours() {
    QFETCH(int, colour);
    QFETCH(bool, disabled);
    QFETCH(std::vector<double>, expected);
    json z = zone("Z");
    z["color_idx"] = colour;
    z["disable"] = disabled;
    Page page(document(json::array({z})));
    const auto& box = page.scene().boxes.at("Z");
    QVERIFY(near(box.rgba, expected, 1e-6));
    QCOMPARE(box.options, 0);
    // The pose is that of the box's centre. The frame "Table" lies at (0.5, 0.1, 0), turned by 0.3
    // about z, and the zone reaches from 0 to 0.2 m in z, so the centre is 0.1 above the frame.
    // The faces at -0.1 and 0.1 m in x give the size 0.2.
    QVERIFY(near(box.pose, {0.5, 0.1, 0.1, 0, 0, 0.3}));
    QVERIFY(near(box.size, {0.2, 0.2, 0.2}));
    QCOMPARE(page.w<QCheckBox>("chk_disable")->isChecked(), disabled);

    // The switch redraws in grey and back; the colour list recolours.
    page.w<QCheckBox>("chk_disable")->click();
    QCOMPARE(page.storedZone("Z")["disable"], json(!disabled));
    // A row that began enabled is grey now and is switched back, so that both kinds of row are
    // enabled when the colour changes below.
    if (!disabled) {
        QVERIFY(near(page.scene().boxes.at("Z").rgba, rgba(0.2, 0.2, 0.2, 0.2), 1e-6));
        page.w<QCheckBox>("chk_disable")->click();
    }
    // No row starts with colour 1, so this is a real change for all of them.
    page.w<QComboBox>("cmb_color")->setCurrentIndex(1);
    QCOMPARE(page.storedZone("Z")["color_idx"], json(1));
    QVERIFY(near(page.scene().boxes.at("Z").rgba, rgba(46 / 255.0, 204 / 255.0, 113 / 255.0, 0.2),
                 1e-6));
}

void TestReduceInstallationNodeView::renderFrameHideAndShow() {
    Page page(document(json::array({zone("A"), zone("B")})));
    auto& scene = page.scene();
    QVERIFY(scene.embedded);
    QCOMPARE(scene.embeddedIn, page.w<QGridLayout>("grid_ly_render"));
    QCOMPARE(scene.showOptions, 77);
    QCOMPARE(scene.boxes.size(), size_t(2));

    // Hiding the page has to clear the scene, since the host shows the same 3D view elsewhere than
    // in this page's layout.
    page.installation->container->hide();
    QVERIFY(!scene.embedded);
    QVERIFY(scene.boxes.empty());
    QVERIFY(!scene.markers.count("QuarvelCoordinate"));

    scene.calls.clear();
    // Wiped so that the 77 found below must come from showing the page again and cannot be left
    // over from the first opening.
    scene.showOptions = 0;
    page.installation->container->show();
    Page::settle();
    QVERIFY(scene.embedded);
    QCOMPARE(scene.showOptions, 77);
    QVERIFY(scene.boxes.empty());  // the boxes come back with the next opening
    // The whole sequence is compared, so an extra call, a missing one or another order fails.
    QCOMPARE(scene.calls,
             (std::vector<std::string>{"setRenderEmbeded true", "removeCoordinate Coordinate",
                                       "setShowOptions 77"}));
    page.reopen();
    QCOMPARE(scene.boxes.size(), size_t(2));
}

void TestReduceInstallationNodeView::fillingNeverWrites() {
    // One zone on an offered frame, one on a frame the selector lacks and one without a frame, so
    // that the panel is filled in each of its states. In inches a write during filling would also
    // damage values: 0.2 m/s shows as 7.87402, which would come back as 0.200000108.
    Page page(document(json::array({zone("A"), zone("B", "Hidden"), zone("C", "")}), 1));
    const int writes = page.writes();
    // Row 2 is current after opening; the walk goes up and down again, so zones are entered from
    // both sides.
    for (int row : {0, 1, 2, 1, 0}) page.select(row);
    page.reopen();
    page.doc().unit = 0;
    page.reopen();
    QCOMPARE(page.writes(), writes);
}

void TestReduceInstallationNodeView::zoneWithUnreadableNameIsNeverWritten() {
    // A stored name that is not text loads as an empty name: the panel, which addresses
    // its zone by the name it shows, must not reach that zone while it shows none.
    json nameless = zone("x");
    nameless["name"] = 5;
    nameless["speed"] = 0.05;
    Page page(document(json::array({nameless, zone("B")})));
    page.select(0);
    // Setting the text from code emits the same change signal as typing, so this does try to store
    // a speed.
    page.w<QLineEdit>("le_tcp_speed")->setText("300");
    page.w<QLineEdit>("le_x_plus")->setText("300");
    page.w<QCheckBox>("chk_disable")->click();
    // Calls the accept handler directly, past the keypad's own check of the name.
    page.keyboards().find(page.w("pbn_rename"))->onAccept("Named");
    // Zero and not a difference: opening the page must not have written either.
    QCOMPARE(page.writes(), 0);
    // Compares the stored text itself, so even rewriting the zones with equal values in another
    // form would show.
    QCOMPARE(page.installation->dataModel->get("cubes", ""),
             page.doc().nodes["Reduce"]["cubes"].get<std::string>());
    QCOMPARE(page.stored()[0]["speed"], json(0.05));
}

void TestReduceInstallationNodeView::unknownUnitTypeDisablesNumbers() {
    // Stands before the page so that warnings given while it opens are captured.
    LogCapture log;
    Page page(document(json::array({zone("Z")}), 2));
    for (const char* edit : {"le_x_minus", "le_x_plus", "le_y_minus", "le_y_plus", "le_z_minus",
                             "le_z_plus", "le_tcp_speed"}) {
        QVERIFY2(!page.w(edit)->isEnabled(), edit);
    }
    // Just the number fields depend on the unit; the switch needs none and stays usable.
    QVERIFY(page.w("chk_disable")->isEnabled());
    QVERIFY(log.warnings().filter("unit type 2").size() >= 1);
    // A text that still reaches a face never becomes a value the operator did not mean.
    const json before = page.storedZone("Z");
    // A disabled line edit still takes text from code and signals the change, so the conversion
    // has to refuse by itself.
    page.w<QLineEdit>("le_x_plus")->setText("300");
    page.w<QLineEdit>("le_tcp_speed")->setText("300");
    QCOMPARE(page.storedZone("Z"), before);
}

void TestReduceInstallationNodeView::viewWithoutNodeSurvivesClicks() {
    auto doc = document(nullptr);
    auto recorded = std::make_shared<testfiles::RecordingKeyboardManager>();
    // Uses the services directly instead of the page fixture, because the fixture would supply a
    // working node.
    auto api = std::make_shared<quarvel::host::HostViewApiProvider>(
        doc, quarvel::host::HostServices{nullptr, recorded});
    auto holder = testfiles::loadedBundle().service()->createView(api);
    QWidget container;
    // The container owns this layout, which is in place before the view builds its widgets.
    new QVBoxLayout(&container);
    holder->buildUi(reinterpret_cast<long>(&container), std::make_shared<ForeignContribution>());
    container.show();
    Page::settle();
    auto* add = container.findChild<QPushButton*>("pbn_add_marker");
    QTest::mouseClick(add, Qt::LeftButton);
    auto* list = container.findChild<QListWidget*>("lsw_markers");
    // The one row is the add row: the click must not list a zone that no node could store.
    QCOMPARE(list->count(), 1);
    container.findChild<QLineEdit*>("le_x_plus")->setText("12");
    container.findChild<QComboBox*>("cmb_color")->setCurrentIndex(2);
    QTest::mouseClick(container.findChild<QPushButton*>("pbn_fresh"), Qt::LeftButton);
    auto& keyboards = *recorded;
    // The panel is off without a zone; call what its keypads would call all the same.
    keyboards.find(container.findChild<QWidget*>("pbn_rename"))->onAccept("Other");
    container.findChild<QLineEdit*>("le_tcp_speed")->setText("100");
    container.findChild<QCheckBox*>("chk_disable")->click();
    Page::settle();
    // Getting here without a crash is the main result; the count shows that none of the edits made
    // up a zone.
    QCOMPARE(list->count(), 1);
}

void TestReduceInstallationNodeView::runHookOnTheHostsProxy_data() {
    QTest::addColumn<QString>("handovers");  // proxies handed to the view in turn: A, B
    QTest::addColumn<QString>("states");     // notifications, proxy and value: "A6 B7"
    QTest::addColumn<int>("resetResult");
    QTest::addColumn<QList<int>>("resets");            // per proxy A, B
    QTest::addColumn<QList<int>>("criticalOffCalls");  // per proxy A, B
    QTest::addColumn<QStringList>("log");
    const QString stopped = "[Reduce]->[Program-Stopped]: reset tcp max linear velc result: -> ";
    const QString velocity = "[Reduce]->current tcp max linear velc : 0.25";
    // A failed reset does not end the hook: the critical flag is still switched off once and the
    // velocity is still logged.
    QTest::newRow("failed reset") << "A"
                                  << "A6" << -3 << QList<int>{1, 0} << QList<int>{1, 0}
                                  << QStringList{stopped + "failed", velocity};
    QTest::newRow("stopped then aborted")
        << "A"
        << "A6 A7" << 0 << QList<int>{2, 0} << QList<int>{2, 0}
        << QStringList{stopped + "ok", velocity, stopped + "ok", velocity};
    // A program start logs the velocity but leaves the limit and the critical flag as they are.
    QTest::newRow("program start") << "A"
                                   << "A0" << 0 << QList<int>{0, 0} << QList<int>{0, 0}
                                   << QStringList{
                                          "[Reduce]->[Program-Start]: current tcp max linear "
                                          "velc : 0.25"};
    QTest::newRow("paused") << "A"
                            << "A1" << 0 << QList<int>{0, 0} << QList<int>{0, 0} << QStringList{};
    // The second handover brings the same proxy, so a single notification must still cause a
    // single reset; a second connection would double all the counts.
    QTest::newRow("same proxy twice") << "AA"
                                      << "A6" << 0 << QList<int>{1, 0} << QList<int>{1, 0}
                                      << QStringList{stopped + "ok", velocity};
    // Once B has taken over, a stop reported by A has no effect. The one reset and the two log
    // lines come from B.
    QTest::newRow("replaced proxy") << "AB"
                                    << "A6 B7" << 0 << QList<int>{0, 1} << QList<int>{0, 1}
                                    << QStringList{stopped + "ok", velocity};
}

// The proxies are handed to the real view as the host does it: through nodes created by
// the bundle's service for the page's view, each with the installation API of its proxy.
void TestReduceInstallationNodeView::runHookOnTheHostsProxy() {
    QFETCH(QString, handovers);
    QFETCH(QString, states);
    QFETCH(int, resetResult);
    QFETCH(QList<int>, resets);
    QFETCH(QList<int>, criticalOffCalls);
    QFETCH(QStringList, log);
    Page page(document(json::array({zone("Alpha")})));
    std::map<QChar, std::shared_ptr<ScriptedRobot>> robots;
    std::map<QChar, std::shared_ptr<quarvel::host::HostRobotProxy>> proxies;
    // Both robots exist in all rows, so a proxy that was never handed over can be checked for
    // having received no calls.
    for (const QChar id : {QChar('A'), QChar('B')}) {
        robots[id] = std::make_shared<ScriptedRobot>(resetResult);
        auto motion = std::make_shared<quarvel::host::HostMotionControl>();
        motion->attach(robots[id]);
        proxies[id] = std::make_shared<quarvel::host::HostRobotProxy>(motion);
    }
    std::vector<std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution>> nodes;
    for (const QChar id : handovers) {
        auto api = std::make_shared<quarvel::host::HostInstallationApiProvider>(
            std::make_shared<quarvel::host::HostApplicationApi>(proxies[id],
                                                                page.installation->features));
        // The nodes share the page's view, which is how a later proxy comes to replace an earlier
        // one. The vector keeps the nodes alive while the notifications run.
        nodes.push_back(testfiles::loadedBundle().service()->createInstallationNode(
            api, page.installation->view, page.installation->dataModel,
            std::make_shared<quarvel::host::HostCreationContext>(1)));
        QVERIFY(nodes.back());
    }
    // Starts after the handovers, so that the log holds what the notifications cause and not what
    // creating the nodes prints.
    LogCapture capture;
    // "A6" means that proxy A reports runtime state 6: the first character picks the proxy and the
    // rest is the number of the state.
    for (const QString& state : states.split(' ')) {
        const int before = robots[state[0]]->resets;
        emit proxies[state[0]]->runtimeStateChanged(
            static_cast<lumo::common_interface::RuntimeState>(state.mid(1).toInt()));
        // Queued: nothing happens before the event loop runs.
        QCOMPARE(robots[state[0]]->resets, before);
        // Runs the event loop after each notification, so the hook finishes one before the next is
        // sent and the log keeps their order.
        Page::settle();
    }
    QCOMPARE(QList<int>({robots['A']->resets, robots['B']->resets}), resets);
    for (const QChar id : {QChar('A'), QChar('B')}) {
        const auto& calls = robots[id]->calls;
        QCOMPARE(static_cast<int>(calls.size()), criticalOffCalls[id == 'A' ? 0 : 1]);
        // The hook may only switch the critical fraction off, never on.
        QVERIFY(std::none_of(calls.begin(), calls.end(), [](bool c) { return c; }));
    }
    QStringList hook;
    for (const QString& line : capture.debug()) {
        // Other debug output is left out; the lines that remain are compared with their order and
        // repetitions.
        if (line.startsWith("[Reduce]->[Program") || line.startsWith("[Reduce]->current")) {
            hook << line;
        }
    }
    QCOMPARE(hook, log);
}

// The class is complete by now, which is all that the main and the moc output need; member
// functions may still be defined after them.
QUARVEL_TEST_MAIN(TestReduceInstallationNodeView)
#include "leak_check.h"
#include "test_reduce_installation_node_view.moc"

void TestReduceInstallationNodeView::monitorSettingsOnTheKeypad_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("shown");  // deceleration, reaction time, margin
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("refused");  // just outside each range
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QStringList>("reshown");
    // Stored in SI units: 500 mm/s² is 0.5, 32 ms is 0.032 and 25 mm is 0.025. The distance adds
    // braking, reaction and margin: 1.5² / (2 × 0.5) = 2.25 m, 1.5 × 0.032 = 0.048 m and 0.025 m
    // make 2.323 m, shown as 2323 mm.
    QTest::newRow("millimetres")
        << 0 << QStringList{"2000", "10", "10"} << QStringList{"mm/s²", "ms", "mm"}
        << QStringList{"500", "32", "25"} << QStringList{"99", "501", "500.5"}
        << R"({"braking_acc":0.5,"delay_compensation":0.032,"distance_margin":0.025})"
        << "From 1500 mm/s the robot starts to slow down 2323 mm before a zone."
        << QStringList{"500", "32", "25"};
    // Lengths convert, while the reaction time stays in ms. 3.937007874015748 in/s² is 0.1 m/s²,
    // the lowest value allowed; 3.9 is about 99.06 mm/s² and refused. With no reaction time the
    // distance is 1.5² / (2 × 0.1) + 0.0254 = 11.2754 m, or 443.9 in. 1500 mm/s becomes 59.1 in/s.
    QTest::newRow("inches")
        << 1 << QStringList{"78.7402", "10", "0.393701"} << QStringList{"in/s²", "ms", "in"}
        << QStringList{"3.937007874015748", "0", "1"} << QStringList{"3.9", "600", "19.7"}
        << R"({"braking_acc":0.1,"delay_compensation":0.0,"distance_margin":0.0254})"
        << "From 59.1 in/s the robot starts to slow down 443.9 in before a zone."
        << QStringList{"3.93701", "0", "1"};
}

void TestReduceInstallationNodeView::monitorSettingsOnTheKeypad() {
    QFETCH(int, unit);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, units);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, refused);
    QFETCH(QString, stored);
    QFETCH(QString, distance);
    QFETCH(QStringList, reshown);
    Page page(document(json::array({zone("Z")})));
    page.doc().unit = unit;
    page.reopen();
    // Same order as the columns of the data rows, so one index serves the field, its unit and its
    // texts.
    const char* edits[] = {"le_braking_acc", "le_reaction_time", "le_distance_margin"};
    const char* unitLabels[] = {"lbl_braking_acc_unit", "lbl_reaction_time_unit",
                                "lbl_distance_margin_unit"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(page.w<QLineEdit>(edits[i])->text(), shown[i]);
        QCOMPARE(page.w<QLabel>(unitLabels[i])->text(), units[i]);
        QVERIFY(page.w(edits[i])->isEnabled());
    }
    // Outside the range the keypad refuses, with its message, and nothing is stored.
    const int before = page.writes();
    // The refused values come first, so the count of writes can be compared before an accepted one
    // changes it.
    for (int i = 0; i < 3; ++i) {
        const auto entry = page.type(page.w(edits[i]), refused[i].toStdString());
        QVERIFY2(!entry.accepted, qPrintable(refused[i]));
        QVERIFY(!entry.message.empty());
    }
    QCOMPARE(page.writes(), before);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(page.type(page.w(edits[i]), typed[i].toStdString()).accepted,
                 qPrintable(typed[i]));
    }
    // The text must match exactly, including the order of the keys. The precedence does not
    // appear, because its default is stored by leaving the key out.
    QCOMPARE(QString::fromStdString(page.installation->dataModel->get("monitor", "")), stored);
    QCOMPARE(page.w<QLabel>("lbl_braking_distance")->text(), distance);
    // The zones are not touched, and a new opening shows what was stored.
    QCOMPARE(page.storedZone("Z")["speed"], json(0.2));
    page.reopen();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(page.w<QLineEdit>(edits[i])->text(), reshown[i]);
    }
}

void TestReduceInstallationNodeView::precedenceChoiceIsStoredAtOnce_data() {
    QTest::addColumn<QString>("monitor");  // stored before the page opens; empty: none
    QTest::addColumn<int>("shown");
    // Settings without the key mean choice 1, the lower-numbered zone, so an old installation
    // needs no conversion.
    QTest::newRow("installation from before the choice") << QString() << 1;
    QTest::newRow("lowest limit stored")
        << R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})"
        << 0;
    // An unknown word selects choice 0 and not the default, and the settings missing here are
    // filled in with 2.0, 0.01 and 0.01 when the choice is next stored.
    QTest::newRow("damaged: read as the lowest limit") << R"({"precedence":"first"})" << 0;
}

void TestReduceInstallationNodeView::precedenceChoiceIsStoredAtOnce() {
    QFETCH(QString, monitor);
    QFETCH(int, shown);
    auto doc = document(json::array({zone("Z")}));
    if (!monitor.isEmpty()) {
        // Put into the document before the page is built, so that the first opening already reads
        // it.
        doc->nodes["Reduce"]["monitor"] = monitor.toStdString();
    }
    Page page(doc);
    auto* choice = page.w<QComboBox>("cmb_precedence");
    QVERIFY(choice->isEnabled());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(0), QString("the lowest limit applies"));
    QCOMPARE(choice->itemText(1), QString("the lower-numbered zone applies"));
    QCOMPARE(page.w<QLabel>("lbl_precedence")->text(), QString("Where zones overlap:"));
    QCOMPARE(choice->currentIndex(), shown);
    const int before = page.writes();

    const QString lowest =
        R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01,"precedence":"lowest_limit"})";
    const QString number =
        R"({"braking_acc":2.0,"delay_compensation":0.01,"distance_margin":0.01})";
    // Starts with the other choice, because setting the index that is already shown would emit
    // nothing. For shown = 1 the order is 0, then 1: the key is written and then removed again.
    // Two changes make two writes.
    for (int index : {1 - shown, shown}) {
        choice->setCurrentIndex(index);
        QCOMPARE(QString::fromStdString(page.installation->dataModel->get("monitor", "")),
                 index == 0 ? lowest : number);
    }
    QCOMPARE(page.writes(), before + 2);
    // Reopening shows what was stored, without writing.
    page.reopen();
    QCOMPARE(page.w<QComboBox>("cmb_precedence")->currentIndex(), shown);
    QCOMPARE(page.writes(), before + 2);
}
