#!/usr/bin/env python3
"""Sorts the leaks that LeakSanitizer reported into the system's own and ours.

    system_leaks.py RULES REPORT_FOLDER [--planted FUNCTION]

The instrumented tests write their sanitizer reports into REPORT_FOLDER (log_path) and leave it
to this program to judge their leaks. LeakSanitizer's own suppressions drop a leak when any
single frame of its stack matches, so that an entry naming a system library or function also
hides every leak of ours made through a call of ours into it. The rules in RULES are stricter:
each names a system library (its file name) or an exported function of one, and lets a leak
through only when that library or function was called by system code, not by ours. Looking from
the allocation outward, only the frames before the first frame of ours count, and of those the
outermost frame of the library or function named: its caller must be a system frame too.

A rule line is one of:

    called-by-system NAME   a frame of the library or function NAME whose caller is system code
    called-by-system NAME from LIBRARY
                            the same, and the call into NAME's library that led to NAME came from
                            the library LIBRARY: walking outward from NAME, the first frame of
                            another library than NAME's is of LIBRARY. A function that hands its
                            caller an object to free (a GIO finishing call handing back an
                            error) is only let through for the one library known to drop it.
    allocator NAME [LIBRARY ...] [except PREFIX ...]
                            the allocation made directly by the library NAME's own allocator,
                            unless a call of ours into NAME, or into one of the LIBRARY named
                            after it, asked for it: the outermost system frame before the first
                            frame of ours (the function our code called) must be of neither.
                            The libraries named after NAME are those that make the objects they
                            hand our code with NAME's allocator. When that frame is one of
                            GLib's generic value, boxed or property calls (g_value_set_boxed,
                            g_boxed_copy, g_object_set...), the function it ran for our code
                            counts instead: the first frame inward of it that is not of GLib's
                            object system. A function whose name starts with a PREFIX named
                            after "except" asks for nothing: it is of an interface of those
                            libraries that hands its caller only objects and texts made by
                            another allocator, which are judged as such.

Every leak that no rule lets through is printed whole, with every other report of the
sanitizers (memory errors, undefined behaviour, a leak check that failed), and the program then
exits with status 1.

With --planted, the reports are those of a program that leaked on purpose in FUNCTION, a function
of ours: every leak with FUNCTION on its stack must be judged ours, and there must be one. The
program then exits with status 0 when that holds and 1 when it does not, and names each planted
leak that a rule let through. FUNCTION "*" stands for every leak of the reports: for a program
whose only leak was made on a thread of the system's own, for our code but with no frame of ours
on its stack.
"""

import os
import re
import sys

# The sanitizers' own allocation functions, in the instrumented program.
ALLOCATORS = re.compile(
    r"^(__interceptor_|__asan_|___interceptor_)?(malloc|calloc|realloc|reallocarray|strdup|strndup|"
    r"posix_memalign|aligned_alloc|memalign|valloc|pvalloc|operator new.*|operator new\[\].*)$")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ *(?P<rest>.*?)(?: \(BuildId: [0-9a-f]+\))?$")
# "in FUNCTION (MODULE+0xOFFSET)", or "(MODULE+0xOFFSET)" for a function without a name.
IN_MODULE = re.compile(r"^(?:in (?P<function>.*) )?\((?P<module>/[^()]+)\+0x[0-9a-f]+\)$")
# "in FUNCTION FILE:LINE:COLUMN", from a program with line tables.
IN_SOURCE = re.compile(r"^in (?P<function>.*) (?P<file>\S+)$")
SYSTEM_PREFIXES = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/")
# GLib's generic calls by which a caller has a value copied, or a property set or read, without
# naming the type's own functions: the type's copy function, or the property handler that copies
# or makes the value, runs below them on the caller's behalf. (Making an object with g_object_new
# is not one of them: what an engine's object keeps in the JavaScript heap as it is made, as a
# script context does, stays the engine's.)
GENERIC_LIBRARY = "libgobject-2.0.so"
GENERIC_CALLS = re.compile(
    r"^g_(value|boxed)_\w+$|"
    r"^g_object_(set|setv|set_valist|set_property|get|getv|get_valist|get_property)$")


class Frame:
    def __init__(self, line):
        match = FRAME.match(line)
        rest = match.group("rest") if match else ""
        self.function = ""
        self.module = ""
        self.system = False
        in_module = IN_MODULE.match(rest)
        in_source = IN_SOURCE.match(rest)
        if in_module:
            self.function = in_module.group("function") or ""
            self.module = in_module.group("module")
            self.system = self.module.startswith(SYSTEM_PREFIXES)
        elif in_source:
            # Our programs are built with whole paths to their sources; the C library's line
            # tables name its files from its own tree.
            self.function = in_source.group("function")
            self.system = not in_source.group("file").startswith("/")
        self.allocator = not self.system and bool(ALLOCATORS.match(self.function))

    def made_in(self, function):
        """True for a frame of the function of ours, whatever its namespace and parameters."""
        return not self.system and re.search(
            r"(^|::)" + re.escape(function) + r"(\(|$)", self.function) is not None

    def in_library(self, library):
        return os.path.basename(self.module).startswith(library)

    def named(self, name):
        return self.function == name or os.path.basename(self.module).startswith(name)


def read_rules(path):
    rules = []
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            kind, name, caller = words[0], words[1] if len(words) > 1 else "", None
            if len(words) == 4 and kind == "called-by-system" and words[2] == "from":
                caller = words[3]
            elif kind == "allocator" and len(words) >= 2 and words[1] != "except":
                libraries, excepted = words[1:], []
                if "except" in libraries:
                    at = libraries.index("except")
                    libraries, excepted = libraries[:at], libraries[at + 1:]
                    if not excepted or "except" in excepted:
                        sys.exit(f"{path}:{number}: not a rule: {line}")
                caller = (libraries, excepted)
            elif len(words) != 2 or kind != "called-by-system":
                sys.exit(f"{path}:{number}: not a rule: {line}")
            rules.append((kind, name, caller))
    return rules


def came_from(frames, index, library):
    """True when, outward from frames[index], the first frame of another module is of library."""
    module = frames[index].module
    for frame in frames[index + 1:]:
        if frame.module != module:
            return frame.system and os.path.basename(frame.module).startswith(library)
    return False


def function_called(inside):
    """The system frame whose function our code asked for, given the system frames before the
    first frame of ours: the outermost one, or, when that is one of GLib's generic calls, the
    first frame inward of it that is not of GLib's object system (the function that the generic
    call ran for our code)."""
    called = inside[-1]
    if called.in_library(GENERIC_LIBRARY) and GENERIC_CALLS.match(called.function):
        for frame in reversed(inside):
            if not frame.in_library(GENERIC_LIBRARY):
                return frame
    return called


def systems_own(stack, rules):
    """True when a rule lets the leak with this stack (innermost frame first) through."""
    frames = [frame for frame in stack if not frame.allocator]
    inside = []
    ours_follow = False
    for frame in frames:
        if not frame.system:
            ours_follow = True
            break
        inside.append(frame)
    for kind, name, caller in rules:
        if kind == "allocator":
            libraries, excepted = caller
            # The function our code called, if a frame of ours follows the system's frames.
            called = function_called(inside) if inside and ours_follow else None
            asked = called is not None and any(called.in_library(library) for library in libraries)
            if asked and any(called.function.startswith(prefix) for prefix in excepted):
                asked = False
            if (inside and len(stack) > len(frames) and inside[0] is frames[0] and
                    inside[0].named(name) and not asked):
                return True
            continue
        # The outermost frame of the library or function counts: the one its callers called. The
        # last system frame before a frame of ours was called by our code.
        matching = [index for index, frame in enumerate(inside) if frame.named(name)]
        called_by_ours = len(inside) - 1 if ours_follow else len(inside)
        if not matching or matching[-1] >= called_by_ours:
            continue
        if caller is None or came_from(frames, matching[-1], caller):
            return True
    return False


def split_reports(text):
    """The leak records of a report, and what else it holds."""
    leaks = []
    other = []
    record = None
    for line in text.splitlines():
        if re.match(r"^(Direct|Indirect) leak of ", line):
            record = [line]
            leaks.append(record)
        elif record is not None and re.match(r"^\s*#\d+ ", line):
            record.append(line)
        else:
            record = None
            other.append(line)
    return leaks, other


def main():
    planted = None
    if len(sys.argv) == 5 and sys.argv[3] == "--planted":
        planted = sys.argv[4]
    elif len(sys.argv) != 3:
        sys.exit(__doc__)
    rules = read_rules(sys.argv[1])
    folder = sys.argv[2]
    ours = 0
    system = 0
    troubles = 0
    planted_ours = 0
    planted_let_through = 0
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8", errors="replace") as report:
            text = report.read()
        leaks, other = split_reports(text)
        # A leak check that failed (its scan could not stop the program's threads, say) has
        # looked at nothing: it is a failure, never a run without leaks.
        if any(re.search(r"ERROR: AddressSanitizer|runtime error:|ERROR: UndefinedBehaviorSanitizer|"
                         r"LeakSanitizer has encountered a fatal error", line) for line in other):
            troubles += 1
            print(f"==== {name}: a sanitizer report")
            print(text)
            continue
        for record in leaks:
            stack = [Frame(line) for line in record[1:]]
            is_planted = planted == "*" or (
                planted is not None and any(frame.made_in(planted) for frame in stack))
            if systems_own(stack, rules):
                system += 1
                if is_planted:
                    planted_let_through += 1
                    print(f"==== {name}: a planted leak that a rule let through")
                    print("\n".join(record))
                continue
            ours += 1
            planted_ours += is_planted
            print(f"==== {name}: a leak of ours")
            print("\n".join(record))
    print(f"{len(names)} reports: {ours} leaks of ours, {system} of the system's own, "
          f"{troubles} other reports")
    if planted is not None:
        print(f"planted by {planted}: {planted_ours} leaks judged ours, {planted_let_through} "
              f"let through")
        return 0 if planted_ours and not planted_let_through and not troubles else 1
    return 1 if ours or troubles else 0


if __name__ == "__main__":
    sys.exit(main())
