#pragma once

#include <lumo/tarv_scope/tarv_scope.h>
#include <lumo/tarv_sdk/robot_proxy.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"

// The pendant's side of the plug-in SDK, over an installation document.
namespace quarvel {
namespace host {

// A frame of the installation. It reads its entry of the document at every call, so that
// the document stays the one record of the frames; a feature taken out of the installation
// keeps what it last had.
class HostFeature : public lumo::tarv_scope::Feature {
public:
    // A frame of no installation.
    explicit HostFeature(FeatureSpec entry) : detached_(std::move(entry)) {}
    // The entry `index` of the document's frames.
    HostFeature(std::shared_ptr<InstallationDocument> document, std::size_t index)
        : document_(std::move(document)), index_(index) {}
    std::string getDisplayName() const override { return description().name; }
    std::vector<double> getPose() const override { return description().pose; }
    bool isDefined() const override { return description().defined; }
    bool isJoggable() const override { return description().joggable; }
    bool isResolvable() const override { return description().resolvable; }
    void rename(const std::string& name) { description().name = name; }
    // Moves the frame, as the operator does when re-teaching it.
    void setPose(const std::vector<double>& pose) { description().pose = pose; }

private:
    friend class HostFeatureModel;
    const FeatureSpec& description() const;
    FeatureSpec& description();

    std::shared_ptr<InstallationDocument> document_;
    std::size_t index_ = 0;
    FeatureSpec detached_;
};

class HostFeatureModel : public lumo::tarv_scope::FeatureModel {
public:
    // The frames of `document`, read from it and changed in it.
    explicit HostFeatureModel(std::shared_ptr<InstallationDocument> document);
    std::vector<lumo::tarv_scope::FeaturePtr> getAll() override { return features_; }
    // The first feature of that display name.
    lumo::tarv_scope::FeaturePtr getByName(const std::string& name) override;
    lumo::tarv_scope::FeaturePtr getBaseFeature() override { return getByName("Base"); }
    lumo::tarv_scope::FeaturePtr getToolFeature() override { return getByName("Tool"); }
    std::vector<lumo::tarv_scope::FeaturePtr> getFeatures(
        const lumo::tarv_scope::FeaturePredicate& predicate) override;
    // The first feature of that display name as the host's own type; null when none.
    std::shared_ptr<HostFeature> find(const std::string& name) const;
    // Takes the first feature of that display name out of the installation.
    bool remove(const std::string& name);

private:
    std::shared_ptr<InstallationDocument> document_;
    std::vector<lumo::tarv_scope::FeaturePtr> features_;
};

// One node's entries in the document's "nodes" object.
class HostDataModel : public lumo::tarv_scope::DataModel {
public:
    HostDataModel(std::shared_ptr<InstallationDocument> document, std::string nodeTitle)
        : document_(std::move(document)), title_(std::move(nodeTitle)) {}
    std::string get(const std::string& key, const std::string& defaultValue) const override;
    void set(const std::string& key, const std::string& value) override;
    bool isSet(const std::string& key) const override;
    int writes() const { return writes_; }
    // Called after every write, for a host that shows unsaved changes.
    std::function<void()> onChange;

private:
    std::shared_ptr<InstallationDocument> document_;
    std::string title_;
    int writes_ = 0;
};

class HostCreationContext : public lumo::tarv_scope::InstallationCreationContext {
public:
    explicit HostCreationContext(int type) : type_(type) {}
    int getNodeCreationType() const override { return type_; }

private:
    int type_;
};

// Collects the program lines; a blank line from lineFeed is kept apart from an
// appended empty text.
class HostScriptWriter : public lumo::tarv_scope::ScriptWriter {
public:
    struct Line {
        std::string text;
        bool feed = false;
    };
    void appendLine(const std::string& line) override { lines_.push_back({line, false}); }
    void lineFeed() override { lines_.push_back({std::string(), true}); }
    const std::vector<Line>& lines() const { return lines_; }
    // Every line ended by "\n"; blank lines as empty lines.
    std::string text() const;

private:
    std::vector<Line> lines_;
};

// The motion control the plug-in gets. Use it on one thread, the one whose event loop runs
// the plug-in (the GUI thread).
//
// With a backend attached, resets and critical-speed calls go to the backend, but the maximum
// it reports is a copy kept on this thread: the backend may be a controller that sets its own
// maximum on another thread (the simulator's script), and that thread tells this object of
// each new value through followMaximum(). No read of the maximum ever touches the backend
// while it runs.
class HostMotionControl : public lumo::common_interface::MotionControl {
public:
    explicit HostMotionControl(double defaultMaxLinearVelocity = 1.5)
        : default_(defaultMaxLinearVelocity), current_(defaultMaxLinearVelocity) {}
    // Hands every call to `backend` from now on (a robot, or the controller simulator); null
    // detaches it, and the host's own maximum applies again. The backend's maximum is read
    // once, here, as the value it starts and resets to: attach it before anything else drives
    // it.
    void attach(std::shared_ptr<lumo::common_interface::MotionControl> backend);
    // The maximum the attached backend set by itself, m/s; ignored without a backend.
    void followMaximum(double velocity);
    // The attached backend's maximum as last followed, or the host's own, m/s.
    double getTcpMaxLinearVelocity() override;
    int resetTcpMaxLinearVelocity() override;
    int speedFractionCritical(bool critical) override;
    int resets() const { return resets_; }

private:
    std::shared_ptr<lumo::common_interface::MotionControl> backend_;
    double default_;
    double current_;
    // With a backend: the value it resets to, and its maximum as followed.
    double backendStart_ = 0.0;
    double followed_ = 0.0;
    int resets_ = 0;
};

class HostRobotProxy : public lumo::tarv_sdk::RobotProxy {
    Q_OBJECT
public:
    explicit HostRobotProxy(std::shared_ptr<HostMotionControl> motion)
        : motion_(std::move(motion)) {}
    std::shared_ptr<lumo::common_interface::MotionControl> getMotionControl() override {
        return motion_;
    }
    std::shared_ptr<HostMotionControl> hostMotionControl() const { return motion_; }

private:
    std::shared_ptr<HostMotionControl> motion_;
};

class HostApplicationApi : public lumo::tarv_scope::ApplicationApi {
public:
    HostApplicationApi(std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy,
                       std::shared_ptr<lumo::tarv_scope::FeatureModel> features)
        : proxy_(std::move(proxy)), features_(std::move(features)) {}
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> getRobotProxy() override { return proxy_; }
    std::shared_ptr<lumo::tarv_scope::FeatureModel> getFeatureModel() override { return features_; }

private:
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy_;
    std::shared_ptr<lumo::tarv_scope::FeatureModel> features_;
};

class HostInstallationApiProvider : public lumo::tarv_scope::InstallationApiProvider {
public:
    explicit HostInstallationApiProvider(std::shared_ptr<lumo::tarv_scope::ApplicationApi> api)
        : api_(std::move(api)) {}
    std::shared_ptr<lumo::tarv_scope::ApplicationApi> getInstallationApi() override { return api_; }

private:
    std::shared_ptr<lumo::tarv_scope::ApplicationApi> api_;
};

class HostSystemApi : public lumo::tarv_scope::SystemApi {
public:
    explicit HostSystemApi(std::shared_ptr<InstallationDocument> document)
        : document_(std::move(document)) {}
    // The installation's setting, read anew at every call: changing the document's unit
    // takes effect at the node's next opening.
    int getUnitType() override { return document_->unit; }

private:
    std::shared_ptr<InstallationDocument> document_;
};

// The pendant's user-interaction services for one installation, fixed when it is opened.
// Either may be null: a command without a window has no 3D view and no keypads.
struct HostServices {
    std::shared_ptr<lumo::tarv_scope::RenderInterface> render;
    std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards;
};

class HostUserInteraction : public lumo::tarv_scope::UserInteraction {
public:
    explicit HostUserInteraction(HostServices services) : services_(std::move(services)) {}
    std::shared_ptr<lumo::tarv_scope::RenderInterface> getRenderInterface() override {
        return services_.render;
    }
    std::shared_ptr<lumo::tarv_scope::KeyboardManager> getKeyboardManager() override {
        return services_.keyboards;
    }

private:
    HostServices services_;
};

class HostUserInterfaceApi : public lumo::tarv_scope::UserInterfaceApi {
public:
    explicit HostUserInterfaceApi(HostServices services)
        : interaction_(std::make_shared<HostUserInteraction>(std::move(services))) {}
    std::shared_ptr<lumo::tarv_scope::UserInteraction> getUserInteraction() override {
        return interaction_;
    }

private:
    std::shared_ptr<HostUserInteraction> interaction_;
};

class HostViewApiProvider : public lumo::tarv_scope::ViewApiProvider {
public:
    HostViewApiProvider(std::shared_ptr<InstallationDocument> document, HostServices services)
        : system_(std::make_shared<HostSystemApi>(std::move(document))),
          ui_(std::make_shared<HostUserInterfaceApi>(std::move(services))) {}
    std::shared_ptr<lumo::tarv_scope::SystemApi> getSystemApi() override { return system_; }
    std::shared_ptr<lumo::tarv_scope::UserInterfaceApi> getUserInterfaceApi() override {
        return ui_;
    }

private:
    std::shared_ptr<HostSystemApi> system_;
    std::shared_ptr<HostUserInterfaceApi> ui_;
};

}  // namespace host
}  // namespace quarvel
