// The page's teach group. The arithmetic lives in node/zone_teach; this file only asks the
// robot where it is, hands the node the faces and tells the operator what came of it.

#include "view/zone_teach_panel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <array>
#include <cmath>

#include "node/reduce_installation_node.h"
#include "node/zone_teach.h"
#include "view/reduce_installation_node_view.h"

ZoneTeachPanel::ZoneTeachPanel(std::shared_ptr<ReduceInstallationNode> node,
                               std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> source, ZoneName zone,
                               UnitType unitType, Taught taught, QWidget* parent)
    : QGroupBox(tr("Teach from robot"), parent),
      node_(std::move(node)),
      source_(std::move(source)),
      zone_(std::move(zone)),
      unitType_(std::move(unitType)),
      taught_(std::move(taught)) {
    setObjectName("grp_teach");
    auto* layout = new QGridLayout(this);
    zoneName_ = new QLabel(this);
    zoneName_->setObjectName("lbl_teach_zone");
    centre_ = new QPushButton(tr("Centre here"), this);
    centre_->setObjectName("pbn_teach_centre");
    first_ = new QPushButton(tr("First corner"), this);
    first_->setObjectName("pbn_teach_first_corner");
    opposite_ = new QPushButton(tr("Opposite corner"), this);
    opposite_->setObjectName("pbn_teach_opposite_corner");
    // Room for three lines each at least, so that the group does not jump as the pose
    // changes; more when a text wraps to more lines. Both wrap, so that the group asks for no
    // more width than its buttons: the page must not grow wider.
    const int line = fontMetrics().lineSpacing();
    tcp_ = new QLabel(this);
    tcp_->setObjectName("lbl_teach_tcp");
    tcp_->setWordWrap(true);
    tcp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tcp_->setMinimumHeight(3 * line);
    message_ = new QLabel(this);
    message_->setObjectName("lbl_teach_message");
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setMinimumHeight(3 * line);
    // One button under the other: the group stands beside the braking settings, where the
    // page has more height to spare than width.
    layout->addWidget(zoneName_, 0, 0);
    layout->addWidget(centre_, 1, 0);
    layout->addWidget(first_, 2, 0);
    layout->addWidget(opposite_, 3, 0);
    layout->addWidget(tcp_, 4, 0);
    layout->addWidget(message_, 5, 0);
    // As high as its wrapped texts need at the width it gets (the 3D view above, which
    // expands, gives up the height), so that no line of the pose or the message is cut.
    layout->setContentsMargins(6, 6, 6, 6);

    connect(centre_, &QPushButton::clicked, this, [this]() { teachCentre(); });
    connect(first_, &QPushButton::clicked, this, [this]() { teachFirstCorner(); });
    connect(opposite_, &QPushButton::clicked, this, [this]() { teachOppositeCorner(); });
    // The source lives on the GUI thread, as the page does; a direct call is enough.
    connect(source_.get(), &lumo::tarv_sdk::TcpPoseSource::tcpPoseChanged, this,
            [this]() { showTcp(); });
    zoneShown(QString());
}

void ZoneTeachPanel::zoneShown(const QString& name) {
    // The group stands apart from the zone's panel: it names the zone it teaches, and rests
    // while no zone is shown.
    zoneName_->setText(name);
    setEnabled(!name.isEmpty());
    if (name != shown_) {
        shown_ = name;
        firstCorner_.clear();
        firstCornerZone_.clear();
        message_->clear();
    }
    showTcp();
}

void ZoneTeachPanel::teachCentre() {
    const QString zone = zone_();
    if (!node_ || zone.isEmpty()) {
        return;
    }
    const FutureCube cube = node_->getCube(zone);
    const zone_teach::Faces faces{cube.x_plus,  cube.x_minus, cube.y_plus,
                                  cube.y_minus, cube.z_plus,  cube.z_minus};
    const auto result = zone_teach::centredAt(faces, node_->framePoseOf(zone), source_->tcpPose(),
                                              ReduceInstallationNode::kFaceLimit,
                                              ReduceInstallationNode::kThinnestZone);
    if (result.refusal != zone_teach::Refusal::None) {
        say(refusalText(result.refusal,
                        tr("Refused: the zone has no size; teach its two corners first.")),
            true);
        return;
    }
    if (store(zone, {result.faces.begin(), result.faces.end()})) {
        say(tr("Centre taught."), false);
    }
}

QString ZoneTeachPanel::refusalText(zone_teach::Refusal refusal, const QString& noSize) const {
    switch (refusal) {
        case zone_teach::Refusal::NoFrame:
            return tr("Refused: the zone's frame does not exist; choose a frame first.");
        case zone_teach::Refusal::NoTcp:
            return tr("Refused: the robot's TCP is not known.");
        case zone_teach::Refusal::BeyondRange:
            return tr("Refused: a face would lie more than %1 from the frame's origin.")
                .arg(limitText());
        case zone_teach::Refusal::NoSize:
            return noSize;
        case zone_teach::Refusal::None:
            break;
    }
    return QString();
}

void ZoneTeachPanel::teachFirstCorner() {
    const QString zone = zone_();
    if (!node_ || zone.isEmpty()) {
        return;
    }
    // Judged at once, so that the operator hears of a bad corner before moving to the next.
    const std::vector<double> frame = node_->framePoseOf(zone);
    if (frame.empty()) {
        say(refusalText(zone_teach::Refusal::NoFrame, QString()), true);
        return;
    }
    const std::vector<double> tcp = source_->tcpPose();
    const std::vector<double> point = zone_teach::pointInFrame(frame, tcp);
    if (point.empty()) {
        say(refusalText(zone_teach::Refusal::NoTcp, QString()), true);
        return;
    }
    for (double coordinate : point) {
        if (!(std::abs(coordinate) <= ReduceInstallationNode::kFaceLimit)) {
            say(refusalText(zone_teach::Refusal::BeyondRange, QString()), true);
            return;
        }
    }
    firstCorner_ = tcp;
    firstCornerZone_ = zone;
    say(tr("First corner taught; move the robot to the opposite corner."), false);
}

void ZoneTeachPanel::teachOppositeCorner() {
    const QString zone = zone_();
    if (!node_ || zone.isEmpty()) {
        return;
    }
    if (firstCorner_.empty() || firstCornerZone_ != zone) {
        say(tr("Refused: teach the first corner first."), true);
        return;
    }
    const auto result = zone_teach::spannedBy(
        node_->framePoseOf(zone), firstCorner_, source_->tcpPose(),
        ReduceInstallationNode::kFaceLimit, ReduceInstallationNode::kThinnestZone);
    if (result.refusal != zone_teach::Refusal::None) {
        say(refusalText(result.refusal, tr("Refused: the two corners give a box of no size.")),
            true);
        return;
    }
    if (store(zone, {result.faces.begin(), result.faces.end()})) {
        // The pair is used up: the next box starts from a new first corner.
        firstCorner_.clear();
        firstCornerZone_.clear();
        say(tr("Corners taught."), false);
    }
}

bool ZoneTeachPanel::store(const QString& zone, const std::vector<double>& faces) {
    std::array<double, 6> values{};
    std::copy(faces.begin(), faces.end(), values.begin());
    if (!node_->setCubeFaces(zone, values)) {
        // The checks above leave nothing for the node to refuse but a frame that went away
        // in between, or a pose no double holds.
        say(tr("Refused: the zone could not be placed there."), true);
        return false;
    }
    if (taught_) {
        taught_(zone);
    }
    showTcp();
    return true;
}

void ZoneTeachPanel::say(const QString& text, bool refusal) {
    message_->setText(text);
    message_->setProperty("refused", refusal);
    // A refusal stands out from the panel's other texts.
    message_->setStyleSheet(refusal ? QStringLiteral("color: #c0392b;") : QString());
}

void ZoneTeachPanel::showTcp() {
    const QString zone = zone_ ? zone_() : QString();
    const std::vector<double> frame =
        (node_ && !zone.isEmpty()) ? node_->framePoseOf(zone) : std::vector<double>();
    const std::vector<double> point = zone_teach::pointInFrame(frame, source_->tcpPose());
    if (point.empty()) {
        tcp_->setText(tr("TCP in the zone's frame:") + "\n" + tr("unknown"));
        return;
    }
    tcp_->setText(
        tr("TCP in the zone's frame (%1):").arg(unitSuffix()) + "\n" +
        QString("x %1, y %2, z %3").arg(length(point[0]), length(point[1]), length(point[2])));
}

QString ZoneTeachPanel::unitSuffix() const {
    const int unit = unitType_ ? unitType_() : 0;
    return unit == 1 ? QCoreApplication::translate("QObject", "in", "unit_suffix")
                     : QCoreApplication::translate("QObject", "mm", "unit_suffix");
}

QString ZoneTeachPanel::length(double metres) const {
    const int unit = unitType_ ? unitType_() : 0;
    const double shown = metres * ReduceInstallationNodeView::kMillimetresPerMetre /
                         ReduceInstallationNodeView::millimetresPerUnit(unit);
    return QString::number(shown, 'f', 1);
}

QString ZoneTeachPanel::limitText() const {
    const int unit = unitType_ ? unitType_() : 0;
    const double shown = ReduceInstallationNode::kFaceLimit *
                         ReduceInstallationNodeView::kMillimetresPerMetre /
                         ReduceInstallationNodeView::millimetresPerUnit(unit);
    return QString("%1 %2").arg(QString::number(shown, 'g', 6), unitSuffix());
}
