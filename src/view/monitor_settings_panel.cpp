#include "view/monitor_settings_panel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "node/reduce_installation_node.h"
#include "view/combo_box1.h"
#include "view/reduce_installation_node_view.h"

namespace {

constexpr double kMetresPerInch = 0.0254;

QString viewText(const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate("ReduceInstallationNodeView", text, disambiguation);
}

// The unit suffixes this panel adds to the property panel's, listed for lupdate.
[[maybe_unused]] const char* const kUnitSuffixes[][2] = {
    QT_TRANSLATE_NOOP3("QObject", "mm/s²", "unit_suffix"),
    QT_TRANSLATE_NOOP3("QObject", "in/s²", "unit_suffix"),
    QT_TRANSLATE_NOOP3("QObject", "ms", "unit_suffix")};

// The rules in the order the choice lists them.
constexpr MonitorSettings::Precedence kPrecedences[] = {MonitorSettings::Precedence::LowestLimit,
                                                        MonitorSettings::Precedence::ZoneNumber};

QString unitText(const char* text) {
    return QCoreApplication::translate("QObject", text, "unit_suffix");
}

}  // namespace

MonitorSettingsPanel::MonitorSettingsPanel(
    std::shared_ptr<ReduceInstallationNode> node,
    std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards, UnitType unitType,
    MaxSpeed maxSpeed, QWidget* parent)
    : QFrame(parent),
      node_(std::move(node)),
      unitType_(std::move(unitType)),
      maxSpeed_(std::move(maxSpeed)) {
    setObjectName("frm_monitor");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    auto* title = new QLabel(
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "Robot braking (all zones):")),
        this);
    title->setObjectName("lbl_monitor");
    grid->addWidget(title, 0, 0, 1, 3);

    const char* names[3] = {"le_braking_acc", "le_reaction_time", "le_distance_margin"};
    const QString labels[3] = {
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "Deceleration:")),
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "Reaction time:")),
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "Distance margin:"))};
    for (int i = 0; i < 3; ++i) {
        const auto member = static_cast<MonitorSettings::Member>(i);
        auto* label = new QLabel(labels[i], this);
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(names[i]);
        edits_[i]->setAlignment(Qt::AlignCenter);
        edits_[i]->setFixedSize(
            ReduceInstallationNodeView::valueFieldWidth(edits_[i]->fontMetrics()), 30);
        units_[i] = new QLabel(this);
        units_[i]->setObjectName(QString(names[i]).replace("le_", "lbl_") + "_unit");
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(edits_[i], i + 1, 1);
        grid->addWidget(units_[i], i + 1, 2);
        connect(edits_[i], &QLineEdit::textChanged, this,
                [this, member](const QString& text) { entered(member, text); });
        if (keyboards) {
            // The range in the unit shown at the moment of the entry.
            auto range = [this, member]() -> std::pair<double, double> {
                const MonitorSettings::Range r = MonitorSettings::range(member);
                return {r.lowest * factor(member), r.highest * factor(member)};
            };
            keyboards->registerDoubleKeyboard(
                edits_[i], {}, std::make_shared<lumo::tarv_scope::DoubleRangeValidator>(range), {});
        }
    }
    auto* overlapLabel = new QLabel(
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "Where zones overlap:")), this);
    overlapLabel->setObjectName("lbl_precedence");
    precedence_ = new ComboBox1(this);
    precedence_->setObjectName("cmb_precedence");
    precedence_->setPopupWidthAdaptive(true);
    precedence_->addItem(
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "the lowest limit applies")));
    precedence_->addItem(viewText(
        QT_TRANSLATE_NOOP("ReduceInstallationNodeView", "the lower-numbered zone applies")));
    // The rules' texts are long: the choice takes the panel's whole width below its label.
    grid->addWidget(overlapLabel, 4, 0, 1, 3);
    grid->addWidget(precedence_, 5, 0, 1, 3);
    connect(precedence_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                if (node_ && index >= 0 && index < 2) {
                    node_->setPrecedence(kPrecedences[index]);
                }
            });
    distance_ = new QLabel(this);
    distance_->setObjectName("lbl_braking_distance");
    distance_->setWordWrap(true);
    grid->addWidget(distance_, 6, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    refresh();
}

double MonitorSettingsPanel::factor(MonitorSettings::Member member) const {
    if (member == MonitorSettings::DelayCompensation) {
        return 1000.0;  // s to ms, whatever the unit
    }
    return unitType_ && unitType_() == 1 ? 1.0 / kMetresPerInch : 1000.0;
}

void MonitorSettingsPanel::refresh() {
    const int unit = unitType_ ? unitType_() : 0;
    const bool inches = unit == 1;
    const MonitorSettings settings = node_ ? node_->getMonitorSettings() : MonitorSettings();
    const QString unitLabels[3] = {unitText(inches ? "in/s²" : "mm/s²"), unitText("ms"),
                                   unitText(inches ? "in" : "mm")};
    for (int i = 0; i < 3; ++i) {
        const auto member = static_cast<MonitorSettings::Member>(i);
        const QSignalBlocker blocker(edits_[i]);
        edits_[i]->setText(QString::number(settings.value(member) * factor(member), 'g', 6));
        edits_[i]->setEnabled(node_ != nullptr && (unit == 0 || unit == 1));
        units_[i]->setText(unitLabels[i]);
    }
    {
        const QSignalBlocker blocker(precedence_);
        precedence_->setCurrentIndex(
            settings.precedence == MonitorSettings::Precedence::LowestLimit ? 0 : 1);
        precedence_->setEnabled(node_ != nullptr);
    }
    showBrakingDistance();
}

void MonitorSettingsPanel::entered(MonitorSettings::Member member, const QString& text) {
    const int unit = unitType_ ? unitType_() : 0;
    if (!node_ || (unit != 0 && unit != 1)) {
        return;
    }
    bool ok = false;
    const double shown = text.trimmed().toDouble(&ok);
    if (!ok) {
        return;
    }
    // Inches multiply exactly where dividing by the factor would not (1 in is 0.0254 m).
    const bool inches = member != MonitorSettings::DelayCompensation && unit == 1;
    double value = inches ? shown * kMetresPerInch : shown / 1000.0;
    // A value at the end of the shown range may come back a rounding step outside the stored
    // one (3.937007874015748 in/s² is 0.1 m/s²).
    const MonitorSettings::Range range = MonitorSettings::range(member);
    if (std::isfinite(value) && std::abs(value - std::clamp(value, range.lowest, range.highest)) <=
                                    1e-12 * std::max(1.0, std::abs(value))) {
        value = std::clamp(value, range.lowest, range.highest);
    }
    node_->setMonitorSetting(member, value);
    showBrakingDistance();
}

void MonitorSettingsPanel::showBrakingDistance() {
    const bool inches = unitType_ && unitType_() == 1;
    double speed = maxSpeed_ ? maxSpeed_() : 0.0;
    if (!(speed > 0.0) || !std::isfinite(speed)) {
        speed = 1.0;
    }
    const MonitorSettings settings = node_ ? node_->getMonitorSettings() : MonitorSettings();
    const double scale = inches ? 1.0 / kMetresPerInch : 1000.0;
    const int decimals = inches ? 1 : 0;
    distance_->setText(
        viewText(QT_TRANSLATE_NOOP("ReduceInstallationNodeView",
                                   "From %1 %2 the robot starts to slow down %3 %4 before a zone."))
            .arg(QString::number(speed * scale, 'f', decimals), unitText(inches ? "in/s" : "mm/s"),
                 QString::number(settings.brakingDistance(speed) * scale, 'f', decimals),
                 unitText(inches ? "in" : "mm")));
}
