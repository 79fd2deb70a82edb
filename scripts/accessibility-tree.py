#!/usr/bin/python3
"""Dumps the accessible tree of a running Tessaly window as a screen reader
reads it over AT-SPI (pyatspi), and checks that the week's drawn items are
in it with their names, roles, states and actions.

Run by scripts/check-accessibility inside a D-Bus session with an AT-SPI
bus; prints the tree, then one line per check, and exits 1 when a check
fails or the application is not found.
"""

import re
import sys
import time

import pyatspi

SHOWN = {pyatspi.STATE_SELECTED: "selected", pyatspi.STATE_FOCUSED: "focused",
         pyatspi.STATE_FOCUSABLE: "focusable", pyatspi.STATE_CHECKED: "checked",
         pyatspi.STATE_EXPANDED: "expanded", pyatspi.STATE_SELECTABLE: "selectable"}


def application(name, wait):
    """The first application whose name holds `name`, waiting for it."""
    end = time.time() + wait
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and name.lower() in (app.name or "").lower():
                return app
        time.sleep(0.5)
    return None


def describe(node):
    states = node.getState()
    shown = [word for state, word in SHOWN.items() if states.contains(state)]
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    text = f'{node.getRoleName()} "{node.name}"'
    if node.description:
        text += f' ({node.description})'
    if shown:
        text += " [" + " ".join(shown) + "]"
    if actions:
        text += " {" + ", ".join(actions) + "}"
    return text


def walk(node, depth, out, seen):
    """Every node under `node` (depth first), each once."""
    if node is None or depth > 60:
        return
    key = (node.path if hasattr(node, "path") else id(node))
    if key in seen:
        return
    seen.add(key)
    out.append((depth, node))
    for child in node:
        walk(child, depth + 1, out, seen)


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "Tessaly"
    app = application(name, 30)
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print(f"no application named {name} on the AT-SPI bus (there: {names})")
        return 1
    nodes = []
    walk(app, 0, nodes, set())
    for depth, node in nodes:
        print("  " * depth + describe(node))

    def having(role, pattern=None, state=None):
        found = []
        for _, node in nodes:
            if node.getRoleName() != role:
                continue
            if pattern and not re.search(pattern, node.name or ""):
                continue
            if state is not None and not node.getState().contains(state):
                continue
            found.append(node)
        return found

    def actions(node):
        try:
            action = node.queryAction()
            return [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            return []

    events = having("push button", r"、\d+月\d+日\(.\) \d+:\d\d–\d+:\d\d")
    checks = [
        ("the week's event blocks are buttons named by title, day and time", len(events) >= 10),
        ("an event block can be pressed", bool(events) and "Press" in actions(events[0])),
        ("seven day titles, today's among them", len(having("table column header", r"^\d{4}年\d+月\d+日 .曜日")) == 7
         and len(having("table column header", r"、今日")) == 1),
        ("the small month's 42 days are buttons", len(having("push button", r"^\d{4}年\d+月\d+日 .曜日")) == 42),
        ("the small month's title is a heading", len(having("heading", r"^\d{4}年\d+月$")) == 1),
        ("the calendar toggles are check boxes", len(having("check box")) >= 1),
        ("the two tabs are page tabs, one selected",
         len(having("page tab")) == 2 and len(having("page tab", None, pyatspi.STATE_SELECTED)) == 1),
        ("the all-day chips are buttons", len(having("push button", r"、\d+月\d+日\(.\) 終日$")) >= 1),
    ]
    failed = 0
    for what, ok in checks:
        print(("ok   " if ok else "FAIL ") + what)
        failed += 0 if ok else 1
    print(f"{len(nodes)} accessible objects, {failed} checks failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
