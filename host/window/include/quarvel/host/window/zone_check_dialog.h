#pragma once

#include <lumo/tarv_scope/view_api.h>
#include <quarvel/controller/zone_check.h>

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/thread_wake.h"
#include "quarvel/host/simulation/zone_check_text.h"
#include "quarvel/host/window/display_units.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quarvel {
namespace host {

// Installation > Check zones: the robot's braking figures (prefilled with the installation's),
// then, when the operator presses Check, the check of every zone on a worker thread with a
// progress bar and a Cancel button, and the table of the zones, failing rows marked with their
// causes, with the verdict below it.
//
// The deceleration, reaction time and highest approach speed are shown in the installation's
// unit (mm/s², ms, mm/s, or in/s², ms, in/s) and entered on the pendant's numeric keypad. A
// figure left as shown is checked with the very value the installation has (0.125 m/s² stays
// 0.125 m/s², not the shown text read back); an entered one is converted from the shown unit.
// Limits and entry speeds in the table are in the same unit.
class ZoneCheckDialog : public QDialog {
    Q_OBJECT
public:
    // The figures, in the order of the form.
    enum Figure { Deceleration = 0, ReactionTime, TopSpeed };

    // `script`: the fragment the node writes now; `document`: for the zones' names and the
    // unit. `keyboards`: the keypads of the window; without one the fields take typed text.
    ZoneCheckDialog(std::string script, const InstallationDocument& document,
                    std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards,
                    QWidget* parent = nullptr);
    // Cancels a running check and waits for it.
    ~ZoneCheckDialog() override;

    // Starts the check with the figures shown; does nothing while one runs.
    void start();
    // Asks a running check to stop; the table then shows what had run.
    void cancel();
    // The check the worker runs: controller::checkZones unless set. Whatever it throws ends
    // that check with its message as the report's error, shown in the verdict; nothing of it
    // leaves the worker thread.
    using CheckRunner = std::function<controller::CheckReport(
        const std::string&, const controller::CheckOptions&, const controller::CheckProgress&,
        const std::atomic<bool>*)>;
    void setCheckRunner(CheckRunner runner) { runner_ = std::move(runner); }
    bool running() const { return worker_.joinable(); }
    // The fragment the dialog checks.
    const std::string& script() const { return script_; }
    // The last finished check; empty rows before the first.
    const controller::CheckReport& report() const { return report_; }
    // The figures of the last check started (SI units: m/s², s, m/s), or of the form before it.
    const CheckFigures& figures() const { return figures_; }
    // The figure the form holds now, SI units.
    double figure(Figure figure) const { return values_[figure]; }
    // Shows `report` as the outcome of a check with the figures of the form.
    void showReport(const controller::CheckReport& report);

    // The text in a row's cause cell: "braking", "precedence (zone 1)", "release (zones 2, 4)",
    // "heading", "thin zone", joined by ", "; empty when no cause is counted. Under the
    // lowest-limit rule every failure is "braking".
    static QString causeText(const controller::FailureCauses& causes, controller::ZoneRule rule);

    // A robot's figure typed as the check dialogs show it, in SI: in/s² or in/s (`inches`:
    // exactly 0.0254 m an inch), else thousandths (mm/s², ms, mm/s) by moving the decimal
    // point, so that 12.5 ms is the same double as 0.0125 s written out. Empty when the text is
    // no finite number or lies outside `low` to `high` by more than the shown rounding; a value
    // within that rounding is taken as the end of the range.
    static std::optional<double> typedFigure(const QString& text, bool inches, double low,
                                             double high);

    QTableWidget* table() const { return table_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* verdict() const { return verdict_; }
    QLabel* limitNote() const { return limitNote_; }
    QLabel* explanation() const { return explanation_; }
    QLineEdit* editor(Figure figure) const { return editors_[figure]; }
    // The approaches per zone: a whole number from 1 to 100000, on the numeric keypad.
    QLineEdit* approaches() const { return approaches_; }
    QPushButton* checkButton() const { return startButton_; }

    // Table columns.
    enum Column {
        ZoneColumn = 0,
        NumberColumn,
        LimitColumn,
        ApproachesColumn,
        AboveColumn,
        WorstSpeedColumn,
        WorstRatioColumn,
        StoppableColumn,
        FailedColumn,
        CauseColumn,
        ColumnCount
    };

signals:
    void checkFinished();

private:
    // Woken by the worker: its progress, and its end (the report is taken once it is joined).
    void showProgress();
    void workerDone();
    // Factor from SI (m/s², s, m/s) to the shown unit.
    double factor(Figure figure) const;
    // The range the keypad allows, in the shown unit.
    std::pair<double, double> shownRange(Figure figure) const;
    void entered(Figure figure, const QString& text);
    void showFigure(Figure figure);
    void showApproaches();
    void fillTable();

    std::string script_;
    std::vector<std::string> names_;
    // Enabled zones the program leaves out or holds beyond the page's ranges: they fail the
    // check without being run.
    std::vector<ZoneProblem> problems_;
    DisplayUnit unit_;
    CheckFigures figures_;
    double values_[3] = {};
    controller::CheckReport report_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> progressDone_{0};
    std::atomic<int> progressTotal_{1};
    CheckRunner runner_ = controller::checkZones;
    controller::CheckReport workerReport_;
    std::thread worker_;
    ThreadWake* progressWake_;
    ThreadWake* doneWake_;

    QLineEdit* editors_[3] = {};
    QLineEdit* approaches_;
    int approachCount_ = controller::CheckOptions{}.approaches;
    QPushButton* startButton_;
    QPushButton* cancelButton_;
    QProgressBar* progress_;
    QTableWidget* table_;
    QLabel* limitNote_;
    QLabel* explanation_;
    QLabel* verdict_;
};

}  // namespace host
}  // namespace quarvel
