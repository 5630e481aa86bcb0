#!/usr/bin/env python3
"""Fails when a target's sources include a header of a library the target does not link.

usage: check_includes.py LINKS_FILE

LINKS_FILE is the link graph CMake writes (cmake/QuarvelIncludeCheck.cmake says its lines).
A checked target may include the headers of:
  - itself, public or private;
  - every library it links, PUBLIC or PRIVATE, and what those link PUBLIC, on and on;
but only their public headers (those under a directory they export).
Every #include of a checked source is looked up as the compiler would (a quoted name first
beside the including file), then in every include directory of the project, so that a header
the target cannot reach is named with the library it belongs to. Names found nowhere in the
project (Qt, the standard library) are not checked. Every C++ file in a checked target's
folder must also be one of a checked target's sources, so that no file escapes the check.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
CPP_SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}


def read_graph(path):
    graph = {
        "folder": {},
        "public": defaultdict(list),
        "private": defaultdict(list),
        "links": defaultdict(list),
        "exports": defaultdict(list),
        "checked": {},
        "sources": defaultdict(list),
    }
    for line in Path(path).read_text().splitlines():
        if not line.strip():
            continue
        kind, name, value = line.split(" ", 2)
        if kind == "library":
            graph["folder"][name] = Path(value)
        elif kind == "checked":
            graph["checked"][name] = Path(value)
        elif kind == "source":
            graph["sources"][name].append(Path(value))
        elif kind in ("public", "private"):
            graph[kind][name].append(Path(value))
        elif kind in ("links", "exports"):
            graph[kind][name].append(value)
        else:
            raise SystemExit(f"{path}: unknown line {line!r}")
    return graph


def reachable(graph, target):
    """The libraries whose headers the target may include: itself, what it links, and what
    those export, transitively."""
    seen = {target}
    todo = list(graph["links"][target])
    while todo:
        library = todo.pop()
        if library not in seen:
            seen.add(library)
            todo.extend(graph["exports"][library])
    return seen


def within(path, directory):
    try:
        path.relative_to(directory)
        return True
    except ValueError:
        return False


def owner(graph, header):
    """The library whose folder holds the header (the innermost one), or None."""
    best = None
    for library, folder in graph["folder"].items():
        if within(header, folder) and (best is None or
                                       len(folder.parts) > len(graph["folder"][best].parts)):
            best = library
    return best


def resolve(graph, source, quoted, name, search):
    candidates = ([source.parent] if quoted else []) + search
    for directory in candidates:
        found = directory / name
        if found.is_file():
            return found.resolve()
    return None


def main():
    graph = read_graph(sys.argv[1])
    every_dir = [d for library in graph["folder"]
                 for d in graph["public"][library] + graph["private"][library]]
    problems = []
    listed = {source.resolve() for sources in graph["sources"].values() for source in sources}
    for target, folder in sorted(graph["checked"].items()):
        allowed = reachable(graph, target)
        # The directories the compiler searches for this target first, then all the others.
        own = graph["private"][target] + [d for library in sorted(allowed)
                                         for d in graph["public"][library]]
        search = own + [d for d in every_dir if d not in own]
        for source in graph["sources"][target]:
            if source.suffix not in CPP_SUFFIXES or not source.is_file():
                continue
            text = source.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                quoted, name = match.group(1) == '"', match.group(2)
                header = resolve(graph, source, quoted, name, search)
                if header is None:
                    continue
                library = owner(graph, header)
                if library is None or library == target:
                    continue
                line = text.count("\n", 0, match.start()) + 1
                where = f"{source}:{line}: {target} includes {name}"
                if library not in allowed:
                    problems.append(f"{where}, a header of {library}, which it does not link")
                elif not any(within(header, d) for d in graph["public"][library]):
                    problems.append(f"{where}, a private header of {library}")
        for path in sorted(folder.rglob("*")):
            if path.suffix in CPP_SUFFIXES and path.resolve() not in listed:
                problems.append(f"{path}: in the folder of {target} but no checked target's "
                                "source")
        print(f"{target}: may include {', '.join(sorted(allowed - {target}))}")
    for problem in problems:
        print(problem)
    if problems:
        print("Include only headers of libraries the target links (target_link_libraries), "
              "or link the library.")
        return 1
    print(f"{len(graph['checked'])} targets include only what they link")
    return 0


if __name__ == "__main__":
    sys.exit(main())
