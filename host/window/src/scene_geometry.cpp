/*
 * Turns poses, held as three position values followed by three angles in radians, into rotations
 * and matrices, and carries points from a local frame to the world and on to window pixels. A pose
 * passes through rotationOf and matrixOf to pointIn, which labelAbove uses to find the top of a
 * turned box. The camera's state is eye, centre and up: project reads it through view and
 * projection, while orbit and zoom move the eye about a fixed centre and pan moves both points
 * together.
 */
#include "quarvel/host/window/scene_geometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace quarvel {
namespace host {
namespace scene {

// A pose of fewer than six values gives the identity rotation. The angles are radians, but
// fromAxisAndAngle takes degrees, hence the conversion in the helper.
QQuaternion rotationOf(const std::vector<double>& pose) {
    if (pose.size() < 6) {
        return QQuaternion();
    }
    // R = Rz · Ry · Rx: applied to a vector, Rx acts first.
    const auto axis = [](float x, float y, float z, double radians) {
        return QQuaternion::fromAxisAndAngle(QVector3D(x, y, z),
                                             static_cast<float>(qRadiansToDegrees(radians)));
    };
    return axis(0, 0, 1, pose[5]) * axis(0, 1, 0, pose[4]) * axis(1, 0, 0, pose[3]);
}

QMatrix4x4 matrixOf(const std::vector<double>& pose) {
    QMatrix4x4 m;
    if (pose.size() < 6) {
        return m;
    }
    // The matrix is built by multiplying on the right, so a point is turned first and moved
    // afterwards. With pose {1, 0, 0, 0, 0, pi/2} the local point (1, 0, 0) turns to (0, 1, 0) and
    // lands at (1, 1, 0); with the two calls swapped it would land at (0, 2, 0).
    m.translate(static_cast<float>(pose[0]), static_cast<float>(pose[1]),
                static_cast<float>(pose[2]));
    m.rotate(rotationOf(pose));
    return m;
}

QVector3D pointIn(const std::vector<double>& pose, const QVector3D& local) {
    return matrixOf(pose).map(local);
}

// Without three sizes the label sits the clearance above the pose's own origin.
QVector3D labelAbove(const std::vector<double>& pose, const std::vector<double>& size,
                     float clearance) {
    const QVector3D centre = pointIn(pose, QVector3D());
    float top = centre.z();
    if (size.size() >= 3) {
        const QVector3D half(static_cast<float>(std::abs(size[0])) / 2,
                             static_cast<float>(std::abs(size[1])) / 2,
                             static_cast<float>(std::abs(size[2])) / 2);
        // Bits 0, 1 and 2 of the number pick the sign of x, y and z: corner 5 is +x, -y, +z. The
        // corners are compared after rotation, because a long box tipped on end reaches far above
        // half its own z size.
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D local((corner & 1) ? half.x() : -half.x(),
                                  (corner & 2) ? half.y() : -half.y(),
                                  (corner & 4) ? half.z() : -half.z());
            top = std::max(top, pointIn(pose, local).z());
        }
    }
    return QVector3D(centre.x(), centre.y(), top + clearance);
}

QMatrix4x4 Camera::view() const {
    QMatrix4x4 m;
    m.lookAt(eye, centre, up);
    return m;
}

QMatrix4x4 Camera::projection(const QSize& window) const {
    QMatrix4x4 m;
    // A window of zero height would divide by zero, so it counts as square.
    const float aspect =
        window.height() > 0 ? static_cast<float>(window.width()) / window.height() : 1.0f;
    m.perspective(fieldOfView, aspect, nearPlane, farPlane);
    return m;
}

bool Camera::project(const QVector3D& world, const QSize& window, QPointF& pixel) const {
    const QVector4D clip = projection(window) * view() * QVector4D(world, 1.0f);
    // For a perspective matrix w is the depth in front of the eye. At zero the division fails, and
    // behind the eye it would mirror the point into the picture. In that case pixel keeps its old
    // value. A point in front but outside the window still returns true, with a pixel beyond the
    // edges.
    if (clip.w() <= 0.0f) {
        return false;
    }
    const float x = clip.x() / clip.w();
    const float y = clip.y() / clip.w();
    // Normalised device coordinates have y up; window pixels have y down.
    pixel = QPointF((x + 1.0f) / 2.0f * window.width(), (1.0f - y) / 2.0f * window.height());
    return true;
}

void Camera::orbit(float yawDegrees, float pitchDegrees) {
    QVector3D offset = eye - centre;
    const float distance = offset.length();
    // With the eye on the centre there is no direction to turn, and the division below would fail.
    if (distance <= 0.0f) {
        return;
    }
    float yaw = std::atan2(offset.y(), offset.x());
    // Rounding can push the ratio just past 1, where asin gives NaN.
    float pitch = std::asin(std::clamp(offset.z() / distance, -1.0f, 1.0f));
    yaw += qDegreesToRadians(yawDegrees);
    // Stop short of the poles, where "up" would flip.
    pitch = std::clamp(pitch + qDegreesToRadians(pitchDegrees), -1.5f, 1.5f);
    // Back from angles to a vector with z up. The pitch limit of 1.5 radians, about 86 degrees,
    // keeps cos(pitch) above zero, and the distance to the centre is unchanged.
    offset = distance * QVector3D(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw),
                                  std::sin(pitch));
    eye = centre + offset;
}

void Camera::pan(float right, float upwards) {
    const QVector3D forward = (centre - eye).normalized();
    const QVector3D side = QVector3D::crossProduct(forward, up).normalized();
    const QVector3D lift = QVector3D::crossProduct(side, forward).normalized();
    // The shift grows with the distance to the centre: right = 0.1 at distance 5 moves 0.5 units.
    // Eye and centre then take the same shift, which keeps the viewing direction and the distance.
    const QVector3D shift = (eye - centre).length() * (right * side + upwards * lift);
    eye += shift;
    centre += shift;
}

void Camera::zoom(float factor) {
    if (factor <= 0.0f) {
        return;
    }
    const QVector3D offset = eye - centre;
    const float distance = offset.length();
    if (distance <= 0.0f) {
        return;
    }
    // Rescales the offset to the clamped length. At distance 4 a factor of 0.5 asks for 2, so the
    // offset is halved if the limits allow 2; otherwise the nearest limit is used.
    eye = centre + offset * (std::clamp(distance * factor, minDistance, maxDistance) / distance);
}

}  // namespace scene
}  // namespace host
}  // namespace quarvel
