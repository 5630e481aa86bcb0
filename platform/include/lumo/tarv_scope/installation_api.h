#pragma once

#include <memory>
#include <string>

#include "lumo/platform_export.h"
#include "lumo/tarv_scope/feature.h"
#include "lumo/tarv_sdk/robot_proxy.h"

namespace lumo {
namespace tarv_scope {

class LUMO_PLATFORM_EXPORT ApplicationApi {
public:
    virtual ~ApplicationApi();
    virtual std::shared_ptr<lumo::tarv_sdk::RobotProxy> getRobotProxy() = 0;
    virtual std::shared_ptr<FeatureModel> getFeatureModel() = 0;
};

class LUMO_PLATFORM_EXPORT InstallationApiProvider {
public:
    virtual ~InstallationApiProvider();
    virtual std::shared_ptr<ApplicationApi> getInstallationApi() = 0;
};

// Key/value store saved with the installation. Values are text.
class LUMO_PLATFORM_EXPORT DataModel {
public:
    virtual ~DataModel();
    // The stored text, or `defaultValue` when the key is not set.
    virtual std::string get(const std::string& key, const std::string& defaultValue) const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual bool isSet(const std::string& key) const = 0;
};

class LUMO_PLATFORM_EXPORT InstallationCreationContext {
public:
    virtual ~InstallationCreationContext();
    // 0: a new node; any other value: the node is loaded with an existing installation.
    virtual int getNodeCreationType() const = 0;
};

// Collects the lines of the robot program being assembled.
class LUMO_PLATFORM_EXPORT ScriptWriter {
public:
    virtual ~ScriptWriter();
    virtual void appendLine(const std::string& line) = 0;
    virtual void lineFeed() = 0;
};

}  // namespace tarv_scope
}  // namespace lumo
