#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

#include "quarvel/host/window/scene_geometry.h"

class QWindow;

namespace quarvel {
namespace host {

// The 3D view's camera under the operator's hands, from the input events of the view's
// window: left drag orbits about the vertical through the view centre, right (or middle) drag
// pans, the wheel zooms (within the camera's distance limits); the Home key asks for the
// default view. After each change, and when the window is resized, `moved` is called to apply
// the camera; the Home key calls `home`. Never consumes an event.
class CameraControl3D : public QObject {
public:
    CameraControl3D(scene::Camera& camera, QWindow* window, std::function<void()> moved,
                    std::function<void()> home, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    scene::Camera& camera_;
    QWindow* window_;
    std::function<void()> moved_;
    std::function<void()> home_;
    QPoint lastMouse_;
};

}  // namespace host
}  // namespace quarvel
