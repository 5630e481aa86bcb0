#include "quarvel/host/window/joints_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/robot_arm_3d.h"

namespace quarvel {
namespace host {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

QString degrees(double radians) {
    return QString::number(radians * kDegreesPerRadian, 'f', 1) + QStringLiteral("\u00b0");
}

// Slider steps (hundredths of a degree) of a key and of a page key: 0.1 and 1 degree.
constexpr int kKeyStep = 10;
constexpr int kPageStep = 100;
// The slider's least length, px: short enough for the page to keep its width beside the
// panel on a pendant's screen; a finer move than the pointer gives is a key or the keypad.
constexpr int kSliderWidth = 96;

// A joint's slider moves under the pointer only by its handle. A press in the groove would
// otherwise jump (to the pointer, or page by page for as long as it is held): a whole turn
// of the base for a touch beside the handle.
class JointSlider : public QSlider {
public:
    explicit JointSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
        setSingleStep(kKeyStep);
        setPageStep(kPageStep);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->pos())) {
            event->accept();
            return;
        }
        QSlider::mousePressEvent(event);
    }
};

}  // namespace

JointsPanel::JointsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("joints_panel");
    auto* layout = new QVBoxLayout(this);
    rows_ = new QWidget(this);
    (new QGridLayout(rows_))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows_);
    tool_ = new QLabel(this);
    tool_->setObjectName("tool_pose");
    tool_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wrapped within the panel's width: a longer pose must not widen the panel, and the
    // page beside it with it.
    tool_->setWordWrap(true);
    tool_->setMinimumHeight(tool_->fontMetrics().lineSpacing() * 3);
    layout->addWidget(tool_);
    home_ = new QPushButton(tr("Home"), this);
    home_->setObjectName("joints_home");
    layout->addWidget(home_, 0, Qt::AlignLeft);
    layout->addStretch();
    // One width, whatever the pose and the joints show: the rows' widest (the name, the
    // slider, the angle field and its unit) and the margins, with room to spare.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = layout->contentsMargins();
    setFixedWidth(margins.left() + margins.right() + metrics.horizontalAdvance("J66") +
                  kSliderWidth + metrics.horizontalAdvance("-0000.00") + 12 +
                  metrics.horizontalAdvance(QStringLiteral("\u00b0\u00b0")) + 4 * 8);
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

void JointsPanel::setKeyboards(PendantKeyboardManager* keyboards) { keyboards_ = keyboards; }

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
        auto* slider = new JointSlider(rows_);
        slider->setObjectName(QString("joint_%1").arg(i + 1));
        slider->setMinimumWidth(kSliderWidth);
        // Inside the limits, but a limit of whole hundredths of a degree is a step itself.
        slider->setRange(static_cast<int>(std::ceil(limit[0] * kStepsPerRadian - 1e-6)),
                         static_cast<int>(std::floor(limit[1] * kStepsPerRadian + 1e-6)));
        auto* value = new QLineEdit(rows_);
        value->setObjectName(QString("joint_%1_value").arg(i + 1));
        // The joint's name for its keypad's title.
        value->setAccessibleName(name->text());
        value->setFixedWidth(value->fontMetrics().horizontalAdvance("-0000.00") + 12);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setReadOnly(keyboards_ == nullptr);
        // The unit beside the field, as a form shows it; the keypad's title takes it too.
        auto* unit = new QLabel(QStringLiteral("\u00b0"), rows_);
        grid->addWidget(name, static_cast<int>(i), 0);
        grid->addWidget(slider, static_cast<int>(i), 1);
        grid->addWidget(value, static_cast<int>(i), 2);
        grid->addWidget(unit, static_cast<int>(i), 3);
        connect(slider, &QSlider::valueChanged, this, [this]() { moveArm(); });
        if (keyboards_) {
            // The limits the slider can take, in degrees: what the keypad accepts is what the
            // slider can show.
            const double low = slider->minimum() / 100.0, high = slider->maximum() / 100.0;
            keyboards_->registerDoubleKeyboard(
                value, [value]() { return value->text().toStdString(); },
                std::make_shared<lumo::tarv_scope::DoubleRangeValidator>(
                    [low, high]() { return std::make_pair(low, high); }),
                [this, slider](const std::string& text) {
                    bool ok = false;
                    const double degrees = QString::fromStdString(text).toDouble(&ok);
                    if (ok && std::isfinite(degrees)) {
                        slider->setValue(static_cast<int>(std::lround(degrees * 100.0)));
                    }
                    showArm();
                });
        }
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
        const QString shown = QString::number(q[i] * kDegreesPerRadian, 'f', 1);
        if (values_[i]->text() != shown) values_[i]->setText(shown);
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
