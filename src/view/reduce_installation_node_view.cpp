// The page's construction: form, style sheet, keyboards, the add row and the program
// run hook. The list, the property panel and the scene live in files of their own.

#include "view/reduce_installation_node_view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextStream>
#include <utility>

#include "common/helper.h"
#include "common/reduce_variable_name_validator.h"
#include "node/reduce_installation_node.h"
#include "ui_reduce_installation_node_view.h"
#include "view/face_validator.h"
#include "view/monitor_settings_panel.h"
#include "view/zone_teach_panel.h"

ReduceInstallationNodeView::ReduceInstallationNodeView(
    std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi, QWidget* parent)
    : QWidget(parent), ui(new Ui::ReduceInstallationNodeView), viewApi_(std::move(viewApi)) {}

ReduceInstallationNodeView::~ReduceInstallationNodeView() {
    // The teach group asks the form for the zone's name whenever the robot moves, and the 3D
    // view embedded in the form may report a last move as it goes: the group goes first.
    delete teachPanel_;
    teachPanel_ = nullptr;
    delete ui;
    robotProxy_.reset();
    node_.reset();
    viewApi_.reset();
}

void ReduceInstallationNodeView::setupUi(
    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> contribution) {
    ui->setupUi(this);
    node_ = std::dynamic_pointer_cast<ReduceInstallationNode>(contribution);
    qssInit();
    UiInit();
    monitorPanel_ = new MonitorSettingsPanel(
        node_, keyboards(), [this]() { return unitType(); },
        [this]() {
            auto motion = robotProxy_ ? robotProxy_->getMotionControl() : nullptr;
            return motion ? motion->getTcpMaxLinearVelocity() : 0.0;
        },
        ui->wd_robot_frm);
    // Below the 3D view: the settings hold for every zone, not for the one selected.
    ui->gridLayout_5->addWidget(monitorPanel_, ui->gridLayout_5->rowCount(), 0, 1,
                                ui->gridLayout_5->columnCount());
    updateTeachPanel();
    installEventFilter(this);
    ui->frm_render->installEventFilter(this);
    ui->pbn_fresh->hide();
    ui->chk_restrict_elbow->hide();
}

void ReduceInstallationNodeView::openView() { ui->stk_obstacle_marker->setCurrentIndex(0); }

void ReduceInstallationNodeView::qssInit() {
    QFile file(":/cube_speed_zone/style.qss");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        setStyleSheet(stream.readAll());
    } else {
        qWarning().noquote() << "Open qss file failed:" << file.errorString();
    }
    for (QWidget* frame : {ui->wd_robot_frm, ui->wd_planes, ui->wd_plane_property}) {
        helper::setPropertyPlus("qproperty", "gwd_frame", frame, false);
    }
    for (QWidget* toggle :
         {static_cast<QWidget*>(ui->chk_restrict_elbow), static_cast<QWidget*>(ui->chk_disable)}) {
        helper::setPropertyPlus("type", "switch", toggle, false);
        toggle->setLayoutDirection(Qt::RightToLeft);
    }
}

void ReduceInstallationNodeView::UiInit() {
    ui->lsw_markers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->lsw_markers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    if (auto manager = keyboards()) {
        // Faces within the node's limit either way of the origin, each plus face above its
        // minus face by the thinnest zone, in the unit shown; the unit and the other face are
        // asked at each check, so a change applies at once.
        struct Face {
            QLineEdit* edit;
            ReduceInstallationNode::CubeBoundary opposite;
            const char* name;
            const char* oppositeName;
            bool plus;
        };
        const Face faces[] = {
            {ui->le_x_minus, ReduceInstallationNode::XPlus, "X-", "X+", false},
            {ui->le_x_plus, ReduceInstallationNode::XMinus, "X+", "X-", true},
            {ui->le_y_minus, ReduceInstallationNode::YPlus, "Y-", "Y+", false},
            {ui->le_y_plus, ReduceInstallationNode::YMinus, "Y+", "Y-", true},
            {ui->le_z_minus, ReduceInstallationNode::ZPlus, "Z-", "Z+", false},
            {ui->le_z_plus, ReduceInstallationNode::ZMinus, "Z+", "Z-", true},
        };
        for (const Face& face : faces) {
            const auto opposite = face.opposite;
            auto limits = [this, opposite]() {
                const double perMetre = kMillimetresPerMetre / millimetresPerUnit(unitType());
                FaceValidator::Limits limits;
                limits.most = ReduceInstallationNode::kFaceLimit * perMetre;
                limits.thinnest = ReduceInstallationNode::kThinnestZone * perMetre;
                limits.unit =
                    (unitType() == 1 ? QCoreApplication::translate("QObject", "in", "unit_suffix")
                                     : QCoreApplication::translate("QObject", "mm", "unit_suffix"))
                        .toStdString();
                const QString name = ui->lbl_properties_name->text();
                const FutureCube cube =
                    node_ && !name.isEmpty() ? node_->getCube(name) : FutureCube();
                if (!cube.name.isEmpty()) {
                    const double stored[] = {cube.x_plus,  cube.x_minus, cube.y_plus,
                                             cube.y_minus, cube.z_plus,  cube.z_minus};
                    limits.opposite = stored[opposite] * perMetre;
                }
                return limits;
            };
            manager->registerDoubleKeyboard(
                face.edit, {},
                std::make_shared<FaceValidator>(limits, face.name, face.oppositeName, face.plus),
                {});
        }
        // The limits are 10 mm/s to 1 m/s whatever the unit.
        auto speedRange = [this]() -> std::pair<double, double> {
            const double perUnit = millimetresPerUnit(unitType());
            return {ReduceInstallationNode::kLowestSpeed * kMillimetresPerMetre / perUnit,
                    ReduceInstallationNode::kHighestSpeed * kMillimetresPerMetre / perUnit};
        };
        manager->registerPositiveDoubleKeyboard(
            ui->le_tcp_speed, {},
            std::make_shared<lumo::tarv_scope::DoubleRangeValidator>(speedRange), {});

        // A zone may keep its own name but not take another zone's.
        auto takenNames = [this]() {
            QStringList names = node_ ? node_->getCubeNames() : QStringList();
            names.removeAll(ui->lbl_properties_name->text());
            return names;
        };
        manager->registerStringKeyboard(
            ui->pbn_rename, [this]() { return ui->lbl_properties_name->text().toStdString(); },
            std::make_shared<ReduceVariableNameValidator>(takenNames, false),
            [this](const std::string& text) {
                if (!ui->lbl_properties_name->text().isEmpty()) {
                    renameCube(ui->lbl_properties_name->text(), QString::fromStdString(text));
                }
            });
    }

    for (QLineEdit* field : {ui->le_x_minus, ui->le_x_plus, ui->le_y_minus, ui->le_y_plus,
                             ui->le_z_minus, ui->le_z_plus, ui->le_tcp_speed}) {
        field->setFixedWidth(valueFieldWidth(field->fontMetrics()));
    }
    updateUnit();
    ui->le_tcp_speed->setText("0");
    initWorkspaceColorCombo(ui->cmb_color);

    addButton_ = new QPushButton(tr("Add Feature"));
    addButton_->setObjectName("pbn_add_marker");
    auto* addRow = new QListWidgetItem(ui->lsw_markers);
    addRow->setFlags(addRow->flags() & ~Qt::ItemIsEnabled);
    ui->lsw_markers->setItemWidget(addRow, addButton_);
    connect(addButton_, &QPushButton::clicked, this, [this]() { onAddClicked(); });
}

int ReduceInstallationNodeView::valueFieldWidth(const QFontMetrics& metrics) {
    // The text's room is the field's contents less two pixels either side; the rounded ends
    // of the page's style take a little more at the height the fields have.
    constexpr int kEnds = 24;
    return metrics.horizontalAdvance(QStringLiteral("-0.0123457")) + kEnds;
}

std::shared_ptr<lumo::tarv_scope::RenderInterface> ReduceInstallationNodeView::render() const {
    if (!viewApi_) {
        return nullptr;
    }
    auto uiApi = viewApi_->getUserInterfaceApi();
    auto interaction = uiApi ? uiApi->getUserInteraction() : nullptr;
    return interaction ? interaction->getRenderInterface() : nullptr;
}

std::shared_ptr<lumo::tarv_scope::KeyboardManager> ReduceInstallationNodeView::keyboards() const {
    if (!viewApi_) {
        return nullptr;
    }
    auto uiApi = viewApi_->getUserInterfaceApi();
    auto interaction = uiApi ? uiApi->getUserInteraction() : nullptr;
    return interaction ? interaction->getKeyboardManager() : nullptr;
}

int ReduceInstallationNodeView::unitType() const {
    auto system = viewApi_ ? viewApi_->getSystemApi() : nullptr;
    return system ? system->getUnitType() : 0;
}

int ReduceInstallationNodeView::knownUnitType() const {
    const int type = unitType();
    return (type == 0 || type == 1) ? type : -1;
}

void ReduceInstallationNodeView::setRobotProxy(std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy) {
    if (proxy == robotProxy_) {
        return;
    }
    if (robotProxy_) {
        robotProxy_->disconnect(this);
    }
    robotProxy_ = proxy;
    if (!robotProxy_) {
        return;
    }
    auto motion = robotProxy_->getMotionControl();
    connect(
        robotProxy_.get(), &lumo::tarv_sdk::RobotProxy::runtimeStateChanged, this,
        [motion](lumo::common_interface::RuntimeState state) {
            if (!motion) {
                return;
            }
            using lumo::common_interface::RuntimeState;
            if (state == RuntimeState::Stopped || state == RuntimeState::Aborted) {
                const int result = motion->resetTcpMaxLinearVelocity();
                qDebug().noquote().nospace()
                    << "[Reduce]->"
                    << "[Program-Stopped]: reset tcp max linear velc result: -> "
                    << (result == 0 ? "ok" : "failed");
                qDebug().noquote().nospace()
                    << "[Reduce]->"
                    << "current tcp max linear velc : " << motion->getTcpMaxLinearVelocity();
                motion->speedFractionCritical(false);
            } else if (state == RuntimeState::Running) {
                qDebug().noquote().nospace() << "[Reduce]->"
                                             << "[Program-Start]: current tcp max linear velc : "
                                             << motion->getTcpMaxLinearVelocity();
            }
        },
        Qt::QueuedConnection);
}

void ReduceInstallationNodeView::setTcpPoseSource(
    std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> source) {
    if (source == tcpSource_) {
        return;
    }
    tcpSource_ = std::move(source);
    updateTeachPanel();
}

void ReduceInstallationNodeView::updateTeachPanel() {
    // Before setupUi (which makes the braking panel) there is no form to put the group on;
    // setupUi comes back here.
    if (monitorPanel_ == nullptr) {
        return;
    }
    delete teachPanel_;
    teachPanel_ = nullptr;
    if (!tcpSource_) {
        return;
    }
    teachPanel_ = new ZoneTeachPanel(
        node_, tcpSource_, [this]() { return ui->lbl_properties_name->text(); },
        [this]() { return unitType(); },
        [this](const QString& name) {
            // The node has the new faces and centre: show them and draw the box there.
            updateCurrentProperties();
            renderOneCube(name);
        },
        ui->wd_robot_frm);
    // Beside the braking settings, below the 3D view the operator watches while jogging: the
    // zone's panel has no height to spare on a pendant's screen, and a taller page would push
    // the braking settings out of view.
    if (teachRow_ == nullptr) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        ui->gridLayout_5->getItemPosition(ui->gridLayout_5->indexOf(monitorPanel_), &row, &column,
                                          &rowSpan, &columnSpan);
        ui->gridLayout_5->removeWidget(monitorPanel_);
        teachRow_ = new QHBoxLayout();
        teachRow_->setObjectName("hly_robot_settings");
        teachRow_->addWidget(monitorPanel_, 3);
        ui->gridLayout_5->addLayout(teachRow_, row, column, rowSpan, columnSpan);
    }
    teachRow_->addWidget(teachPanel_, 2);
    teachPanel_->zoneShown(ui->lbl_properties_name->text());
}
