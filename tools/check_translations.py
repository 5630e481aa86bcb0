#!/usr/bin/env python3
"""Fails when a catalogue does not cover the texts of its sources.

usage: check_translations.py LUPDATE CATALOGUE.ts -- LUPDATE_ARGUMENTS...

Runs lupdate with the arguments (source directories, include paths) on a copy of the
catalogue, as the `translations` target does, and reports:
  - a text of the sources with no translation, or one lupdate left unfinished;
  - a translation that drops or adds a %N placeholder, or the & of a menu accelerator;
  - a catalogue that is not what lupdate makes from the sources (texts removed or changed):
    run `cmake --build build --target translations` and translate what it adds.
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def messages(path):
    root = ET.parse(path).getroot()
    for context in root.findall("context"):
        name = context.findtext("name")
        for message in context.findall("message"):
            comment = message.find("comment")
            key = (name, message.findtext("source"), comment.text if comment is not None else "")
            yield key, message.find("translation")


def describe(key):
    context, source, comment = key
    return f"{context} / {source!r}" + (f" ({comment})" if comment else "")


def main():
    lupdate, catalogue = sys.argv[1], Path(sys.argv[2])
    arguments = sys.argv[sys.argv.index("--") + 1:]
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        fresh = Path(scratch) / catalogue.name
        shutil.copyfile(catalogue, fresh)
        subprocess.run([lupdate, "-no-obsolete", "-locations", "none", "-extensions",
                        "cpp,h,ui", *arguments, "-ts", str(fresh)], check=True,
                       stdout=subprocess.DEVNULL)
        committed = dict(messages(catalogue))
        for key, translation in messages(fresh):
            text = translation.text or ""
            if key not in committed:
                problems.append(f"not in the catalogue: {describe(key)}")
            elif translation.get("type") in ("unfinished", "vanished", "obsolete") or not text:
                problems.append(f"no finished translation: {describe(key)}")
            else:
                source = key[1]
                if sorted(re.findall(r"%\d", source)) != sorted(re.findall(r"%\d", text)):
                    problems.append(f"placeholders differ: {describe(key)} -> {text!r}")
                if ("&" in source) != ("&" in text):
                    problems.append(f"accelerator differs: {describe(key)} -> {text!r}")
        stale = set(committed) - {key for key, _ in messages(fresh)}
        for key in sorted(stale):
            problems.append(f"no longer in the sources: {describe(key)}")
    for problem in problems:
        print(f"{catalogue.name}: {problem}")
    if problems:
        print("Refresh with `cmake --build build --target translations`, then translate.")
        return 1
    print(f"{catalogue.name}: every text of the sources is translated")
    return 0


if __name__ == "__main__":
    sys.exit(main())
