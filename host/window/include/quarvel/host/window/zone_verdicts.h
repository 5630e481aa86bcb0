#pragma once

#include <quarvel/controller/zone_check.h>

#include <QObject>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/program_check_report.h"
#include "quarvel/host/simulation/thread_wake.h"
#include "quarvel/host/simulation/zone_check_text.h"

class QTimer;

namespace quarvel {
namespace host {

// What the last zone check said of the installation's zones, for as long as it is true: the
// zones that failed (for the 3D view), and a short verdict for the status line. It also runs
// the automatic check (Installation > Check after every change): after each change of the
// monitor script (zones, frames or braking settings), the same check as the Check zones
// dialog's, on a worker thread, once the changes have paused for kSettle.
//
// A verdict holds only for the script it was made for: any change of the script forgets it
// (and, with the automatic check on, checks again; a check running then is cancelled).
// The robot's figures of the automatic check are those of the last check made in the dialog
// for this installation, else the ones the monitor plans with, as the dialog starts.
class ZoneVerdicts : public QObject {
    Q_OBJECT
public:
    // A zone that did not hold. Zones the program leaves out have no number and no box.
    struct Failed {
        int number = 0;
        std::string name;
        std::vector<double> pose;      // the box's centre, base frame, m and rad (empty: none)
        std::array<double, 3> size{};  // edge lengths along the box's axes, m
        QString cause;                 // the row's cause ("braking", "precedence (zone 1)", ...)
        bool zoneList = false;         // the stored zone list itself, which cannot be read
    };

    // Changes closer together than this are checked once.
    static constexpr int kSettle = 300;  // ms
    // The automatic check runs on one core, so that the window and the operator's other work
    // keep the rest, and first with the first few approaches of each zone (those of the full
    // check, which follows at once): a zone that fails them is shown as failing within a second
    // of the last edit, one that holds them is said to hold "so far" until the full check has
    // run. Up to five zones, that first pass runs kFirstPassApproaches per zone. Each control
    // cycle of an approach runs the monitor over all the zones, so a pass costs about
    // approaches x zones x zones: beyond five zones the first pass keeps to kFirstPassWork of
    // that (20 approaches to each of five zones), with at least one approach per zone; 23 zones
    // get one each.
    static constexpr int kFirstPassApproaches = 20;
    static constexpr std::size_t kFirstPassWork = 500;
    static constexpr int firstPassApproaches(std::size_t zones) {
        const std::size_t fit = zones > 0 ? kFirstPassWork / zones / zones : kFirstPassWork;
        return std::clamp(static_cast<int>(std::min<std::size_t>(fit, kFirstPassApproaches)), 1,
                          kFirstPassApproaches);
    }
    // The full pass keeps to kFullPassWork in the same way (the work of 200 approaches to each
    // of five zones), so that a large installation does not keep the core busy for minutes
    // after each edit: beyond five zones it runs fewer than the `approaches` the dialog would
    // (never fewer than the first pass), and its verdict says how many; Check zones runs them
    // all. 23 zones get 9 each.
    static constexpr std::size_t kFullPassWork = 5000;
    static constexpr int fullPassApproaches(std::size_t zones, int approaches) {
        const std::size_t fit = zones > 0 ? kFullPassWork / zones / zones : kFullPassWork;
        const int least = std::min(firstPassApproaches(zones), approaches);
        return std::clamp(static_cast<int>(std::min<std::size_t>(
                              fit, static_cast<std::size_t>(std::max(approaches, 1)))),
                          least, std::max(approaches, least));
    }

    explicit ZoneVerdicts(QObject* parent = nullptr);
    // Cancels a running check and waits for it.
    ~ZoneVerdicts() override;

    // The installation to judge: `script` gives its monitor script now (it may throw: then
    // nothing is checked and the status says why), `document` its zones' names and stored
    // values. Forgets the verdict; with the automatic check on, checks the new one.
    void setInstallation(std::function<std::string()> script,
                         std::shared_ptr<const InstallationDocument> document);
    // Something in the installation changed: when the script differs from the one judged,
    // the verdict goes and (automatic check on) a check follows.
    void changed();
    // A check finished in the dialog: its script, figures and report. Shown when the script is
    // still the installation's, and its figures become the automatic check's.
    void showReport(const std::string& script, const CheckFigures& figures,
                    const controller::CheckReport& report);
    // A program check finished in its dialog, for `script`: each zone its programs entered
    // above the limit at any speed override is shown as failing with its causes, as a zone
    // check's are, until the script changes; the status line says "zone N does not hold", or
    // that the programs hold. Ignored when the installation's script is another by now. The
    // automatic check's robot stays as it was.
    void showProgramReport(const std::string& script, const std::vector<CheckedProgram>& checked);

    void setAutomatic(bool on);
    bool automatic() const { return automatic_; }
    // The figures the automatic check runs with: those of the last check in the dialog for
    // this installation; empty before any (the monitor's own are used then).
    const std::optional<CheckFigures>& robot() const { return robot_; }
    bool checking() const { return worker_.joinable(); }

    // The zones that failed the last check of the present script, in the report's order.
    const std::vector<Failed>& failed() const { return failed_; }
    // "checking…", "zones hold", "zone 2 does not hold", ...; empty when nothing is known.
    QString status() const { return status_; }

signals:
    void failedChanged();
    void statusChanged(const QString& text);
    // A check of the automatic kind ended (with a verdict, an error or cancelled).
    void checkEnded();

private:
    // Woken by the worker at its end.
    void workerDone();
    std::optional<std::string> currentScript();
    void forget();
    void scheduleCheck();
    void startCheck(bool firstPass = true);
    // `partial`: the report of the first pass, which the full check follows.
    void judge(const std::string& script, const controller::CheckReport& report,
               bool partial = false);
    void setStatus(const QString& text);
    // Whether a verdict made in a dialog for `script` may be shown: the script is still the
    // installation's. Then it becomes the judged one, and a check under way is cancelled.
    bool takeVerdictFor(const std::string& script);

    std::function<std::string()> script_;
    std::shared_ptr<const InstallationDocument> document_;
    // The script the present verdict (or the running check) is for; none when there is none
    // (an installation without zones has the empty script).
    std::optional<std::string> judged_;
    std::optional<CheckFigures> robot_;
    bool automatic_ = false;
    bool pending_ = false;    // a check is due once the running one has ended
    bool firstPass_ = false;  // the running check is the first pass
    // Approaches per zone of the running check's full pass, and those the dialog would run.
    int fullApproaches_ = 0;
    int wantedApproaches_ = 0;
    std::vector<Failed> failed_;
    QString status_;
    QTimer* settle_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    controller::CheckReport workerReport_;  // the worker's, until it is joined
    ThreadWake* doneWake_;
};

}  // namespace host
}  // namespace quarvel
