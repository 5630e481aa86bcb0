#include "quarvel/host/window/program_check_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "quarvel/host/sdk/input_file.h"
#include "quarvel/host/window/file_dialog.h"
#include "quarvel/host/window/zone_check_dialog.h"

namespace quarvel {
namespace host {

namespace {

// The ranges `pendant check` takes on its command line, SI units.
constexpr double kLowest[2] = {0.01, 0.0};
constexpr double kHighest[2] = {100.0, 5.0};

QString qs(const std::string& text) { return QString::fromStdString(text); }

QTableWidget* makeTable(const QStringList& headers) {
    auto* table = new QTableWidget(0, headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Sets the row's cells, numbers aligned right; a failing row is shaded, with `tip` on it.
void setRow(QTableWidget* table, int row, const QStringList& cells, int firstNumber, int lastNumber,
            bool failing, const QString& tip) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c >= firstNumber && c <= lastNumber) {
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (failing) {
            item->setBackground(QColor(255, 205, 200));
            item->setToolTip(tip);
        }
        table->setItem(row, c, item);
    }
}

}  // namespace

ProgramCheckDialog::ProgramCheckDialog(std::string script, const InstallationDocument& document,
                                       std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards,
                                       QWidget* parent)
    : QDialog(parent),
      script_(std::move(script)),
      unit_{document.unit},
      progressWake_(new ThreadWake([this]() { showProgress(); }, this)),
      doneWake_(new ThreadWake([this]() { workerDone(); }, this)) {
    setWindowTitle(tr("Check program"));
    const controller::MonitorPlan plan = controller::readMonitorPlan(script_);
    names_ = zoneNames(document, plan.zones);
    problems_ = zoneProblems(document, plan.zones);
    figures_.monitor = plan.braking;
    // The robot brakes as the monitor plans, to the last bit, until the operator says otherwise.
    values_[Deceleration] = plan.braking.deceleration.value_or(2.0);
    values_[ReactionTime] = plan.braking.reaction.value_or(0.01);
    figures_.robot.deceleration = values_[Deceleration];
    figures_.robot.latency = values_[ReactionTime];

    auto* form = new QGridLayout;
    program_ = new QLabel(tr("(none chosen)"));
    program_->setObjectName("lbl_check_program");
    chooseButton_ = new QPushButton(tr("Choose program..."));
    chooseButton_->setObjectName("btn_choose_program");
    chooseButton_->setDefault(true);
    form->addWidget(new QLabel(tr("Program:")), 0, 0);
    form->addWidget(program_, 0, 1);
    form->addWidget(chooseButton_, 0, 2);
    const QString labels[2] = {tr("Robot's braking deceleration:"), tr("Robot's reaction time:")};
    const char* names[2] = {"le_program_check_deceleration", "le_program_check_reaction_time"};
    // The units' names as the node's page shows them.
    const QString units[2] = {unit_.inches()
                                  ? QCoreApplication::translate("QObject", "in/s²", "unit_suffix")
                                  : QCoreApplication::translate("QObject", "mm/s²", "unit_suffix"),
                              QCoreApplication::translate("QObject", "ms", "unit_suffix")};
    for (int i = 0; i < 2; ++i) {
        const auto figure = static_cast<Figure>(i);
        editors_[i] = new QLineEdit;
        editors_[i]->setObjectName(names[i]);
        editors_[i]->setAlignment(Qt::AlignCenter);
        editors_[i]->setFixedWidth(130);
        form->addWidget(new QLabel(labels[i]), i + 1, 0);
        form->addWidget(editors_[i], i + 1, 1);
        form->addWidget(new QLabel(units[i]), i + 1, 2);
        showFigure(figure);
        connect(editors_[i], &QLineEdit::textChanged, this,
                [this, figure](const QString& text) { entered(figure, text); });
        if (keyboards) {
            // The keypad judges the entry in the unit shown, within the check's ranges.
            keyboards->registerDoubleKeyboard(
                editors_[i], {},
                std::make_shared<lumo::tarv_scope::DoubleRangeValidator>([this, figure]() {
                    return std::pair<double, double>{kLowest[figure] * factor(figure),
                                                     kHighest[figure] * factor(figure)};
                }),
                {});
        }
    }
    form->setColumnStretch(3, 1);
    auto* overrides =
        new QLabel(tr("Speed overrides: 25 %, 50 % and 100 % of the programmed "
                      "speeds, each also without the monitor."));
    overrides->setWordWrap(true);

    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setEnabled(false);
    progress_ = new QProgressBar;
    progress_->setRange(0, 1);
    progress_->setValue(0);

    runs_ = makeTable({tr("Override"), tr("Time (s)"), tr("Without monitor (s)"),
                       tr("Monitor's cost (s)"), tr("Run")});
    runs_->setObjectName("tbl_program_runs");
    runs_->setMaximumHeight(130);
    const QString speed = unit_.speed();
    // Two-line headers keep the columns as narrow as their numbers.
    table_ = makeTable({tr("Zone"), tr("Number"), tr("Limit\n(%1)").arg(speed), tr("Override"),
                        tr("Entries"), tr("Above\nlimit"), tr("Worst entry\n(%1)").arg(speed),
                        tr("Worst\n(x limit)"), tr("Cause")});
    table_->setObjectName("tbl_program_zones");
    findings_ = new QLabel;
    findings_->setObjectName("lbl_program_findings");
    findings_->setWordWrap(true);
    findings_->hide();
    verdict_ = new QLabel(tr("Choose a program to check it."));
    verdict_->setObjectName("lbl_program_verdict");
    verdict_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Qt's own catalogue is not installed: the host names its buttons itself.
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    buttons->addButton(cancelButton_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(chooseButton_, &QPushButton::clicked, this, [this]() { chooseProgram(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this]() { cancel(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(overrides);
    layout->addWidget(progress_);
    layout->addWidget(runs_);
    layout->addWidget(table_, 1);
    layout->addWidget(findings_);
    layout->addWidget(verdict_);
    layout->addWidget(buttons);
    resize(1000, 640);
}

ProgramCheckDialog::~ProgramCheckDialog() {
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
}

double ProgramCheckDialog::factor(Figure figure) const {
    return figure == ReactionTime ? 1000.0 : unit_.perMetre();
}

void ProgramCheckDialog::showFigure(Figure figure) {
    const QSignalBlocker blocker(editors_[figure]);
    editors_[figure]->setText(QString::number(values_[figure] * factor(figure), 'g', 6));
}

void ProgramCheckDialog::entered(Figure figure, const QString& text) {
    if (const auto value = ZoneCheckDialog::typedFigure(
            text, figure == Deceleration && unit_.inches(), kLowest[figure], kHighest[figure])) {
        values_[figure] = *value;
    }
}

void ProgramCheckDialog::chooseProgram() {
    if (worker_.joinable()) {
        return;
    }
    const QString file = chooseFile(this, tr("Check program"), QString(), tr("Programs (*.json)"),
                                    QFileDialog::AcceptOpen);
    if (!file.isEmpty()) {
        checkFile(file);
    }
}

void ProgramCheckDialog::checkFile(const QString& path) {
    if (worker_.joinable()) {
        return;
    }
    figures_.robot.deceleration = values_[Deceleration];
    figures_.robot.latency = values_[ReactionTime];
    for (int i = 0; i < 2; ++i) {
        // What runs, as the form shows it (text typed without a keypad may have been refused).
        showFigure(static_cast<Figure>(i));
    }
    const QString name = QFileInfo(path).fileName();
    program_->setText(name);
    program_->setToolTip(path);
    cancel_ = false;
    chooseButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progressDone_ = 0;
    progressTotal_ = static_cast<int>(figures_.robot.overrides.size());
    showProgress();
    verdict_->setText(tr("Checking..."));

    // The worker reads only its own copies, the file included; what it found comes back when
    // the thread has ended, and the progress through atomics: the wakes only say that
    // something is there.
    const std::string script = script_;
    const controller::ProgramCheckOptions robot = figures_.robot;
    const QString failed = tr("the check failed");
    worker_ = std::thread(
        [this, script, robot, file = path.toStdString(), shown = name.toStdString(), failed]() {
            Outcome outcome;
            // Nothing may leave this thread: an exception here would end the whole window, and
            // with it the operator's unsaved edits.
            try {
                const controller::Program program =
                    controller::parseProgram(readInputFile(file, "program file"), shown);
                const std::string tooLong = programCheckFits(program, robot);
                if (!tooLong.empty()) {
                    throw HostError(shown + " " + tooLong);
                }
                const std::vector<controller::ProgramCheckReport> reports = checkPrograms(
                    script, {program}, robot, 0,
                    [this](int done, int total) {
                        progressDone_ = done;
                        progressTotal_ = total;
                        progressWake_->wake();
                    },
                    &cancel_);
                outcome.checked.push_back({shown, reports.front()});
            } catch (const std::exception& error) {
                outcome.failure = QString::fromStdString(error.what());
            } catch (...) {
                outcome.failure = failed;
            }
            workerOutcome_ = std::move(outcome);  // read once this thread is joined
            doneWake_->wake();
        });
}

void ProgramCheckDialog::cancel() { cancel_ = true; }

void ProgramCheckDialog::showProgress() {
    progress_->setRange(0, progressTotal_.load());
    progress_->setValue(progressDone_.load());
}

void ProgramCheckDialog::workerDone() {
    if (!worker_.joinable()) {
        return;
    }
    worker_.join();
    checked_ = std::move(workerOutcome_.checked);
    failure_ = std::move(workerOutcome_.failure);
    chooseButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    showProgress();
    fillTables();
    emit checkFinished();
}

QString ProgramCheckDialog::causeText(const ProgramZoneVerdict& zone) const {
    QStringList parts;
    for (const ZoneFailureCause& cause : zone.causes) {
        QStringList numbers;
        for (const int number : cause.zones) {
            numbers << QString::number(number);
        }
        const QString others = numbers.join(", ");
        if (cause.kind == "braking") {
            parts << tr("braking");
        } else if (cause.kind == "precedence") {
            parts << (numbers.size() > 1    ? tr("precedence (zones %1)").arg(others)
                      : numbers.size() == 1 ? tr("precedence (zone %1)").arg(others)
                                            : tr("precedence"));
        } else if (cause.kind == "release") {
            parts << (numbers.size() > 1    ? tr("release (zones %1)").arg(others)
                      : numbers.size() == 1 ? tr("release (zone %1)").arg(others)
                                            : tr("release"));
        } else if (cause.kind == "heading") {
            parts << tr("heading");
        } else if (cause.kind == "thin zone") {
            parts << tr("thin zone");
        } else {
            parts << tr("stored values");
        }
    }
    return parts.join(", ");
}

void ProgramCheckDialog::fillTables() {
    runs_->setRowCount(0);
    table_->setRowCount(0);
    if (!failure_.isEmpty()) {
        findings_->hide();
        verdict_->setText(tr("The program could not be checked: %1").arg(failure_));
        return;
    }
    const double perMetre = unit_.perMetre();
    const int decimals = unit_.decimals();
    for (const CheckedProgram& program : checked_) {
        const std::vector<controller::ProgramRun>& runs = program.report.runs;
        std::vector<std::vector<ProgramZoneVerdict>> verdicts;
        for (const controller::ProgramRun& run : runs) {
            const int row = runs_->rowCount();
            runs_->insertRow(row);
            setRow(runs_, row,
                   {qs(overrideText(run.override)), QString::number(run.duration, 'f', 3),
                    QString::number(run.durationWithout, 'f', 3),
                    QString::number(run.duration - run.durationWithout, 'f', 3),
                    run.error.empty() ? tr("completed") : tr("stopped by the controller")},
                   RunOverrideColumn, CostColumn, !run.error.empty(), qs(run.error));
            verdicts.push_back(programZoneVerdicts(program.report, run, names_, problems_));
        }
        // Zone by zone, each with its runs in the overrides' order.
        const std::size_t zones = verdicts.empty() ? 0 : verdicts.front().size();
        for (std::size_t z = 0; z < zones; ++z) {
            for (std::size_t r = 0; r < verdicts.size(); ++r) {
                if (z >= verdicts[r].size()) {
                    continue;
                }
                const ProgramZoneVerdict& zone = verdicts[r][z];
                const controller::ProgramZoneResult& result = *zone.result;
                QStringList tip;
                for (const ZoneFailureCause& cause : zone.causes) {
                    tip << qs(cause.text);
                }
                const int row = table_->rowCount();
                table_->insertRow(row);
                setRow(table_, row,
                       {qs(zone.name), QString::number(result.zone),
                        QString::number(result.limit * perMetre, 'f', decimals),
                        qs(overrideText(runs[r].override)), QString::number(result.entries),
                        QString::number(result.aboveLimit),
                        QString::number(result.worstRatio * result.limit * perMetre, 'f', decimals),
                        QString::number(result.worstRatio, 'f', 2), causeText(zone)},
                       NumberColumn, WorstRatioColumn, zone.failed, tip.join("\n"));
            }
        }
    }
    QStringList findings;
    for (const std::string& line : programFindings(checked_, names_, problems_)) {
        findings << qs(line);
    }
    findings_->setText(findings.join("\n"));
    findings_->setVisible(!findings.isEmpty());
    QStringList verdict;
    for (const std::string& line : programVerdictLines(checked_, problems_)) {
        verdict << qs(line);
    }
    verdict_->setText(verdict.join("\n"));
}

}  // namespace host
}  // namespace quarvel
