#pragma once

#include <lumo/tarv_scope/view_api.h>

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QVector3D>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/scene_geometry.h"

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class QCuboidMesh;
class QPlaneMesh;
class Qt3DWindow;
}  // namespace Qt3DExtras
namespace Qt3DRender {
class QAttribute;
class QBuffer;
class QGeometryRenderer;
class QLayer;
class QMaterial;
class QRenderCapture;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class RobotArm3D;
class RobotModel;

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
    const std::vector<double>& tcp() const { return tcp_; }
    // The trail's points kept, oldest first (without the last position when it is not kept).
    const std::vector<std::vector<double>>& trail() const { return trail_; }
    // One position kept in this many, 1 until the trail has been thinned.
    size_t trailStride() const { return trailStride_; }
    // The trail's segments in the scene now; 0 before the view is built.
    size_t trailSegments() const;
    static constexpr size_t kMostTrailPoints = 1000;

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
    static constexpr float kLabelClearance = 0.07f;
    static constexpr float kFrameLabelClearance = 0.05f;
    // A name card is kCardWidth by kCardHeight (m) kCardDistance away from the camera, and
    // scaled with its distance from the camera elsewhere (within kLeastCardScale to
    // kMostCardScale), so that a name reads the same at every zoom: about 25 px high on the
    // pendant's 3D view at the default view. The card turns about the vertical to face the
    // camera.
    static constexpr float kCardWidth = 0.24f;
    static constexpr float kCardHeight = 0.06f;
    static constexpr float kCardDistance = 1.0f;
    static constexpr float kLeastCardScale = 0.25f;
    static constexpr float kMostCardScale = 8.0f;
    // The scale of a card whose anchor is `anchor` (the point its clearance is measured from,
    // base frame, m) as the camera is now, and where its centre is: `clearance` (m, at scale
    // 1) above the anchor, times the scale.
    float cardScale(const QVector3D& anchor) const;
    QVector3D cardCentre(const QVector3D& anchor, float clearance) const;
    // The TCP's triad: axes this long and thick (m).
    static constexpr float kTcpAxisLength = 0.06f;
    static constexpr float kTcpAxisThickness = 0.006f;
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
    size_t slowDownShellsDrawn() const { return shellEntities_.size(); }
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
    QColor shellColourOf(const std::string& name) const;

    // A zone that failed a check: its box (pose: centre in the base frame, m and rad, six
    // values; size: its three extents along its own axes, m) and the cause to show beside it.
    struct FailedZoneOutline {
        std::vector<double> pose;
        std::vector<double> size;
        QString label;
    };
    // Draws each zone's box edges in opaque, unlit red (kFailedColour), kFailedGap (m)
    // outside the box on every side so that the zone's own edges do not hide them, and its
    // label on a name card above the box, over the zone's own name. Replaces the zones drawn
    // before; an empty list removes them. An entry whose pose is not six values or whose
    // size is not three positive extents is kept but drawn as nothing. Drawn whatever the
    // display options, until replaced or until reset().
    void setFailedZones(std::vector<FailedZoneOutline> zones);
    const std::vector<FailedZoneOutline>& failedZones() const { return failedZones_; }
    static constexpr float kFailedGap = 0.01f;
    static constexpr float kFailedEdgeRadius = 0.005f;
    // Where a failed zone's label card sits: this far (m) above the box's highest corner.
    static constexpr float kFailedLabelClearance = kLabelClearance + 0.08f;
    static QColor failedColour() { return QColor(230, 0, 0); }

signals:
    // The arm moved (jogged, sent home, played back along a run), was built anew, or is gone
    // with the view's window: armToolPose() may have changed.
    void armMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    Qt3DRender::QMaterial* material(const QColor& colour);
    // The unlit material in `colour`, one per colour, for what must show exactly that colour:
    // the zones' edges, the failed zones' outlines, the arm.
    Qt3DRender::QMaterial* unlitMaterial(const QColor& colour);
    // The material that shows `name` on a card, shared by every card of that name.
    Qt3DRender::QMaterial* nameMaterial(const QString& name);
    // The mesh of every rod of `radius` (m): zone edges and the arm.
    Qt3DRender::QGeometryRenderer* rodMesh(float radius);
    // A card of `name` at cardCentre(anchor, clearance), kept facing the camera at its scale.
    void addNameCard(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer, const QString& name,
                     const QVector3D& anchor, float clearance);
    // Places every card for the camera as it is now.
    void placeCards();
    struct Card;
    void placeCard(const Card& card);
    // A box of `size` placed by `placement`, drawn in one colour.
    Qt3DCore::QEntity* cuboid(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
                              const QMatrix4x4& placement, const QVector3D& size,
                              const QColor& colour);
    void triad(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer,
               const std::vector<double>& pose, float length, float thickness);
    void rebuildPlugin();
    void rebuildStatic();
    void rebuildTcp();
    void drawBox(const std::string& name);
    void drawMarker(const std::string& name);
    void drawShell(const std::string& name);
    // Takes the shell of zone `name` out of the scene and keeps its mesh for the next shell.
    void eraseShell(const std::string& name);
    // Takes every shell out of the scene, its mesh kept as eraseShell() does; for a rebuild
    // that has already deleted the entities.
    void forgetShells();
    void rebuildFailed();
    static void eraseEntity(std::map<std::string, Qt3DCore::QEntity*>& entities,
                            const std::string& name);
    void placeTcpMarker();
    // A segment between two trail points; null when they coincide.
    Qt3DCore::QEntity* addTrailSegment(const std::vector<double>& from,
                                       const std::vector<double>& to);
    // The segment from the last kept point to the last position, when that is not kept.
    void placeTrailTail();
    // Every second point goes, and half as many positions are kept from now on.
    void thinTrail();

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
    // The colours of the shells drawn, by zone name.
    std::map<std::string, QColor> shellColours_;
    std::vector<FailedZoneOutline> failedZones_;
    bool embedded_ = false;
    std::vector<double> tcp_;
    std::vector<std::vector<double>> trail_;
    // The last position given for the trail when it was not kept; empty otherwise.
    std::vector<double> trailTail_;
    size_t trailStride_ = 1;
    size_t sinceKept_ = 0;
    int options_ = kAllOptions;

    QPointer<QWidget> container_;
    Qt3DExtras::Qt3DWindow* window_ = nullptr;
    Qt3DCore::QEntity* root_ = nullptr;
    Qt3DCore::QEntity* staticRoot_ = nullptr;
    Qt3DCore::QEntity* pluginRoot_ = nullptr;
    Qt3DCore::QEntity* tcpRoot_ = nullptr;
    Qt3DCore::QEntity* tcpMarker_ = nullptr;
    Qt3DCore::QEntity* trailTailEntity_ = nullptr;
    // What is drawn for each plug-in box and marker, by name.
    std::map<std::string, Qt3DCore::QEntity*> boxEntities_;
    std::map<std::string, Qt3DCore::QEntity*> markerEntities_;
    std::map<std::string, Qt3DCore::QEntity*> shellEntities_;
    // The failed zones' outlines and labels.
    Qt3DCore::QEntity* failedRoot_ = nullptr;
    // A shell's outline: line segments whose points are replaced in place.
    struct LineMesh {
        Qt3DRender::QGeometryRenderer* renderer = nullptr;
        Qt3DRender::QBuffer* buffer = nullptr;
        Qt3DRender::QAttribute* position = nullptr;
    };
    // The meshes of the shells drawn, by zone name, and those of shells since erased, owned
    // by the scene's root and given to the next shells drawn. There are never more than the
    // most shells shown at once: a mesh made per redraw is what the OpenGL renderer did not
    // hand back in full (below).
    std::map<std::string, LineMesh> shellMeshes_;
    std::vector<LineMesh> spareShellMeshes_;
    // Shared by every shell of a colour: unlit, for lines.
    std::map<unsigned int, Qt3DRender::QMaterial*> lineMaterials_;
    Qt3DRender::QLayer* opaque_ = nullptr;
    Qt3DRender::QLayer* translucent_ = nullptr;
    Qt3DRender::QRenderCapture* capture_ = nullptr;
    // Shared by every box: a unit cube scaled by each box's transform, and one material
    // per colour (QColor::rgba).
    Qt3DExtras::QCuboidMesh* unitCube_ = nullptr;
    std::map<unsigned int, Qt3DRender::QMaterial*> materials_;
    // Shared as well: the name cards' plane, and the rods' cylinders by radius. A mesh made
    // for each redraw was never handed back in full by Qt3D's OpenGL renderer (its vertex
    // array objects), and the memory climbed with every change of a zone.
    Qt3DExtras::QPlaneMesh* cardMesh_ = nullptr;
    std::map<float, Qt3DRender::QGeometryRenderer*> rodMeshes_;
    // One painted card texture per name; those no card shows are dropped once there are
    // more than kNameCards.
    std::map<QString, Qt3DRender::QMaterial*> nameMaterials_;
    std::map<unsigned int, Qt3DRender::QMaterial*> unlitMaterials_;
    static constexpr size_t kNameCards = 32;
    // The cards in the scene, to be placed again when the camera moves; those deleted since
    // are left out at the next placing.
    struct Card {
        QPointer<Qt3DCore::QTransform> transform;  // the card's, owned by its entity
        QVector3D anchor;
        float clearance = 0.0f;
    };
    std::vector<Card> cards_;
    QPoint lastMouse_;
};

}  // namespace host
}  // namespace quarvel
