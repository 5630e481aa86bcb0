#include "script_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <lua.hpp>
#include <memory>
#include <stdexcept>
#include <string>

#include "pose_math.h"
#include "recent_scripts.h"

#if defined(__SANITIZE_THREAD__)
#include <csetjmp>

#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0
#error "the race detector's build needs longjmp itself, not glibc's checked redirection"
#endif

// Debian's liblua is built with _FORTIFY_SOURCE, so a script's errors and every yield of a
// coroutine leave through glibc's __longjmp_chk, which the race detector does not intercept.
// It then never learns that the frames between lua_resume() and the yield are gone: its record
// of each thread's call stack grows at every control cycle until a long check passes the
// detector's limit of 65,536 frames and aborts, and the stacks it reports are wrong. In a
// build for the race detector this executable gives liblua a __longjmp_chk that is the
// detector's own longjmp (without glibc's check that the jump goes up the stack).
extern "C" __attribute__((visibility("default"), noreturn)) void __longjmp_chk(
    struct __jmp_buf_tag* env, int value) {
    longjmp(env, value);
}
#endif

// Lua is C code that raises errors with longjmp. Two rules follow for every function below
// that Lua calls: no C++ exception may leave it (guarded() turns one into a Lua error), and no
// object with a destructor may be alive in its frame when it raises a Lua error (arguments are
// checked into plain values first; strings are built only inside guarded()).

namespace quarvel {
namespace controller {

namespace {

constexpr double kMaxAngularVelocity = 3.14159;  // rad/s, reported by getTcpMaxSpeeds
const char* const kPoseExpected = "expected a pose of six numbers {x, y, z, rx, ry, rz}";

template <typename Action>
void guarded(lua_State* L, Action&& action) {
    char message[256];  // written by each handler below
    try {
        action();
        return;
    } catch (const std::exception& error) {
        std::snprintf(message, sizeof message, "%s", error.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error");
    }
    luaL_error(L, "%s", message);
}

Pose checkPose(lua_State* L, int arg) {
    luaL_checktype(L, arg, LUA_TTABLE);
    if (lua_rawlen(L, arg) != 6) {
        luaL_argerror(L, arg, kPoseExpected);
    }
    // All six on the stack, read, and taken off together: a monitor reads poses by the dozen
    // in every cycle. A C function has room for LUA_MINSTACK values beyond its arguments.
    for (int i = 1; i <= 6; ++i) {
        lua_rawgeti(L, arg, i);
    }
    Pose pose{};
    int numbers = 1;
    for (int i = 0; i < 6; ++i) {
        int isNumber = 0;
        pose[i] = lua_tonumberx(L, i - 6, &isNumber);
        numbers &= isNumber;
    }
    lua_pop(L, 6);
    if (!numbers) {
        luaL_argerror(L, arg, kPoseExpected);
    }
    return pose;
}

void pushNumbers(lua_State* L, const double* values, int count) {
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// Text of the error object on top of a failed coroutine's stack. Only reads: the coroutine is
// dead, so nothing may be called or converted on it.
std::string errorText(lua_State* coroutine) {
    switch (lua_type(coroutine, -1)) {
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(coroutine, -1, &length);
            return std::string(text, length);
        }
        case LUA_TNUMBER: {
            char text[64];
            std::snprintf(text, sizeof text, "%.14g",
                          static_cast<double>(lua_tonumber(coroutine, -1)));
            return text;
        }
        default:
            return std::string("(error object is a ") + luaL_typename(coroutine, -1) + " value)";
    }
}

// The main chunks of recent scripts as lua_dump writes them, with their debug information
// (messages name the same lines and names), by script name and text: loading one is much
// cheaper than compiling the text again, which each of a check's short runs would do.
RecentScripts<std::string>& compiledChunks() {
    static RecentScripts<std::string> chunks;
    return chunks;
}

int appendChunk(lua_State*, const void* data, std::size_t size, void* out) noexcept {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
    } catch (...) {
        return 1;  // ends the dump; nothing is kept
    }
}

}  // namespace

ScriptRuntime::ScriptRuntime(ControllerPort& port, Limits limits) : port_(port), limits_(limits) {
    allocator_.limit = limits.memory;
    limits_.instructions = std::max(limits_.instructions, 1);
    hookStep_ = std::min(limits_.instructions, 1000);
    L_ = lua_newstate(&ScriptRuntime::allocate, &allocator_);
    if (L_ == nullptr) {
        throw std::runtime_error("cannot create a Lua state");
    }
    // Every coroutine copies this slot from the main state when it is created.
    *static_cast<ScriptRuntime**>(lua_getextraspace(L_)) = this;

    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L_, library.name, library.func, 1);
        lua_pop(L_, 1);
    }
    // No file access from the controller script.
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(L_);
        lua_setglobal(L_, name);
    }

    const luaL_Reg functions[] = {{"getRuntimeState", apiGetRuntimeState},
                                  {"getTcpMaxSpeeds", apiGetTcpMaxSpeeds},
                                  {"getTcpPose", apiGetTcpPose},
                                  {"getTcpSpeed", apiGetTcpSpeed},
                                  {"setTcpMaxLinearVelocity", apiSetTcpMaxLinearVelocity},
                                  {"speedFractionCritical1", apiSpeedFractionCritical1},
                                  {"textmsg", apiTextmsg},
                                  {"print", apiTextmsg},
                                  {"poseInverse", apiPoseInverse},
                                  {"poseTrans", apiPoseTrans},
                                  {"sync", apiSync},
                                  {"thread", apiThread},
                                  {"run", apiRun}};
    for (const luaL_Reg& function : functions) {
        lua_register(L_, function.name, function.func);
    }

    lua_createtable(L_, 0, 5);
    const std::pair<const char*, RuntimeState> states[] = {{"Running", RuntimeState::Running},
                                                           {"Paused", RuntimeState::Paused},
                                                           {"Stopping", RuntimeState::Stopping},
                                                           {"Stopped", RuntimeState::Stopped},
                                                           {"Aborted", RuntimeState::Aborted}};
    for (const auto& [name, value] : states) {
        lua_pushinteger(L_, static_cast<lua_Integer>(value));
        lua_setfield(L_, -2, name);
    }
    lua_setglobal(L_, "RuntimeState");

    lua_createtable(L_, 0, 1);
    lua_pushcfunction(L_, apiCancelPoint);
    lua_setfield(L_, -2, "cancel_point");
    lua_setglobal(L_, "sched");
}

ScriptRuntime::~ScriptRuntime() {
    if (L_ != nullptr) {
        lua_close(L_);
    }
}

std::string ScriptRuntime::load(const std::string& text, const std::string& name) {
    const std::string chunkName = "@" + name;
    // A text that compiled once compiles to the same chunk again.
    std::string key = std::to_string(name.size()) + ":" + name + text;
    const std::shared_ptr<const std::string> compiled = compiledChunks().find(key);
    const int status =
        compiled != nullptr
            ? luaL_loadbufferx(L_, compiled->data(), compiled->size(), chunkName.c_str(), "b")
            : luaL_loadbufferx(L_, text.data(), text.size(), chunkName.c_str(), "t");
    if (status != LUA_OK) {
        std::string error = "cannot compile the script: " + errorText(L_);
        lua_pop(L_, 1);
        return error;
    }
    if (compiled == nullptr) {
        auto binary = std::make_shared<std::string>();
        if (lua_dump(L_, &appendChunk, binary.get(), 0) == 0) {
            compiledChunks().keep(std::move(key), std::move(binary));
        }
    }
    // The top level runs as a coroutine too, so that the instruction bound can stop it even
    // inside a protected call.
    lua_State* coroutine = lua_newthread(L_);
    lua_rotate(L_, -2, 1);
    lua_xmove(L_, coroutine, 1);

    topLevel_ = true;
    std::string error;
    const Resume outcome = resume(coroutine, error);
    topLevel_ = false;
    lua_pop(L_, 1);  // the coroutine; it is collected with everything it held

    if (budgetExceeded_) {
        return "the script's top level executed " + std::to_string(limits_.instructions) +
               " instructions without finishing";
    }
    switch (outcome) {
        case Resume::Returned:
            return {};
        case Resume::Yielded:
            return "the script's top level yielded; only a script thread may wait for the next "
                   "cycle";
        case Resume::Failed:
            break;
    }
    return "the script's top level failed: " + error;
}

std::string ScriptRuntime::resumeAll() {
    for (const std::size_t index : pending_) {
        threads_[index].state = ThreadState::Active;
        active_.push_back(index);
    }
    pending_.clear();

    for (const std::size_t index : active_) {
        std::string error;
        // threads_ may grow while the thread runs: no reference into it is held across resume().
        const Resume outcome = resume(threads_[index].coroutine, error);
        const std::string& name = threads_[index].name;
        if (budgetExceeded_) {
            return "script thread '" + name + "' executed " + std::to_string(limits_.instructions) +
                   " instructions without calling sync()";
        }
        if (outcome == Resume::Failed) {
            return "script thread '" + name + "' failed: " + error;
        }
        if (outcome == Resume::Returned) {
            threads_[index].state = ThreadState::Done;
        }
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [this](std::size_t index) {
                                     return threads_[index].state == ThreadState::Done;
                                 }),
                  active_.end());
    return {};
}

ScriptRuntime::Resume ScriptRuntime::resume(lua_State* coroutine, std::string& error) {
    // Setting the hook also restarts its instruction count.
    lua_sethook(coroutine, &ScriptRuntime::countHook, LUA_MASKCOUNT, hookStep_);
    executed_ = 0;
    budgetExceeded_ = false;
    resuming_ = coroutine;
    allocator_.enforce = true;
    int results = 0;
    const int status = lua_resume(coroutine, L_, 0, &results);
    allocator_.enforce = false;
    resuming_ = nullptr;

    if (status == LUA_YIELD || status == LUA_OK) {
        lua_pop(coroutine, results);
        return status == LUA_YIELD ? Resume::Yielded : Resume::Returned;
    }
    error = errorText(coroutine);
    if (status == LUA_ERRMEM) {
        error += memoryHint();
    }
    return Resume::Failed;
}

std::string ScriptRuntime::memoryHint() const {
    return " (the script may allocate at most " + std::to_string(limits_.memory >> 20) + " MiB)";
}

void ScriptRuntime::Allocator::keep(std::size_t sizeClass, void* block) {
    std::memcpy(block, &free[sizeClass], sizeof(void*));
    free[sizeClass] = block;
}

void* ScriptRuntime::Allocator::take(std::size_t sizeClass) {
    void* block = free[sizeClass];
    if (block != nullptr) {
        std::memcpy(&free[sizeClass], block, sizeof(void*));
    }
    return block;
}

ScriptRuntime::Allocator::~Allocator() {
    for (std::size_t c = 0; c < free.size(); ++c) {
        while (void* block = take(c)) {
            std::free(block);
        }
    }
}

namespace {

// The size class of a block of `size` bytes; 0 for blocks too large to keep.
std::size_t sizeClass(std::size_t size) {
    constexpr std::size_t kBytes = 16;
    constexpr std::size_t kClasses = 16;
    return size <= kBytes * kClasses ? (size + kBytes - 1) / kBytes : 0;
}

}  // namespace

void* ScriptRuntime::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& allocator = *static_cast<Allocator*>(ud);
    // Without a block, oldSize tells the kind of object, not a size.
    const std::size_t previous = block != nullptr ? oldSize : 0;
    const std::size_t oldClass = block != nullptr ? sizeClass(oldSize) : 0;
    if (newSize == 0) {
        if (oldClass != 0) {
            allocator.keep(oldClass, block);
        } else {
            std::free(block);
        }
        allocator.used -= previous;
        return nullptr;
    }
    if (allocator.enforce && newSize > previous &&
        allocator.used - previous + newSize > allocator.limit) {
        return nullptr;
    }
    const std::size_t newClass = sizeClass(newSize);
    void* result = nullptr;
    if (block != nullptr && oldClass != 0 && oldClass == newClass) {
        result = block;  // the block already has room for the class
    } else if (newClass != 0) {
        // Small blocks come from the free list or are made with the whole class's size, so
        // that any block of the class can serve any request of it.
        result = allocator.take(newClass);
        if (result == nullptr) {
            result = std::malloc(newClass * Allocator::kClassBytes);
        }
        if (result != nullptr && block != nullptr) {
            std::memcpy(result, block, std::min(previous, newSize));
            allocate(ud, block, oldSize, 0);
            allocator.used += previous;  // the call above took it off; it comes off below
        }
    } else if (oldClass != 0) {
        result = std::malloc(newSize);
        if (result != nullptr) {
            std::memcpy(result, block, std::min(previous, newSize));
            allocator.keep(oldClass, block);
        }
    } else {
        result = std::realloc(block, newSize);
    }
    if (result != nullptr) {
        allocator.used = allocator.used - previous + newSize;
    }
    return result;
}

void ScriptRuntime::countHook(lua_State* L, lua_Debug*) {
    // Coroutines that the script creates inherit the hook, so their instructions count as well.
    ScriptRuntime& runtime = self(L);
    runtime.executed_ += runtime.budgetExceeded_ ? 1 : runtime.hookStep_;
    if (runtime.executed_ < runtime.limits_.instructions) {
        return;
    }
    runtime.budgetExceeded_ = true;
    // From now on every instruction comes here, so a script that catches the error below with
    // pcall cannot go on for long.
    lua_sethook(L, &ScriptRuntime::countHook, LUA_MASKCOUNT, 1);
    if (L == runtime.resuming_ && lua_isyieldable(L)) {
        lua_yield(L, 0);  // inside a hook this returns; the hook must end right after
        return;
    }
    luaL_error(L, "instruction limit reached");
}

ScriptRuntime& ScriptRuntime::self(lua_State* L) {
    return **static_cast<ScriptRuntime**>(lua_getextraspace(L));
}

int ScriptRuntime::apiGetRuntimeState(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(self(L).port_.runtimeState()));
    return 1;
}

int ScriptRuntime::apiGetTcpMaxSpeeds(lua_State* L) {
    const double speeds[] = {self(L).port_.maxLinearVelocity(), kMaxAngularVelocity};
    pushNumbers(L, speeds, 2);
    return 1;
}

int ScriptRuntime::apiGetTcpPose(lua_State* L) {
    const Pose pose = self(L).port_.tcpPose();
    pushNumbers(L, pose.data(), 6);
    return 1;
}

int ScriptRuntime::apiGetTcpSpeed(lua_State* L) {
    const auto v = self(L).port_.tcpVelocity();
    const double speed[] = {v[0], v[1], v[2], 0.0, 0.0, 0.0};
    pushNumbers(L, speed, 6);
    return 1;
}

int ScriptRuntime::apiSetTcpMaxLinearVelocity(lua_State* L) {
    const double velocity = luaL_checknumber(L, 1);
    if (!std::isfinite(velocity) || velocity < 0.0) {
        luaL_argerror(L, 1, "expected a finite velocity >= 0 (m/s)");
    }
    guarded(L, [&] { self(L).port_.setMaxLinearVelocity(velocity); });
    return 0;
}

int ScriptRuntime::apiSpeedFractionCritical1(lua_State* L) {
    luaL_checkany(L, 1);
    const bool critical = lua_toboolean(L, 1) != 0;
    guarded(L, [&] { self(L).port_.speedFractionCritical1(critical); });
    return 0;
}

int ScriptRuntime::apiTextmsg(lua_State* L) {
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        luaL_tolstring(L, i, nullptr);
    }
    lua_concat(L, count);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    guarded(L, [&] { self(L).port_.textmsg(std::string(text, length)); });
    return 0;
}

int ScriptRuntime::apiPoseInverse(lua_State* L) {
    const Pose pose = checkPose(L, 1);
    Pose result{};
    guarded(L, [&] { result = controller::poseInverse(pose); });
    pushNumbers(L, result.data(), 6);
    return 1;
}

int ScriptRuntime::apiPoseTrans(lua_State* L) {
    const Pose a = checkPose(L, 1);
    const Pose b = checkPose(L, 2);
    Pose result{};
    guarded(L, [&] { result = controller::poseTrans(a, b); });
    pushNumbers(L, result.data(), 6);
    return 1;
}

int ScriptRuntime::apiSync(lua_State* L) {
    const ScriptRuntime& runtime = self(L);
    if (runtime.topLevel_) {
        return luaL_error(L,
                          "sync() called by the script's top level; only a script thread may "
                          "wait for the next cycle");
    }
    if (L != runtime.resuming_) {
        return luaL_error(L,
                          "sync() called inside a coroutine of a script thread; only the "
                          "thread itself may wait for the next cycle");
    }
    return lua_yield(L, 0);
}

int ScriptRuntime::apiCancelPoint(lua_State*) { return 0; }

int ScriptRuntime::apiThread(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    std::size_t nameLength = 0;
    const char* name = luaL_optlstring(L, 2, nullptr, &nameLength);
    lua_State* coroutine = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, coroutine, 1);
    // The registry keeps the coroutine alive for as long as the state lives.
    lua_rawsetp(L, LUA_REGISTRYINDEX, coroutine);

    ScriptRuntime& runtime = self(L);
    guarded(L, [&] {
        Thread thread;
        thread.name = name != nullptr ? std::string(name, nameLength)
                                      : "thread " + std::to_string(runtime.threads_.size() + 1);
        thread.coroutine = coroutine;
        runtime.threads_.push_back(std::move(thread));
    });
    lua_pushinteger(L, static_cast<lua_Integer>(runtime.threads_.size()));
    return 1;
}

int ScriptRuntime::apiRun(lua_State* L) {
    ScriptRuntime& runtime = self(L);
    const lua_Integer handle = luaL_checkinteger(L, 1);
    if (handle < 1 || handle > static_cast<lua_Integer>(runtime.threads_.size())) {
        luaL_argerror(L, 1, "not a thread handle");
    }
    Thread& thread = runtime.threads_[static_cast<std::size_t>(handle - 1)];
    if (thread.state != ThreadState::Created) {
        luaL_error(L, "thread '%s' has already been started", thread.name.c_str());
    }
    guarded(L, [&] { runtime.pending_.push_back(static_cast<std::size_t>(handle - 1)); });
    thread.state = ThreadState::Pending;
    return 0;
}

}  // namespace controller
}  // namespace quarvel
