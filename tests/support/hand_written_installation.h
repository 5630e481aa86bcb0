#pragma once

// An installation as a person writes it, in the layout the pendant saves: a frame without
// a pose, integers in a pose, a frame's flag given and the others left out, no unit, and a
// member the pendant does not know. Shared by the tests of saving it unchanged.
namespace hand_written {

inline const char* kInstallation = R"({
  "comment": "cell 4",
  "features": [
    {
      "name": "Base"
    },
    {
      "joggable": false,
      "name": "Table",
      "pose": [
        0.5,
        0.1,
        0,
        0,
        0,
        0.3
      ]
    }
  ],
  "nodes": {
    "Reduce": {
      "cubes": "[]"
    }
  }
}
)";

}  // namespace hand_written
