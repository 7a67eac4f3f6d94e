#!/usr/bin/env python3
"""Compiles each target's units as one, for their syntax only, and fails on any error.

    unity_clashes.py COMPILE_COMMANDS

COMPILE_COMMANDS is the compile_commands.json of a build configured with
-DCMAKE_UNITY_BUILD_BATCH_SIZE=0, where every target's C++ units are included into one unity
file of that target. The default build compiles them eight at a time, and which units share a
batch depends on the files a folder holds: two helpers of the same name in unnamed namespaces
of two units compile there only as long as the batches keep them apart, and break the build
when a file is added or removed somewhere else. Here every unit of a target meets every other,
so such a clash fails now. Targets of eight units or fewer are left out: the default build
already compiles each of them as one.

The compiler's front end finds every clash of names, so the units are compiled for their syntax
only (-fsyntax-only), without generating or optimising code; as many run at once as there are
processors. Prints the compiler's report of each failed target, and exits 1 when any failed.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

UNITY_FILE = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
# The largest batch of the default build (CMake's default, which the project keeps).
DEFAULT_BATCH = 8


def units_of(path):
    with open(path, encoding="utf-8") as unity:
        return sum(1 for line in unity if line.startswith("#include"))


def check(entry):
    command = shlex.split(entry["command"]) + ["-fsyntax-only"]
    done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as commands:
        entries = [
            entry for entry in json.load(commands)
            if UNITY_FILE.search(entry["file"]) and units_of(entry["file"]) > DEFAULT_BATCH
        ]
    if not entries:
        sys.exit("no target of more than %d units was found in %s" % (DEFAULT_BATCH, sys.argv[1]))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        for path, status, report in pool.map(check, entries):
            target = path.split("/CMakeFiles/")[-1].split("/Unity/")[0]
            print("%s: %d units, %s" % (target, units_of(path), "failed" if status else "ok"))
            if status:
                print(report)
                failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
