#pragma once

#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;

namespace quarvel {
namespace host {

class RenderView3D;

// Jogging the arm of the 3D view by hand: one slider per joint over its limits (shown in
// degrees), a Home button, and the tool pose the joints give (x, y, z in mm and rx, ry, rz in
// degrees, base frame), so that an operator can check by eye where a zone sits relative to
// the arm's reach. While the panel is shown it follows the arm when something else moves it
// (a program run).
class JointsPanel : public QWidget {
    Q_OBJECT
public:
    explicit JointsPanel(QWidget* parent = nullptr);

    // The view whose arm the panel moves; null leaves the panel empty.
    void setView(RenderView3D* view);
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
    std::vector<QSlider*> sliders_;
    std::vector<QLabel*> values_;
    QLabel* tool_ = nullptr;
    QPushButton* home_ = nullptr;
    QWidget* rows_ = nullptr;
    QTimer follow_;
};

}  // namespace host
}  // namespace quarvel
