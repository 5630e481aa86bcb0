#include "view/reduce_installation_node_view.h"

#include <QDebug>

#include "node/reduce_installation_node.h"

ReduceInstallationNodeView::ReduceInstallationNodeView(
    std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi, QWidget* parent)
    : QWidget(parent), viewApi_(std::move(viewApi)) {}

ReduceInstallationNodeView::~ReduceInstallationNodeView() = default;

void ReduceInstallationNodeView::setupUi(
    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> contribution) {
    setObjectName("ReduceInstallationNodeView");
    node_ = std::dynamic_pointer_cast<ReduceInstallationNode>(contribution);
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
            const int value = static_cast<int>(state);
            if (value == 6 || value == 7) {
                const int result = motion->resetTcpMaxLinearVelocity();
                qDebug().noquote().nospace()
                    << "[Reduce]->"
                    << "[Program-Stopped]: reset tcp max linear velc result: -> "
                    << (result == 0 ? "ok" : "failed");
                qDebug().noquote().nospace()
                    << "[Reduce]->"
                    << "current tcp max linear velc : " << motion->getTcpMaxLinearVelocity();
                motion->speedFractionCritical(false);
            } else if (value == 0) {
                qDebug().noquote().nospace() << "[Reduce]->"
                                             << "[Program-Start]: current tcp max linear velc : "
                                             << motion->getTcpMaxLinearVelocity();
            }
        },
        Qt::QueuedConnection);
}

void ReduceInstallationNodeView::openView() {}

void ReduceInstallationNodeView::updateFeatures(const QStringList& /*featureNames*/) {}

void ReduceInstallationNodeView::updateMarkersList() {}

void ReduceInstallationNodeView::updateUnit() {}
