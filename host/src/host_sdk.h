#pragma once

#include <lumo/tarv_scope/tarv_scope.h>
#include <lumo/tarv_sdk/robot_proxy.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installation_document.h"

// The pendant's side of the plug-in SDK, over an installation document.
namespace quarvel {
namespace host {

class HostFeature : public lumo::tarv_scope::Feature {
public:
    explicit HostFeature(FeatureSpec entry) : spec_(std::move(entry)) {}
    std::string getDisplayName() const override { return spec_.name; }
    std::vector<double> getPose() const override { return spec_.pose; }
    bool isDefined() const override { return spec_.defined; }
    bool isJoggable() const override { return spec_.joggable; }
    bool isResolvable() const override { return spec_.resolvable; }
    void rename(const std::string& name) { spec_.name = name; }
    // Moves the frame, as the operator does when re-teaching it.
    void setPose(const std::vector<double>& pose) { spec_.pose = pose; }

private:
    FeatureSpec spec_;
};

class HostFeatureModel : public lumo::tarv_scope::FeatureModel {
public:
    explicit HostFeatureModel(const std::vector<FeatureSpec>& entries);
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

class HostMotionControl : public lumo::common_interface::MotionControl {
public:
    explicit HostMotionControl(double defaultMaxLinearVelocity = 1.5)
        : default_(defaultMaxLinearVelocity), current_(defaultMaxLinearVelocity) {}
    // Hands every call to `backend` from now on (a robot, or the controller simulator).
    void attach(std::shared_ptr<lumo::common_interface::MotionControl> backend) {
        backend_ = std::move(backend);
    }
    double getTcpMaxLinearVelocity() override;
    int resetTcpMaxLinearVelocity() override;
    int speedFractionCritical(bool critical) override;
    int resets() const { return resets_; }

private:
    std::shared_ptr<lumo::common_interface::MotionControl> backend_;
    double default_;
    double current_;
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

// The 3D view without drawing: keeps the scene the plug-in builds (boxes and markers by
// name, embedding, display options) beside a record of every call, one text per call.
class RecordingRenderInterface : public lumo::tarv_scope::RenderInterface {
public:
    struct Box {
        std::vector<double> pose;
        std::vector<double> size;
        std::vector<double> rgba;
        int options = 0;
    };
    void addCube(const std::string& name, const std::vector<double>& pose,
                 const std::vector<double>& size, const std::vector<double>& rgba,
                 int options) override;
    void removeCube(const std::string& name) override;
    void clearCubes() override;
    void addCoordinate(const std::string& name, const std::vector<double>& pose) override;
    void removeCoordinate(const std::string& name) override;
    void setRenderEmbeded(bool on, QGridLayout* layout) override;
    void setShowOptions(int mask) override;

    std::vector<std::string> calls;
    std::map<std::string, Box> boxes;
    std::map<std::string, std::vector<double>> markers;
    bool embedded = false;
    QGridLayout* embeddedIn = nullptr;
    int showOptions = 0;
};

// Keeps the keyboard registrations and lets a caller type through them as the pendant's
// keypad does.
class RecordingKeyboardManager : public lumo::tarv_scope::KeyboardManager {
public:
    struct Registration {
        std::string kind;
        QWidget* widget = nullptr;
        TextGetter getter;
        std::shared_ptr<lumo::tarv_scope::InputValidator> validator;
        AcceptCallback onAccept;
    };
    struct Entry {
        bool accepted = false;
        // The validator's message for the text; empty when it has none.
        std::string message;
    };
    void registerStringKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerDoubleKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerPositiveDoubleKeyboard(QWidget* widget, TextGetter getter,
                                        std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                        AcceptCallback onAccept) override;

    // The last registration for `widget`, or null.
    const Registration* find(const QWidget* widget) const;
    // The text the keypad opens with: the getter's, else the line edit's, else empty.
    std::string startingText(const QWidget* widget) const;
    // Types `text` on the widget's keyboard and presses OK. A text the validator rejects
    // changes nothing; an accepted one goes to the accept callback, or else into the
    // widget when it is a line edit. Not accepted either when no keyboard is registered
    // or the widget is disabled.
    Entry type(QWidget* widget, const std::string& text);

    std::vector<Registration> registrations;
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

class HostUserInteraction : public lumo::tarv_scope::UserInteraction {
public:
    std::shared_ptr<lumo::tarv_scope::RenderInterface> getRenderInterface() override {
        return render;
    }
    std::shared_ptr<lumo::tarv_scope::KeyboardManager> getKeyboardManager() override {
        return keyboards;
    }
    std::shared_ptr<RecordingRenderInterface> render = std::make_shared<RecordingRenderInterface>();
    std::shared_ptr<RecordingKeyboardManager> keyboards =
        std::make_shared<RecordingKeyboardManager>();
};

class HostUserInterfaceApi : public lumo::tarv_scope::UserInterfaceApi {
public:
    std::shared_ptr<lumo::tarv_scope::UserInteraction> getUserInteraction() override {
        return interaction;
    }
    std::shared_ptr<HostUserInteraction> interaction = std::make_shared<HostUserInteraction>();
};

class HostViewApiProvider : public lumo::tarv_scope::ViewApiProvider {
public:
    explicit HostViewApiProvider(std::shared_ptr<InstallationDocument> document)
        : system_(std::make_shared<HostSystemApi>(std::move(document))) {}
    std::shared_ptr<lumo::tarv_scope::SystemApi> getSystemApi() override { return system_; }
    std::shared_ptr<lumo::tarv_scope::UserInterfaceApi> getUserInterfaceApi() override {
        return ui;
    }
    std::shared_ptr<HostUserInterfaceApi> ui = std::make_shared<HostUserInterfaceApi>();

private:
    std::shared_ptr<HostSystemApi> system_;
};

}  // namespace host
}  // namespace quarvel
