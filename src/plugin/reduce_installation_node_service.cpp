#include "plugin/reduce_installation_node_service.h"

#include <lumo/tarv_sdk/tcp_pose_source.h>

#include <QDebug>
#include <exception>

#include "node/reduce_installation_node.h"
#include "view/reduce_installation_node_view.h"

using ViewHolder = lumo::tarv_scope::InstallationViewHelper<ReduceInstallationNodeView>;

std::string ReduceInstallationNodeService::getTitle() { return "Reduce"; }

std::string ReduceInstallationNodeService::getIcon() {
    return ":/cube_speed_zone/icons/ins_planes_icon.png";
}

void ReduceInstallationNodeService::configureContribution(
    std::shared_ptr<lumo::tarv_scope::InstallationContributionConfiguration> /*configuration*/) {}

std::shared_ptr<lumo::tarv_scope::InstallationNodeView> ReduceInstallationNodeService::createView(
    std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi) {
    auto* view = new ReduceInstallationNodeView(viewApi, nullptr);
    // Optional: a host that knows no TCP pose registers no source, and the page does without.
    // The framework throws when it is gone; nothing may throw back into the host, and a
    // page without the source is a whole page.
    if (context_) {
        try {
            const auto reference = context_.GetServiceReference<lumo::tarv_sdk::TcpPoseSource>();
            if (reference) {
                view->setTcpPoseSource(context_.GetService(reference));
            }
        } catch (const std::exception& e) {
            qWarning().noquote().nospace() << "[Reduce]->"
                                           << "no TCP pose source: " << e.what();
        }
    }
    return std::make_shared<ViewHolder>(view);
}

std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution>
ReduceInstallationNodeService::createInstallationNode(
    std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> installationApi,
    std::shared_ptr<lumo::tarv_scope::InstallationNodeView> view,
    std::shared_ptr<lumo::tarv_scope::DataModel> dataModel,
    std::shared_ptr<lumo::tarv_scope::InstallationCreationContext> context) {
    auto holder = std::dynamic_pointer_cast<ViewHolder>(view);
    if (!holder) {
        return nullptr;
    }
    return std::make_shared<ReduceInstallationNode>(installationApi, holder->getView(), dataModel,
                                                    context);
}
