#include "plugin/reduce_installation_node_service.h"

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
    return std::make_shared<ViewHolder>(new ReduceInstallationNodeView(viewApi, nullptr));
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
