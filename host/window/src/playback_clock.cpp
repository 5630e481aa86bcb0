#include "quarvel/host/window/playback_clock.h"

namespace quarvel {
namespace host {

PlaybackClock::PlaybackClock(QObject* parent) : QObject(parent) {
    // About 30 frames a second: smooth enough for the TCP, cheap for the chart.
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, [this]() {
        // Real time elapsed, not frames counted: a late frame catches up.
        position_ += real_.restart() / 1000.0 * speed_;
        emit advanced(position_);
    });
}

void PlaybackClock::start() {
    real_.start();
    timer_.start();
}

void PlaybackClock::stop() { timer_.stop(); }

}  // namespace host
}  // namespace quarvel
