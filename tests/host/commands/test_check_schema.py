#!/usr/bin/env python3
"""`pendant check --format json` against its installed schema: the examples' reports (holding
and failing) of random approaches and of the example program, and the documents written for bad
input and for a report that cannot be written."""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def main():
    pendant, source = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "host/simulation/check.schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    examples = os.path.join(source, "examples")
    missing = os.path.join(tempfile.mkdtemp(), "no folder", "report.xml")
    cases = [
        (["--installation", f"{examples}/installation.json"], 1),
        (["--installation", f"{examples}/approach_installation.json"], None),
        (["--installation", f"{examples}/approach_installation.json", "--deceleration", "0.5"], 1),
        (["--installation", f"{examples}/approach_installation.json", "--seed", "x"], 2),
        (["--installation", f"{examples}/approach_installation.json", "--junit", missing], 2),
        (["--installation", f"{examples}/missing.json"], 2),
        (["--installation", f"{examples}/approach.json"], 2),
        (["--installation", f"{examples}/approach_installation.json", "--bogus", "1"], 2),
        (["--installation", f"{examples}/approach_installation.json",
          "--program", f"{examples}/approach.json"], None),
        (["--installation", f"{examples}/approach_installation.json",
          "--program", f"{examples}/approach.json", "--program", f"{examples}/approach.json",
          "--deceleration", "0.5"], 1),
        (["--installation", f"{examples}/installation.json",
          "--program", f"{examples}/approach.json"], None),
        (["--installation", f"{examples}/approach_installation.json",
          "--program", f"{examples}/missing.json"], 2),
        (["--installation", f"{examples}/approach_installation.json",
          "--program", f"{examples}/approach.json", "--junit", missing], 2),
    ]
    failures = 0
    for args, status in cases:
        # The programs' check takes no approaches.
        approaches = [] if "--program" in args else ["--approaches", "40"]
        run = subprocess.run([pendant, "check", "--format", "json"] + approaches + args,
                             capture_output=True, text=True, check=False)
        label = " ".join(args)
        try:
            document = json.loads(run.stdout)
        except json.JSONDecodeError as e:
            print(f"FAIL {label}: standard output is not one JSON document: {e}\n{run.stdout}")
            failures += 1
            continue
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        for error in errors:
            print(f"FAIL {label}: {list(error.path)}: {error.message}")
        failures += len(errors)
        if document.get("exit_status") != run.returncode:
            print(f"FAIL {label}: exit_status {document.get('exit_status')}, "
                  f"the process exited {run.returncode}")
            failures += 1
        if status is not None and run.returncode != status:
            print(f"FAIL {label}: exit status {run.returncode}, expected {status}\n{run.stderr}")
            failures += 1
    # A report that breaks the schema is told apart: the validator is not a formality.
    broken = {"schema_version": 1, "error": "x", "exit_status": 0}
    if validator.is_valid(broken):
        print("FAIL an error document with exit status 0 passed the schema")
        failures += 1
    # A program's zone that failed without a cause.
    run = subprocess.run([pendant, "check", "--format", "json", "--deceleration", "0.5",
                          "--installation", f"{examples}/approach_installation.json",
                          "--program", f"{examples}/approach.json"],
                         capture_output=True, text=True, check=False)
    document = json.loads(run.stdout)
    failed = [zone for program in document["programs"] for each in program["runs"]
              for zone in each["zones"] if zone["failed"]]
    if not failed:
        print("FAIL the softer robot's program check failed no zone")
        failures += 1
    for zone in failed:
        zone["causes"] = []
    if validator.is_valid(document):
        print("FAIL a program's failed zone without a cause passed the schema")
        failures += 1
    print(f"{len(cases)} reports validated, {failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
