#include "quarvel/host/window/joints_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

QString degrees(double radians) {
    return QString::number(radians * kDegreesPerRadian, 'f', 1) + QStringLiteral("\u00b0");
}

}  // namespace

JointsPanel::JointsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("joints_panel");
    auto* layout = new QVBoxLayout(this);
    rows_ = new QWidget(this);
    new QGridLayout(rows_);
    layout->addWidget(rows_);
    tool_ = new QLabel(this);
    tool_->setObjectName("tool_pose");
    tool_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(tool_);
    home_ = new QPushButton(tr("Home"), this);
    home_->setObjectName("joints_home");
    layout->addWidget(home_, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(home_, &QPushButton::clicked, this, [this]() {
        if (!view_ || !view_->arm()) return;
        view_->arm()->setJoints(view_->arm()->model().description().home);
        showArm();
    });
    // A program run moves the arm without telling anyone; a shown panel catches up.
    follow_.setInterval(100);
    connect(&follow_, &QTimer::timeout, this, [this]() {
        if (isVisible()) showArm();
    });
    follow_.start();
}

void JointsPanel::setView(RenderView3D* view) {
    view_ = view;
    rebuild();
}

void JointsPanel::rebuild() {
    auto* grid = static_cast<QGridLayout*>(rows_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    sliders_.clear();
    values_.clear();
    const RobotModel* model = view_ ? view_->robot() : nullptr;
    home_->setEnabled(model != nullptr);
    if (!model) {
        tool_->clear();
        return;
    }
    for (std::size_t i = 0; i < model->joints(); ++i) {
        const auto& limit = model->description().jointLimits[i];
        auto* name = new QLabel(tr("J%1").arg(i + 1), rows_);
        auto* slider = new QSlider(Qt::Horizontal, rows_);
        slider->setObjectName(QString("joint_%1").arg(i + 1));
        // Inside the limits, but a limit of whole hundredths of a degree is a step itself.
        slider->setRange(static_cast<int>(std::ceil(limit[0] * kStepsPerRadian - 1e-6)),
                         static_cast<int>(std::floor(limit[1] * kStepsPerRadian + 1e-6)));
        auto* value = new QLabel(rows_);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance("-0000.0\u00b0"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, static_cast<int>(i), 0);
        grid->addWidget(slider, static_cast<int>(i), 1);
        grid->addWidget(value, static_cast<int>(i), 2);
        connect(slider, &QSlider::valueChanged, this, [this]() { moveArm(); });
        sliders_.push_back(slider);
        values_.push_back(value);
    }
    showArm();
}

std::vector<double> JointsPanel::joints() const {
    std::vector<double> q;
    for (const QSlider* slider : sliders_) q.push_back(slider->value() / kStepsPerRadian);
    return q;
}

QString JointsPanel::toolPoseText() const { return tool_->text(); }

void JointsPanel::moveArm() {
    if (!view_ || !view_->arm()) return;
    view_->arm()->setJoints(joints());
    showArm();
}

void JointsPanel::showArm() {
    const RobotModel* model = view_ ? view_->robot() : nullptr;
    if (!model || sliders_.size() != model->joints()) return;
    // The arm's own joints once it is drawn; until then the sliders' (home at first).
    std::vector<double> q = view_->arm() ? view_->arm()->joints() : model->description().home;
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const QSignalBlocker block(sliders_[i]);
        sliders_[i]->setValue(static_cast<int>(std::lround(q[i] * kStepsPerRadian)));
        values_[i]->setText(degrees(q[i]));
    }
    const auto tool = model->toolPose(q);
    if (tool.size() != 6) return;
    tool_->setText(tr("Tool: x %1, y %2, z %3 mm; rx %4, ry %5, rz %6")
                       .arg(tool[0] * 1000, 0, 'f', 1)
                       .arg(tool[1] * 1000, 0, 'f', 1)
                       .arg(tool[2] * 1000, 0, 'f', 1)
                       .arg(degrees(tool[3]), degrees(tool[4]), degrees(tool[5])));
}

}  // namespace host
}  // namespace quarvel
