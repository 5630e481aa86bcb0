#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QQuaternion>
#include <QSize>
#include <QVector3D>
#include <vector>

// Plain geometry of the pendant's 3D view, with no OpenGL: poses of the robot base frame
// (x, y, z in m; rx, ry, rz in rad with R = Rz(rz)·Ry(ry)·Rx(rx)) as Qt transforms, and
// the camera's projection of a world point to window pixels.
namespace quarvel {
namespace host {
namespace scene {

// The rotation of a pose; identity for a pose of fewer than six values.
QQuaternion rotationOf(const std::vector<double>& pose);
// Translation and rotation of a pose as one matrix; identity for a short pose.
QMatrix4x4 matrixOf(const std::vector<double>& pose);
// A point given in the pose's own frame, in the base frame.
QVector3D pointIn(const std::vector<double>& pose, const QVector3D& local);

// Where a box's name goes: above the box's centre, `clearance` (m) higher than its highest
// corner, whichever way the box is turned. A box is `size` (three extents, m) along the axes
// of `pose`, centred on its origin; fewer than three sizes count as none.
QVector3D labelAbove(const std::vector<double>& pose, const std::vector<double>& size,
                     float clearance);

// A perspective camera looking from `eye` at `centre` with `up` (Z up for the robot).
struct Camera {
    QVector3D eye{1.5f, -1.7f, 1.2f};
    QVector3D centre{0.25f, 0.0f, 0.1f};
    QVector3D up{0.0f, 0.0f, 1.0f};
    float fieldOfView = 45.0f;  // vertical, degrees
    float nearPlane = 0.01f;
    float farPlane = 100.0f;
    // The range zoom keeps the eye's distance from the centre in (m): close enough to see a
    // wrist, far enough to see a cell of a few metres, never so far the arm is a dot.
    float minDistance = 0.3f;
    float maxDistance = 8.0f;

    QMatrix4x4 view() const;
    QMatrix4x4 projection(const QSize& window) const;
    // Window pixel (origin top left) of a world point; false when behind the camera.
    bool project(const QVector3D& world, const QSize& window, QPointF& pixel) const;

    // Mouse moves: turn around the vertical through the centre and tilt (degrees), move
    // the centre across the view (fractions of the distance), move towards the centre
    // (the distance multiplied by `factor`, kept within [minDistance, maxDistance]; a
    // factor that is not positive is refused).
    void orbit(float yawDegrees, float pitchDegrees);
    void pan(float right, float upwards);
    void zoom(float factor);
};

}  // namespace scene
}  // namespace host
}  // namespace quarvel
