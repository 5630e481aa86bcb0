#pragma once

namespace quarvel {
namespace host {

// Prepares the process for Qt before the application object exists, for `pendant` and
// `pendant-window`, so that a command prints only its own output on any machine:
// - without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) Qt's offscreen platform;
// - without XDG_RUNTIME_DIR (a CI runner, a root shell: no desktop login), the private runtime
//   directory Qt would fall back to, <temp>/runtime-<user>, created with mode 0700 when missing
//   and set as XDG_RUNTIME_DIR; when it exists but belongs to another user or is no directory,
//   nothing is set and Qt's own warning about it stands;
// - the offscreen platform's note that it cannot propagate size hints is dropped; every other
//   message goes on to the handler installed before.
// Changes the process environment; call once, first thing in main.
void prepareProgramEnvironment();

}  // namespace host
}  // namespace quarvel
