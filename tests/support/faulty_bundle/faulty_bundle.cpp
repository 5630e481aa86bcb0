// A bundle whose node fails where its installation asks it to, for the host's tests. The
// node's data-model entry "fault" names the step: "node" (creating the node throws),
// "no node" (the service creates none), "build" (building the page throws), "open"
// (opening the page throws) or "unknown" (something that is no std::exception is thrown).
// Any other installation opens normally, with a page named "faulty_view".

#include <cppmicroservices/BundleActivator.h>
#include <cppmicroservices/BundleContext.h>
#include <cppmicroservices/BundleInitialization.h>
#include <lumo/tarv_scope/tarv_scope.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

class FaultyNode : public lumo::tarv_scope::InstallationNodeContribution {
public:
    explicit FaultyNode(std::string fault) : fault_(std::move(fault)) {}
    void openView() override {
        if (fault_ == "open") throw std::runtime_error("the page failed to open");
    }
    void closeView() override {}
    void generateScript(std::shared_ptr<lumo::tarv_scope::ScriptWriter>) override {}
    const std::string& fault() const { return fault_; }

private:
    std::string fault_;
};

class FaultyView : public QWidget {
public:
    FaultyView() { setObjectName("faulty_view"); }
    void setupUi(std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> contribution) {
        auto node = std::dynamic_pointer_cast<FaultyNode>(contribution);
        if (node && node->fault() == "build")
            throw std::runtime_error("the page could not be built");
        new QLabel("Faulty", this);
    }
};

class FaultyService : public lumo::tarv_scope::InstallationNodeService {
public:
    std::string getTitle() override { return "Faulty"; }
    std::string getIcon() override { return {}; }
    void configureContribution(
        std::shared_ptr<lumo::tarv_scope::InstallationContributionConfiguration>) override {}
    std::shared_ptr<lumo::tarv_scope::InstallationNodeView> createView(
        std::shared_ptr<lumo::tarv_scope::ViewApiProvider>) override {
        return std::make_shared<lumo::tarv_scope::InstallationViewHelper<FaultyView>>(
            new FaultyView());
    }
    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> createInstallationNode(
        std::shared_ptr<lumo::tarv_scope::InstallationApiProvider>,
        std::shared_ptr<lumo::tarv_scope::InstallationNodeView>,
        std::shared_ptr<lumo::tarv_scope::DataModel> dataModel,
        std::shared_ptr<lumo::tarv_scope::InstallationCreationContext>) override {
        const std::string fault = dataModel->get("fault", "");
        if (fault == "node") throw std::runtime_error("the stored settings are damaged");
        if (fault == "no node") return nullptr;
        if (fault == "unknown") throw 42;
        return std::make_shared<FaultyNode>(fault);
    }
};

class Activator : public cppmicroservices::BundleActivator {
public:
    void Start(cppmicroservices::BundleContext context) override {
        cppmicroservices::InterfaceMapConstPtr interfaces =
            cppmicroservices::MakeInterfaceMap<lumo::tarv_scope::InstallationNodeService>(
                std::make_shared<FaultyService>());
        context.RegisterService(interfaces, cppmicroservices::ServiceProperties{});
    }
    void Stop(cppmicroservices::BundleContext) override {}
};

}  // namespace

CPPMICROSERVICES_EXPORT_BUNDLE_ACTIVATOR(Activator)
CPPMICROSERVICES_INITIALIZE_BUNDLE
