#pragma once

#include <lumo/tarv_scope/view_api.h>

#include <QFrame>
#include <functional>
#include <memory>

#include "node/monitor_settings.h"

class ComboBox1;
class QLabel;
class QLineEdit;
class ReduceInstallationNode;

// The robot's braking figures on the node's page: deceleration, reaction time and distance
// margin, shown in the installation's unit (mm/s² or in/s², ms, mm or in) and entered on the
// numeric keypad within their ranges. Every accepted entry goes to the node at once, which
// stores all three under "monitor". A choice below says which limit applies where zones lie
// together, stored at once too. A line below tells how far before a zone the monitor starts
// to slow the robot down from its present maximum speed (1 m/s when no robot is known).
class MonitorSettingsPanel : public QFrame {
    Q_OBJECT
public:
    using UnitType = std::function<int()>;
    using MaxSpeed = std::function<double()>;  // m/s; not positive or not finite: unknown

    // `unitType` is asked at each use: 0 mm, 1 in; any other unit shows mm and the editors stay
    // disabled. Without a node the panel shows the defaults and stays disabled.
    MonitorSettingsPanel(std::shared_ptr<ReduceInstallationNode> node,
                         std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards,
                         UnitType unitType, MaxSpeed maxSpeed, QWidget* parent = nullptr);

    // Shows the node's settings, units and the braking distance again.
    void refresh();

    QLineEdit* editor(MonitorSettings::Member member) const { return edits_[member]; }
    QLabel* brakingDistanceLabel() const { return distance_; }
    // Item 0: "the lowest limit applies", item 1: "the lower-numbered zone applies".
    ComboBox1* precedenceBox() const { return precedence_; }

private:
    // Factor from the stored unit (m/s², s, m) to the shown one, for the current unit.
    double factor(MonitorSettings::Member member) const;
    void entered(MonitorSettings::Member member, const QString& text);
    void showBrakingDistance();

    std::shared_ptr<ReduceInstallationNode> node_;
    UnitType unitType_;
    MaxSpeed maxSpeed_;
    QLineEdit* edits_[3] = {};
    QLabel* units_[3] = {};
    ComboBox1* precedence_ = nullptr;
    QLabel* distance_ = nullptr;
};
