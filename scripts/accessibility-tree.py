#!/usr/bin/python3
"""Dumps the accessible tree of a running Tessaly window as a screen reader
reads it over AT-SPI (pyatspi), and checks that the week's drawn items are
in it with their names, roles, states and actions. With --focus-paths it
presses keys through the X server instead and checks where the focus goes
(the search results, the settings window opened again).

With --keys-week, --keys-due-editor or --keys-chips it instead walks the
window with the keyboard alone (keys pressed on the display through
AT-SPI), following the focus as a screen reader hears it: the week's events
and the small month by their arrows, the due editor's search, rows and
days, or the event editor's day and time chips and their popups.

Run by scripts/check-accessibility inside a D-Bus session with an AT-SPI
bus; prints the tree (or the walk), then one line per check, and exits 1
when a check fails or the application is not found.
"""

import datetime
import re
import sys
import time

import pyatspi
from gi.repository import GLib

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


# Focus paths: keys through the X server, the tree after each ---------------------------
#
# Run with --focus-paths against tests/shots/FocusPathsShot (the whole
# application, its menus and settings window): the search results after
# Ctrl+F and a word, walked with Tab, Return and the arrows, and the settings
# window opened again after Ctrl+W.

class Keyboard:
    """Key presses through the X server (XTEST), to the window that has the
    X input focus, as a user's keys arrive."""

    ALIASES = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}

    def __init__(self):
        import ctypes
        import ctypes.util
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)

    def press(self, *combos, pause=0.2):
        """Each combo ("ctrl+f", "Tab", "o") pressed and released in turn."""
        for combo in combos:
            names = [self.ALIASES.get(n, n) for n in combo.split("+")]
            codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(n.encode())) for n in names]
            for code in codes:
                self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
            for code in reversed(codes):
                self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
            self.x11.XFlush(self.display)
            time.sleep(pause)


# The keyboard alone ---------------------------------------------------------------

KEYS = {"Tab": 0xff09, "Return": 0xff0d, "space": 0x20, "Left": 0xff51, "Up": 0xff52,
        "Right": 0xff53, "Down": 0xff54, "Page_Up": 0xff55, "Page_Down": 0xff56, "Escape": 0xff1b}


class Focus:
    """The object that has the focus, as the screen reader is told of it
    (object:state-changed:focused)."""

    def __init__(self):
        self.node = None
        pyatspi.Registry.registerEventListener(self.changed, "object:state-changed:focused")

    def changed(self, event):
        if event.detail1:
            self.node = event.source

    def pump(self, seconds=0.4):
        end = time.time() + seconds
        context = GLib.MainContext.default()
        while time.time() < end:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def press(self, key):
        pyatspi.Registry.generateKeyboardEvent(KEYS[key], None, pyatspi.KEY_SYM)
        self.pump()
        return self.node


def named(node):
    return (node.name or "") if node is not None else ""


def has_state(node, state):
    return node is not None and node.getState().contains(state)


def parent_name(node):
    try:
        return named(node.parent)
    except Exception:
        return ""


def day_of(text):
    """The date in a day's name ("2026年12月9日 水曜日…"), or None."""
    found = re.match(r"^(\d{4})年(\d+)月(\d+)日", text or "")
    return datetime.date(*map(int, found.groups())) if found else None


def event_day(text):
    """The month and day in an event's name ("朝会、12月9日(水) 9:00–9:30")."""
    found = re.search(r"、(\d+)月(\d+)日\(", text or "")
    return (int(found.group(1)), int(found.group(2))) if found else None


def tab_to(focus, found, most=60):
    """Tab until the focus is on a node that `found` accepts."""
    for _ in range(most):
        node = focus.press("Tab")
        if node is not None and found(node):
            return node
    return None


class Heard:
    """What the screen reader was told of a node when it got the focus."""

    def __init__(self, node):
        self.name = named(node)
        self.role = node.getRoleName() if node is not None else ""
        self.focused = has_state(node, pyatspi.STATE_FOCUSED)
        self.selected = has_state(node, pyatspi.STATE_SELECTED)
        self.text = describe(node) if node is not None else "nothing"


def summed(checks):
    """Prints one line per check and their count; 1 when one failed."""
    failed = report(checks)
    print(f"{len(checks)} checks, {failed} failed")
    return 1 if failed else 0


def walk_the_week(app):
    """Tab to the week's events, walk them by arrows, then the small month."""
    focus = Focus()
    checks = []
    first = Heard(tab_to(focus, lambda n: parent_name(n) in ("週の予定", "終日")))
    print(f"Tab to the events: {first.text}")
    checks.append(("Tab reaches the week's events", first.role == "push button" and first.focused))
    heard = {}
    for step, key in enumerate(["Down", "Down", "Right", "Left"]):
        heard[step] = Heard(focus.press(key))
        print(f"{key}: {heard[step].text}")
    day = event_day(first.name)
    down = heard[1]
    checks.append(("↓ moves to another event of the same day, focused and selected",
                   down.name != first.name and event_day(down.name) == day and down.selected and down.focused))
    checks.append(("→ moves to an event of a later day, ← back to that day",
                   day is not None and event_day(heard[2].name) is not None
                   and event_day(heard[2].name) > event_day(down.name)
                   and event_day(heard[3].name) == event_day(down.name) and heard[3].focused))

    mini = Heard(tab_to(focus, lambda n: parent_name(n) == "小さな月" and day_of(named(n)) is not None))
    print(f"Tab to the small month: {mini.text}")
    checks.append(("Tab reaches the small month's days, after its chevrons",
                   mini.role == "push button" and mini.focused and day_of(mini.name) is not None))
    start = day_of(mini.name)
    right = Heard(focus.press("Right"))
    down = Heard(focus.press("Down"))
    print(f"Right: {right.text}; Down: {down.text}")
    checks.append(("→ and ↓ move a day and a week", start is not None
                   and day_of(right.name) == start + datetime.timedelta(days=1)
                   and day_of(down.name) == start + datetime.timedelta(days=8) and down.focused))
    target = day_of(Heard(focus.press("Page_Down")).name)
    focus.press("Return")
    titles = [named(n) for n in app_nodes(app) if n.getRoleName() == "table column header"
              and day_of(named(n)) is not None]
    print(f"Page_Down to {target}, Return: the titles {titles}")
    checks.append(("Page Down turns the month, Return shows that day's week",
                   target is not None and start is not None and target.month != start.month
                   and any(day_of(t) == target for t in titles)))
    return summed(checks)


def walk_the_due_editor(app):
    """Down from the search into the rows, Return onto the days, arrows."""
    focus = Focus()
    checks = []
    nodes = app_nodes(app)
    dialogs = [n for n in nodes if n.getRoleName() == "dialog" and named(n) == "期日"]
    checks.append(("the editor is a dialog named 期日", len(dialogs) == 1))
    fields = [n for n in nodes if named(n) == "期日を付けるイシューを探す"]
    checks.append(("the search field is named by its purpose, and has the focus",
                   len(fields) == 1 and has_state(fields[0], pyatspi.STATE_FOCUSED)))
    rows = [n for n in nodes if n.getRoleName() == "list item"]
    checks.append(("the candidates are list items named by title, repository and number",
                   len(rows) >= 2 and all(re.search(r"、\S+/\S+#\d+$", named(r)) for r in rows)))
    one = Heard(focus.press("Down"))
    two = Heard(focus.press("Down"))
    print(f"Down: {one.text}; Down: {two.text}")
    checks.append(("↓ from the field goes into the rows, ↓ again to the next",
                   one.role == "list item" and one.focused and two.role == "list item" and two.focused
                   and one.name != two.name))
    day = Heard(focus.press("Return"))
    print(f"Return: {day.text}")
    picked = day_of(day.name)
    checks.append(("Return chooses the row: the picked day has the focus",
                   picked is not None and day.role == "push button" and day.selected and day.focused))
    headings = [n for n in app_nodes(app) if n.getRoleName() == "heading" and re.match(r"^\d{4}年\d+月$", named(n))]
    checks.append(("the month's title is a heading", len(headings) == 1))
    right = Heard(focus.press("Right"))
    week = Heard(focus.press("Down"))
    print(f"Right: {right.text}; Down: {week.text}")
    checks.append(("→ moves and picks the next day", picked is not None
                   and day_of(right.name) == picked + datetime.timedelta(days=1) and right.selected))
    checks.append(("↓ moves a week", picked is not None and day_of(week.name) == picked + datetime.timedelta(days=8)
                   and week.selected and week.focused))
    return summed(checks)


def chip_day(text):
    """The month and day a day chip shows ("開始日 12月9日(水)")."""
    found = re.search(r"(\d+)月(\d+)日\(", text or "")
    return (int(found.group(1)), int(found.group(2))) if found else None


def walk_the_chips(app):
    """The event editor by the keyboard: its day chip's month and its time
    chip's list, opened, walked, picked and closed."""
    focus = Focus()
    checks = []
    button = Heard(tab_to(focus, lambda n: named(n) == "新しい予定"))
    print(f"Tab to the new event button: {button.text}")
    title = Heard(focus.press("space"))
    print(f"Space: {title.text}")
    chip = Heard(tab_to(focus, lambda n: named(n).startswith("開始日 ")))
    print(f"Tab to the start day chip: {chip.text}")
    checks.append(("Tab reaches the start day chip", chip.role == "push button" and chip.focused))
    day = Heard(focus.press("space"))
    print(f"Space: {day.text}")
    start = chip_day(chip.name)
    checks.append(("Space opens the month with the keyboard on the chip's day",
                   day.role == "push button" and day.focused and day_of(day.name) is not None
                   and (day_of(day.name).month, day_of(day.name).day) == start))
    right = Heard(focus.press("Right"))
    print(f"Right: {right.text}")
    back = Heard(focus.press("Return"))
    print(f"Return: {back.text}")
    picked = day_of(right.name)
    checks.append(("→ moves a day, Return picks it and the keyboard is back on the chip, moved",
                   picked is not None and day_of(day.name) is not None
                   and picked == day_of(day.name) + datetime.timedelta(days=1)
                   and back.name.startswith("開始日 ") and chip_day(back.name) == (picked.month, picked.day)
                   and back.focused))
    again = Heard(focus.press("space"))
    left = Heard(focus.press("Left"))
    closed = Heard(focus.press("Escape"))
    print(f"Space: {again.text}; Left: {left.text}; Escape: {closed.text}")
    checks.append(("Escape closes the month only, the keyboard on the chip, nothing picked",
                   again.role == "push button" and left.focused and closed.name == back.name and closed.focused))

    end = Heard(tab_to(focus, lambda n: named(n).startswith("終了時刻 ")))
    field = Heard(focus.press("space"))
    print(f"Tab to the end time chip: {end.text}; Space: {field.text}")
    checks.append(("Space on the time chip puts the keyboard in its field, named",
                   field.name == "時刻を入れる" and field.focused))
    one = Heard(focus.press("Down"))
    two = Heard(focus.press("Down"))
    print(f"Down: {one.text}; Down: {two.text}")
    checks.append(("↓ goes into the times, read with the length, ↓ again to the next",
                   one.role == "list item" and one.focused and "、" in one.name
                   and two.role == "list item" and two.focused and two.name != one.name))
    chosen = Heard(focus.press("Return"))
    print(f"Return: {chosen.text}")
    checks.append(("Return picks the time: the keyboard back on the chip, moved",
                   chosen.name.startswith("終了時刻 " + two.name.split("、")[0]) and chosen.focused))

    reminder = Heard(tab_to(focus, lambda n: named(n).startswith("いつもの（")))
    entry = Heard(focus.press("space"))
    print(f"Tab to the reminder menu: {reminder.text}; Space: {entry.text}")
    checks.append(("Space opens the reminder menu on its marked entry",
                   entry.role == "menu item" and entry.name == reminder.name and entry.focused))
    left = Heard(focus.press("Escape"))
    print(f"Escape: {left.text}")
    checks.append(("Escape closes the menu only, the keyboard back on its button",
                   left.name == reminder.name and left.role == "push button" and left.focused))
    return summed(checks)


def app_nodes(app):
    nodes = []
    walk(app, 0, nodes, set())
    return [node for _, node in nodes]


def focused_nodes(app):
    """Every object of the application that reports the focused state."""
    return [n for n in app_nodes(app) if n.getState().contains(pyatspi.STATE_FOCUSED)]


def window_named(app, name):
    for window in app:
        if window is not None and window.name == name:
            return window
    return None


def press_menu_item(app, name):
    """Presses a menu command through the screen reader's action, which
    needs no X input focus (no window manager gives it back on Xvfb)."""
    for node in app_nodes(app):
        if node.getRoleName() == "menu item" and node.name == name:
            node.queryAction().doAction(0)
            time.sleep(1)
            return True
    return False


def check_search_results(app, keys):
    """Ctrl+F and "1on1" (a demo event): the results follow the field, the
    keys stay in them, one object is focused at a time."""
    checks = []
    keys.press("ctrl+f", "1", "o", "n", "1")
    time.sleep(2)
    keys.press("Tab", "Tab")
    rows = [n for n in app_nodes(app) if n.getRoleName() == "push button" and re.match(r"^1on1、\d+月\d+日\(.\) \d+:\d\d・", n.name or "")]
    now = focused_nodes(app)
    print("search results:", [n.name for n in rows], "focused:", [(n.getRoleName(), n.name) for n in now])
    checks.append(("the results are buttons named by title and when-text", len(rows) >= 1))
    checks.append(("two Tabs from the field: the first result has the focus, alone",
                   len(now) == 1 and bool(rows) and now[0].name == rows[0].name))
    keys.press("Return")
    time.sleep(1)
    keys.press("Down", "Down", "Down", "Right")
    now = focused_nodes(app)
    print("after Return and the arrows:", [(n.getRoleName(), n.name) for n in now])
    checks.append(("after Return and the arrows the focus is still on one result, alone",
                   len(now) == 1 and now[0].getRoleName() == "push button" and (now[0].name or "").startswith("1on1、")))
    keys.press("Escape")
    now = focused_nodes(app)
    print("after Escape:", [(n.getRoleName(), n.name) for n in now])
    checks.append(("Escape closes the results, the focus back in the search field",
                   len(now) == 1 and now[0].getRoleName() == "text" and now[0].name == "予定を探す"
                   and not any(re.match(r"^1on1、.*・", n.name or "") for n in app_nodes(app)
                               if n.getRoleName() == "push button" and n.getState().contains(pyatspi.STATE_SHOWING))))
    return checks


def focused_one(app):
    """The one object that reports the focus, or None (with none or more)."""
    now = focused_nodes(app)
    return now[0] if len(now) == 1 else None


EVENT_BLOCK = r"、\d+月\d+日\(.\) \d+:\d\d–"


def check_focus_after_actions(app, keys):
    """Where the focus goes after an action, by the keyboard alone: back on
    the week's event when its detail closes, on the first control of the
    mini window and of the main window again, on a new event in the week,
    which the acting keys then move and delete; one object focused each
    time."""
    checks = []
    on_event = None
    for _ in range(60):
        keys.press("Tab")
        node = focused_one(app)
        if node is not None and node.getRoleName() == "push button" and re.search(EVENT_BLOCK, node.name or ""):
            on_event = node
            break
    checks.append(("Tab reaches the week's events, one object focused", on_event is not None))
    keys.press("Down")
    chosen = focused_one(app)
    chosen_name = named(chosen)
    print("the event chosen:", chosen_name)
    keys.press("Tab")
    inside = focused_one(app)
    print("into its detail:", (inside.getRoleName(), named(inside)) if inside is not None else None)
    keys.press("Escape")
    time.sleep(0.5)
    back = focused_one(app)
    print("Escape:", (back.getRoleName(), named(back)) if back is not None else [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("Escape in an event's detail: the focus back on that event in the week, alone",
                   back is not None and named(back) == chosen_name and re.search(EVENT_BLOCK, chosen_name or "") is not None))
    keys.press("ctrl+shift+m")
    time.sleep(1)
    mini = focused_one(app)
    print("Ctrl+Shift+M:", (mini.getRoleName(), named(mini)) if mini is not None else [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("the mini window: its first control has the focus, alone",
                   mini is not None and named(mini).startswith("いつもの画面に戻す")))
    keys.press("ctrl+shift+m")
    time.sleep(1)
    main = focused_one(app)
    print("Ctrl+Shift+M again:", (main.getRoleName(), named(main)) if main is not None else [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("the main window again: its first control has the focus, alone",
                   main is not None and named(main).startswith("前の週")))

    # A new event: Ctrl+N, a title, Return; the keyboard on it in the week.
    keys.press("ctrl+n")
    time.sleep(0.5)
    keys.press("m", "e", "m", "o", "Return")
    time.sleep(1.5)
    made = focused_one(app)
    made_name = named(made)
    print("Ctrl+N, memo, Return:", (made.getRoleName(), made_name) if made is not None else [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("a new event: the focus on it in the week, alone",
                   made is not None and made_name.startswith("memo、") and re.search(EVENT_BLOCK, made_name) is not None))
    # Keys that act on an event act on the one the keyboard is on.
    keys.press("alt+Down")
    time.sleep(1)
    moved = focused_one(app)
    moved_name = named(moved)
    print("Alt+↓:", (moved.getRoleName(), moved_name) if moved is not None else [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("Alt+↓ moves the event the keyboard is on, the focus staying on it, alone",
                   moved is not None and moved_name.startswith("memo、") and moved_name != made_name))
    keys.press("Delete")
    time.sleep(1.5)
    after = focused_nodes(app)
    print("Delete:", [(n.getRoleName(), n.name) for n in after])
    checks.append(("Delete deletes it: one object keeps the focus, none of them the event",
                   len(after) == 1 and not named(after[0]).startswith("memo、")))
    return checks


def check_reopened_settings(app, keys):
    """The settings window, Tab to a control, Ctrl+W, the window again: it
    starts as the first time, and Space presses nothing unseen."""
    checks = []
    press_menu_item(app, "設定…")
    keys.press("Tab", "Tab", "Tab")
    settings = window_named(app, "設定")
    before = [n for n in focused_nodes(app) if n is not settings]
    print("settings, three Tabs:", [(n.getRoleName(), n.name) for n in before])
    checks.append(("the settings window takes Tab", settings is not None and len(before) == 1))
    keys.press("ctrl+w")
    time.sleep(0.5)
    settings = window_named(app, "設定")
    checks.append(("Ctrl+W closes the settings",
                   settings is None or not settings.getState().contains(pyatspi.STATE_SHOWING)))
    press_menu_item(app, "設定…")
    settings = window_named(app, "設定")
    inside = [n for n in focused_nodes(app) if n.getRoleName() not in ("frame", "window", "dialog")]
    print("settings opened again:", [(n.getRoleName(), n.name) for n in focused_nodes(app)])
    checks.append(("opened again, no control of the settings has the focus", settings is not None and not inside))
    keys.press("space")
    time.sleep(0.5)
    checks.append(("Space presses nothing (no dialog, the settings still up)",
                   window_named(app, "設定") is not None
                   and not [w for w in app if w is not None and w.getRoleName() in ("alert", "dialog")
                            and w.getState().contains(pyatspi.STATE_SHOWING)]))
    keys.press("Tab")
    now = focused_nodes(app)
    print("then Tab:", [(n.getRoleName(), n.name) for n in now])
    checks.append(("Tab then starts at the first control (日曜), alone",
                   len(now) == 1 and now[0].name == "日曜"))
    return checks


def report(checks):
    """Prints one line per check; the number that failed."""
    failed = 0
    for what, ok in checks:
        print(("ok   " if ok else "FAIL ") + what)
        failed += 0 if ok else 1
    return failed


def focus_paths(app):
    keys = Keyboard()
    checks = check_search_results(app, keys) + check_focus_after_actions(app, keys) + check_reopened_settings(app, keys)
    failed = report(checks)
    print(f"{len(checks)} focus path checks, {failed} failed")
    return 1 if failed else 0


def main():
    walks = {"--keys-week": walk_the_week, "--keys-due-editor": walk_the_due_editor, "--keys-chips": walk_the_chips}
    if len(sys.argv) > 1 and sys.argv[1] in walks:
        name = sys.argv[2] if len(sys.argv) > 2 else "Tessaly"
        app = application(name, 30)
        if app is None:
            print(f"no application named {name} on the AT-SPI bus")
            return 1
        return walks[sys.argv[1]](app)
    name = sys.argv[1] if len(sys.argv) > 1 else "Tessaly"
    app = application(name, 30)
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print(f"no application named {name} on the AT-SPI bus (there: {names})")
        return 1
    if "--focus-paths" in sys.argv[2:]:
        return focus_paths(app)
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
    failed = report(checks)
    print(f"{len(nodes)} accessible objects, {failed} checks failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
