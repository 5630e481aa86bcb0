#include "quarvel/host/window/camera_control_3d.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace quarvel {
namespace host {

CameraControl3D::CameraControl3D(scene::Camera& camera, QWindow* window,
                                 std::function<void()> moved, std::function<void()> home,
                                 QObject* parent)
    : QObject(parent),
      camera_(camera),
      window_(window),
      moved_(std::move(moved)),
      home_(std::move(home)) {
    window_->installEventFilter(this);
}

bool CameraControl3D::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                lastMouse_ = static_cast<QMouseEvent*>(event)->pos();
                break;
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint delta = mouse->pos() - lastMouse_;
                lastMouse_ = mouse->pos();
                if (mouse->buttons() & Qt::LeftButton) {
                    camera_.orbit(-delta.x() * 0.4f, delta.y() * 0.4f);
                    moved_();
                } else if (mouse->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
                    const float scale = 1.0f / std::max(1, window_->height());
                    camera_.pan(-delta.x() * scale, delta.y() * scale);
                    moved_();
                }
                break;
            }
            case QEvent::Wheel:
                camera_.zoom(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 0.9f : 1.1f);
                moved_();
                break;
            case QEvent::Resize:
                moved_();
                break;
            case QEvent::KeyPress:  // Home: back to the default view of the arm and its zones
                if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Home) break;
                home_();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace host
}  // namespace quarvel
