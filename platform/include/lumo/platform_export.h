#pragma once

// Symbols of the host's SDK libraries, visible to plug-ins that link against them.
#define LUMO_PLATFORM_EXPORT __attribute__((visibility("default")))
