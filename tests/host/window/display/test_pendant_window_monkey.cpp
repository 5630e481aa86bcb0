// The pendant window on an X server, with its real 3D view, under a seeded random sequence of
// operator actions: the tree, every widget of the node's page, the keypads with any text
// (empty, huge, not a number, long and non-ASCII names), the eye and delete buttons, unit
// switches, the frames dialog, open and save, program runs started and finished, drags and
// the wheel in the 3D view, the slow-down shells shown and hidden. After every action: no Qt
// warning; the stored zones, the page's list and the 3D view's boxes agree; shells are drawn
// only while shown and only around boxes; nothing a keypad refused was stored; a saved file
// reloads to the same zones. Skipped without a display.
//
//   QUARVEL_MONKEY_ACTIONS  actions of the main run (default 1000)
//   QUARVEL_MONKEY_SEED     its seed (default 1)
//   QUARVEL_MONKEY_TRACE    print each action from this one on (to find where a crash
//                           happens; default none)
//   QUARVEL_MONKEY_MEMORY   a file to write the main run's memory curve into: lines
//                           "action resident_kB heap_kB objects" (resident set from
//                           /proc/self/statm, bytes the C library's allocator has handed out
//                           and not had back, live QObjects), at the start and
//                           every QUARVEL_MONKEY_SAMPLE actions (default 500) and after the
//                           last; every tenth sample also appends the twenty most numerous
//                           classes of QObject to the same file with ".objects" added;
//                           tools/memory_curve.sh runs it
// A long run outlasts QtTest's limit of 300 s per test function: raise it with
// QTEST_FUNCTION_TIMEOUT (milliseconds), as tools/memory_curve.sh does.
// A failure names the seed, the step and the actions that led to it.

#include <malloc.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <Qt3DExtras/Qt3DWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <unordered_set>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/run_panel.h"

using namespace quarvel::host;
using nlohmann::json;

namespace {

// Shares its order with kFaceKeys: numeric() and checkPanel() pair an edit with its stored key by
// index, so a change to one array has to be made in the other.
const char* const kFaceEdits[6] = {"le_x_plus",  "le_x_minus", "le_y_plus",
                                   "le_y_minus", "le_z_plus",  "le_z_minus"};
const char* const kFaceKeys[6] = {"x_plus", "x_minus", "y_plus", "y_minus", "z_plus", "z_minus"};
// Accepted values of these fields are not compared one by one; checkStoredValues() holds the
// stored settings to their ranges instead.
const char* const kMonitorEdits[3] = {"le_braking_acc", "le_reaction_time", "le_distance_margin"};

// Warnings and errors Qt reported while the run went on.
QStringList& warnings() {
    // Filled by recordMessage() and emptied by check(), so each message is charged to the action
    // it followed.
    static QStringList list;
    return list;
}
// Set when the test installs recordMessage(), which passes messages on to it, and put back when
// the run ends.
QtMessageHandler previousHandler = nullptr;

// Stands in for the previous message handler during a run: it notes what should fail the run and
// forwards the rest of the way, so the usual output still appears.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Returning here also keeps these messages from the previous handler, so they are neither
    // counted nor printed.
    if (type == QtDebugMsg || type == QtInfoMsg) return;  // the node's log lines
    // The X server refuses the focus for a window not yet mapped (there is no window
    // manager on the virtual server); Qt's X connection reports that and carries on.
    const bool platform = context.category && QByteArray(context.category) == "qt.qpa.xcb";
    // Qt3D's render thread may still draw a frame into a window that is being hidden (the
    // previous run's window going away); Qt skips the swap and says so.
    const bool hiddenSwap =
        text.startsWith("QOpenGLContext::swapBuffers() called with non-exposed");
    // The two tolerated kinds are left out of the list but still forwarded below, so they remain
    // visible in the output without failing the run.
    if (!platform && !hiddenSwap) warnings() << text;
    if (previousHandler) previousHandler(type, context, text);
}

// Keys typed on a physical keyboard; QTest knows only ASCII keys, other characters come as
// key events that carry their text.
void typeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // Key code 0 with the character as the event's text: a line edit inserts the text,
            // whatever the code. sendEvent() delivers before it returns, so the events can live on
            // the stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &release);
        }
    }
}

// processEvents() alone does not carry out deleteLater() requests, so these are sent explicitly.
// Without that, closed dialogs would linger and findChild() could still return them.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString sourceDir() { return qEnvironmentVariable("QUARVEL_SOURCE_DIR"); }

// Base, Table and Fixture; zones Cell (on Table) and Loose (no frame yet).
std::string installationText() {
    // Cell shares Table's x, y and turn about z. Its faces span 0.1 - (-0.1) = 0.2 m in x and y
    // and 0.2 - 0.0 = 0.2 m in z, so checkScene() expects a 0.2 m cube from the start.
    const json cell = {
        {"name", "Cell"},   {"feature_name", "Table"}, {"pose", {0.5, 0.1, 0.1, 0.0, 0.0, 0.3}},
        {"x_plus", 0.1},    {"x_minus", -0.1},         {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 0.2},           {"z_minus", 0.0},
        {"disable", false}, {"visible", true},         {"color_idx", 1},
        {"speed", 0.2}};
    json loose = cell;
    // Without a frame the zone is stored and listed but must have no box, although it is marked
    // visible; checkScene() covers that from the first check.
    loose["name"] = "Loose";
    loose["feature_name"] = "";
    // The node keeps its zones as text: the array is dumped into a string inside the document, and
    // parseZones() undoes that second layer.
    const json doc = {{"unit", 0},
                      {"features",
                       {{{"name", "Base"}, {"pose", {0, 0, 0, 0, 0, 0}}},
                        {{"name", "Table"}, {"pose", {0.5, 0.1, 0.0, 0, 0, 0.3}}},
                        {{"name", "Fixture"}, {"pose", {-0.3, 0.4, 0.2, 0.1, 0.2, -0.5}}}}},
                      {"nodes", {{"Reduce", {{"cubes", json::array({cell, loose}).dump()}}}}}};
    return doc.dump(2);
}

json parseZones(const std::string& text) {
    // Empty text means no zones were stored; json::parse() would throw on it.
    return text.empty() ? json::array() : json::parse(text);
}

unsigned envNumber(const char* name, unsigned fallback) {
    const QByteArray value = qgetenv(name);
    // The fallback applies only to an unset or empty variable. Text that is not a number gives 0,
    // so a mistyped action count runs no actions.
    return value.isEmpty() ? fallback : value.toUInt();
}

// The process's resident set, kB; 0 where /proc does not tell it.
long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    // The first two figures are the total and the resident size, both counted in pages.
    if (!(statm >> size >> resident)) return 0;
    // With 4096-byte pages the factor is 4, so 1000 resident pages give 4000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes handed out by the C library's allocator and not yet freed, kB: what the program
// holds, apart from what the allocator keeps for later.
long heapInUseKilobytes() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that the allocator maps directly are counted apart from those in its arenas, so
    // both figures are added.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Every live QObject of the process, the 3D scene's and other threads' included, counted
// through the hooks Qt keeps for debugging tools (qtHookData, exported by QtCore: index 3 is
// called for each new object, 4 for each destroyed one). Installed only for a memory curve.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

// The hooks are bare function pointers without a context argument, so the state lives in static
// functions. Objects come and go on several threads, hence one mutex around every access to the
// set. Objects made before install() are not in it, and erasing one of those does nothing.
class ObjectCensus {
public:
    static void install() {
        // Qt keeps the hooks as integers, so the function addresses are cast. The signatures must
        // stay a single QObject pointer, since nothing checks them after the cast.
        qtHookData[3] = reinterpret_cast<quintptr>(&added);
        qtHookData[4] = reinterpret_cast<quintptr>(&removed);
    }
    // The live objects by class. An object's destruction waits for the count to end.
    static std::map<std::string, long> byClass() {
        std::lock_guard<std::mutex> lock(mutex());
        std::map<std::string, long> counts;
        for (const QObject* o : live()) ++counts[o->metaObject()->className()];
        return counts;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::unordered_set<const QObject*>& live() {
        static std::unordered_set<const QObject*> objects;
        return objects;
    }
    // Called from QObject's own constructor, when the derived part does not exist yet. Only the
    // pointer is kept, and byClass() asks for the class name later, when the object can give its
    // real one.
    static void added(QObject* o) {
        std::lock_guard<std::mutex> lock(mutex());
        live().insert(o);
    }
    static void removed(QObject* o) {
        std::lock_guard<std::mutex> lock(mutex());
        live().erase(o);
    }
};

// Writes "action resident_kB heap_kB objects" lines of a run into a file, when asked for
// one, and now and then the most numerous classes into a second one.
class MemoryCurve {
public:
    // A spacing of 0 is raised to 1, because sample() divides by it. With an empty path no file is
    // opened and no hook installed, and sample() then returns at once.
    MemoryCurve(const QString& path, unsigned every) : every_(std::max(1u, every)) {
        if (path.isEmpty()) return;
        // The hooks must be in place before the window is built, so the test makes the curve
        // before the Monkey.
        ObjectCensus::install();
        out_.open(path.toStdString(), std::ios::trunc);
        classes_.open(path.toStdString() + ".objects", std::ios::trunc);
    }
    // After `action` actions; `last` writes a sample whatever the spacing.
    void sample(unsigned action, bool last = false) {
        // With a spacing of 500 and 1200 actions, samples fall at 0, 500, 1000 and, through
        // `last`, 1200. An action number just written is not written again.
        if (!out_.is_open() || (action % every_ != 0 && !last) || action == written_) return;
        const std::map<std::string, long> counts = ObjectCensus::byClass();
        long objects = 0;
        for (const auto& c : counts) objects += c.second;
        // std::endl flushes each line, so the curve up to a crash is already in the file.
        out_ << action << " " << residentKilobytes() << " " << heapInUseKilobytes() << " "
             << objects << std::endl;
        // Counts samples, not actions: at a spacing of 500 the classes are listed after 0, 5000,
        // 10000 and so on, and at the last sample. The increment takes place whichever side
        // decides.
        if (samples_++ % 10 == 0 || last) {
            std::vector<std::pair<long, std::string>> top;
            // The count goes first in the pair so that sorting orders by it; sorting through
            // reverse iterators puts the largest in front.
            for (const auto& c : counts) top.emplace_back(c.second, c.first);
            std::sort(top.rbegin(), top.rend());
            classes_ << "after " << action << " actions:";
            for (std::size_t i = 0; i < top.size() && i < 20; ++i)
                classes_ << " " << top[i].second << "=" << top[i].first;
            classes_ << std::endl;
        }
        written_ = action;
    }

private:
    std::ofstream out_;
    std::ofstream classes_;
    unsigned every_;
    // A number no run reaches, so the sample at action 0 is not mistaken for one already written.
    unsigned written_ = ~0u;
    unsigned samples_ = 0;
};

// Plays the operator on one window. step() performs an action and leaves in mismatch_ what only
// that action can judge, such as an accepted value that was not stored; check() adds the
// invariants that hold after any action and returns everything as text. Each choice is drawn from
// rng_, so adding, removing or reordering draws changes what a given seed does.
class Monkey {
public:
    Monkey(unsigned seed, const QString& dir) : rng_(seed), dir_(dir) {
        start_ = dir_ + "/installation.json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before load() reads it below.
        std::ofstream(start_.toStdString()) << installationText();
        // JSON cut off in the middle. It joins the files open() picks from, so that refused opens
        // happen during a run too.
        std::ofstream((dir_ + "/damaged.json").toStdString()) << "{\"unit\": 0, \"features\": [";
        files_ << start_ << dir_ + "/damaged.json";
        window_ =
            std::make_unique<PendantWindow>(testfiles::loadedBundle(),
                                            std::make_shared<InstallationDocument>(
                                                InstallationDocument::load(start_.toStdString())),
                                            start_);
        window_->show();
        // Kept rather than asserted, since a constructor cannot fail a test; check() reports it.
        exposed_ = QTest::qWaitForWindowExposed(window_.get());
        settle();
    }

    ~Monkey() {
        // A run still being simulated ends before the window goes.
        for (int i = 0; i < 600 && window_->runPanel()->isSimulating(); ++i) QTest::qWait(100);
        closeDialogs();
    }

    // One random action; returns what it did.
    std::string step() {
        mismatch_.clear();
        // The thresholds below are running totals of weights out of 204: rename takes 50 to 63, or
        // 14 of 204, and the six face fields together 64 to 99, or 36. A new action needs its own
        // span and a matching upper bound here.
        const int pick = uniform(0, 203);
        std::string done;
        if (pick < 8)
            done = tree();
        else if (pick < 24)
            done = selectRow();
        else if (pick < 34)
            done = add();
        else if (pick < 44)
            done = eye();
        else if (pick < 50)
            done = remove();
        else if (pick < 64)
            done = rename();
        else if (pick < 100)
            done = numeric(kFaceEdits[uniform(0, 5)]);
        else if (pick < 112)
            done = numeric("le_tcp_speed");
        else if (pick < 120)
            done = numeric(kMonitorEdits[uniform(0, 2)]);
        else if (pick < 128)
            done = typedOnField();
        else if (pick < 136)
            done = frame();
        else if (pick < 141)
            done = colour();
        else if (pick < 146)
            done = disable();
        else if (pick < 149)
            done = refresh();
        else if (pick < 156)
            done = unit();
        else if (pick < 162)
            done = framesDialog();
        else if (pick < 168)
            done = save();
        else if (pick < 174)
            done = open();
        else if (pick < 178)
            done = run();
        else if (pick < 181)
            done = finish();
        else if (pick < 193)
            done = drag();
        else if (pick < 200)
            done = wheel();
        else
            done = shells();
        // Each action starts without a dialog in its way, including a keypad that refused its text
        // and stayed open. What had to be checked on the open dialog has been checked by then.
        closeDialogs();
        return done;
    }

    // Every invariant; an empty text when all hold.
    std::string check() {
        std::ostringstream bad;
        if (!exposed_) bad << "the window was never shown; ";
        if (!mismatch_.empty()) bad << mismatch_ << "; ";
        for (const QString& text : warnings()) bad << "Qt warning: " << text.toStdString() << "; ";
        // Emptied once reported, so the next check sees only new messages.
        warnings().clear();
        const json zones = stored();
        checkStoredValues(zones, bad);
        // List, scene and panel are compared with the store only while the node's page is visible;
        // the stored values themselves are checked either way.
        if (pageShown()) {
            checkList(zones, bad);
            checkScene(zones, bad);
            checkPanel(zones, bad);
        }
        const auto& camera = window_->renderView()->camera();
        for (const QVector3D& v : {camera.eye, camera.centre}) {
            if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
                bad << "camera not finite; ";
        }
        // With the eye on the centre there is no viewing direction left, which endless zooming in
        // could lead to.
        if ((camera.eye - camera.centre).length() <= 0.0f) bad << "camera on its centre; ";
        return bad.str();
    }

private:
    // Both ends are included, and lo must not exceed hi; callers with a possibly empty list test
    // for that first.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin() { return uniform(0, 1) == 1; }

    template <typename T = QWidget>
    T* w(const char* name) const {
        // Searches the whole window by object name and gives null when there is no such widget or
        // it has another type.
        return window_->findChild<T*>(name);
    }
    OpenInstallation* installation() const { return window_->installation(); }
    std::string cubes() const { return installation()->dataModel->get("cubes", ""); }
    std::string monitor() const { return installation()->dataModel->get("monitor", ""); }
    json stored() const { return parseZones(cubes()); }
    int unitNow() const { return installation()->document->unit; }
    // Metres for one unit on the page: an inch when the document's unit is 1, otherwise a
    // millimetre. A shown 100 is then 2.54 m or 0.1 m. Speeds use the same factor per second.
    double metresPerShown() const { return unitNow() == 1 ? 0.0254 : 0.001; }
    bool pageShown() const {
        QWidget* page = w("ReduceInstallationNodeView");
        return page && page->isVisible();
    }
    QListWidget* list() const { return w<QListWidget>("lsw_markers"); }
    int zoneRows() const { return list()->count() - 1; }  // the last row adds a zone
    QWidget* row(int i) const { return list()->itemWidget(list()->item(i)); }
    QString rowName(int i) const { return row(i)->findChild<QLabel*>("lbl_name")->text(); }

    // A tap as the operator makes it: only on what is shown and enabled.
    bool tap(QWidget* widget) {
        // A null widget counts as not shown, so callers can pass the result of a lookup straight
        // in.
        if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
        return true;
    }

    void closeDialogs() {
        // Events still waiting may open a dialog, so they run before the search; the last settle()
        // lets the closed ones be deleted.
        settle();
        if (KeypadDialog* keypad = window_->keyboards()->current()) keypad->reject();
        for (auto* box : window_->findChildren<QMessageBox*>("error_box")) box->close();
        for (auto* dialog : window_->findChildren<QDialog*>("frames_dialog")) dialog->reject();
        settle();
    }

    std::string tree() {
        // With the page closed the node is always selected, since most other actions need the
        // page; otherwise selecting and deselecting are equally likely.
        if (!pageShown() || coin()) {
            QTreeWidgetItem* item = window_->tree()->topLevelItem(0);
            if (!item) return "tree (empty)";
            // Item views take mouse events on their viewport, and visualItemRect() is given in the
            // viewport's coordinates.
            QTest::mouseClick(window_->tree()->viewport(), Qt::LeftButton, {},
                              window_->tree()->visualItemRect(item).center());
            settle();
            return "tree: select the node";
        }
        window_->tree()->setCurrentItem(nullptr);
        settle();
        return "tree: deselect";
    }

    std::string selectRow() {
        // Without zones the range below would be 0 to -1, which the distribution does not allow.
        if (!pageShown() || zoneRows() == 0) return "select (no rows)";
        const int r = uniform(0, zoneRows() - 1);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(r)).center());
        settle();
        return "select row " + std::to_string(r);
    }

    std::string add() { return tap(w("pbn_add_marker")) ? "add a zone" : "add (not shown)"; }

    std::string eye() {
        if (!pageShown() || zoneRows() == 0) return "eye (no rows)";
        const int r = uniform(0, zoneRows() - 1);
        tap(row(r)->findChild<QPushButton*>("pbn_visiable"));
        return "eye on row " + std::to_string(r);
    }

    std::string remove() {
        if (!pageShown() || zoneRows() == 0) return "delete (no rows)";
        const int r = uniform(0, zoneRows() - 1);
        // The button can be hidden or disabled on a row; the text then says so, and nothing was
        // tapped.
        const bool shown = tap(row(r)->findChild<QPushButton*>("pbn_delete"));
        return "delete on row " + std::to_string(r) + (shown ? "" : " (not shown)");
    }

    QString randomName() {
        static const char* const names[] = {
            "Gate", "Cell",   "Loose", "Future_1", "while",  "end", "9lives", "a b", "",
            "Zoné", "区域_1", "Ω",     "_x",       "Cell_2", "x-y", "nil",    "Z"};
        const int pick = uniform(0, 19);
        // Picks 0 to 16 are the fixed names. Cell and Loose are taken at the start, so names
        // already in use are tried as well as empty and non-ASCII ones.
        if (pick < 17) return QString::fromUtf8(names[pick]);
        // The last three picks make a long run of one letter, a numbered name, and a run of one
        // CJK character.
        if (pick == 17) return QString(uniform(60, 400), QChar('a' + uniform(0, 25)));
        if (pick == 18) return QString::fromUtf8("Zone_") + QString::number(uniform(0, 99999));
        return QString(uniform(2, 40), QChar(0x4E00 + uniform(0, 500)));
    }

    QString randomNumber() {
        static const char* const texts[] = {"",           "0",
                                            "-0",         "1e308",
                                            "-1e308",     "nan",
                                            "inf",        "-inf",
                                            "1e-320",     "+5",
                                            " 7",         "1,5",
                                            "10000",      "-10000",
                                            "10000.0001", "-10000.0001",
                                            "393.7",      "999999999999999999999999",
                                            "0.0000001",  "12.5.3",
                                            "--4",        "1e21",
                                            "10",         "1000",
                                            "9.99",       "1000.01",
                                            "0.1",        "20000",
                                            "500",        "0.5"};
        // Thirty fixed texts and ten further picks, so a quarter of the entries are random
        // numbers. The fixed ones sit around the limits in checkStoredValues(): 10000 mm is the 10
        // m face limit and 10000.0001 just over it, 393.7 in is 9.99998 m, and 9.99 and 1000.01
        // mm/s lie just outside the speed range of 0.01 to 1 m/s.
        const int count = static_cast<int>(sizeof texts / sizeof *texts);
        const int pick = uniform(0, count + 9);
        if (pick < count) return QString::fromUtf8(texts[pick]);
        std::ostringstream out;
        out << uniform(-12000, 12000);
        if (coin()) out << "." << uniform(0, 999);
        return QString::fromStdString(out.str());
    }

    // Enters `text` on the keypad one of the ways the operator can.
    void enter(KeypadDialog* keypad, const QString& text) {
        // Four ways in: the text set at once, typed through the keypad's own function after C,
        // typed on a physical keyboard, or tapped key by key.
        switch (uniform(0, 3)) {
            case 0:
                keypad->setText(text);
                break;
            case 1:
                QTest::mouseClick(keypad->key("C"), Qt::LeftButton);
                keypad->typeText(text);
                break;
            case 2: {
                auto* entry = keypad->findChild<QLineEdit*>("keypad_entry");
                QTest::keyClick(entry, Qt::Key_Delete);
                // Only the numeric keypad is left to deal with the Delete key by itself; a name
                // entry is emptied directly so that the typed text replaces the old name.
                if (!keypad->isNumeric()) entry->clear();
                typeKeys(entry, text);
                break;
            }
            default:
                QTest::mouseClick(keypad->key("C"), Qt::LeftButton);
                for (const QChar c : text) {
                    // Characters without a key are skipped, so the entry can end up different from
                    // `text`. That is why confirm() reads the keypad instead of being told what
                    // was typed.
                    if (QPushButton* key = keypad->key(QString(c)))
                        QTest::mouseClick(key, Qt::LeftButton);
                }
        }
    }

    // Confirms the keypad with OK, Return, Cancel or Escape, and checks what was stored.
    // `expect` says what an accepted text must have stored.
    std::string confirm(KeypadDialog* keypad, const std::string& what,
                        const std::function<void(const QString&)>& expect) {
        // Text, verdict and stored state are taken before any button is pressed: afterwards the
        // keypad may be gone and the store changed.
        const QString text = keypad->text();
        // The OK button's state is the keypad's own verdict on the text, and the rest of the
        // method holds the keypad to it.
        const bool acceptable = keypad->okButton()->isEnabled();
        const std::string beforeCubes = cubes();
        const std::string beforeMonitor = monitor();
        // Values 0 to 2 press OK, 3 presses Return, 4 Cancel and 5 Escape, so four times out of
        // six the entry is confirmed.
        const int how = uniform(0, 5);
        if (how <= 2) {
            // Pressed even when disabled: a refused text must then leave both the store and the
            // open keypad as they were.
            QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
        } else if (how == 3) {
            QTest::keyClick(keypad->findChild<QLineEdit*>("keypad_entry"), Qt::Key_Return);
        } else if (how == 4) {
            QTest::mouseClick(keypad->findChild<QPushButton*>("keypad_cancel"), Qt::LeftButton);
        } else {
            QTest::keyClick(keypad, Qt::Key_Escape);
        }
        settle();
        const bool confirmed = how <= 3;
        const std::string shown = what + " '" + text.toStdString() + "'";
        if (!confirmed) {
            if (cubes() != beforeCubes || monitor() != beforeMonitor)
                mismatch_ = shown + ": cancelled, yet stored";
            return shown + " cancelled";
        }
        if (!acceptable) {
            if (cubes() != beforeCubes || monitor() != beforeMonitor)
                mismatch_ = shown + ": refused by the keypad, yet stored";
            // The pointer is only compared, not followed, so the test works even if the keypad has
            // been deleted.
            if (window_->keyboards()->current() != keypad) mismatch_ = shown + ": keypad closed";
            return shown + " refused";
        }
        if (window_->keyboards()->current()) mismatch_ = shown + ": keypad still open";
        // Runs only for accepted text and after settle(), when the store should already hold the
        // new value.
        expect(text);
        return shown + " accepted";
    }

    // The current zone's stored record; null when there is none.
    json currentZone() const {
        const int r = list()->currentRow();
        const json zones = stored();
        // Rows and stored zones share their order, so the row number is the index. The last row,
        // which adds a zone, and no selection both give null.
        return r >= 0 && r < static_cast<int>(zones.size()) ? zones[r] : json();
    }

    std::string rename() {
        if (!pageShown()) return "rename (page closed)";
        KeypadDialog* keypad = nullptr;
        // The rename button may be hidden or disabled; the keypad then stays null and nothing is
        // entered.
        if (tap(w("pbn_rename"))) keypad = window_->keyboards()->current();
        if (!keypad) return "rename (no keypad)";
        enter(keypad, randomName());
        return confirm(keypad, "rename", [this](const QString& text) {
            const json zone = currentZone();
            // The stored name must equal the accepted text exactly, so trimming or altering it on
            // the way would show here.
            if (zone.is_null() || zone["name"].get<std::string>() != text.toStdString())
                mismatch_ = "accepted name not stored";
        });
    }

    std::string numeric(const char* field) {
        if (!pageShown()) return std::string(field) + " (page closed)";
        KeypadDialog* keypad = nullptr;
        if (tap(w(field))) keypad = window_->keyboards()->current();
        if (!keypad) return std::string(field) + " (no keypad)";
        enter(keypad, randomNumber());
        const std::string name = field;
        return confirm(keypad, field, [this, name](const QString& text) {
            bool number = false;
            // Page units become metres as the store holds them: 250 on a millimetre page must be
            // stored as 0.25.
            const double value = text.toDouble(&number) * metresPerShown();
            // The finiteness test is needed because QString reads "nan" and "inf" as numbers.
            if (!number || !std::isfinite(value)) {
                mismatch_ = name + ": the keypad accepted what is not a number";
                return;
            }
            std::string key;
            for (int f = 0; f < 6; ++f) {
                if (name == kFaceEdits[f]) key = kFaceKeys[f];
            }
            if (name == "le_tcp_speed") key = "speed";
            if (key.empty()) return;  // the braking settings: their ranges are checked below
            const json zone = currentZone();
            // Allows rounding from the unit conversion only: 1e-12 for values up to 1, growing
            // with the value beyond, so 1e-11 at 10 m.
            if (zone.is_null() ||
                std::abs(zone[key].get<double>() - value) > 1e-12 * std::max(1.0, std::abs(value)))
                mismatch_ = name + ": accepted value not stored";
        });
    }

    // A physical keyboard on a page field: the keypad opens with the keys typed.
    std::string typedOnField() {
        if (!pageShown()) return "typed (page closed)";
        static const char* const fields[] = {"le_x_plus", "le_y_minus", "le_z_plus", "le_tcp_speed",
                                             "le_braking_acc"};
        QWidget* field = w(fields[uniform(0, 4)]);
        if (!field->isEnabled()) return "typed (field disabled)";
        field->setFocus();
        const std::string before = cubes();
        typeKeys(field, randomNumber());
        settle();
        KeypadDialog* keypad = window_->keyboards()->current();
        if (!keypad) {
            // Keys that open no keypad must have no effect, so the zones have to be what they were
            // before typing.
            if (cubes() != before) mismatch_ = "typed keys stored without a keypad";
            return "typed on " + field->objectName().toStdString() + " (no keypad)";
        }
        // The accepted value is not compared here; confirm() still checks refusal and cancelling,
        // and check() compares the page with the store after the action.
        return confirm(keypad, "typed on " + field->objectName().toStdString(),
                       [](const QString&) {});
    }

    std::string frame() {
        auto* combo = w<QComboBox>("cmb_feature");
        // The page test comes first because the combo box may not exist while the page is closed;
        // the empty list is excluded to keep the range below valid.
        if (!pageShown() || !combo->isEnabled() || combo->count() == 0) return "frame (disabled)";
        const int index = uniform(0, combo->count() - 1);
        combo->setCurrentIndex(index);
        settle();
        return "frame " + combo->itemText(index).toStdString();
    }

    std::string colour() {
        auto* combo = w<QComboBox>("cmb_color");
        if (!pageShown() || !combo->isEnabled()) return "colour (disabled)";
        combo->setCurrentIndex(uniform(0, combo->count() - 1));
        settle();
        return "colour " + std::to_string(combo->currentIndex());
    }

    std::string disable() {
        return tap(w("chk_disable")) ? "disable switch" : "disable (not shown)";
    }

    std::string refresh() {
        return tap(w("pbn_fresh")) ? "refresh the zone's pose" : "refresh (not shown)";
    }

    std::string unit() {
        const char* name = coin() ? "unit_mm" : "unit_in";
        for (QAction* action : window_->findChildren<QAction*>()) {
            // Triggers the action itself rather than opening a menu. From here on unitNow() gives
            // the new unit, so the next checkPanel() converts with the new factor.
            if (action->objectName() == name) action->trigger();
        }
        settle();
        return name;
    }

    std::string shells() {
        QAction* toggle = window_->findChild<QAction*>("view_slow_down_shells");
        if (!toggle) return "shells (no action)";
        toggle->trigger();
        settle();
        return toggle->isChecked() ? "shells shown" : "shells hidden";
    }

    std::string framesDialog() {
        window_->showFramesDialog();
        settle();
        auto* dialog = w<QDialog>("frames_dialog");
        if (!dialog) return "frames (no dialog)";
        auto* table = dialog->findChild<QTableWidget*>("frames_table");
        static const char* const values[] = {"0.1", "-0.25", "nan",     "1e308", "abc",
                                             "-0",  "0.5",   "3.14159", "",      "1e3"};
        const int edits = uniform(0, 3);
        for (int i = 0; i < edits && table->rowCount() > 0; ++i) {
            // Columns 1 to 6 are edited; column 0 is left alone.
            QTableWidgetItem* item = table->item(uniform(0, table->rowCount() - 1), uniform(1, 6));
            // Half the edits take a text from the list, among them "abc", "nan" and an empty one,
            // the others a number from -2 to 2 in steps of 0.001.
            item->setText(coin() ? values[uniform(0, 9)]
                                 : QString::number(uniform(-2000, 2000) / 1000.0));
        }
        // OK three times out of four. If the dialog refuses its cells and stays open,
        // closeDialogs() rejects it and closes an error box after the action.
        const bool ok = uniform(0, 3) > 0;
        dialog->findChild<QDialogButtonBox*>()
            ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
        settle();
        return std::string("frames dialog, ") + std::to_string(edits) + " edits, " +
               (ok ? "OK" : "Cancel");
    }

    std::string save() {
        // Just three names, so files are overwritten again and again, and a save can go to the
        // file that is open at the moment.
        const QString path = dir_ + QString("/saved_%1.json").arg(uniform(0, 2));
        if (!window_->saveAs(path)) {
            mismatch_ = "save failed";
            return "save";
        }
        // From now on open() can pick this file too; it is listed once however often it is saved.
        if (!files_.contains(path)) files_ << path;
        const auto reloaded = InstallationDocument::load(path.toStdString());
        const json node = reloaded.nodes.value("Reduce", json::object());
        // Zones are compared as parsed JSON, so formatting does not matter, while the settings
        // below are compared as text.
        if (parseZones(node.value("cubes", "")) != stored())
            mismatch_ = "the saved file holds other zones";
        if (node.value("monitor", "") != monitor())
            mismatch_ = "the saved file holds other settings";
        return "save as " + path.section('/', -1).toStdString();
    }

    std::string open() {
        const QString path = files_[uniform(0, files_.size() - 1)];
        // Unsaved changes are offered for saving first: answered at random.
        const QMessageBox::StandardButton answers[] = {QMessageBox::Save, QMessageBox::Discard,
                                                       QMessageBox::Cancel};
        const QMessageBox::StandardButton answer = answers[uniform(0, 2)];
        QTimer timer;
        // openFile() may wait in the message box's own event loop, where this code cannot press a
        // button. An interval of 0 makes the timer fire whenever that loop is idle, so it finds
        // the box as soon as it exists.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, answer, &timer]() {
            if (auto* box = w<QMessageBox>("unsaved_box")) {
                // Stopped before the click, so the box is answered once even if the click runs
                // further events.
                timer.stop();
                box->button(answer)->click();
            }
        });
        timer.start();
        const bool simulating = window_->runPanel()->isSimulating();
        // Kept to compare addresses: an open that fails or is cancelled must leave the very same
        // installation in place.
        const OpenInstallation* before = installation();
        const bool opened = window_->openFile(path);
        timer.stop();
        settle();
        if (opened) {
            // Read after openFile(), not before: answering Save may have just rewritten this very
            // file, and the window must then show the new contents.
            const auto document = InstallationDocument::load(path.toStdString());
            const json node = document.nodes.value("Reduce", json::object());
            if (parseZones(node.value("cubes", "")) != stored())
                mismatch_ = "opened zones differ from the file's";
        } else if (installation() != before) {
            mismatch_ = "a refused open replaced the installation";
        }
        // An open must be refused while a run is being simulated, so success with `simulating` set
        // is a failure.
        if (simulating && opened) mismatch_ = "opened while a run was simulated";
        return "open " + path.section('/', -1).toStdString() + (opened ? "" : " (refused)");
    }

    std::string run() {
        const double speeds[] = {0.0, 1.0, 10.0, 100.0};
        window_->runPanel()->setPlaybackSpeed(speeds[uniform(0, 3)]);
        const bool simulating = window_->runPanel()->isSimulating();
        const bool started = window_->runProgram(sourceDir() + "/examples/approach.json");
        // The two must differ: a run starts exactly when none is being simulated. Equality catches
        // a second run that started as well as a refusal while idle.
        if (started == simulating) mismatch_ = "run started while another was simulated";
        return started ? "run the program" : "run (refused)";
    }

    std::string finish() {
        // Half the time the playback gets up to 50 ms to advance, so finish() is tried at
        // different points of it.
        if (coin()) QTest::qWait(uniform(0, 50));
        window_->runPanel()->finish();
        settle();
        return "finish the playback";
    }

    std::string drag() {
        QWindow* view = window_->renderView()->window();
        if (!view || !view->isExposed()) return "drag (view not shown)";
        // Left half of the time, right and middle a quarter each.
        const Qt::MouseButton button =
            coin() ? Qt::LeftButton : (coin() ? Qt::RightButton : Qt::MiddleButton);
        QPoint at(uniform(0, view->width() - 1), uniform(0, view->height() - 1));
        QTest::mousePress(view, button, {}, at);
        const int moves = uniform(1, 6);
        for (int i = 0; i < moves; ++i) {
            // Up to 300 pixels each way per move, so a drag can leave the view as a real one does;
            // the events are therefore built by hand and sent directly.
            at += QPoint(uniform(-300, 300), uniform(-300, 300));
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), button, button, {});
            QCoreApplication::sendEvent(view, &move);
        }
        // Released where the view is: QTest sends no event outside the window.
        at.setX(std::clamp(at.x(), 0, view->width() - 1));
        at.setY(std::clamp(at.y(), 0, view->height() - 1));
        QTest::mouseRelease(view, button, {}, at);
        settle();
        return "drag " + std::to_string(moves) + " moves";
    }

    std::string wheel() {
        QWindow* view = window_->renderView()->window();
        if (!view || !view->isExposed()) return "wheel (view not shown)";
        const int notches = uniform(1, 40);
        // An angle of 120 is one notch of an ordinary wheel. All notches of an action go the same
        // way, up to 40, which pushes the zoom towards its ends, where check() looks at the
        // camera.
        const int direction = coin() ? 120 : -120;
        const QPoint at(view->width() / 2, view->height() / 2);
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, direction),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &event);
        }
        settle();
        return "wheel " + std::to_string(notches * direction / 120);
    }

    // Every stored zone keeps to what the keypads take, so no zone silently stops working.
    void checkStoredValues(const json& zones, std::ostringstream& bad) const {
        for (const json& zone : zones) {
            const std::string name = zone.value("name", "");
            for (const char* key : kFaceKeys) {
                const json& face = zone[key];
                // A NaN or infinity is written to JSON as null, so the type test catches those,
                // and the range test the finite values beyond 10 m.
                if (!face.is_number() || std::abs(face.get<double>()) > 10.0 + 1e-9)
                    bad << name << "." << key << " = " << face.dump() << "; ";
            }
            const json& speed = zone["speed"];
            // From 0.01 to 1 m/s, with a small allowance for the conversion from the shown unit.
            if (!speed.is_number() || speed.get<double>() < 0.01 - 1e-12 ||
                speed.get<double>() > 1.0 + 1e-12)
                bad << name << ".speed = " << speed.dump() << "; ";
            for (const json& p : zone["pose"]) {
                // Poses have no range here; it is enough that all entries are numbers, which a NaN
                // stored as null would not be.
                if (!p.is_number()) bad << name << ".pose holds " << p.dump() << "; ";
            }
        }
        const std::string settings = monitor();
        // Empty until settings have been stored, in which case there is nothing to check.
        if (!settings.empty()) {
            const json m = json::parse(settings);
            const auto within = [&](const char* key, double lo, double hi) {
                if (!m[key].is_number() || m[key].get<double>() < lo - 1e-12 ||
                    m[key].get<double>() > hi + 1e-12)
                    bad << "monitor." << key << " = " << m[key].dump() << "; ";
            };
            within("braking_acc", 0.1, 20.0);
            within("delay_compensation", 0.0, 0.5);
            within("distance_margin", 0.0, 0.5);
        }
    }

    void checkList(const json& zones, std::ostringstream& bad) const {
        if (zoneRows() != static_cast<int>(zones.size())) {
            bad << "list has " << zoneRows() << " rows, " << zones.size() << " zones stored; ";
            // Comparing row by row would index past the shorter side.
            return;
        }
        for (int i = 0; i < zoneRows(); ++i) {
            if (rowName(i).toStdString() != zones[i]["name"].get<std::string>())
                bad << "row " << i << " shows " << rowName(i).toStdString() << "; ";
            const bool eyeOn = row(i)->findChild<QPushButton*>("pbn_visiable")->isChecked();
            if (eyeOn != zones[i]["visible"].get<bool>()) bad << "row " << i << " eye; ";
        }
    }

    void checkScene(const json& zones, std::ostringstream& bad) const {
        const auto& boxes = window_->renderView()->boxes();
        // Counts the zones that should have a box, for the comparison of totals after the loop.
        size_t drawn = 0;
        for (const json& zone : zones) {
            const std::string name = zone["name"];
            // Absolute values, because a plus face may be entered below its minus face: plus -0.1
            // and minus 0.1 still make a box 0.2 m wide.
            const double size[3] = {
                std::abs(zone["x_plus"].get<double>() - zone["x_minus"].get<double>()),
                std::abs(zone["y_plus"].get<double>() - zone["y_minus"].get<double>()),
                std::abs(zone["z_plus"].get<double>() - zone["z_minus"].get<double>())};
            // A box needs the zone to be visible, to have a frame and to have some extent along
            // every axis. One face moved onto its opposite makes the zone flat, and its box has to
            // go.
            const bool drawable = zone["visible"].get<bool>() &&
                                  !zone["feature_name"].get<std::string>().empty() && size[0] > 0 &&
                                  size[1] > 0 && size[2] > 0;
            const auto box = boxes.find(name);
            if (!drawable) {
                if (box != boxes.end()) bad << "a box for " << name << ", which is not drawn; ";
                continue;
            }
            ++drawn;
            if (box == boxes.end()) {
                bad << "no box for " << name << "; ";
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                if (std::abs(box->second.size[k] - size[k]) > 1e-9) bad << name << " box size; ";
            }
            for (int k = 0; k < 6; ++k) {
                if (std::abs(box->second.pose[k] - zone["pose"][k].get<double>()) > 1e-9)
                    bad << name << " box pose; ";
            }
        }
        // The loop looks only under the names of stored zones. A box left behind by a deleted or
        // renamed zone shows up here, as one box too many.
        if (boxes.size() != drawn) bad << boxes.size() << " boxes for " << drawn << " zones; ";
        const RenderView3D& view = *window_->renderView();
        if (!view.slowDownShellsShown() && view.slowDownShellsDrawn() != 0)
            bad << view.slowDownShellsDrawn() << " shells drawn while hidden; ";
        if (view.slowDownShellsDrawn() > boxes.size())
            bad << view.slowDownShellsDrawn() << " shells around " << boxes.size() << " boxes; ";
    }

    // The page shows the current zone as stored.
    void checkPanel(const json& zones, std::ostringstream& bad) const {
        const int r = list()->currentRow();
        // Nothing selected, or the row that adds a zone: there is no zone for the panel to show.
        if (r < 0 || r >= static_cast<int>(zones.size())) return;
        const json& zone = zones[r];
        if (w<QLabel>("lbl_properties_name")->text().toStdString() != zone["name"])
            bad << "the panel shows another name; ";
        // For a zone without a frame only the name is compared, not the numbers.
        if (zone["feature_name"].get<std::string>().empty()) return;
        const auto shows = [&](const char* edit, double metres) {
            // Back to metres with the current unit: 0.1234567 m shown as 123.457 mm reads as
            // 0.123457 m, off by 3e-7 and within the tolerance of 5e-6.
            const double shown = w<QLineEdit>(edit)->text().toDouble() * metresPerShown();
            // Six significant digits shown.
            if (std::abs(shown - metres) > 5e-6 * std::max(1.0, std::abs(metres)))
                bad << edit << " shows " << shown << " m, " << metres << " m stored; ";
        };
        for (int f = 0; f < 6; ++f) shows(kFaceEdits[f], zone[kFaceKeys[f]].get<double>());
        shows("le_tcp_speed", zone["speed"].get<double>());
    }

    std::mt19937 rng_;
    QString dir_;
    QString start_;
    // What open() chooses from: the first installation, the damaged file, and each file once it
    // has been saved.
    QStringList files_;
    std::unique_ptr<PendantWindow> window_;
    // What the last action itself found wrong; step() empties it at its start and check() reports
    // it, so check() has to follow each step().
    std::string mismatch_;
    bool exposed_ = false;
};

}  // namespace

class TestPendantWindowMonkey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomOperatorKeepsTheWindowConsistent_data();
    void randomOperatorKeepsTheWindowConsistent();
};

void TestPendantWindowMonkey::initTestCase() {
    // main() chooses the offscreen platform when DISPLAY is missing, so the first test covers that
    // as well as a platform picked by hand. Skipping in initTestCase() skips the whole test.
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
}

void TestPendantWindowMonkey::randomOperatorKeepsTheWindowConsistent_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<unsigned>("actions");
    // Set for the main run alone: every curve truncates its file when it opens it, so a second
    // sampled run would wipe out the first.
    QTest::addColumn<bool>("sampled");
    const unsigned seed = envNumber("QUARVEL_MONKEY_SEED", 1);
    const unsigned actions = envNumber("QUARVEL_MONKEY_ACTIONS", 1000);
    QTest::newRow("main run") << seed << actions << true;
    // Runs that found a fault, up to the action that showed it; left out when the main run
    // already goes through them.
    struct Found {
        const char* fault;
        unsigned seed;
        unsigned actions;
    };
    const Found found[] = {
        {"Open of the file just saved into opened it as it was before", 1, 990},
    };
    for (const Found& f : found) {
        // With the defaults, seed 1 and 1000 actions, the main run passes through the 990 listed
        // and the row is left out; with another seed or only 500 actions it is added.
        if (seed != f.seed || actions < f.actions)
            QTest::newRow(f.fault) << f.seed << f.actions << false;
    }
}

void TestPendantWindowMonkey::randomOperatorKeepsTheWindowConsistent() {
    QFETCH(unsigned, seed);
    QFETCH(unsigned, actions);
    QFETCH(bool, sampled);
    QTemporaryDir dir;
    // Messages from an earlier row must not count against this one.
    warnings().clear();
    previousHandler = qInstallMessageHandler(recordMessage);
    std::string failure;
    {
        // The block ends the Monkey, and with it the window, while recordMessage() is still
        // installed. The curve is declared first so that its object hooks see the window being
        // built.
        MemoryCurve curve(sampled ? qEnvironmentVariable("QUARVEL_MONKEY_MEMORY") : QString(),
                          envNumber("QUARVEL_MONKEY_SAMPLE", 500));
        Monkey monkey(seed, dir.path());
        curve.sample(0);
        std::deque<std::string> recent;
        const unsigned traceFrom = envNumber("QUARVEL_MONKEY_TRACE", 0);
        // A fault present before any action would otherwise be blamed on the first one.
        failure = monkey.check();
        if (!failure.empty()) failure = "at start: " + failure;
        // Stops at the first failure, since later actions would only report its consequences.
        for (unsigned i = 0; i < actions && failure.empty(); ++i) {
            if (actions > 1000 && i > 0 && i % 5000 == 0) std::fprintf(stderr, "%u actions\n", i);
            recent.push_back(monkey.step());
            // Printed and flushed once the action has returned, before the check, so after a crash
            // the last line names the last action that came back.
            if (traceFrom > 0 && i + 1 >= traceFrom) {
                std::fprintf(stderr, "%u: %s\n", i + 1, recent.back().c_str());
                std::fflush(stderr);
            }
            // Keeps the twelve latest actions, the failing one included, for the message.
            if (recent.size() > 12) recent.pop_front();
            curve.sample(i + 1, i + 1 == actions);
            const std::string bad = monkey.check();
            if (!bad.empty()) {
                std::ostringstream out;
                out << "seed " << seed << ", action " << i + 1 << ": " << bad << "\nlast actions:";
                for (const std::string& a : recent) out << "\n  " << a;
                failure = out.str();
            }
        }
    }
    // Put back before QFAIL, which returns from the function at once and would otherwise leave
    // recordMessage() installed.
    qInstallMessageHandler(previousHandler);
    if (!failure.empty()) QFAIL(failure.c_str());
}

// Written out instead of using QtTest's macro because the platform has to be chosen before
// QApplication is constructed, and the leak check has to run after the tests but before the exit.
// The exit code is the number of failed tests.
int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestPendantWindowMonkey test;
    const int failed = QTest::qExec(&test, argc, argv);
    testfiles::checkLeaksNow();
    return failed;
}
#include "test_pendant_window_monkey.moc"
