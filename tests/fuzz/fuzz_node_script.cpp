// Fuzz target: the node loading its stored "cubes" text, then writing the monitor fragment.
//
// Whatever the stored text, loading and writing never fail, and the fragment is either
// nothing at all or, when it holds zones, text that a real Lua 5.4 state compiles. The
// fragment's compiled form is checked up to the most zones one program's monitor can hold;
// past that the controller language's limit of local variables per function is exceeded
// (the generator warns).

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "node/reduce_installation_node.h"
#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/installation_document.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int kCheckedZones = ReduceInstallationNode::kMaxMonitoredZones;

using namespace quarvel::host;

// The frames a stored zone can name; the seeds use these names.
const std::vector<FeatureSpec>& frames() {
    static const std::vector<FeatureSpec> specs = {
        {"Base", {0, 0, 0, 0, 0, 0}},
        {"Tool", {0.4, 0, 0.5, 3.14159, 0, 0}},
        {"Table", {0.5, 0.1, 0.0, 0, 0, 0.3}},
        {"Plane_1", {-0.3, 0.4, 0.2, 0.1, -0.2, 1.2}},
    };
    return specs;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct LuaState {
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The node logs every damaged zone; thousands of lines a second would only slow the run.
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quarvel::fuzz::require;
    auto document = std::make_shared<InstallationDocument>();
    document->features = frames();
    document->nodes["Reduce"]["cubes"] = std::string(reinterpret_cast<const char*>(data), size);
    auto dataModel = std::make_shared<HostDataModel>(document, "Reduce");
    auto proxy = std::make_shared<HostRobotProxy>(std::make_shared<HostMotionControl>());
    auto api = std::make_shared<HostInstallationApiProvider>(std::make_shared<HostApplicationApi>(
        proxy, std::make_shared<HostFeatureModel>(document)));
    ReduceInstallationNode node(api, nullptr, dataModel, std::make_shared<HostCreationContext>(1));
    require(dataModel->writes() == 0, "loading writes nothing");

    auto writer = std::make_shared<HostScriptWriter>();
    node.generateScript(writer);
    int zones = 0;
    for (const auto& line : writer->lines()) {
        zones += line.text.rfind("    local center", 0) == 0 ? 1 : 0;
    }
    const std::string fragment = writer->text();
    if (zones == 0) {
        require(writer->lines().empty(), "no zone, no text", fragment);
        return 0;
    }
    if (zones <= kCheckedZones) {
        LuaState lua;
        const int status =
            luaL_loadbuffer(lua.L, fragment.data(), fragment.size(), "=check_robot_pose");
        if (status != LUA_OK) {
            const char* message = lua_tostring(lua.L, -1);
            require(false, "the fragment compiles",
                    std::string(message != nullptr ? message : "") + "\n" + fragment);
        }
    }
    return 0;
}
