#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumo/platform_export.h"
#include "lumo/tarv_scope/input_validator.h"

class QWidget;
class QGridLayout;

namespace lumo {
namespace tarv_scope {

class LUMO_PLATFORM_EXPORT SystemApi {
public:
    virtual ~SystemApi();
    // 0: millimetres, 1: inches.
    virtual int getUnitType() = 0;
};

// The host's 3D robot view. Poses in the base frame (m, rad); sizes in m; colours rgba 0..1.
class LUMO_PLATFORM_EXPORT RenderInterface {
public:
    // What the view shows, one bit each, combined for setShowOptions.
    enum ShowOption : int {
        ShowBaseFrame = 1 << 0,    // the base frame's axes
        ShowRobot = 1 << 1,        // the robot arm
        ShowFloorGrid = 1 << 2,    // the floor grid
        ShowFrames = 1 << 3,       // the installation's frames
        ShowToolFrame = 1 << 4,    // the tool frame
        ShowPluginScene = 1 << 6,  // the plug-ins' boxes and coordinate markers
    };

    virtual ~RenderInterface();
    virtual void addCube(const std::string& name, const std::vector<double>& pose,
                         const std::vector<double>& size, const std::vector<double>& rgba,
                         int options) = 0;
    virtual void removeCube(const std::string& name) = 0;
    virtual void clearCubes() = 0;
    // Adds the marker, replacing one of the same name.
    virtual void addCoordinate(const std::string& name, const std::vector<double>& pose) = 0;
    virtual void removeCoordinate(const std::string& name) = 0;
    virtual void setRenderEmbeded(bool on, QGridLayout* layout) = 0;
    // A combination of ShowOption bits.
    virtual void setShowOptions(int mask) = 0;
};

class LUMO_PLATFORM_EXPORT KeyboardManager {
public:
    using TextGetter = std::function<std::string()>;
    using AcceptCallback = std::function<void(const std::string&)>;
    virtual ~KeyboardManager();
    // Getter and callback may be empty, the validator null.
    virtual void registerStringKeyboard(QWidget* widget, TextGetter getter,
                                        std::shared_ptr<InputValidator> validator,
                                        AcceptCallback onAccept) = 0;
    virtual void registerDoubleKeyboard(QWidget* widget, TextGetter getter,
                                        std::shared_ptr<InputValidator> validator,
                                        AcceptCallback onAccept) = 0;
    virtual void registerPositiveDoubleKeyboard(QWidget* widget, TextGetter getter,
                                                std::shared_ptr<InputValidator> validator,
                                                AcceptCallback onAccept) = 0;
};

class LUMO_PLATFORM_EXPORT UserInteraction {
public:
    virtual ~UserInteraction();
    virtual std::shared_ptr<RenderInterface> getRenderInterface() = 0;
    virtual std::shared_ptr<KeyboardManager> getKeyboardManager() = 0;
};

class LUMO_PLATFORM_EXPORT UserInterfaceApi {
public:
    virtual ~UserInterfaceApi();
    virtual std::shared_ptr<UserInteraction> getUserInteraction() = 0;
};

class LUMO_PLATFORM_EXPORT ViewApiProvider {
public:
    virtual ~ViewApiProvider();
    virtual std::shared_ptr<SystemApi> getSystemApi() = 0;
    virtual std::shared_ptr<UserInterfaceApi> getUserInterfaceApi() = 0;
};

}  // namespace tarv_scope
}  // namespace lumo
