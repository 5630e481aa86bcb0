#pragma once

#include <cstddef>
#include <vector>

namespace Qt3DCore {
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DRender {
class QLayer;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {

class SceneCache3D;

// The TCP in the 3D view, as a small tool triad (x red, y green, z blue) on a dark core, with
// the trail of the positions it was given. The trail keeps at most kMostPoints points, evenly
// spaced: when it is full, every second point goes and from then on one position in two
// (four, ...) is kept, the last one drawn to the TCP all the same, so the whole path stays
// shown however long the run. The poses are kept while no scene is attached and drawn when
// one is.
class TcpTrail3D {
public:
    static constexpr std::size_t kMostPoints = 1000;
    // The triad's axes: this long and thick (m).
    static constexpr float kAxisLength = 0.06f;
    static constexpr float kAxisThickness = 0.006f;

    // Draws under `root` (a scene's entity of its own, emptied at each rebuild) with the parts
    // of `cache`, in `layer`, until detach(); the scene's parts outlive the attachment.
    void attach(Qt3DCore::QEntity* root, SceneCache3D* cache, Qt3DRender::QLayer* layer);
    // The scene went: nothing is drawn until the next attach.
    void detach();

    // The TCP at `pose` (base frame, m and rad, six values; fewer are ignored); `trail` adds
    // its position to the trail.
    void set(const std::vector<double>& pose, bool trail);
    // No TCP, no trail.
    void clear();
    // Draws the TCP and the trail anew.
    void rebuild();

    const std::vector<double>& tcp() const { return tcp_; }
    // The trail's points kept, oldest first (without the last position when it is not kept).
    const std::vector<std::vector<double>>& points() const { return trail_; }
    // One position kept in this many, 1 until the trail has been thinned.
    std::size_t stride() const { return stride_; }
    // The trail's segments in the scene now; 0 while no scene is attached.
    std::size_t segments() const;

private:
    void placeMarker();
    // A segment between two trail points; null when they coincide.
    Qt3DCore::QEntity* addSegment(const std::vector<double>& from, const std::vector<double>& to);
    // The segment from the last kept point to the last position, when that is not kept.
    void placeTail();
    // Every second point goes, and half as many positions are kept from now on.
    void thin();

    std::vector<double> tcp_;
    std::vector<std::vector<double>> trail_;
    // The last position given for the trail when it was not kept; empty otherwise.
    std::vector<double> tail_;
    std::size_t stride_ = 1;
    std::size_t sinceKept_ = 0;
    Qt3DCore::QEntity* root_ = nullptr;
    SceneCache3D* cache_ = nullptr;
    Qt3DRender::QLayer* layer_ = nullptr;
    Qt3DCore::QEntity* marker_ = nullptr;
    Qt3DCore::QEntity* tailEntity_ = nullptr;
};

}  // namespace host
}  // namespace quarvel
