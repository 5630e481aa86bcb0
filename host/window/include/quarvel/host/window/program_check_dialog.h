#pragma once

#include <lumo/tarv_scope/view_api.h>

#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/program_check_report.h"
#include "quarvel/host/simulation/thread_wake.h"
#include "quarvel/host/window/display_units.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quarvel {
namespace host {

// Program > Check program: a program file the operator chooses, run through the monitor the
// node writes now, on the robot of the form (its braking deceleration and reaction time,
// prefilled with the installation's figures), at speed overrides of 25, 50 and 100 %, on worker
// threads with a progress bar and a Cancel button. Then a table of the runs (the program's time
// with and without the monitor) and one of each zone at each override, failing rows marked with
// their causes, with the causes' sentences and the verdict below.
//
// The figures are shown in the installation's unit (mm/s² or in/s², and ms) and entered on the
// pendant's numeric keypad; a figure left as shown runs with the very value the installation
// has. Limits and entry speeds in the table are in the installation's unit too. The program file
// is read, and the check run, on the worker; Cancel ends every run within one control cycle.
class ProgramCheckDialog : public QDialog {
    Q_OBJECT
public:
    // The figures, in the order of the form.
    enum Figure { Deceleration = 0, ReactionTime };

    // `script`: the fragment the node writes now; `document`: for the zones' names and the
    // unit. `keyboards`: the keypads of the window; without one the fields take typed text.
    ProgramCheckDialog(std::string script, const InstallationDocument& document,
                       std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards,
                       QWidget* parent = nullptr);
    // Cancels a running check and waits for it (within one control cycle).
    ~ProgramCheckDialog() override;

    // Asks for a program file through the window's file dialog and checks it; nothing when the
    // file dialog is cancelled.
    void chooseProgram();
    // Checks the program file at `path` with the figures of the form; does nothing while a
    // check runs. A file that cannot be read or is no program ends the check with the reason
    // in the verdict.
    void checkFile(const QString& path);
    // Asks a running check to stop; the verdict then says it was cancelled.
    void cancel();
    bool running() const { return worker_.joinable(); }

    // The program of the last finished check (its file name) and what its runs found; no
    // program before the first check, or when the last could not be run.
    const std::vector<CheckedProgram>& checked() const { return checked_; }
    // The fragment the dialog checks programs against.
    const std::string& script() const { return script_; }
    // Why the last check could not be run (the file, the program); empty when it ran.
    const QString& failure() const { return failure_; }
    // The robot of the last check started (SI units: m/s², s).
    const ProgramCheckFigures& figures() const { return figures_; }
    // The figure the form holds now, SI units.
    double figure(Figure figure) const { return values_[figure]; }

    QLineEdit* editor(Figure figure) const { return editors_[figure]; }
    QLabel* programLabel() const { return program_; }
    QPushButton* chooseButton() const { return chooseButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QProgressBar* progress() const { return progress_; }
    QTableWidget* runs() const { return runs_; }
    QTableWidget* table() const { return table_; }
    QLabel* findings() const { return findings_; }
    QLabel* verdict() const { return verdict_; }

    // Columns of the runs' table.
    enum RunColumn {
        RunOverrideColumn = 0,
        DurationColumn,
        WithoutMonitorColumn,
        CostColumn,
        RunStateColumn,
        RunColumnCount
    };
    // Columns of the zones' table: one row per zone and override.
    enum Column {
        ZoneColumn = 0,
        NumberColumn,
        LimitColumn,
        OverrideColumn,
        EntriesColumn,
        AboveColumn,
        WorstSpeedColumn,
        WorstRatioColumn,
        CauseColumn,
        ColumnCount
    };

signals:
    void checkFinished();

private:
    // What the worker hands back once it is joined.
    struct Outcome {
        std::vector<CheckedProgram> checked;
        QString failure;
    };
    void showProgress();
    void workerDone();
    double factor(Figure figure) const;
    void entered(Figure figure, const QString& text);
    void showFigure(Figure figure);
    void fillTables();
    // The cause cell of a failing row: its causes' kinds, translated, joined by ", ".
    QString causeText(const ProgramZoneVerdict& zone) const;

    std::string script_;
    std::vector<std::string> names_;
    std::vector<ZoneProblem> problems_;
    DisplayUnit unit_;
    ProgramCheckFigures figures_;
    double values_[2] = {};
    std::vector<CheckedProgram> checked_;
    QString failure_;

    std::atomic<bool> cancel_{false};
    std::atomic<int> progressDone_{0};
    std::atomic<int> progressTotal_{1};
    Outcome workerOutcome_;  // read once the worker is joined
    std::thread worker_;
    ThreadWake* progressWake_;
    ThreadWake* doneWake_;

    QLineEdit* editors_[2] = {};
    QLabel* program_;
    QPushButton* chooseButton_;
    QPushButton* cancelButton_;
    QProgressBar* progress_;
    QTableWidget* runs_;
    QTableWidget* table_;
    QLabel* findings_;
    QLabel* verdict_;
};

}  // namespace host
}  // namespace quarvel
