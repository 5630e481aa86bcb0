#pragma once

#include <lumo/tarv_scope/tarv_scope.h>
#include <lumo/tarv_sdk/robot_proxy.h>

#include <QStringList>
#include <QWidget>
#include <memory>

class ReduceInstallationNode;

// The page of the "Reduce" node: zone list, property panel and the embedded 3D view.
class ReduceInstallationNodeView : public QWidget {
    Q_OBJECT
public:
    ReduceInstallationNodeView(std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi,
                               QWidget* parent = nullptr);
    ~ReduceInstallationNodeView() override;

    // Builds the page once the host has placed the view; keeps the node when
    // `contribution` is a ReduceInstallationNode.
    void setupUi(std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> contribution);
    // Listens to the proxy's runtime state: a stopped program gets its TCP maximum
    // linear velocity reset.
    void setRobotProxy(std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy);

    void openView();
    void updateFeatures(const QStringList& featureNames);
    void updateMarkersList();
    void updateUnit();

    std::shared_ptr<ReduceInstallationNode> node() const { return node_; }
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> robotProxy() const { return robotProxy_; }

private:
    std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi_;
    std::shared_ptr<ReduceInstallationNode> node_;
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> robotProxy_;
};
