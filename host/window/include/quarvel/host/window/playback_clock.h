#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace quarvel {
namespace host {

// The run panel's playback clock: the moment of the run shown (s of simulated time), moving
// on at a speed-up of real time while it runs, in steps of a display frame.
class PlaybackClock : public QObject {
    Q_OBJECT
public:
    explicit PlaybackClock(QObject* parent = nullptr);

    // Simulated seconds per second of real time; 0 or less: a run is shown at once.
    void setSpeed(double speedUp) { speed_ = speedUp; }
    double speed() const { return speed_; }
    bool atOnce() const { return speed_ <= 0.0; }

    // The moment shown, s.
    double position() const { return position_; }
    // Sets the moment shown; a running clock goes on from there.
    void setPosition(double time) { position_ = time; }
    // Runs on from the moment shown; advanced() follows at every frame.
    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }

signals:
    // The clock has moved on to `time` (s): position() now.
    void advanced(double time);

private:
    QTimer timer_;
    QElapsedTimer real_;
    double speed_ = 1.0;
    double position_ = 0.0;
};

}  // namespace host
}  // namespace quarvel
