#!/usr/bin/env python3
"""Reads how the rooms of src/ tie to each other and holds it against the map.

Each #include of a header that another room holds, and each library or dependency that a room's
CMakeLists.txt names from another room, is a tie from the one room to the other. Every tie must
be in the "Uses" column of docs/map.md's table, every room there must be one of src/, every use
the table names must be a tie the tree has, and no room may reach back to itself through others.

Usage: rooms.py [SOURCE_TREE] [--list]   (--list: print every tie and where it is made)
Exit status: 0 when the tree and the map agree, 1 otherwise (each fault on a line of its own).
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
TARGET = re.compile(r'\badd_(?:library|executable)\(\s*([\w-]+)')
TIES = re.compile(r'\b(?:target_link_libraries|add_dependencies)\(([^)]*)\)', re.S)
MAP_ROW = re.compile(r'^\| `src/(\w+)` \|[^|]*\|([^|]*)\|', re.M)


def room_files(src, room):
    for folder, _, names in os.walk(os.path.join(src, room)):
        for name in sorted(names):
            yield os.path.join(folder, name)


def read_ties(tree):
    """The rooms, and each tie as {(from, to): [where it is made]}."""
    src = os.path.join(tree, "src")
    rooms = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    holders = defaultdict(set)  # a header's name -> the rooms that hold one of that name
    for room in rooms:
        for path in room_files(src, room):
            name = os.path.basename(path)
            if name.endswith(".h.in"):  # a header that CMake writes from this one
                name = name[:-3]
            if name.endswith(".h"):
                holders[name].add(room)
    ties = defaultdict(list)
    faults = []
    targets = {}
    link_lists = []
    for room in rooms:
        for path in room_files(src, room):
            where = os.path.relpath(path, tree)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if os.path.basename(path) == "CMakeLists.txt":
                for target in TARGET.findall(text):
                    targets[target] = room
                for words in TIES.findall(text):
                    link_lists.append((room, where, words.split()))
                continue
            if not path.endswith((".cpp", ".h", ".h.in")):
                continue
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, header = match.groups()
                # <sys/random.h> and the like are the system's, whatever a room calls its own.
                if bracket == "<" and "/" in header:
                    continue
                owners = holders.get(os.path.basename(header), set())
                if len(owners) > 1:
                    faults.append(f"{where}:{number}: {header} is held by {sorted(owners)}")
                for owner in owners - {room}:
                    ties[(room, owner)].append(f"{where}:{number} includes {header}")
    for room, where, words in link_lists:
        user = words[0]
        for word in words[1:]:
            owner = targets.get(word)
            if owner is not None and owner != room:
                ties[(room, owner)].append(f"{where}: {user} uses {word}")
    return rooms, ties, faults


def read_map(tree):
    """docs/map.md's table as {room: the rooms it uses}, in the table's order."""
    with open(os.path.join(tree, "docs", "map.md"), encoding="utf-8") as f:
        text = f.read()
    uses = {}
    for room, column in MAP_ROW.findall(text):
        named = set(re.findall(r"`(\w+)`", column))
        # "all of the above but `x`": the rooms of the rows before it, less those named
        uses[room] = set(uses) - named if "all of the above" in column else named
    return uses


def cycles(rooms, ties):
    graph = defaultdict(set)
    for user, used in ties:
        graph[user].add(used)
    found, state = [], {}

    def visit(room, path):
        state[room] = "open"
        for used in sorted(graph[room]):
            if state.get(used) == "open":
                found.append(path[path.index(used):] + [used] if used in path else [room, used])
            elif used not in state:
                visit(used, path + [used])
        state[room] = "done"
    for room in rooms:
        if room not in state:
            visit(room, [room])
    return found


def main(argv):
    tree = next((a for a in argv[1:] if not a.startswith("--")), ".")
    rooms, ties, faults = read_ties(tree)
    uses = read_map(tree)
    if "--list" in argv:
        for (user, used), places in sorted(ties.items()):
            print(f"{user} -> {used}")
            for place in places:
                print(f"    {place}")
    for room in rooms:
        if room not in uses:
            faults.append(f"src/{room} is not in docs/map.md's table")
    for room in uses:
        if room not in rooms:
            faults.append(f"docs/map.md names src/{room}, which is not there")
    for (user, used), places in sorted(ties.items()):
        if used not in uses.get(user, set()):
            faults.append(f"src/{user} uses src/{used}, which docs/map.md does not say: {places[0]}")
    for user, named in sorted(uses.items()):
        for used in sorted(named - {u for (r, u) in ties if r == user}):
            faults.append(f"docs/map.md says src/{user} uses src/{used}, which it does not")
    for cycle in cycles(rooms, ties):
        faults.append("a tie runs back: " + " -> ".join(cycle))
    for fault in faults:
        print(f"FAULT: {fault}")
    count = len(ties)
    print(f"{len(rooms)} rooms, {count} ties between them: "
          + ("as docs/map.md says" if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
