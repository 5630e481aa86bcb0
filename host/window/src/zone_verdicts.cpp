/*
 * Keeps a verdict on the installation's zones in step with the monitor script, as a list of failed
 * zones and a status text. With the automatic check on, a relevant edit clears the verdict and
 * starts a settle timer; when it fires, a worker thread checks the zones, if worthwhile first with
 * few approaches and then with more. Reports made elsewhere displace a running check. judged_
 * holds the script that was judged or is being checked, and comparing with it tells whether an
 * edit matters. Only one worker exists at a time, and it must be joined before the next starts.
 */
#include "quarvel/host/window/zone_verdicts.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <map>

#include "quarvel/host/window/zone_check_dialog.h"

namespace quarvel {
namespace host {

ZoneVerdicts::ZoneVerdicts(QObject* parent)
    : QObject(parent),
      settle_(new QTimer(this)),
      doneWake_(new ThreadWake([this]() { workerDone(); }, this)) {
    settle_->setSingleShot(true);
    settle_->setInterval(kSettle);
    connect(settle_, &QTimer::timeout, this, [this]() {
        // Assigning to a std::thread that is still joinable would terminate the process, so the
        // new check waits for workerDone to join the old one.
        if (worker_.joinable()) {
            pending_ = true;  // started when the cancelled one has ended
        } else {
            startCheck();
        }
    });
}

ZoneVerdicts::~ZoneVerdicts() {
    // The worker uses this object's members until it ends, and destroying a joinable std::thread
    // terminates the process. Setting cancel_ first keeps the join from waiting for a whole check.
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
}

void ZoneVerdicts::setInstallation(std::function<std::string()> script,
                                   std::shared_ptr<const InstallationDocument> document) {
    script_ = std::move(script);
    document_ = std::move(document);
    robot_.reset();  // the figures entered were for the other installation's robot
    judged_.reset();
    forget();
    if (worker_.joinable()) cancel_ = true;
    if (automatic_ && script_) scheduleCheck();
}

// Decides by comparing scripts, not by the fact of an edit: an edit that leaves the script equal
// to judged_ keeps both the verdict and a check in progress. If the script cannot be produced,
// that counts as a change.
void ZoneVerdicts::changed() {
    // Without a verdict and without the automatic check there is nothing to compare with.
    if (!script_ || (!automatic_ && !judged_)) return;
    const std::optional<std::string> script = currentScript();
    if (script && judged_ && *script == *judged_) return;  // nothing the check looks at has changed
    judged_.reset();
    forget();
    if (worker_.joinable()) cancel_ = true;
    if (automatic_) scheduleCheck();
}

void ZoneVerdicts::showReport(const std::string& script, const CheckFigures& figures,
                              const controller::CheckReport& report) {
    // Kept even when the report itself is cancelled or out of date, so that later automatic checks
    // run with these figures.
    robot_ = figures;
    if (report.cancelled || !takeVerdictFor(script)) return;
    judge(script, report);
}

// Accepts an outside report only if it was made for the script as it stands now. On refusal
// nothing is cancelled and judged_ stays as it was; on success the timer, the pending start and
// any running check are all called off, since each could overwrite the new verdict.
bool ZoneVerdicts::takeVerdictFor(const std::string& script) {
    if (!script_ || !document_) return false;
    const std::optional<std::string> current = currentScript();
    if (!current || *current != script) return false;  // the installation has changed since
    // A check still running with earlier figures must not replace this verdict.
    if (worker_.joinable()) cancel_ = true;
    pending_ = false;
    settle_->stop();
    judged_ = script;
    return true;
}

void ZoneVerdicts::showProgramReport(const std::string& script,
                                     const std::vector<CheckedProgram>& checked) {
    if (checked.empty() || !takeVerdictFor(script)) return;

    // Each zone's causes over every program and override.
    std::map<int, controller::FailureCauses> causes;
    controller::ZoneRule rule = controller::ZoneRule::ZoneNumber;
    bool stopped = false;
    for (const CheckedProgram& program : checked) {
        rule = program.report.rule;
        for (const controller::ProgramRun& run : program.report.runs) {
            stopped = stopped || !run.error.empty();
            for (const controller::ProgramZoneResult& zone : run.zones) {
                // Only zones with something above the limit get an entry in causes, so a missing
                // entry below means that the zone held in every run.
                if (zone.aboveLimit == 0) continue;
                causes[zone.zone].add(zone.causes);
            }
        }
    }
    const controller::MonitorPlan plan = controller::readMonitorPlan(script);
    const std::vector<std::string> names = zoneNames(*document_, plan.zones);
    failed_.clear();
    // Going through the plan rather than the map lists the failed zones in the script's order.
    for (std::size_t i = 0; i < plan.zones.size(); ++i) {
        const controller::Zone& zone = plan.zones[i];
        const auto found = causes.find(zone.number);
        if (found == causes.end()) continue;
        Failed failed;
        failed.number = zone.number;
        failed.name = i < names.size() ? names[i] : "zone " + std::to_string(zone.number);
        failed.cause = ZoneCheckDialog::causeText(found->second, rule);
        failed.pose.assign(zone.center.begin(), zone.center.end());
        failed.size = zone.size;
        failed_.push_back(failed);
    }
    emit failedChanged();
    if (!failed_.empty()) {
        QStringList parts;
        for (const Failed& failed : failed_) {
            parts << tr("zone %1 does not hold").arg(failed.number);
        }
        setStatus(parts.join(QStringLiteral(", ")));
    } else {
        // A stopped program is reported only when no zone failed; otherwise the failed zones take
        // the status line.
        setStatus(stopped ? tr("the controller stopped a program") : tr("the programs hold"));
    }
}

void ZoneVerdicts::setAutomatic(bool on) {
    if (automatic_ == on) return;
    automatic_ = on;
    if (!on) {
        settle_->stop();
        pending_ = false;
        if (worker_.joinable()) {
            cancel_ = true;
            // judged_ was set when the check started, not when it finished. Left in place, it
            // would pass for a verdict that the cancelled check never gave.
            judged_.reset();
        }
        // Failed zones stay listed together with their status; only a text without failures behind
        // it is cleared.
        if (failed_.empty()) setStatus({});
        return;
    }
    const std::optional<std::string> script = script_ ? currentScript() : std::nullopt;
    // The status must be non-empty too, because switching off clears it while judged_ can remain.
    // Example: zones hold, off, on again: the script still matches, but the text is gone, so a new
    // check is scheduled.
    if (script && judged_ && *script == *judged_ && !status_.isEmpty()) return;  // judged already
    scheduleCheck();
}

std::optional<std::string> ZoneVerdicts::currentScript() {
    try {
        return script_();
    } catch (const std::exception& error) {
        setStatus(tr("zone check: the monitor script cannot be written: %1")
                      .arg(QString::fromStdString(error.what())));
    } catch (...) {
        setStatus(tr("zone check: the monitor script cannot be written"));
    }
    return std::nullopt;
}

// Clears what is shown, not judged_; callers reset that themselves.
void ZoneVerdicts::forget() {
    if (!failed_.empty()) {
        failed_.clear();
        emit failedChanged();
    }
    setStatus({});
}

void ZoneVerdicts::scheduleCheck() {
    if (!script_) return;
    // Starting a running QTimer restarts it, so a burst of edits leads to one check, kSettle after
    // the last of them.
    settle_->start();
}

void ZoneVerdicts::startCheck(bool firstPass) {
    // The full check follows its first pass with the script that pass judged.
    const std::optional<std::string> script = firstPass ? currentScript() : judged_;
    if (!script || !document_) return;
    // Set before the result is known, so that changed() leaves this check running while the script
    // stays the same.
    judged_ = *script;

    // The dialog's check: the robot's figures as last entered there, else the monitor's own.
    const controller::MonitorPlan plan = controller::readMonitorPlan(*script);
    const std::vector<controller::Zone>& zones = plan.zones;
    controller::CheckOptions options;
    if (robot_) {
        options = robot_->options;
    } else {
        const controller::MonitorBraking& monitor = plan.braking;
        options.deceleration = monitor.deceleration.value_or(2.0);
        options.latency = monitor.reaction.value_or(0.01);
    }
    options.skipZones = zonesToSkip(zoneProblems(*document_, zones));
    options.threads = 1;
    const int firstApproaches = firstPassApproaches(zones.size());
    wantedApproaches_ = options.approaches;
    fullApproaches_ = fullPassApproaches(zones.size(), options.approaches);
    // Two passes are made only if the full one tries more. With 50 first approaches and 200 full
    // ones, this run uses 50 and workerDone starts another with 200; with 40 full ones, a single
    // run uses 40. A call for the full pass always ends up with firstPass_ false.
    firstPass_ = firstPass && fullApproaches_ > firstApproaches;
    options.approaches = firstPass_ ? firstApproaches : fullApproaches_;

    // The full pass leaves the first pass's result on display while it runs.
    if (firstPass) {
        setStatus(tr("checking…"));
    }
    // Must be cleared before the thread starts; the previous worker has been joined by now, so it
    // cannot miss its cancellation.
    cancel_ = false;
    // The script and options are captured by value, so edits made meanwhile do not reach the
    // running check.
    worker_ = std::thread([this, text = *script, options]() {
        controller::CheckReport report;
        try {
            report = controller::checkZones(text, options, {}, &cancel_);
        } catch (const std::exception& error) {
            // An exception leaving a thread function would terminate the process, so it travels as
            // the report's error text and judge shows it.
            report.error = error.what();
        }
        workerReport_ = std::move(report);  // read once this thread is joined
        doneWake_->wake();
    });
}

void ZoneVerdicts::workerDone() {
    if (!worker_.joinable()) return;
    // The join makes the worker's write to workerReport_ visible here and frees worker_ for the
    // next check.
    worker_.join();
    // A check cancelled, or made for a script that has changed since, says nothing.
    const bool judged = !cancel_ && !workerReport_.cancelled && judged_.has_value();
    // cancel_ is tested besides the report's own flag, since cancellation can arrive after
    // checkZones has already finished.
    if (judged) {
        judge(*judged_, workerReport_, firstPass_);
    }
    workerReport_ = {};
    // A pending check goes before the full pass, whose script may be outdated.
    if (pending_) {
        pending_ = false;
        startCheck();
    } else if (judged && firstPass_) {
        startCheck(false);  // the full check, of the same script
        // checkEnded is held back here, so a check in two passes announces its end once, after the
        // second.
        return;
    }
    emit checkEnded();
}

void ZoneVerdicts::judge(const std::string& script, const controller::CheckReport& report,
                         bool partial) {
    const std::vector<controller::Zone> zones = controller::readMonitorPlan(script).zones;
    const std::vector<std::string> names = zoneNames(*document_, zones);
    const std::vector<ZoneProblem> problems = zoneProblems(*document_, zones);
    const auto zoneOf = [&zones](int number) {
        return std::find_if(zones.begin(), zones.end(),
                            [number](const controller::Zone& z) { return z.number == number; });
    };
    const auto failedOf = [this](int number) {
        return std::find_if(failed_.begin(), failed_.end(),
                            [number](const Failed& f) { return f.number == number; });
    };

    failed_.clear();
    for (const controller::ZoneCheckRow& row : report.rows) {
        const std::string notJudged = notJudgedReason(report, row, problems);
        // A zone without failures is still listed if it could not be judged; silence would read as
        // holding.
        if (row.failed == 0 && notJudged.empty()) continue;
        Failed failed;
        failed.number = row.zone;
        failed.cause = notJudged.empty()
                           ? ZoneCheckDialog::causeText(row.causes, report.rule)
                           : tr("not judged: %1").arg(QString::fromStdString(notJudged));
        const auto zone = zoneOf(row.zone);
        if (zone != zones.end()) {
            const auto index = static_cast<std::size_t>(zone - zones.begin());
            failed.name = index < names.size() ? names[index] : std::string();
            failed.pose.assign(zone->center.begin(), zone->center.end());
            failed.size = zone->size;
        }
        failed_.push_back(failed);
    }
    // Zones that cannot be judged as stored fail as well; those in the program show their box.
    for (const ZoneProblem& problem : problems) {
        const QString reason = QString::fromStdString(problem.reason);
        // Joins a problem to the entry its zone already has: cause "A" and reason "B" become "A,
        // B". Only positive numbers identify a zone, so problems without one each get their own
        // entry.
        if (problem.number > 0 && failedOf(problem.number) != failed_.end()) {
            Failed& known = *failedOf(problem.number);
            known.cause = known.cause.isEmpty() ? reason : known.cause + ", " + reason;
            continue;
        }
        Failed failed;
        failed.number = problem.number;
        failed.name = problem.name;
        failed.zoneList = problem.zoneList();
        failed.cause = reason;
        const auto zone = zoneOf(problem.number);
        if (problem.number > 0 && zone != zones.end()) {
            failed.pose.assign(zone->center.begin(), zone->center.end());
            failed.size = zone->size;
        }
        failed_.push_back(failed);
    }
    emit failedChanged();

    // The order matters: a failed check can leave no failed zones, and testing for that first
    // would announce that they hold.
    if (!report.error.empty()) {
        setStatus(tr("zone check failed: %1").arg(QString::fromStdString(report.error)));
    } else if (zones.empty() && problems.empty()) {
        setStatus(tr("no zone to check"));
    } else if (failed_.empty() && checkHolds(report, problems)) {
        // With 200 approaches run and 1000 wanted, the final text names both numbers; the plain
        // "zones hold" is kept for a check that ran as many as wanted.
        setStatus(partial ? tr("zones hold so far; checking all approaches…")
                  : fullApproaches_ < wantedApproaches_
                      ? tr("zones hold in %1 approaches per zone (Check zones runs %2)")
                            .arg(fullApproaches_)
                            .arg(wantedApproaches_)
                      : tr("zones hold"));
    } else {
        QStringList parts;
        for (const Failed& failed : failed_) {
            parts << (failed.zoneList ? tr("the stored zone list cannot be read")
                      : failed.number > 0
                          ? tr("zone %1 does not hold").arg(failed.number)
                          : tr("zone %1 does not hold").arg(QString::fromStdString(failed.name)));
        }
        setStatus(parts.join("; "));
    }
}

void ZoneVerdicts::setStatus(const QString& text) {
    if (text == status_) return;
    status_ = text;
    emit statusChanged(status_);
}

}  // namespace host
}  // namespace quarvel
