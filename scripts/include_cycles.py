#!/usr/bin/env python3
"""Fails when an #include between top-level folders closes a cycle.

Every quoted include whose first path part names a top-level folder of the
tree is an edge from the including file's top-level folder to that folder.
Test code (tests/ folders, testsupport/, bench/) sits above everything and is
left out. On a cycle the script prints it, with one include line per edge,
and exits with 1.

    include_cycles.py [ROOT]      check the tree at ROOT (default: the repository)
    include_cycles.py --self-test check that a made-up cycle is found
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SKIP_DIRS = {"tests", ".git"}
TEST_FOLDERS = {"testsupport", "bench"}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp")


def folders(root):
    return {d for d in os.listdir(root)
            if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")
            and not d.startswith("build") and d not in TEST_FOLDERS}


def edges(root):
    tops = folders(root)
    found = {}
    for top in sorted(tops):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for name in sorted(filenames):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="latin-1") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/")[0]
                        if target in tops and target != top:
                            where = "%s:%d: %s" % (os.path.relpath(path, root), number, m.group(1))
                            found.setdefault(top, {}).setdefault(target, where)
    return found


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, {})):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if state.get(nxt) is None:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if state.get(node) is None:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def check(root):
    graph = edges(root)
    cycle = find_cycle(graph)
    if cycle is None:
        return True
    print("Include cycle between top-level folders: " + " -> ".join(cycle))
    for a, b in zip(cycle, cycle[1:]):
        print("  " + graph[a][b])
    return False


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        write("low/a.h", '#pragma once\n')
        write("high/b.h", '#include "low/a.h"\n')
        write("low/tests/t.cpp", '#include "high/b.h"\n')
        if not check(root):
            print("self-test: a test including a higher folder was taken for a cycle")
            return False
        write("low/c.cpp", '#include "high/b.h"\n')
        if check(root):
            print("self-test: the cycle low -> high -> low was not found")
            return False
    return True


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sys.exit(0 if check(top) else 1)
