#pragma once

// The Lua side of the simulated controller: one Lua state, the controller functions that a
// script calls, and the cooperative scheduler of its threads.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "quarvel/controller/simulator.h"

struct lua_State;
struct lua_Debug;

namespace quarvel {
namespace controller {

// What the script sees of the controller and what it may change.
class ControllerPort {
public:
    virtual ~ControllerPort() = default;
    virtual RuntimeState runtimeState() const = 0;
    virtual double maxLinearVelocity() const = 0;  // current setting, m/s
    virtual Pose tcpPose() const = 0;
    virtual std::array<double, 3> tcpVelocity() const = 0;  // base frame, m/s
    virtual void setMaxLinearVelocity(double velocity) = 0;
    virtual void speedFractionCritical1(bool critical) = 0;
    virtual void textmsg(const std::string& text) = 0;
};

class ScriptRuntime {
public:
    struct Limits {
        // Per resume of a thread or of the top level, counting the instructions of coroutines
        // that the script itself runs inside it. Counted in steps of up to 1000 instructions.
        int instructions = 1000000;
        std::size_t memory = std::size_t{256} << 20;  // bytes of the Lua state
    };

    // Throws std::runtime_error when no Lua state can be created.
    ScriptRuntime(ControllerPort& port, Limits limits);
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    // Compiles the script (text only, no precompiled chunks) and runs its top level to its end.
    // Empty on success, otherwise the error (Lua message, instruction or memory bound).
    std::string load(const std::string& text, const std::string& name);

    // One control cycle: the threads run() since the last cycle join, then every joined thread
    // runs until it yields in sync() or returns. Empty on success, otherwise the error of the
    // first thread that failed; after an error the runtime must not be used further.
    std::string resumeAll();

private:
    enum class ThreadState { Created, Pending, Active, Done };
    struct Thread {
        std::string name;
        lua_State* coroutine = nullptr;
        ThreadState state = ThreadState::Created;
    };
    struct Allocator {
        std::size_t used = 0;
        std::size_t limit = 0;
        bool enforce = false;  // only while script code runs
        // Small blocks freed by the script, by size class (16 bytes apart), for its next ones:
        // the monitor makes and drops a few dozen small tables every cycle. Each list is linked
        // through its blocks' first bytes, the last block kept first.
        static constexpr std::size_t kClassBytes = 16;
        static constexpr std::size_t kClasses = 16;  // blocks of up to 256 bytes
        std::array<void*, kClasses + 1> free{};
        void keep(std::size_t sizeClass, void* block);
        void* take(std::size_t sizeClass);  // null when none is kept
        ~Allocator();
    };
    enum class Resume { Yielded, Returned, Failed };

    Resume resume(lua_State* coroutine, std::string& error);
    std::string memoryHint() const;

    static void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
    static void countHook(lua_State* L, lua_Debug* ar);
    static ScriptRuntime& self(lua_State* L);
    static int apiGetRuntimeState(lua_State* L);
    static int apiGetTcpMaxSpeeds(lua_State* L);
    static int apiGetTcpPose(lua_State* L);
    static int apiGetTcpSpeed(lua_State* L);
    static int apiSetTcpMaxLinearVelocity(lua_State* L);
    static int apiSpeedFractionCritical1(lua_State* L);
    static int apiTextmsg(lua_State* L);
    static int apiPoseInverse(lua_State* L);
    static int apiPoseTrans(lua_State* L);
    static int apiSync(lua_State* L);
    static int apiCancelPoint(lua_State* L);
    static int apiThread(lua_State* L);
    static int apiRun(lua_State* L);

    ControllerPort& port_;
    Limits limits_;
    Allocator allocator_;
    lua_State* L_ = nullptr;
    std::vector<Thread> threads_;
    std::vector<std::size_t> active_;   // indexes into threads_, in resume order
    std::vector<std::size_t> pending_;  // run() since the last cycle
    lua_State* resuming_ = nullptr;     // coroutine the scheduler is running now
    bool topLevel_ = false;             // resuming_ runs the script's top level
    int hookStep_ = 1;                  // instructions between two calls of the count hook
    long long executed_ = 0;            // instructions counted since the last resume
    bool budgetExceeded_ = false;
};

}  // namespace controller
}  // namespace quarvel
