#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/scene_geometry.h"
#include "host_sdk.h"
#include "installation_document.h"

namespace Qt3DCore {
class QEntity;
}
namespace Qt3DExtras {
class Qt3DWindow;
}
namespace Qt3DRender {
class QLayer;
class QRenderCapture;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class RobotArm3D;
class RobotModel;

// The pendant's 3D robot view, drawn with Qt3D, as the plug-ins' render interface. It keeps
// the scene the plug-ins build (see RecordingRenderInterface) and draws it: boxes with their
// pose (base frame), size along their own axes and RGBA colour; coordinate markers as RGB
// axis triads; the base frame, a floor grid and the installation's frames as small labelled
// triads; the TCP with its trail while a program runs.
//
// Display options, one bit each (the node page asks for 77 = bits 0, 2, 3 and 6):
//   bit 0   base frame triad             bit 4   tool frame triad
//   bit 1   robot arm (see kHostOptions) bit 5   (unused)
//   bit 2   floor grid                   bit 6   plug-in boxes and coordinate markers
//   bit 3   installation frames
// The TCP and its trail show whenever a program has put them there. Before any plug-in
// sets options, everything above is shown.
//
// Mouse: left drag orbits about the vertical through the view centre, right drag pans,
// the wheel zooms (within the camera's distance limits); the Home key resets the camera.
class RenderView3D : public QObject, public RecordingRenderInterface {
    Q_OBJECT
public:
    static constexpr int kAllOptions = 0x5D;
    // Shown whatever the plug-ins ask: the arm (the node page's 77 leaves it out, but a zone
    // is placed relative to the arm it slows down).
    static constexpr int kHostOptions = 0x02;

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

    // The installation's frames, drawn as labelled triads; "Tool" is the tool frame.
    void setFrames(const std::vector<FeatureSpec>& frames);
    // The arm drawn in the view, at its home joints.
    void setRobot(const RobotSpec& robot);
    RobotArm3D* arm() const { return arm_.get(); }
    const RobotModel* robot() const { return robot_.get(); }
    // The TCP marker; `trail` adds its position to the trail.
    void setTcp(const std::vector<double>& pose, bool trail);
    void clearTcp();
    const std::vector<double>& tcp() const { return tcp_; }
    const std::vector<std::vector<double>>& trail() const { return trail_; }

    // The widget that holds the 3D window (created on first use).
    QWidget* widget();
    Qt3DExtras::Qt3DWindow* window() const { return window_; }
    scene::Camera& camera() { return camera_; }
    void applyCamera();
    // A frame of the view once two successive captures agree; a null image when none
    // came within `timeoutMs` (no OpenGL, or the view is not shown).
    QImage captureSettled(int timeoutMs = 5000);
    // The next frame drawn; it may still show the scene before the last change.
    QImage captureFrame(int timeoutMs);
    QColor background() const { return background_; }
    // The colour of a box's edges: its own colour, opaque and darker.
    static QColor edgeColour(const QColor& box) {
        QColor edge = box.darker(150);
        edge.setAlphaF(1.0);
        return edge;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void rebuildPlugin();
    void rebuildStatic();
    void rebuildTcp();
    void drawBox(const std::string& name);
    void drawMarker(const std::string& name);
    static void eraseEntity(std::map<std::string, Qt3DCore::QEntity*>& entities,
                            const std::string& name);
    void placeTcpDot();
    void addTrailSegment(const std::vector<double>& from, const std::vector<double>& to);

    void buildArm();

    QColor background_{235, 238, 242};
    std::unique_ptr<RobotModel> robot_;
    std::unique_ptr<RobotArm3D> arm_;
    scene::Camera camera_;
    std::vector<FeatureSpec> frames_;
    std::vector<double> tcp_;
    std::vector<std::vector<double>> trail_;
    int options_ = kAllOptions;

    QPointer<QWidget> container_;
    Qt3DExtras::Qt3DWindow* window_ = nullptr;
    Qt3DCore::QEntity* root_ = nullptr;
    Qt3DCore::QEntity* staticRoot_ = nullptr;
    Qt3DCore::QEntity* pluginRoot_ = nullptr;
    Qt3DCore::QEntity* tcpRoot_ = nullptr;
    Qt3DCore::QEntity* tcpDot_ = nullptr;
    // What is drawn for each plug-in box and marker, by name.
    std::map<std::string, Qt3DCore::QEntity*> boxEntities_;
    std::map<std::string, Qt3DCore::QEntity*> markerEntities_;
    Qt3DRender::QLayer* opaque_ = nullptr;
    Qt3DRender::QLayer* translucent_ = nullptr;
    Qt3DRender::QRenderCapture* capture_ = nullptr;
    QPoint lastMouse_;
};

}  // namespace host
}  // namespace quarvel
