#pragma once

#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quarvel {
namespace host {

class PendantKeyboardManager;
class RenderView3D;

// Jogging the arm of the 3D view by hand: one slider per joint over its limits (shown in
// degrees), a Home button, and the tool pose the joints give (x, y, z in mm and rx, ry, rz in
// degrees, base frame), so that an operator can check by eye where a zone sits relative to
// the arm's reach. While the panel is shown it follows the arm when something else moves it
// (a program run).
//
// A key moves a slider by 0.1 degree, a page key by 1 degree; the pointer moves a slider
// only by dragging its handle, and only as far as the pointer goes (a tap beside the handle
// does nothing). Beside each slider the joint's angle in degrees is a field that opens the
// pendant's numeric keypad, titled with the joint's limits. The panel keeps one width
// whatever it shows: the tool pose wraps instead of widening it.
class JointsPanel : public QWidget {
    Q_OBJECT
public:
    explicit JointsPanel(QWidget* parent = nullptr);

    // The view whose arm the panel moves; null leaves the panel empty.
    void setView(RenderView3D* view);
    // The keypads the angle fields open; null (the default) leaves the fields read-only
    // with no keypad. Takes effect at the next setView().
    void setKeyboards(PendantKeyboardManager* keyboards);
    // The joint angles the sliders show, radians.
    std::vector<double> joints() const;
    // The tool pose line, as shown.
    QString toolPoseText() const;

private:
    void rebuild();
    void moveArm();
    void showArm();

    // Slider steps per radian: a step is a hundredth of a degree.
    static constexpr double kStepsPerRadian = 18000.0 / 3.14159265358979323846;

    RenderView3D* view_ = nullptr;
    PendantKeyboardManager* keyboards_ = nullptr;
    std::vector<QSlider*> sliders_;
    std::vector<QLineEdit*> values_;
    QLabel* tool_ = nullptr;
    QPushButton* home_ = nullptr;
    QWidget* rows_ = nullptr;
    QTimer follow_;
};

}  // namespace host
}  // namespace quarvel
