#include "quarvel/host/window/zone_check_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace quarvel {
namespace host {

namespace {

constexpr double kMetresPerInch = 0.0254;

// The units' names as the node's page shows them, for the page's figures.
struct UnitName {
    const char* source;
    const char* comment;
};
const UnitName kMillimetres = QT_TRANSLATE_NOOP3("QObject", "mm", "unit_suffix");
const UnitName kInches = QT_TRANSLATE_NOOP3("QObject", "in", "unit_suffix");
const UnitName kMillimetresPerSecond = QT_TRANSLATE_NOOP3("QObject", "mm/s", "unit_suffix");
const UnitName kInchesPerSecond = QT_TRANSLATE_NOOP3("QObject", "in/s", "unit_suffix");
const UnitName kMillimetresPerSecondSquared = QT_TRANSLATE_NOOP3("QObject", "mm/s²", "unit_suffix");
const UnitName kInchesPerSecondSquared = QT_TRANSLATE_NOOP3("QObject", "in/s²", "unit_suffix");
const UnitName kMilliseconds = QT_TRANSLATE_NOOP3("QObject", "ms", "unit_suffix");

QString shownName(const UnitName& unit) {
    return QCoreApplication::translate("QObject", unit.source, unit.comment);
}

// The page's units for the figures of the advice: mm or in, mm/s or in/s, mm/s² or in/s², ms.
AdviceUnits pageUnits(const DisplayUnit& unit) {
    const double perMetre = unit.perMetre();
    const bool inches = unit.inches();
    return {
        {perMetre,
         shownName(inches ? kInchesPerSecondSquared : kMillimetresPerSecondSquared).toStdString()},
        {1000.0, shownName(kMilliseconds).toStdString()},
        {perMetre, shownName(inches ? kInches : kMillimetres).toStdString()},
        {perMetre, shownName(inches ? kInchesPerSecond : kMillimetresPerSecond).toStdString()}};
}
// The monitor's limit lies this far below a zone's speed, m/s.
constexpr double kLimitBelowSpeed = 0.01;

// The ranges `pendant check` takes on its command line, SI units.
constexpr double kLowest[3] = {0.01, 0.0, 0.01};
constexpr double kHighest[3] = {100.0, 5.0, 10.0};
constexpr int kFewestApproaches = 1;
constexpr int kMostApproaches = 100000;

// A whole number within the range; any other text is refused with the range, or, for a number
// with a fraction, with "a whole number". What the field shows is then what runs.
class WholeNumberValidator : public lumo::tarv_scope::DoubleRangeValidator {
public:
    WholeNumberValidator(int lowest, int highest)
        : DoubleRangeValidator([lowest, highest]() {
              return std::pair<double, double>{lowest, highest};
          }) {}
    bool isValid(std::string text) override {
        return DoubleRangeValidator::isValid(text) && wholeNumber(text).has_value();
    }
    std::string getMessage(std::string text) override {
        if (DoubleRangeValidator::isValid(text) && !wholeNumber(text)) {
            return QCoreApplication::translate("quarvel::host::ZoneCheckDialog",
                                               "Enter a whole number.")
                .toStdString();
        }
        return DoubleRangeValidator::getMessage(std::move(text));
    }
    // The number the text holds when it is a whole number (digits, an optional sign).
    static std::optional<int> wholeNumber(const std::string& text) {
        bool ok = false;
        const int value = QString::fromStdString(text).trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
};

QString zoneList(const std::vector<int>& zones) {
    QStringList numbers;
    for (const int zone : zones) numbers << QString::number(zone);
    return numbers.join(", ");
}

}  // namespace

ZoneCheckDialog::ZoneCheckDialog(std::string script, const InstallationDocument& document,
                                 std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards,
                                 QWidget* parent)
    : QDialog(parent),
      script_(std::move(script)),
      unit_{document.unit},
      progressWake_(new ThreadWake([this]() { showProgress(); }, this)),
      doneWake_(new ThreadWake([this]() { workerDone(); }, this)) {
    setWindowTitle(tr("Check zones"));
    const controller::MonitorPlan plan = controller::readMonitorPlan(script_);
    const std::vector<controller::Zone>& zones = plan.zones;
    names_ = zoneNames(document, zones);
    problems_ = zoneProblems(document, zones);
    figures_.options.skipZones = zonesToSkip(problems_);
    figures_.monitor = plan.braking;
    // The check runs with what the monitor plans with, to the last bit.
    values_[Deceleration] = figures_.monitor.deceleration.value_or(2.0);
    values_[ReactionTime] = figures_.monitor.reaction.value_or(0.01);
    values_[TopSpeed] = figures_.options.maxSpeed;

    auto* form = new QGridLayout;
    const QString labels[3] = {tr("Robot's braking deceleration:"), tr("Robot's reaction time:"),
                               tr("Highest approach speed:")};
    const char* names[3] = {"le_check_deceleration", "le_check_reaction_time",
                            "le_check_top_speed"};
    const QString units[3] = {
        shownName(unit_.inches() ? kInchesPerSecondSquared : kMillimetresPerSecondSquared),
        shownName(kMilliseconds),
        shownName(unit_.inches() ? kInchesPerSecond : kMillimetresPerSecond)};
    for (int i = 0; i < 3; ++i) {
        const auto figure = static_cast<Figure>(i);
        editors_[i] = new QLineEdit;
        editors_[i]->setObjectName(names[i]);
        editors_[i]->setAlignment(Qt::AlignCenter);
        editors_[i]->setFixedWidth(130);
        form->addWidget(new QLabel(labels[i]), i, 0);
        form->addWidget(editors_[i], i, 1);
        form->addWidget(new QLabel(units[i]), i, 2);
        showFigure(figure);
        connect(editors_[i], &QLineEdit::textChanged, this,
                [this, figure](const QString& text) { entered(figure, text); });
        if (keyboards) {
            // The keypad judges the entry in the unit shown, within the check's ranges.
            keyboards->registerDoubleKeyboard(
                editors_[i], {},
                std::make_shared<lumo::tarv_scope::DoubleRangeValidator>(
                    [this, figure]() { return shownRange(figure); }),
                {});
        }
    }
    approaches_ = new QLineEdit;
    approaches_->setObjectName("le_check_approaches");
    approaches_->setAlignment(Qt::AlignCenter);
    approaches_->setFixedWidth(130);
    approaches_->setText(QString::number(figures_.options.approaches));
    // Only what the keypad takes is taken; other text leaves the count as it was.
    const auto approachesRule =
        std::make_shared<WholeNumberValidator>(kFewestApproaches, kMostApproaches);
    connect(approaches_, &QLineEdit::textChanged, this,
            [this, approachesRule](const QString& text) {
                if (approachesRule->isValid(text.toStdString())) {
                    approachCount_ = *WholeNumberValidator::wholeNumber(text.toStdString());
                }
            });
    if (keyboards) {
        keyboards->registerDoubleKeyboard(approaches_, {}, approachesRule, {});
    }
    form->addWidget(new QLabel(tr("Approaches per zone:")), 3, 0);
    form->addWidget(approaches_, 3, 1);
    form->setColumnStretch(3, 1);

    startButton_ = new QPushButton(tr("Check"));
    startButton_->setObjectName("btn_check");
    startButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setEnabled(false);
    progress_ = new QProgressBar;
    progress_->setRange(0, 1);
    progress_->setValue(0);

    table_ = new QTableWidget(0, ColumnCount);
    const QString speed = unit_.speed();
    // Two-line headers keep the columns as narrow as their numbers.
    table_->setHorizontalHeaderLabels({tr("Zone"), tr("Number"), tr("Limit\n(%1)").arg(speed),
                                       tr("Approaches"), tr("Above\nlimit"),
                                       tr("Worst entry\n(%1)").arg(speed), tr("Worst\n(x limit)"),
                                       tr("Stoppable"), tr("Stoppable\nabove"), tr("Cause")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    limitNote_ =
        new QLabel(tr("Limit: the monitor's limit, the zone's speed less %1 %2.")
                       .arg(QString::number(kLimitBelowSpeed * unit_.perMetre(), 'g', 3), speed));
    limitNote_->setObjectName("lbl_check_limit");
    limitNote_->setWordWrap(true);
    explanation_ = new QLabel(
        tr("Stoppable: every approach starts at rest, so a robot braking at the deceleration "
           "above, after its reaction time, could always have slowed down to the limit before "
           "the zone; each approach that entered above the limit fails the zone. Worst: the "
           "highest entry speed, also as a multiple of the limit."));
    explanation_->setObjectName("lbl_check_explanation");
    explanation_->setWordWrap(true);
    verdict_ = new QLabel;
    verdict_->setObjectName("lbl_check_verdict");
    verdict_->setWordWrap(true);
    verdict_->setText(tr("Press Check to run the approaches."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Qt's own catalogue is not installed: the host names its buttons itself.
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    buttons->addButton(startButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(cancelButton_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(startButton_, &QPushButton::clicked, this, [this]() { start(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this]() { cancel(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(limitNote_);
    layout->addWidget(table_, 1);
    layout->addWidget(explanation_);
    layout->addWidget(verdict_);
    layout->addWidget(buttons);
    resize(1100, 560);
}

ZoneCheckDialog::~ZoneCheckDialog() {
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
}

double ZoneCheckDialog::factor(Figure figure) const {
    return figure == ReactionTime ? 1000.0 : unit_.perMetre();
}

std::pair<double, double> ZoneCheckDialog::shownRange(Figure figure) const {
    return {kLowest[figure] * factor(figure), kHighest[figure] * factor(figure)};
}

void ZoneCheckDialog::showApproaches() {
    const QSignalBlocker blocker(approaches_);
    approaches_->setText(QString::number(approachCount_));
}

void ZoneCheckDialog::showFigure(Figure figure) {
    const QSignalBlocker blocker(editors_[figure]);
    editors_[figure]->setText(QString::number(values_[figure] * factor(figure), 'g', 6));
}

std::optional<double> ZoneCheckDialog::typedFigure(const QString& text, bool inches, double low,
                                                   double high) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = 0.0;
    if (inches) {
        // An inch is exactly 0.0254 m: multiplying loses nothing dividing would.
        value = trimmed.toDouble(&ok) * kMetresPerInch;
    } else if (!trimmed.isEmpty() && !trimmed.contains('e', Qt::CaseInsensitive)) {
        // Thousandths by moving the decimal point: 12.5 ms is the same double as 0.0125 s
        // written out, which dividing by 1000 does not always give.
        value = (trimmed + "e-3").toDouble(&ok);
    } else {
        value = trimmed.toDouble(&ok) / 1000.0;
    }
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    // The end of the shown range may come back a rounding step outside (3.93701 in/s² is
    // 0.1 m/s² within the shown digits only).
    const double slack = 1e-9 * std::max(1.0, std::abs(value));
    if (value < low - slack || value > high + slack) {
        return std::nullopt;
    }
    return std::min(high, std::max(low, value));
}

void ZoneCheckDialog::entered(Figure figure, const QString& text) {
    if (const auto value = typedFigure(text, figure != ReactionTime && unit_.inches(),
                                       kLowest[figure], kHighest[figure])) {
        values_[figure] = *value;
    }
}

void ZoneCheckDialog::start() {
    if (worker_.joinable()) {
        return;
    }
    figures_.options.deceleration = values_[Deceleration];
    figures_.options.latency = values_[ReactionTime];
    figures_.options.maxSpeed = values_[TopSpeed];
    figures_.options.approaches = approachCount_;
    showApproaches();
    for (int i = 0; i < 3; ++i) {
        // What runs, as the form shows it (text typed without a keypad may have been refused).
        showFigure(static_cast<Figure>(i));
    }
    cancel_ = false;
    startButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    verdict_->setText(tr("Checking..."));

    // The worker reads only its own copies; the report comes back when the thread has ended,
    // and the progress through atomics: the wakes only say that something is there.
    const std::string script = script_;
    const controller::CheckOptions options = figures_.options;
    worker_ = std::thread([this, script, options, runner = runner_]() {
        controller::CheckReport report;
        // Nothing may leave this thread: an exception here would end the whole window, and
        // with it the operator's unsaved edits.
        try {
            report = runner(
                script, options,
                [this](int done, int total) {
                    progressDone_ = done;
                    progressTotal_ = total;
                    progressWake_->wake();
                },
                &cancel_);
        } catch (const std::exception& error) {
            report.error = error.what();
        } catch (...) {
            report.error = "the check failed";
        }
        workerReport_ = std::move(report);  // read once this thread is joined
        doneWake_->wake();
    });
}

void ZoneCheckDialog::showProgress() {
    progress_->setRange(0, progressTotal_.load());
    progress_->setValue(progressDone_.load());
}

void ZoneCheckDialog::workerDone() {
    if (!worker_.joinable()) {
        return;
    }
    worker_.join();
    report_ = std::move(workerReport_);
    startButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    fillTable();
    emit checkFinished();
}

void ZoneCheckDialog::cancel() { cancel_ = true; }

void ZoneCheckDialog::showReport(const controller::CheckReport& report) {
    figures_.options.deceleration = values_[Deceleration];
    figures_.options.latency = values_[ReactionTime];
    figures_.options.maxSpeed = values_[TopSpeed];
    figures_.options.approaches = approachCount_;
    report_ = report;
    fillTable();
}

QString ZoneCheckDialog::causeText(const controller::FailureCauses& causes,
                                   controller::ZoneRule rule) {
    QStringList parts;
    if (rule == controller::ZoneRule::LowestLimit) {
        // Under that rule every failure is the robot braking later or softer than planned.
        if (causes.total() > 0) {
            parts << tr("braking");
        }
        return parts.join(", ");
    }
    if (causes.braking > 0) {
        parts << tr("braking");
    }
    if (causes.precedence > 0) {
        parts << (causes.precedenceZones.size() > 1
                      ? tr("precedence (zones %1)").arg(zoneList(causes.precedenceZones))
                  : causes.precedenceZones.size() == 1
                      ? tr("precedence (zone %1)").arg(causes.precedenceZones.front())
                      : tr("precedence"));
    }
    if (causes.release > 0) {
        parts << (causes.releaseZones.size() > 1
                      ? tr("release (zones %1)").arg(zoneList(causes.releaseZones))
                  : causes.releaseZones.size() == 1
                      ? tr("release (zone %1)").arg(causes.releaseZones.front())
                      : tr("release"));
    }
    if (causes.heading > 0) {
        parts << tr("heading");
    }
    if (causes.thin > 0) {
        parts << tr("thin zone");
    }
    return parts.join(", ");
}

void ZoneCheckDialog::fillTable() {
    table_->setRowCount(static_cast<int>(report_.rows.size()));
    const double perMetre = unit_.perMetre();
    const int decimals = unit_.decimals();
    for (int i = 0; i < table_->rowCount(); ++i) {
        const controller::ZoneCheckRow& row = report_.rows[static_cast<std::size_t>(i)];
        const QString name = static_cast<std::size_t>(i) < names_.size()
                                 ? QString::fromStdString(names_[static_cast<std::size_t>(i)])
                                 : tr("zone %1").arg(row.zone);
        const QString cells[ColumnCount] = {
            name,
            QString::number(row.zone),
            QString::number(row.limit * perMetre, 'f', decimals),
            QString::number(row.approaches),
            QString::number(row.aboveLimit),
            QString::number(row.worstRatio * row.limit * perMetre, 'f', decimals),
            QString::number(row.worstRatio, 'f', 2),
            QString::number(row.stoppable),
            QString::number(row.failed),
            causeText(row.causes, report_.rule)};
        QStringList advice;
        if (row.failed > 0) {
            advice << tr("Approaches entered this zone above its limit.");
            const bool numberRule = report_.rule == controller::ZoneRule::ZoneNumber;
            if (row.causes.braking > 0 || (!numberRule && row.failed > 0)) {
                advice << tr(
                    "Braking: the braking figures do not match the robot; enter the "
                    "robot's figures on the node's page.");
            }
            if (numberRule && row.causes.precedence > 0) {
                advice << tr(
                    "Precedence: a looser zone with a lower number was in force; "
                    "choose \"the lowest limit applies\" or renumber the zones.");
            }
            if (numberRule && row.causes.release > 0) {
                advice << tr(
                    "Release: the robot sped up after another zone's maximum was "
                    "released.");
            }
            if (numberRule && row.causes.heading > 0) {
                advice << tr(
                    "Heading: the TCP turned towards the zone or started near it, and the "
                    "rule slows down only for a zone the TCP heads for; choose \"the lowest "
                    "limit applies\".");
            }
            if (numberRule && row.causes.thin > 0) {
                advice << tr(
                    "Thin zone: the monitor's look-ahead passed beyond the zone; choose "
                    "\"the lowest limit applies\".");
            }
        }
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > ZoneColumn && c < CauseColumn) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (row.failed > 0) {
                item->setBackground(QColor(255, 205, 200));
                item->setToolTip(advice.join("\n"));
            }
            table_->setItem(i, c, item);
        }
    }
    verdict_->setText(QString::fromStdString(
                          checkConclusion(report_, figures_, names_, problems_, pageUnits(unit_)))
                          .trimmed());
}

}  // namespace host
}  // namespace quarvel
