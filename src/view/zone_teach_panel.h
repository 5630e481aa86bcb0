#pragma once

#include <lumo/tarv_sdk/tcp_pose_source.h>

#include <QGroupBox>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "node/zone_teach.h"

class QLabel;
class QPushButton;
class ReduceInstallationNode;

// "Teach from robot", beside the page's braking settings: places the zone the property panel
// shows where the robot's TCP is; it names that zone and rests while none is shown.
// "Centre here" moves the zone's centre to the TCP, keeping its size and frame. "First
// corner" remembers where the TCP is; "Opposite corner" then spans the box between the two
// points along the axes of the zone's frame, whichever corner was taught first. Both are
// measured in the frame as it is now (a zone whose frame has moved is re-placed on it).
//
// A teach is judged as a keypad entry is: no face beyond the node's face limit, no box
// without size, no frame the installation no longer has. A refused teach says why on the
// panel's message line and stores nothing; an accepted one is stored by the node at once and
// handed to `taught`, so that the page shows the new faces and redraws the zone.
class ZoneTeachPanel : public QGroupBox {
    Q_OBJECT
public:
    using ZoneName = std::function<QString()>;           // the zone shown; empty: none
    using UnitType = std::function<int()>;               // 0 mm, 1 in; others show mm
    using Taught = std::function<void(const QString&)>;  // after a teach was stored

    // `source` must not be null: a page without a robot has no panel.
    ZoneTeachPanel(std::shared_ptr<ReduceInstallationNode> node,
                   std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> source, ZoneName zone,
                   UnitType unitType, Taught taught, QWidget* parent = nullptr);

    // The page shows `name` (empty: no zone). When it is another zone than before, a first
    // corner taught for the previous one is forgotten and the message line cleared.
    void zoneShown(const QString& name);

    QPushButton* centreButton() const { return centre_; }
    QPushButton* firstCornerButton() const { return first_; }
    QPushButton* oppositeCornerButton() const { return opposite_; }
    // What the last teach said: its refusal, or what happened.
    QLabel* messageLabel() const { return message_; }
    // The TCP's position in the shown zone's frame, in the page's unit.
    QLabel* tcpLabel() const { return tcp_; }
    // The name of the zone the buttons teach.
    QLabel* zoneLabel() const { return zoneName_; }

private:
    void teachCentre();
    void teachFirstCorner();
    void teachOppositeCorner();
    // Stores the faces for the zone; false (and a message) when the node refuses them.
    bool store(const QString& zone, const std::vector<double>& faces);
    void say(const QString& text, bool refusal);
    // Why a teach was refused; `noSize` for a box of no size, which differs by button.
    QString refusalText(zone_teach::Refusal refusal, const QString& noSize) const;
    void showTcp();
    // Metres as a number in the page's unit, one decimal.
    QString length(double metres) const;
    // "mm" or "in", translated.
    QString unitSuffix() const;
    QString limitText() const;

    std::shared_ptr<ReduceInstallationNode> node_;
    std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> source_;
    ZoneName zone_;
    UnitType unitType_;
    Taught taught_;
    QLabel* zoneName_ = nullptr;
    QPushButton* centre_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* opposite_ = nullptr;
    QLabel* tcp_ = nullptr;
    QLabel* message_ = nullptr;
    // The first corner in the base frame, and the zone it was taught for.
    std::vector<double> firstCorner_;
    QString firstCornerZone_;
    QString shown_;
};
