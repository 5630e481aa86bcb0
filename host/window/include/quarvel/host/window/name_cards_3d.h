#pragma once

#include <QPointer>
#include <QString>
#include <QVector3D>
#include <vector>

#include "quarvel/host/window/scene_geometry.h"

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QLayer;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class SceneCache3D;

// The 3D view's name cards: a name on an upright card, kWidth by kHeight (m) at kDistance
// from the camera and scaled with its distance elsewhere (within kLeastScale to kMostScale), so
// that a name reads the same at every zoom; turned about the vertical to face the camera. A
// card sits its clearance, times its scale, above its anchor. The cards follow the camera
// when place() is called; a card goes with its entity.
class NameCards3D {
public:
    static constexpr float kWidth = 0.24f;
    static constexpr float kHeight = 0.06f;
    static constexpr float kDistance = 1.0f;
    static constexpr float kLeastScale = 0.25f;
    static constexpr float kMostScale = 8.0f;
    // A box's card sits this far (m, at its scale) above the box's highest corner.
    static constexpr float kBoxClearance = 0.07f;

    // The scale of a card whose anchor is `anchor` (base frame, m), seen from `camera`, and
    // where the centre of one `clearance` (m, at scale 1) above it is.
    static float scale(const scene::Camera& camera, const QVector3D& anchor);
    static QVector3D centre(const scene::Camera& camera, const QVector3D& anchor, float clearance);

    // Parts from `cache`, placed for `camera` (both the view's, which outlive the cards).
    NameCards3D(SceneCache3D& cache, const scene::Camera& camera);
    // A card of `name` under `parent`, drawn in `layer` (the translucent parts: the card
    // around the text is clear).
    void add(Qt3DCore::QEntity* parent, Qt3DRender::QLayer* layer, const QString& name,
             const QVector3D& anchor, float clearance);
    // Every card placed for the camera as it is now.
    void place();

private:
    struct Card {
        QPointer<Qt3DCore::QTransform> transform;  // the card's, owned by its entity
        QVector3D anchor;
        float clearance = 0.0f;
    };
    void place(const Card& card);

    SceneCache3D& cache_;
    const scene::Camera& camera_;
    // The cards in the scene; those deleted since are left out at the next card added.
    std::vector<Card> cards_;
};

}  // namespace host
}  // namespace quarvel
