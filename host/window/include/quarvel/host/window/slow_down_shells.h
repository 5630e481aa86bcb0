#pragma once

#include <QObject>
#include <QVector3D>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {
namespace host {

struct InstallationDocument;
class OpenInstallation;
class RenderView3D;

// Where the robot starts to slow down in front of a zone: the braking distance the monitor
// plans with for a TCP at `speed` (m/s), speed²/(2·deceleration) + speed·reaction + margin, in
// m, with the deceleration in m/s², the reaction (the monitor's delay compensation) in s and
// the margin in m. A speed of 0 gives the margin. A speed below 0 counts as 0; a deceleration
// that is not positive, or any figure that is not finite, gives NaN (no distance).
double slowDownDistance(double speed, double deceleration, double reaction, double margin);

// The slow-down distance (m) of every zone the monitor script `script` watches, by the name
// the zone is stored under in `document` (so by the name of its box in the 3D view), for a TCP
// at `speed` (m/s), with the braking figures the script plans with. A zone the script holds
// but that matches no stored zone is left out, as is every zone when the script has no
// deceleration or the distance is not a finite number. Never throws.
std::map<std::string, double> slowDownDistances(const std::string& script,
                                                const InstallationDocument& document, double speed);

// The outline of a box's slow-down shell, the surface at `distance` (m) from a box of `size`
// (m, its three extents) centred on the origin along its own axes: each face pushed out by
// the distance, joined by quarter circles of that radius around the box's edges. As line
// segments in the box's frame, two points each: every face's rectangle (24 segments), then
// the arcs around the twelve edges at both their ends, each cut into `arcSegments` pieces.
// A distance of 0 or less gives the box's own edges once each (24 points); a size or a
// distance that is not finite gives nothing. `arcSegments` below 1 counts as 1.
std::vector<QVector3D> shellOutline(const QVector3D& size, float distance, int arcSegments = 6);

// Keeps the 3D view's slow-down shells in step with an open installation: on refresh() it
// writes the node's monitor script, reads its zones and braking figures, and hands the view
// each zone's distance for the robot's present maximum linear speed (the motion control's
// maximum, the speed the node's page states its braking distance for). The view draws a
// shell around every box that has one. refreshSoon() does the same once the event loop has
// handled what is pending, however often it is called before then: the installation calls it
// at every store, while the node is still in the middle of its change. While the view hides
// its shells, a refresh does nothing: show them, then refresh.
class SlowDownShells : public QObject {
    Q_OBJECT
public:
    SlowDownShells(RenderView3D* view, QObject* parent = nullptr);

    // The installation to follow; null: none (no shells).
    void setInstallation(std::weak_ptr<OpenInstallation> installation);
    void refresh();
    void refreshSoon();
    // The speed of the last refresh, m/s; 0 before any.
    double speed() const { return speed_; }

private:
    RenderView3D* view_;
    std::weak_ptr<OpenInstallation> installation_;
    bool pending_ = false;
    double speed_ = 0.0;
};

}  // namespace host
}  // namespace quarvel
