#pragma once

#include <lumo/tarv_scope/view_api.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVector3D>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/failed_outlines_3d.h"
#include "quarvel/host/window/name_cards_3d.h"
#include "quarvel/host/window/scene_geometry.h"
#include "quarvel/host/window/shell_outlines_3d.h"
#include "quarvel/host/window/tcp_trail_3d.h"

namespace Qt3DCore {
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class Qt3DWindow;
}  // namespace Qt3DExtras
namespace Qt3DRender {
class QLayer;
class QRenderCapture;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class CameraControl3D;
class RobotArm3D;
class RobotModel;
class SceneCache3D;

// The pendant's 3D robot view, drawn with Qt3D, as the plug-ins' render interface. It keeps
// the scene the plug-ins build and draws it: boxes with their pose (base frame), size along
// their own axes and RGBA colour; coordinate markers as RGB axis triads; the base frame, a
// floor grid and the installation's frames (read from the installation document) as small
// labelled triads; the TCP, as a small tool triad, with its trail while a program runs. Each
// box carries its name on a card above it. On request, the host's own additions: the boxes'
// slow-down shells and the outlines of zones that failed a check.
//
// Display options: RenderInterface::ShowOption bits; the robot arm
// (kHostOptions) is shown whatever the plug-ins ask. The TCP
// and its trail show whenever a program has put them there. Before any plug-in sets
// options, everything this view draws is shown.
//
// One view serves the window for its whole life: its Qt3D window is built once, and an
// installation opened in the window starts from an empty scene (reset).
//
// Mouse: left drag orbits about the vertical through the view centre, right drag pans,
// the wheel zooms (within the camera's distance limits); the "Home view" button above the
// view and the Home key reset the camera.
class RenderView3D : public QObject, public lumo::tarv_scope::RenderInterface {
    Q_OBJECT
public:
    static constexpr int kAllOptions =
        ShowBaseFrame | ShowFloorGrid | ShowFrames | ShowToolFrame | ShowPluginScene;
    // Shown whatever the plug-ins ask: the arm (the node page's 77 leaves it out, but a zone
    // is placed relative to the arm it slows down).
    static constexpr int kHostOptions = ShowRobot;

    struct Box {
        std::vector<double> pose;
        std::vector<double> size;
        std::vector<double> rgba;
        int options = 0;
    };

    RenderView3D();
    ~RenderView3D() override;

    void addCube(const std::string& name, const std::vector<double>& pose,
                 const std::vector<double>& size, const std::vector<double>& rgba,
                 int options) override;
    void removeCube(const std::string& name) override;
    void clearCubes() override;
    void addCoordinate(const std::string& name, const std::vector<double>& pose) override;
    void removeCoordinate(const std::string& name) override;
    void setRenderEmbeded(bool on, QGridLayout* layout) override;
    void setShowOptions(int mask) override;

    // Empties the scene for another installation: boxes, markers, TCP and trail, failed
    // zones, display options back to all; the frames are then those of `document` (may be
    // null: none). The shells' distances and whether they are shown stay as they were.
    void reset(std::shared_ptr<const InstallationDocument> document);
    // Draws the installation's frames again after they changed in the document; "Tool" is
    // the tool frame.
    void refreshFrames();
    // Takes the view's widget out of whatever page holds it.
    void release();

    // The scene as the plug-ins left it.
    const std::map<std::string, Box>& boxes() const { return boxes_; }
    const std::map<std::string, std::vector<double>>& markers() const { return markers_; }
    int showOptions() const { return options_; }
    bool isEmbedded() const { return embedded_; }
    // The arm drawn in the view, at its home joints; reset() sets the installation's.
    void setRobot(const RobotDescription& robot);
    RobotArm3D* arm() const { return arm_.get(); }
    // The arm's tool pose in the base frame (m, rad) at its present joints; empty while no arm
    // is drawn.
    std::vector<double> armToolPose() const;
    const RobotModel* robot() const { return robot_.get(); }
    // The TCP marker; `trail` adds its position to the trail. The trail keeps at most
    // kMostTrailPoints points, evenly spaced: when it is full, every second point goes and
    // from then on one position in two (four, ...) is kept, the last one drawn to the TCP
    // all the same, so the whole path stays shown however long the run.
    void setTcp(const std::vector<double>& pose, bool trail);
    void clearTcp();
    const std::vector<double>& tcp() const { return trail_.tcp(); }
    // The trail's points kept, oldest first (without the last position when it is not kept).
    const std::vector<std::vector<double>>& trail() const { return trail_.points(); }
    // One position kept in this many, 1 until the trail has been thinned.
    size_t trailStride() const { return trail_.stride(); }
    // The trail's segments in the scene now; 0 before the view is built.
    size_t trailSegments() const { return trail_.segments(); }
    static constexpr size_t kMostTrailPoints = TcpTrail3D::kMostPoints;

    // The widget that holds the 3D window, below a bar with the "Home view" button (created
    // on first use).
    QWidget* widget();
    Qt3DExtras::Qt3DWindow* window() const { return window_; }
    scene::Camera& camera() { return camera_; }
    void applyCamera();
    // Back to the default view of the arm and its zones.
    void homeCamera();
    // A frame of the view once two successive captures agree; a null image when none
    // came within `timeoutMs` (no OpenGL, or the view is not shown).
    QImage captureSettled(int timeoutMs = 5000);
    // The next frame drawn; it may still show the scene before the last change.
    QImage captureFrame(int timeoutMs);
    QColor background() const { return background_; }
    // A box's name card sits this far (m) above its highest corner, a frame's above its
    // origin, at the card's scale.
    static constexpr float kLabelClearance = NameCards3D::kBoxClearance;
    static constexpr float kFrameLabelClearance = 0.05f;
    // A name card is kCardWidth by kCardHeight (m) at NameCards3D::kDistance from the camera,
    // and scaled with its distance from the camera elsewhere (within NameCards3D's least and
    // most scale), so that a name reads the same at every zoom: about 25 px high on the
    // pendant's 3D view at the default view. The card turns about the vertical to face the
    // camera.
    static constexpr float kCardWidth = NameCards3D::kWidth;
    static constexpr float kCardHeight = NameCards3D::kHeight;
    // The scale of a card whose anchor is `anchor` (the point its clearance is measured from,
    // base frame, m) as the camera is now, and where its centre is: `clearance` (m, at scale
    // 1) above the anchor, times the scale.
    float cardScale(const QVector3D& anchor) const { return NameCards3D::scale(camera_, anchor); }
    QVector3D cardCentre(const QVector3D& anchor, float clearance) const {
        return NameCards3D::centre(camera_, anchor, clearance);
    }
    // The TCP's triad: axes this long and thick (m).
    static constexpr float kTcpAxisLength = TcpTrail3D::kAxisLength;
    static constexpr float kTcpAxisThickness = TcpTrail3D::kAxisThickness;
    // The colour of a box's edges: its own colour, opaque and darker.
    static QColor edgeColour(const QColor& box) {
        QColor edge = box.darker(150);
        edge.setAlphaF(1.0);
        return edge;
    }

    // Slow-down shells: around every box drawn whose name has a distance here, the outline of
    // the surface at that distance (m) from the box, with rounded edges and corners (see
    // shellOutline), in a faint version of the box's colour (shellColour), unlit, as thin
    // lines. They follow the box: redrawn, moved, hidden or removed with it. Distances that
    // are not finite and positive draw nothing. Shown only while slowDownShellsShown(), which
    // is false at first; hiding them leaves the view as it is without them.
    void setSlowDownDistances(std::map<std::string, double> distances);
    const std::map<std::string, double>& slowDownDistances() const { return shellDistances_; }
    void setSlowDownShellsShown(bool shown);
    bool slowDownShellsShown() const { return shellsShown_; }
    // The boxes with a shell in the scene now; 0 before the view is built.
    size_t slowDownShellsDrawn() const { return shells_.drawn(); }
    // A shell's colour: halfway from the box's colour (made opaque) to the background.
    QColor shellColour(const QColor& box) const;
    // The zone the operator works on: its shell is drawn in shellColour, every other zone's
    // fainter, in otherShellColour, so that among several shells the one at hand stands out.
    // Empty (the start): every shell in shellColour.
    void setSelectedZone(const std::string& name);
    const std::string& selectedZone() const { return selectedZone_; }
    // An other zone's shell: four fifths of the way from the box's colour to the background.
    QColor otherShellColour(const QColor& box) const;
    // The colour the shell of zone `name` is drawn in now; invalid when it has none.
    QColor shellColourOf(const std::string& name) const { return shells_.colourOf(name); }

    // A zone that failed a check: its box and the cause to show beside it.
    using FailedZoneOutline = quarvel::host::FailedZoneOutline;
    // Draws each zone's box edges in opaque, unlit red (kFailedColour), kFailedGap (m)
    // outside the box on every side so that the zone's own edges do not hide them, and its
    // label on a name card above the box, over the zone's own name. Replaces the zones drawn
    // before; an empty list removes them. An entry whose pose is not six values or whose
    // size is not three positive extents is kept but drawn as nothing. Drawn whatever the
    // display options, until replaced or until reset().
    void setFailedZones(std::vector<FailedZoneOutline> zones);
    const std::vector<FailedZoneOutline>& failedZones() const { return failed_.zones(); }
    static constexpr float kFailedGap = FailedOutlines3D::kGap;
    static constexpr float kFailedEdgeRadius = FailedOutlines3D::kEdgeRadius;
    // Where a failed zone's label card sits: this far (m) above the box's highest corner.
    static constexpr float kFailedLabelClearance = FailedOutlines3D::kLabelClearance;
    static QColor failedColour() { return FailedOutlines3D::colour(); }

signals:
    // The arm moved (jogged, sent home, played back along a run), was built anew, or is gone
    // with the view's window: armToolPose() may have changed.
    void armMoved();

private:
    void build();
    void rebuildPlugin();
    void rebuildStatic();
    void drawBox(const std::string& name);
    void drawMarker(const std::string& name);
    // The shell of the box `name`, drawn or taken away as the box, the distances and the
    // shells' switch say.
    void drawShell(const std::string& name);
    void buildArm();

    QColor background_{235, 238, 242};
    std::unique_ptr<RobotModel> robot_;
    std::unique_ptr<RobotArm3D> arm_;
    scene::Camera camera_;
    std::shared_ptr<const InstallationDocument> document_;
    std::map<std::string, Box> boxes_;
    std::map<std::string, std::vector<double>> markers_;
    std::map<std::string, double> shellDistances_;
    bool shellsShown_ = false;
    std::string selectedZone_;
    bool embedded_ = false;
    int options_ = kAllOptions;
    TcpTrail3D trail_;
    ShellOutlines3D shells_;
    FailedOutlines3D failed_;

    QPointer<QWidget> container_;
    Qt3DExtras::Qt3DWindow* window_ = nullptr;
    QPointer<CameraControl3D> cameraControl_;
    Qt3DCore::QEntity* root_ = nullptr;
    Qt3DCore::QEntity* staticRoot_ = nullptr;
    Qt3DCore::QEntity* pluginRoot_ = nullptr;
    // What is drawn for each plug-in box and marker, by name.
    std::map<std::string, Qt3DCore::QEntity*> boxEntities_;
    std::map<std::string, Qt3DCore::QEntity*> markerEntities_;
    Qt3DRender::QLayer* opaque_ = nullptr;
    Qt3DRender::QLayer* translucent_ = nullptr;
    Qt3DRender::QRenderCapture* capture_ = nullptr;
    // The scene's shared parts and its name cards, while the scene lives.
    std::unique_ptr<SceneCache3D> cache_;
    std::unique_ptr<NameCards3D> cards_;
};

}  // namespace host
}  // namespace quarvel
