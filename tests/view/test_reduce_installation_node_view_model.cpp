// The page against a model: a seeded random sequence of operator actions, driven through
// the real widgets and keypads, with the page, the stored zones and the 3D scene checked
// after every action against what the actions should have done.
//
//   QUARVEL_PAGE_ACTIONS  number of actions (default 2000)
//   QUARVEL_PAGE_SEED     seed (default: fixed); a failure prints the seed and the step

#include <QCheckBox>
#include <QSignalBlocker>
#include <cmath>
#include <random>
#include <sstream>

#include "leak_check.h"
#include "page_fixture.h"
#include "robot_math/robot_math.h"

using namespace pagetest;
using nlohmann::json;

namespace {

// What the operator should see and the installation should hold for one zone.
struct ModelZone {
    // All lengths here are in metres and the speed in metres per second, whichever unit the page
    // shows, so a unit change never touches the model.
    std::string name;
    std::string frame;                                    // "" without a frame
    // Stays as it was when the frame later moves; only choosing another frame or pressing refresh
    // replaces it.
    std::vector<double> origin = std::vector<double>(6);  // frame pose when placed
    // Each plus face sits at an even index with its minus face right after it, so f ^ 1 gives the
    // opposite face. kFaceEdits and kFaceKeys must keep the same order.
    double faces[6] = {0, 0, 0, 0, 0, 0};                 // x+, x-, y+, y-, z+, z-
    // This and the defaults below are also what a zone fresh from the add button must hold, since
    // add() pushes a ModelZone with nothing but its name set.
    double speed = 0.2;
    bool visible = true;
    bool disable = false;
    int color = 0;

    // Centre of the box relative to its frame, as a pose without rotation. Faces 0.1, -0.1, 0.1,
    // -0.1, 0.2, 0.0 give (0, 0, 0.1).
    std::vector<double> offset() const {
        return {(faces[0] + faces[1]) / 2,
                (faces[2] + faces[3]) / 2,
                (faces[4] + faces[5]) / 2,
                0,
                0,
                0};
    }
    // Absolute differences, because typing straight into a field can leave a plus face below its
    // minus face: 0.05 against 0.1 still gives a thickness of 0.05.
    std::vector<double> size() const {
        return {std::abs(faces[0] - faces[1]), std::abs(faces[2] - faces[3]),
                std::abs(faces[4] - faces[5])};
    }
    // A flat box, a hidden zone or one without a frame has no box in the scene. A disabled zone
    // still has one, in grey.
    bool drawable() const {
        const auto s = size();
        return visible && !frame.empty() && s[0] > 0 && s[1] > 0 && s[2] > 0;
    }
};

const char* const kFaceEdits[6] = {"le_x_plus",  "le_x_minus", "le_y_plus",
                                   "le_y_minus", "le_z_plus",  "le_z_minus"};
const char* const kFaceKeys[6] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};
const char* const kChoosable[3] = {"Base", "Table", "Fixture"};

// Unit 1 is inches, anything else millimetres: 10 becomes 0.254 in the first case and 0.01 in the
// second. Speeds per second convert the same way.
double toMetres(double shown, int unit) { return unit == 1 ? shown * 0.0254 : shown / 1000.0; }

class Run {
public:
    // The page opens on the initial zones, and the body writes the same two zones into the model
    // by hand; the two must agree, which the test checks before the first action.
    Run(unsigned seed) : rng_(seed), page_(document(initialZones())) {
        ModelZone alpha;
        alpha.name = "Alpha";
        alpha.frame = "Table";
        alpha.origin = {0.5, 0.1, 0.0, 0, 0, 0.3};
        const double f[6] = {0.1, -0.1, 0.1, -0.1, 0.2, 0.0};
        std::copy(f, f + 6, alpha.faces);
        ModelZone beta = alpha;
        beta.name = "Beta";
        beta.frame.clear();
        zones_ = {alpha, beta};
        // Opening the page makes the last row current, as reopen() also expects.
        current_ = 1;
    }

    // One random action; returns its description.
    std::string step() {
        // The limits below are cumulative percentages: face() covers 39 to 63, a quarter of the
        // actions, and reopen() the last five. Changing one limit shifts the share of the action
        // after it too.
        const int pick = uniform(0, 99);
        if (pick < 8) return add();
        if (pick < 20) return select();
        if (pick < 27) return eye();
        if (pick < 32) return remove();
        if (pick < 39) return rename();
        if (pick < 64) return face();
        if (pick < 72) return speed();
        if (pick < 77) return colour();
        if (pick < 82) return disable();
        if (pick < 90) return chooseFrame();
        if (pick < 95) return moveFrameAndRefresh();
        return reopen();
    }

    // Every invariant; an empty text when all hold.
    std::string check() const {
        // All four checks write to one stream, so a failing step reports every difference found
        // and not just the first.
        std::ostringstream bad;
        checkList(bad);
        checkStored(bad);
        checkScene(bad);
        checkPanel(bad);
        return bad.str();
    }

private:
    static json initialZones() { return json::array({zone("Alpha"), zone("Beta", "")}); }

    // Both ends are included. Every random choice goes through this one generator, so an added or
    // removed draw changes the whole sequence that a seed produces.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin() { return uniform(0, 1) == 1; }
    int unit() const { return page_.doc().unit; }
    // The pose the frame has now, as opposed to ModelZone::origin. The name must be one the page's
    // frames hold, as the result of find is used at once.
    std::vector<double> framePose(const std::string& name) const {
        return page_.frames().find(name)->getPose();
    }

    std::string add() {
        // The add row is hidden at five zones; checkList() verifies that, so here it only ends the
        // action.
        if (page_.addRow()->isHidden()) return "add (no add row)";
        page_.click(page_.addButton());
        ModelZone z;
        // The page chooses the name of a new zone, so the model takes it from the last row. The
        // later checks then hold the store and the panel to that same name.
        z.name = page_.rowName(page_.zoneRows() - 1).toStdString();
        zones_.push_back(z);
        current_ = static_cast<int>(zones_.size()) - 1;
        return "add " + z.name;
    }

    std::string select() {
        if (zones_.empty()) return "select (no zones)";
        current_ = uniform(0, static_cast<int>(zones_.size()) - 1);
        page_.select(current_);
        return "select " + std::to_string(current_);
    }

    std::string eye() {
        if (zones_.empty()) return "eye (no zones)";
        const int r = uniform(0, static_cast<int>(zones_.size()) - 1);
        page_.click(page_.eye(r));
        // Clicking an eye is expected to make its row current as well as toggle the zone.
        current_ = r;
        zones_[r].visible = !zones_[r].visible;
        return "eye " + std::to_string(r);
    }

    std::string remove() {
        if (zones_.empty()) return "delete (no zones)";
        const int r = uniform(0, static_cast<int>(zones_.size()) - 1);
        // Only the current row shows its delete button, so the row has to be selected before the
        // click.
        page_.select(r);
        page_.click(page_.del(r));
        zones_.erase(zones_.begin() + r);
        // The row above becomes current. Deleting row 2 leaves row 1 current, while deleting row 0
        // leaves none, even when other zones remain.
        current_ = zones_.empty() ? -1 : r - 1;
        return "delete " + std::to_string(r);
    }

    std::string rename() {
        static const char* const names[] = {"Alpha",  "Beta", "Cell_2", "Future_1", "end",
                                            "9lives", "a b",  "Zone",   "Gate"};
        std::string wanted = names[uniform(0, 8)];
        // Half the time the zone is given the name it already has, which must be accepted and not
        // count as a duplicate.
        if (current_ >= 0 && coin()) wanted = zones_[current_].name;
        const auto entry = page_.type(page_.w("pbn_rename"), wanted);
        // Three of the names are refused whatever the zones are called; the others are refused
        // only if another zone holds them or no zone is current.
        bool expected = current_ >= 0 && wanted != "end" && wanted != "9lives" && wanted != "a b";
        for (size_t i = 0; expected && i < zones_.size(); ++i) {
            // Turns false at the first other zone with the wanted name, which also ends the loop.
            // The current row is skipped.
            expected = static_cast<int>(i) == current_ || zones_[i].name != wanted;
        }
        if (entry.accepted != expected) {
            mismatch_ = "rename acceptance differs for " + wanted;
        }
        if (entry.accepted) zones_[current_].name = wanted;
        return "rename to " + wanted + (entry.accepted ? "" : " (refused)");
    }

    // The page enables its number editors only for a current zone with a frame. The actions use
    // this to predict refusals, and checkPanel() compares it with the widget.
    bool numbersEditable() const { return current_ >= 0 && !zones_[current_].frame.empty(); }

    std::string face() {
        const int f = uniform(0, 5);
        std::string text;
        // One draw in six gives an empty text, one gives letters and the other four give a number
        // with up to two decimals.
        switch (uniform(0, 5)) {
            case 0:
                text = "";
                break;
            case 1:
                text = "abc";
                break;
            default: {
                std::ostringstream out;
                out << uniform(-500, 500) << (coin() ? "." + std::to_string(uniform(0, 99)) : "");
                text = out.str();
            }
        }
        auto* edit = page_.w<QLineEdit>(kFaceEdits[f]);
        if (!numbersEditable()) {
            // With the editors disabled the keypad must not take anything, so the model stays as
            // it is.
            if (page_.type(edit, text).accepted) mismatch_ = "face keypad open without a frame";
            return std::string("face ") + kFaceKeys[f] + " (disabled)";
        }
        bool number = false;
        // A text that is no number converts to 0 with the flag false. The keypad must refuse it,
        // but typed into the field it is expected to store 0.
        const double shown = QString::fromStdString(text).toDouble(&number);
        // In millimetres the generated values stay near half a metre, so only inches can fail
        // this: 500 in is 12.7 m, and the limit lies at about 393.7 in.
        const bool inRange = std::abs(toMetres(shown, unit())) <= 10.0;
        // A value beyond the range is typed on the keypad only: typed into the field it
        // would be refused by the node while the field shows it, which the pendant's own
        // keyboard manager does not let happen.
        if (coin() || !inRange) {
            // The keypad takes numbers within 10 m either way of the origin, a plus face above
            // its minus face by at least 0.01 mm and a minus face as far below its plus face,
            // compared in the unit shown.
            const double perMetre = unit() == 1 ? 1000.0 / 25.4 : 1000.0;
            // The opposite face in the shown unit. With a minus face at -0.1 m and millimetres
            // shown, the plus face must be at least -99.99.
            const double opposite = zones_[current_].faces[f ^ 1] * perMetre;
            const double thinnest = 1e-5 * perMetre;
            const bool ordered =
                f % 2 == 0 ? shown >= opposite + thinnest : shown <= opposite - thinnest;
            const auto entry = page_.type(edit, text);
            if (entry.accepted != (number && inRange && ordered)) {
                mismatch_ = "face keypad acceptance differs for " + text;
            }
            if (!entry.accepted) {
                return std::string("face ") + kFaceKeys[f] + " '" + text + "' (refused)";
            }
        } else {
            // This path has no order check, so faces may cross or coincide here; size() and
            // drawable() account for both.
            edit->clear();
            QTest::keyClicks(edit, QString::fromStdString(text));
            Page::settle();
        }
        // Reached by an accepted keypad entry and by direct typing alike; a refused entry has
        // returned already.
        zones_[current_].faces[f] = toMetres(shown, unit());
        return std::string("face ") + kFaceKeys[f] + " = '" + text + "'";
    }

    std::string speed() {
        // Gives 0.1 to 1200, so both ends of the allowed range are crossed in either unit. The
        // values have at most four digits, so the text made from them loses nothing.
        const double shownSpeed = uniform(1, 1200) / (coin() ? 1.0 : 10.0);
        const std::string text = QString::number(shownSpeed).toStdString();
        const auto entry = page_.type(page_.w("le_tcp_speed"), text);
        const double mmPerS = unit() == 1 ? shownSpeed * 25.4 : shownSpeed;
        // The limits are 10 to 1000 mm/s in both units. In inches 0.4 (10.16 mm/s) passes and 0.3
        // (7.62) does not; 39.3 passes and 39.4 (1000.76) does not. The small margin absorbs
        // rounding.
        const bool expected = numbersEditable() && mmPerS >= 10 - 1e-9 && mmPerS <= 1000 + 1e-9;
        if (entry.accepted != expected) mismatch_ = "speed acceptance differs for " + text;
        if (entry.accepted) zones_[current_].speed = toMetres(shownSpeed, unit());
        return "speed " + text + (entry.accepted ? "" : " (refused)");
    }

    std::string colour() {
        auto* box = page_.w<QComboBox>("cmb_color");
        if (!numbersEditable()) return "colour (disabled)";
        // Five colours, matching the table in zoneColour(); the two ranges have to change
        // together.
        const int index = uniform(0, 4);
        box->setCurrentIndex(index);
        Page::settle();
        zones_[current_].color = index;
        return "colour " + std::to_string(index);
    }

    std::string disable() {
        if (!numbersEditable()) return "disable (disabled)";
        page_.w<QCheckBox>("chk_disable")->click();
        Page::settle();
        zones_[current_].disable = !zones_[current_].disable;
        return "disable switch";
    }

    std::string chooseFrame() {
        if (current_ < 0) return "frame (no zone)";
        const std::string frame = kChoosable[uniform(0, 2)];
        auto* combo = page_.w<QComboBox>("cmb_feature");
        const int index = combo->findText(QString::fromStdString(frame));
        // Must be read before the choice is made. Picking the frame already shown changes nothing,
        // so a zone whose frame has moved keeps its old origin.
        const bool changes = index != combo->currentIndex();
        page_.chooseFrame(QString::fromStdString(frame));
        if (changes) {
            zones_[current_].frame = frame;
            zones_[current_].origin = framePose(frame);
        }
        return "frame " + frame;
    }

    std::string moveFrameAndRefresh() {
        const std::string frame = kChoosable[uniform(0, 2)];
        auto pose = framePose(frame);
        // One millimetre along a single axis, far above the 1e-5 tolerance used below, so a single
        // move always counts.
        pose[uniform(0, 2)] += (coin() ? 1 : -1) * 0.001;
        page_.frames().find(frame)->setPose(pose);
        // The frame is moved behind the page's back, so the page is reopened before the refresh
        // button is judged. This also makes the last zone current and may change the unit.
        reopen();
        if (current_ < 0) return "move " + frame;
        ModelZone& z = zones_[current_];
        // Compares where the current zone would be now with where it was placed, not whether this
        // action moved its frame. An earlier move may still be pending, and a step forward
        // followed by one back cancels out.
        bool moved = false;
        if (!z.frame.empty()) {
            const auto now = lumo::robot_math::pose_trans(framePose(z.frame), z.offset());
            const auto then = lumo::robot_math::pose_trans(z.origin, z.offset());
            for (int k = 0; k < 6; ++k) moved = moved || std::abs(now[k] - then[k]) > 1e-5;
        }
        auto* fresh = page_.w<QPushButton>("pbn_fresh");
        // Hidden and moved must be opposites. A zone without a frame never counts as moved, so its
        // button must be hidden.
        if (fresh->isHidden() == moved)
            mismatch_ = "refresh button shown: " + std::to_string(!fresh->isHidden());
        // Refreshing only half the time leaves outdated zones behind for later actions to meet.
        if (!fresh->isHidden() && coin()) {
            page_.click(fresh);
            z.origin = framePose(z.frame);
            return "move " + frame + " and refresh " + z.name;
        }
        return "move " + frame;
    }

    std::string reopen() {
        // Swaps 0 and 1 before the reopening, so that the page comes up in the new unit while the
        // model's metres stay put.
        if (coin()) page_.doc().unit = 1 - unit();
        page_.reopen();
        // Gives -1 when there are no zones, the same value the list reports for no current row.
        current_ = static_cast<int>(zones_.size()) - 1;
        return "reopen in unit " + std::to_string(unit());
    }

    void checkList(std::ostringstream& bad) const {
        const int n = static_cast<int>(zones_.size());
        if (page_.zoneRows() != n) bad << "rows " << page_.zoneRows() << " != " << n << "; ";
        // Stops at the shorter of the two lists, so a wrong row count is reported without reading
        // rows that do not exist.
        for (int i = 0; i < std::min(n, page_.zoneRows()); ++i) {
            if (page_.rowName(i).toStdString() != zones_[i].name) bad << "row " << i << " name; ";
            if (page_.eye(i)->isChecked() != zones_[i].visible) bad << "row " << i << " eye; ";
        }
        if (page_.list()->currentRow() != current_) {
            bad << "current row " << page_.list()->currentRow() << " != " << current_ << "; ";
        }
        const auto deletes = page_.rowsShowingDelete();
        // Exactly one delete button, on the current row, or none at all without a current row.
        if (deletes != (current_ >= 0 ? std::vector<int>{current_} : std::vector<int>{})) {
            bad << "delete buttons shown on " << deletes.size() << " rows; ";
        }
        const QString counter = QString("(%1 of 5)").arg(n);
        if (page_.w<QLabel>("lbl_row_size")->text() != counter) bad << "counter; ";
        if (page_.addRow()->isHidden() != (n >= 5)) bad << "add row; ";
        // Acceptance errors noted during the action surface here, since the actions themselves
        // return only a description.
        if (!mismatch_.empty()) bad << mismatch_ << "; ";
    }

    void checkStored(std::ostringstream& bad) const {
        const std::string text = page_.installation->dataModel->get("cubes", "");
        // The JSON library writes NaN and infinity as null, so this catches a number that went bad
        // before it was stored. No zone name in the test contains the word.
        if (text.find("null") != std::string::npos) bad << "stored text holds null; ";
        const json stored = text.empty() ? json::array() : json::parse(text);
        if (stored.size() != zones_.size()) {
            bad << "stored " << stored.size() << " zones; ";
            // With differing counts the indices no longer pair up, so comparing further would be
            // meaningless.
            return;
        }
        for (size_t i = 0; i < zones_.size(); ++i) {
            const ModelZone& z = zones_[i];
            const json& s = stored[i];
            const auto near = [&](const char* key, double v) {
                if (std::abs(s[key].get<double>() - v) > 1e-9) bad << z.name << "." << key << "; ";
            };
            if (s["name"] != z.name) bad << "stored name " << s["name"] << "; ";
            if (s["feature_name"] != z.frame) bad << z.name << ".feature_name; ";
            // Stored faces are in metres whatever unit is shown, so a reopening in the other unit
            // must not alter them.
            for (int f = 0; f < 6; ++f) near(kFaceKeys[f], z.faces[f]);
            near("speed", z.speed);
            if (s["visible"] != z.visible || s["disable"] != z.disable ||
                s["color_idx"] != z.color) {
                bad << z.name << " switches; ";
            }
            if (!z.frame.empty()) {
                // Built from the origin kept at placement, not the frame's present pose: a moved
                // frame must leave the stored pose alone until refresh. Zones without a frame have
                // no pose to compare.
                const auto pose = lumo::robot_math::pose_trans(z.origin, z.offset());
                for (int k = 0; k < 6; ++k) {
                    if (std::abs(s["pose"][k].get<double>() - pose[k]) > 1e-9) {
                        bad << z.name << ".pose[" << k << "]; ";
                    }
                }
            }
        }
    }

    void checkScene(std::ostringstream& bad) const {
        const auto& scene = page_.scene();
        size_t drawable = 0;
        const json stored = page_.stored();
        for (size_t i = 0; i < zones_.size(); ++i) {
            const ModelZone& z = zones_[i];
            const auto box = scene.boxes.find(z.name);
            if (!z.drawable()) {
                if (box != scene.boxes.end()) bad << "box for undrawable " << z.name << "; ";
                continue;
            }
            // Counted even if the box turns out to be missing. The total is compared at the end,
            // which exposes boxes left under a deleted or former name that the lookup by name
            // would not find.
            ++drawable;
            if (box == scene.boxes.end()) {
                bad << "no box for " << z.name << "; ";
                continue;
            }
            const auto size = z.size();
            for (int k = 0; k < 3; ++k) {
                if (std::abs(box->second.size[k] - size[k]) > 1e-9) bad << z.name << " size; ";
            }
            for (int k = 0; k < 6; ++k) {
                // Compared with the store and not the model, as checkStored() already ties the
                // store to the model; the scene has to show the stored pose almost exactly.
                if (std::abs(box->second.pose[k] - stored[i]["pose"][k].get<double>()) > 1e-12) {
                    bad << z.name << " box pose; ";
                }
            }
            // A disabled zone is grey whatever its colour index; the opacity is 0.2 in both cases.
            std::vector<double> rgba = {0.2, 0.2, 0.2, 0.2};
            if (!z.disable) {
                QColor c = zoneColour(z.color);
                rgba = {c.redF(), c.greenF(), c.blueF(), 0.2};
            }
            for (int k = 0; k < 4; ++k) {
                if (std::abs(box->second.rgba[k] - rgba[k]) > 1e-6) bad << z.name << " colour; ";
            }
        }
        if (scene.boxes.size() != drawable) bad << scene.boxes.size() << " boxes in the scene; ";
        // One marker shows the frame of the current zone. It is held to the frame's present pose,
        // so it may differ from the origin of a zone not yet refreshed.
        const auto marker = scene.markers.find("QuarvelCoordinate");
        const bool framed = current_ >= 0 && !zones_[current_].frame.empty();
        if (framed != (marker != scene.markers.end())) {
            bad << "marker shown: " << (marker != scene.markers.end()) << "; ";
        } else if (framed && marker->second != framePose(zones_[current_].frame)) {
            bad << "marker not on the frame; ";
        }
    }

    static QColor zoneColour(int index) {
        static const char* const colours[] = {"#4DA3FF", "#2ECC71", "#F5B041", "#FF6F61",
                                              "#8E44AD"};
        return QColor(colours[index]);
    }

    void checkPanel(std::ostringstream& bad) const {
        const bool enabled = page_.w("wd_plane_property")->isEnabled();
        if (enabled != (current_ >= 0)) bad << "panel enabled: " << enabled << "; ";
        // Without a current zone only the panel's disabled state is checked; the contents of its
        // fields do not matter.
        if (current_ < 0) return;
        const ModelZone& z = zones_[current_];
        if (page_.shownName().toStdString() != z.name) bad << "panel name; ";
        // Reads the shown text back into metres. The tolerance is 5e-6 m up to one metre and grows
        // with the value beyond, so 5 m allows 2.5e-5. An empty field reads as 0.
        const auto shows = [&](const char* edit, double metres) {
            const double v = toMetres(page_.w<QLineEdit>(edit)->text().toDouble(), unit());
            // Six significant digits shown.
            if (std::abs(v - metres) > 5e-6 * std::max(1.0, std::abs(metres)))
                bad << edit << " shows " << v << " not " << metres << "; ";
        };
        for (int f = 0; f < 6; ++f) shows(kFaceEdits[f], z.faces[f]);
        shows("le_tcp_speed", z.speed);
        if (page_.w<QCheckBox>("chk_disable")->isChecked() != z.disable) bad << "disable box; ";
        if (page_.w<QComboBox>("cmb_color")->currentIndex() != z.color) bad << "colour box; ";
        // A zone without a frame must show an empty text here.
        const QString frame = page_.w<QComboBox>("cmb_feature")->currentText();
        if (frame.toStdString() != z.frame)
            bad << "frame box shows " << frame.toStdString() << "; ";
        if (page_.w("le_x_plus")->isEnabled() != !z.frame.empty()) bad << "editors; ";
    }

    std::mt19937 rng_;
    Page page_;
    std::vector<ModelZone> zones_;
    // Row of the current zone, or -1 for none; it has to be a valid index into zones_ otherwise.
    int current_ = -1;
    // Set by an action when the page accepts or refuses against expectation. It is never cleared,
    // as the test ends at the first failed check.
    std::string mismatch_;
};

unsigned envNumber(const char* name, unsigned fallback) {
    const char* value = std::getenv(name);
    // Text without leading digits converts to 0 and does not select the fallback; as the number of
    // actions that leaves just the initial check.
    return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

}  // namespace

// Declared in a source file, so the moc output has to be included at the end for Q_OBJECT to link.
class TestReduceInstallationNodeViewModel : public QObject {
    Q_OBJECT

private slots:
    void randomOperatorActionsKeepPageStoreAndSceneInStep();
};

void TestReduceInstallationNodeViewModel::randomOperatorActionsKeepPageStoreAndSceneInStep() {
    const unsigned seed = envNumber("QUARVEL_PAGE_SEED", 20261215u);
    const unsigned actions = envNumber("QUARVEL_PAGE_ACTIONS", 2000u);
    Run run(seed);
    // Checked before any action, so a difference between the fixture and the hand-written model is
    // not blamed on the first step.
    const std::string initial = run.check();
    QVERIFY2(initial.empty(), initial.c_str());
    std::vector<std::string> recent;
    for (unsigned i = 0; i < actions; ++i) {
        recent.push_back(run.step());
        // Keeps the last 40 descriptions. The action is recorded before the check, so the failing
        // one is the last line of the message.
        if (recent.size() > 40) recent.erase(recent.begin());
        const std::string problems = run.check();
        if (!problems.empty()) {
            std::ostringstream message;
            message << "seed " << seed << ", action " << i << ": " << problems << "\n  after:";
            for (const auto& r : recent) message << "\n    " << r;
            // Returns from the test at once; after a first difference the model and the page no
            // longer match, and further steps would only repeat it.
            QFAIL(message.str().c_str());
        }
    }
    qInfo("seed %u: %u actions checked", seed, actions);
}

QUARVEL_TEST_MAIN(TestReduceInstallationNodeViewModel)
#include "test_reduce_installation_node_view_model.moc"
