#pragma once

// Symbols of the math library are part of the plug-in's public ABI: they stay
// visible even though everything else is compiled with hidden visibility.
#define LUMO_ROBOT_MATH_EXPORT __attribute__((visibility("default")))
