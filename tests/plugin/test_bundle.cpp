// The real Quarvel.so, loaded through the framework layer as the host loads it.
namespace cppmicroservices {
// Declared by hand because only a pointer to it is needed, in the function type used to call the
// destroy entry point.
class BundleActivator;
}
#include <cppmicroservices/BundleContext.h>
#include <cppmicroservices/Framework.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <set>

#include "bundle_files.h"
#include "map_translator.h"
#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/plugin_host.h"

using lumo::tarv_scope::InstallationNodeService;
using quarvel::host::InstallationDocument;

namespace {

// A path into Qt's resource system, not the disk: it resolves only while the resources compiled
// into the bundle are registered in this process.
const char* kIcon = ":/cube_speed_zone/icons/ins_planes_icon.png";

// Returns what the command printed to standard output, and an empty string if the pipe could not
// be opened. The exit status is dropped, so callers must judge by the text. Lines longer than the
// buffer arrive in pieces and are joined again.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) {
        out += buffer;
    }
    if (pipe) pclose(pipe);
    return out;
}

// A framework of its own for each test. The constructor installs the bundle without starting it,
// so a test can decide when Start and Stop happen; the destructor stops the framework even when an
// ASSERT leaves the test early.
struct Framework {
    cppmicroservices::Framework framework = cppmicroservices::FrameworkFactory().NewFramework();
    cppmicroservices::Bundle bundle;
    Framework() {
        framework.Start();
        bundle = framework.GetBundleContext().InstallBundles(testfiles::bundlePath()).at(0);
    }
    ~Framework() { framework.Stop(); }
    cppmicroservices::BundleContext context() { return framework.GetBundleContext(); }
};

}  // namespace

TEST(BundleLoad, ResourcesResolveBeforeStart) {
    // RTLD_NOLOAD loads nothing and returns a handle only if the library is already in the
    // process. In that case its resources are already registered and the state before loading can
    // no longer be observed, hence the skip.
    if (dlopen(testfiles::bundlePath().c_str(), RTLD_LAZY | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the bundle is already loaded in this process; run this test alone";
    }
    EXPECT_FALSE(QFile::exists(kIcon));
    // Loading alone runs the library's static initialisers, which register the Qt resources. No
    // activator has run at this point, so the icon and the style sheet must not depend on the
    // bundle being started.
    void* library = dlopen(testfiles::bundlePath().c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(QFile::exists(kIcon));
    EXPECT_TRUE(QFile::exists(":/cube_speed_zone/style.qss"));
}

TEST(BundleLoad, RegistersOneServiceWithExactlyThreeProperties) {
    Framework fw;
    fw.bundle.Start();
    EXPECT_EQ(fw.bundle.GetSymbolicName(), "Quarvel");
    const auto refs = fw.context().GetServiceReferences<InstallationNodeService>();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].GetInterfaceId(), "lumo::tarv_scope::InstallationNodeService");
    EXPECT_EQ(refs[0].GetPropertyKeys(),
              (std::vector<std::string>{"Name", "VendorName", "Version"}));
    // The type matters as much as the value: the version is an int, and reading it as a string
    // throws, as the cast further down confirms. Changing it to text would break a host that casts
    // to int.
    EXPECT_EQ(refs[0].GetProperty("Version").Type(), typeid(int));
    EXPECT_EQ(cppmicroservices::any_cast<int>(refs[0].GetProperty("Version")), 0);
    EXPECT_EQ(cppmicroservices::any_cast<std::string>(refs[0].GetProperty("Name")),
              "22ReduceInstallationNode");
    EXPECT_EQ(cppmicroservices::any_cast<std::string>(refs[0].GetProperty("VendorName")),
              "tarv-robotics");
    EXPECT_THROW(cppmicroservices::any_cast<std::string>(refs[0].GetProperty("Version")),
                 std::bad_cast);
    auto service = fw.context().GetService(refs[0]);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getTitle(), "Reduce");
    EXPECT_EQ(service->getIcon(), kIcon);
    // The service returns the icon as a path only, so the test also checks that the path leads to
    // a resource.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(service->getIcon())));
}

TEST(BundleLoad, EachStartRegistersItsOwnServiceObject) {
    Framework fw;
    fw.bundle.Start();
    // This pointer is held across the restart on purpose: while the first object lives, the second
    // cannot be given the same address, so comparing the pointers later is meaningful.
    auto first =
        fw.context().GetService(fw.context().GetServiceReference<InstallationNodeService>());
    fw.bundle.Stop();
    // Stopping withdraws the registration even though a client still holds the service object.
    EXPECT_TRUE(fw.context().GetServiceReferences<InstallationNodeService>().empty());
    fw.bundle.Start();
    auto second =
        fw.context().GetService(fw.context().GetServiceReference<InstallationNodeService>());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    // The restart must not leave the earlier registration behind beside the new one.
    EXPECT_EQ(fw.context().GetServiceReferences<InstallationNodeService>().size(), 1u);
}

TEST(BundleLoad, DestroyActivatorIgnoresNull) {
    Framework fw;
    fw.bundle.Start();  // loads the library
    // Finds the copy that the framework loaded instead of loading another, so the entry points
    // looked up below share their state with the running bundle.
    void* library = dlopen(testfiles::bundlePath().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // The framework finds these entry points by name, with the bundle's symbolic name as the
    // suffix. dlsym returns an untyped pointer, so the signature given here has to match the
    // exported function.
    auto destroy = reinterpret_cast<void (*)(cppmicroservices::BundleActivator*)>(
        dlsym(library, "_us_destroy_activator_Quarvel"));
    ASSERT_NE(destroy, nullptr);
    // There is no result to check; the test passes if the call returns normally.
    destroy(nullptr);
    auto get =
        reinterpret_cast<void* (*)()>(dlsym(library, "_us_get_bundle_context_instance_Quarvel"));
    ASSERT_NE(get, nullptr);
    EXPECT_NE(get(), nullptr);  // the framework handed the context over before Start
}

TEST(BundleLoad, ExportsBundleEntryPointsAndMathOnly) {
    // Lists the dynamic symbols the library defines, with C++ names demangled. The opening bracket
    // after the maths functions makes the search match the whole function name and not the start
    // of a longer one.
    const std::string symbols = run("nm -D --defined-only -C " + testfiles::bundlePath());
    for (const char* name :
         {"_us_create_activator_Quarvel", "_us_destroy_activator_Quarvel",
          "_us_get_bundle_context_instance_Quarvel", "_us_set_bundle_context_instance_Quarvel",
          "_us_bundle_context_instance_Quarvel", "lumo::robot_math::pose_trans(",
          "lumo::robot_math::pose_sub(", "lumo::robot_math::pose_inverse("}) {
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
    }
    // The node's class must stay out of the exported symbols; its name appearing anywhere in the
    // listing fails the test.
    EXPECT_EQ(symbols.find("ReduceInstallationNode"), std::string::npos);
    // The bundle's resources are a zip archive inside the library, which unzip can list. With no
    // unzip on the machine the output is empty and the manifest check is left out instead of
    // failing.
    const std::string archive = run("unzip -l " + testfiles::bundlePath() + " 2>/dev/null");
    if (!archive.empty()) {
        EXPECT_NE(archive.find("Quarvel/manifest.json"), std::string::npos);
    }
}

// ---- the node service, as the host drives it ----

class NodeService : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading comes first because the service comes out of the bundle. After that the host
        // objects are chained together: the data model, the feature model and the view API share
        // one document, and the robot proxy is built on the motion object whose reset count the
        // tests read.
        host.loadBundle(testfiles::bundlePath());
        service = host.service();
        document = std::make_shared<InstallationDocument>();
        document->features = {{"Base", std::vector<double>(6, 0.0)}};
        dataModel = std::make_shared<quarvel::host::HostDataModel>(document, "Reduce");
        motion = std::make_shared<quarvel::host::HostMotionControl>();
        proxy = std::make_shared<quarvel::host::HostRobotProxy>(motion);
        installationApi = std::make_shared<quarvel::host::HostInstallationApiProvider>(
            std::make_shared<quarvel::host::HostApplicationApi>(
                proxy, std::make_shared<quarvel::host::HostFeatureModel>(document)));
        viewApi = std::make_shared<quarvel::host::HostViewApiProvider>(
            document, quarvel::host::HostServices{});
    }

    std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> createNode(
        std::shared_ptr<lumo::tarv_scope::InstallationNodeView> view) {
        // The view is passed on through its interface type, so a test can hand over null or a view
        // that did not come from this bundle.
        return service->createInstallationNode(
            installationApi, view, dataModel,
            std::make_shared<quarvel::host::HostCreationContext>(0));
    }

    // Puts the holder's widget into a fresh container and returns it.
    std::unique_ptr<QWidget> build(
        lumo::tarv_scope::InstallationNodeView& holder,
        std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> node) {
        auto container = std::make_unique<QWidget>();
        new QVBoxLayout(container.get());
        // The interface takes the parent widget as an integer, so the pointer is cast to long
        // here. The container and its layout must exist before the call, and the caller owns the
        // container and, through Qt's parent and child rule, the widget placed in it.
        holder.buildUi(reinterpret_cast<long>(container.get()), node);
        return container;
    }

    // Events are processed before returning, so a slot connected through the event queue has also
    // run when the test looks at the reset count.
    void emitStopped() {
        emit proxy->runtimeStateChanged(lumo::common_interface::RuntimeState::Stopped);
        QCoreApplication::processEvents();
    }

    // Declared first and therefore destroyed last: the service and the other members are released
    // before the plug-in host goes.
    quarvel::host::PluginHost host;
    std::shared_ptr<InstallationNodeService> service;
    std::shared_ptr<InstallationDocument> document;
    std::shared_ptr<quarvel::host::HostDataModel> dataModel;
    std::shared_ptr<quarvel::host::HostMotionControl> motion;
    std::shared_ptr<quarvel::host::HostRobotProxy> proxy;
    std::shared_ptr<quarvel::host::HostInstallationApiProvider> installationApi;
    std::shared_ptr<quarvel::host::HostViewApiProvider> viewApi;
};

TEST_F(NodeService, RefusesNullAndForeignViewsWithoutTouchingTheDataModel) {
    // Implements the interface but is not the view class of this bundle, so the service has to
    // check the actual type before using it.
    struct ForeignView : lumo::tarv_scope::InstallationNodeView {
        void buildUi(long,
                     std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution>) override {}
    };
    EXPECT_EQ(createNode(nullptr), nullptr);
    EXPECT_EQ(createNode(std::make_shared<ForeignView>()), nullptr);
    // Creating a node normally writes its cubes entry, as the next test shows, so zero writes
    // proves that the refusal comes before any of that work.
    EXPECT_EQ(dataModel->writes(), 0);
    EXPECT_TRUE(document->nodes.empty());
    EXPECT_EQ(motion->resets(), 0);
}

TEST_F(NodeService, NodeDrivesTheWidgetOfItsOwnHolder) {
    auto holder = service->createView(viewApi);
    auto other = service->createView(viewApi);
    auto node = createNode(holder);
    ASSERT_NE(node, nullptr);
    // Creation alone stores the cubes entry, before any widget has been built.
    EXPECT_TRUE(dataModel->isSet("cubes"));
    auto container = build(*holder, node);
    // The second widget is built without a node. If it had been given the robot proxy too, the
    // stop below would count two resets instead of one.
    auto otherContainer = build(*other, nullptr);
    ASSERT_EQ(container->findChildren<QWidget*>().size() >= 1, true);

    // The node handed the robot proxy to its own widget: a stopped program reaches it.
    emitStopped();
    EXPECT_EQ(motion->resets(), 1);
    container.reset();  // the host's page goes, and the widget with it
    emitStopped();
    // The count stays at one: once the widget is deleted with its container, the signal no longer
    // reaches it, although the node and the holder are still alive.
    EXPECT_EQ(motion->resets(), 1);
}

TEST_F(NodeService, DestroyingTheHolderLeavesTheWidget) {
    auto holder = service->createView(viewApi);
    auto node = createNode(holder);
    auto container = build(*holder, node);
    // Only direct children are listed, since the widget's own buttons and fields would otherwise
    // be counted as well.
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    // QPointer turns null when its object is deleted, so it can tell whether the widget outlives
    // the holder without touching freed memory.
    QPointer<QWidget> widget = children.front();
    holder.reset();
    EXPECT_FALSE(widget.isNull());
    emitStopped();
    // The widget not only survives but still reacts to a stop, so its link to the robot does not
    // run through the reference just dropped.
    EXPECT_EQ(motion->resets(), 1);
}

TEST_F(NodeService, TitleIsNotTranslated) {
    MapTranslator translator;
    // A translation is offered under each of these contexts, so a title passed through translation
    // in one of them would come back changed.
    for (const char* context :
         {"QObject", "ReduceInstallationNodeView", "ReduceInstallationNodeService"}) {
        translator.add(context, "Reduce", "Reduzieren");
    }
    EXPECT_EQ(service->getTitle(), "Reduce");
}

// ---- the plug-in's catalogue, for the locale the host sets before loading it ----

class NodeServiceInChinese : public NodeService {
protected:
    void SetUp() override {
        // Must come before the base SetUp, because that call loads the bundle and the catalogue is
        // chosen by the locale in force then.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        NodeService::SetUp();
    }
    // The default locale belongs to the whole process; left in Chinese it would carry over into
    // later tests.
    void TearDown() override { QLocale::setDefault(previous); }

    static QString tr(const char* source, const char* disambiguation = nullptr) {
        return QCoreApplication::translate("QObject", source, disambiguation);
    }

    // A default-constructed QLocale copies the current default. As a member it is built before
    // SetUp runs, so it holds the locale from before the switch.
    const QLocale previous;
};

TEST_F(NodeServiceInChinese, CatalogueIsInstalledWhileTheBundleRunsAndRemovedAtStop) {
    EXPECT_EQ(tr("Future"), QString::fromUtf8("区域"));
    EXPECT_EQ(QCoreApplication::translate("ReduceInstallationNodeView", "Add Feature"),
              QString::fromUtf8("添加区域"));
    // Both forms of the host's frame names, plain and as shown, name the same frame.
    for (const char* frame : {"Base", "Tool"}) {
        // Qt returns the source text when no translation is found, so a result different from the
        // source proves that the catalogue has an entry.
        EXPECT_NE(tr(frame), QString::fromUtf8(frame));
        EXPECT_EQ(tr(frame, "coordinate"), tr(frame)) << frame;
    }
    EXPECT_EQ(service->getTitle(), "Reduce");

    cppmicroservices::Bundle bundle = host.bundle();
    bundle.Stop();
    // With the catalogue removed, the same lookups fall back to their source texts.
    EXPECT_EQ(tr("Future"), "Future");
    EXPECT_EQ(tr("Base", "coordinate"), "Base");
}

TEST_F(NodeServiceInChinese, AddedZoneIsNamedWithTheTranslatedPrefixOnATranslatedFrame) {
    auto holder = service->createView(viewApi);
    auto node = createNode(holder);
    ASSERT_NE(node, nullptr);
    auto container = build(*holder, node);
    node->openView();
    auto* add = container->findChild<QPushButton*>("pbn_add_marker");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QString::fromUtf8("添加区域"));
    add->click();
    // Two clicks show that the number rises from one zone to the next while the translated prefix
    // stays the same.
    add->click();
    const std::string stored = dataModel->get("cubes", "");
    // The stored text is searched as it stands, so these checks rely on compact JSON with no space
    // after the colon and on Chinese characters written as plain UTF-8, not as escapes.
    EXPECT_NE(stored.find("\"name\":\"区域_1\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"name\":\"区域_2\""), std::string::npos) << stored;

    // The frame selector offers the base frame by its translated name; choosing it places the
    // zone on the base frame, which is stored under its own name.
    auto* frames = container->findChild<QComboBox*>("cmb_feature");
    ASSERT_NE(frames, nullptr);
    // findText returns -1 when no entry matches. The English name must be missing from the list,
    // so the frame is offered once and not under both names.
    const int base = frames->findText(QString::fromUtf8("基座"));
    ASSERT_GE(base, 0);
    EXPECT_EQ(frames->findText("Base"), -1);
    frames->setCurrentIndex(base);
    // Storing the untranslated name keeps the zone tied to its frame when the installation is
    // opened under another language.
    EXPECT_NE(dataModel->get("cubes", "").find("\"feature_name\":\"Base\""), std::string::npos)
        << dataModel->get("cubes", "");
}
