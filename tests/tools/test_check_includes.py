#!/usr/bin/env python3
"""The include check on a small tree of its own: two libraries, where `app` links `base`
PUBLIC, and `other` that nobody links. Each case adds one line to a source and says whether
the check passes."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "tools" / "check_includes.py"

# (case, file the line goes into, the line, passes)
CASES = [
    ("own public header", "app/src/app.cpp", '#include "demo/app/app.h"', True),
    ("own private header", "app/src/app.cpp", '#include "app_detail.h"', True),
    ("linked public header", "app/src/app.cpp", '#include "demo/base/base.h"', True),
    ("system header", "app/src/app.cpp", "#include <vector>", True),
    ("header of a library not linked", "app/src/app.cpp", '#include "demo/other/other.h"',
     False),
    ("linked library's private header", "app/src/app.cpp", '#include "base_detail.h"', False),
    ("the way back to a library not linked", "app/src/app.cpp",
     '#include "../../other/include/demo/other/other.h"', False),
    ("header of a user", "base/src/base.cpp", '#include <demo/app/app.h>', False),
    ("a header no library holds", "base/src/stray.h", "// stray", False),
]


def make_tree(root):
    files = {
        "app/include/demo/app/app.h": "",
        "app/src/app_detail.h": "",
        "app/src/app.cpp": '#include "demo/app/app.h"\n',
        "base/include/demo/base/base.h": "",
        "base/src/base_detail.h": "",
        "base/src/base.cpp": '#include "demo/base/base.h"\n',
        "other/include/demo/other/other.h": "",
        "other/src/other.cpp": "",
    }
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    lines = []
    for library in ("app", "base", "other"):
        lines += [f"library {library} {root / library}",
                  f"public {library} {root / library / 'include'}",
                  f"private {library} {root / library / 'src'}"]
    lines += ["links app base", "exports app base"]
    for library in ("app", "base"):
        lines.append(f"checked {library} {root / library}")
        for name in files:
            if name.startswith(library + "/"):
                lines.append(f"source {library} {root / name}")
    (root / "links").write_text("\n".join(lines) + "\n")


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for case, name, line, passes in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as scratch:
                root = Path(scratch)
                make_tree(root)
                with open(root / name, "a") as source:
                    source.write(line + "\n")
                run = subprocess.run([sys.executable, str(CHECK), str(root / "links")],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
