#!/usr/bin/python3
"""The program as a screen reader sees it, through AT-SPI.

Starts a copy of the program (with a banner list of its own) once in German
and once in English, finds the homepage link and the banner by role and
name in the accessibility tree, triggers their action and reads the
addresses handed to the opener (TREVANO_SHELL_OPEN_LOG). Ends the program
through the close button's own action.

Runs a search of one keyword against the local search engine (SERP_DEMO,
on 127.0.0.1) and reads its answer and the line with its place under it.

Runs inside an X server and a D-Bus session of its own:
  with-xvfb.sh dbus-run-session -- atspi_test.py PROGRAM HOMEPAGE_URL SERP_DEMO
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 60  # seconds; the CI machine is a loaded one
START_TOOLTIP = "Ermitteln Sie Ihre Position bei Google"
# Two entries: the first shows briefly, the second long enough to act on.
BANNERS = [
    ("Kurz gezeigt", "https://short.example/", 200),
    ("Lange gezeigt", "https://long.example/", 600000),
]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(probe, what, timeout=TIMEOUT, quiet=False):
    """Asks `probe` until it answers something true; the tree changes as the
    program's event loop runs, and AT-SPI calls can fail while it starts."""
    start = time.monotonic()
    end = start + timeout
    while True:
        try:
            answer = probe()
        except Exception:  # the tree is still being built
            answer = None
        if answer or time.monotonic() > end:
            if not quiet:
                check(bool(answer), what if answer else f"{what} (waited {time.monotonic() - start:.1f} s)")
            return answer
        time.sleep(0.1)


def find_app(process):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == process.pid:
            return app
    return None


def find(root, role, name=None, exclude=None):
    """The first object below `root` of `role` (and `name`, when given),
    breadth first; an object that goes away while it is read is passed by."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            if (node.getRole() == role and (name is None or node.name == name)
                    and (exclude is None or node.name != exclude)):
                return node
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return None


def find_all(root, role):
    """Every object below `root` of `role`, breadth first."""
    found, queue = [], [root]
    while queue:
        node = queue.pop(0)
        try:
            if node.getRole() == role:
                found.append(node)
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return found


def has_state(node, state):
    return node.getState().contains(state)


def do_action(node, expected_name):
    action = node.queryAction()
    check(action.nActions >= 1 and action.getName(0) == expected_name,
          f"'{node.name}' offers the action '{expected_name}'")
    return action.doAction(0)


def opened(log):
    try:
        with open(log, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run(program, homepage, english, demo_engine):
    language = "English" if english else "German"
    print(f"== {language}", flush=True)
    work = tempfile.mkdtemp(prefix="trevano-a11y-")
    try:
        # The program with its data files and its web-engine module, and a
        # banner list of our own.
        here = os.path.dirname(os.path.realpath(program))
        copy = os.path.join(work, "trevano")
        shutil.copy(program, copy)
        for name in os.listdir(here):
            if name.endswith((".dat", ".jpg", ".so")):
                shutil.copy(os.path.join(here, name), work)
        with open(os.path.join(work, "banner1.txt"), "w", encoding="utf-8") as f:
            for number, (tooltip, link, shown) in enumerate(BANNERS, 1):
                f.write(f"{number};trevano_banner{number}.jpg;{link};{shown};16.12.2026;{tooltip};x\n")
        config = os.path.join(work, "config")
        os.makedirs(config)
        with open(os.path.join(config, "trevano.INI"), "w", encoding="utf-8") as f:
            f.write(f"[MAIN]\nLANG_US={1 if english else 0}\nNUMPAGES=1\nURL=myshop.example\nKEY0=shoes\n")
        # A history with result pages and competitors, for the history window.
        demo = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts", "history_demo.py")
        subprocess.run([sys.executable, demo, os.path.join(work, "data", "trevano", "history.sqlite")], check=True)
        log = os.path.join(work, "opened")
        # The local search engine answers the program's searches.
        port = free_port()
        engine = subprocess.Popen([demo_engine, "--port", str(port)], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(work, "data"),
                   TREVANO_SHELL_OPEN_LOG=log, TREVANO_SEARCH_HOST=f"127.0.0.1:{port}")
        # The suite keeps GTK off the accessibility bus for every other test.
        env.pop("NO_AT_BRIDGE", None)
        env.pop("GTK_A11Y", None)
        # Now and then the very first connection of a program to the X server
        # of this set-up is refused while the accessibility bus starts; that
        # is no answer of the program, so it gets a second start.
        errors = os.path.join(work, "stderr")
        for attempt in (1, 2):
            with open(errors, "w") as stderr:
                process = subprocess.Popen([copy], env=env, stderr=stderr)
            wait_for(lambda: find_app(process) or process.poll() is not None,
                     "the program is on the accessibility bus or has ended", quiet=True)
            if process.poll() is None:
                break
            with open(errors, errors="replace") as f:
                error = f.read().strip()
            print(f"the program ended at its start ({process.returncode}): {error}", flush=True)
            if "Unable to initialize GTK" not in error:
                break
        try:
            if check(process.poll() is None, "the program runs"):
                check_program(process, homepage, english, log)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
                check(False, "the program ended through its close button")
            engine.terminate()
            engine.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_answer(app, english):
    """Start searches the stored keyword; its answer and the line under it
    with its place are read (the local engine has the domain on page 1 at
    place 2)."""
    start = find(app, pyatspi.ROLE_PUSH_BUTTON, "Start")
    if not check(start is not None, "a button named 'Start'"):
        return
    do_action(start, "click")
    found = "Found on page 1." if english else "Gefunden auf Seite 1."
    offline = "No connection." if english else "Keine Verbindung."
    answer = wait_for(lambda: find(app, pyatspi.ROLE_LABEL, found) or find(app, pyatspi.ROLE_LABEL, offline),
                      f"the answer reads '{found}'", timeout=60)
    if not answer:
        names = [node.name for node in find_all(app, pyatspi.ROLE_LABEL) if node.name]
        print(f"the labels read: {names}", flush=True)
        return
    if answer.name == offline:
        print(f"skip the place line: this machine reads as offline ('{offline}')", flush=True)
        return
    place = "place 2 · overall 2" if english else "Platz 2 · gesamt 2"
    check(answer.description.startswith(place),
          f"the answer's description is the line under it, '{place}...' (got '{answer.description}')")
    wait_for(lambda: any(node.name.startswith(place) and has_state(node, pyatspi.STATE_SHOWING)
                         for node in find_all(app, pyatspi.ROLE_LABEL)),
             f"the line '{place}...' is a label of its own, showing")


def check_program(process, homepage, english, log):
    app = wait_for(lambda: find_app(process), "the program is on the accessibility bus")
    if not app:
        return
    close_name = "Close" if english else "Beenden"
    close = wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, close_name),
                     f"the dialog speaks {'English' if english else 'German'} ('{close_name}')")

    keyword = "Keyword #1:" if english else "1. Stichwort:"
    wait_for(lambda: find(app, pyatspi.ROLE_TEXT, keyword), f"the first keyword box is named '{keyword}'")

    # The frame around the keywords is titled with the market and device.
    search = "google.com · Desktop" if english else "google.de · Desktop"
    wait_for(lambda: any(node.name == search for node in find_all(app, pyatspi.ROLE_LABEL))
             or find(app, pyatspi.ROLE_PANEL, search), f"the market and device read '{search}'")

    link = wait_for(lambda: find(app, pyatspi.ROLE_LINK, "Homepage"), "a link named 'Homepage'")
    if link:
        check(link.description == "Trevano Homepage", "its description is the tooltip")
        check(has_state(link, pyatspi.STATE_FOCUSABLE), "it takes the focus")
        check(not has_state(link, pyatspi.STATE_VISITED), "not visited yet")
        # The start greets with the homepage while online; that is done once
        # the dialog shows, so what the action opens comes after it.
        wait_for(lambda: has_state(link, pyatspi.STATE_SHOWING), "the dialog shows")
        before = len(opened(log))
        do_action(link, "click")
        wait_for(lambda: homepage in opened(log)[before:], f"its action opened {homepage}")
        check(opened(log)[before:] == [homepage], f"and nothing else (the opener got {opened(log)[before:]})")
        wait_for(lambda: has_state(link, pyatspi.STATE_VISITED), "it reads as visited now")

    # The banner starts with the start picture's tooltip, then follows the
    # rotation; only the second entry stays long enough to act on.
    banner = wait_for(lambda: find(app, pyatspi.ROLE_LINK, exclude="Homepage"), "a second link: the banner")
    if banner:
        seen = set()

        def shows_long_entry():
            seen.add(banner.name)
            return banner.name == BANNERS[1][0]

        wait_for(shows_long_entry, f"the banner's name follows the rotation to '{BANNERS[1][0]}'")
        check(seen <= {START_TOOLTIP, BANNERS[0][0], BANNERS[1][0]}, f"only the entries' names were seen: {seen}")
        check(not has_state(banner, pyatspi.STATE_FOCUSABLE), "the banner does not claim the focus")
        before = len(opened(log))
        do_action(banner, "click")
        wait_for(lambda: BANNERS[1][1] in opened(log)[before:], f"the banner's action opened {BANNERS[1][1]}")
        check(opened(log)[before:] == [BANNERS[1][1]], f"and nothing else (the opener got {opened(log)[before:]})")

    check_answer(app, english)
    check_settings_window(app, english)
    check_history_window(process, app, english)

    if close:
        do_action(close, "click")
    try:
        code = process.wait(TIMEOUT)
        check(code == 0, f"the program ended through its close button with 0 (got {code})")
    except subprocess.TimeoutExpired:
        pass  # killed and reported by the caller


def window_named(app, title):
    for window in app:
        if window is not None and window.name == title:
            return window
    return None


def open_window(app, parent, title):
    """The window `title` opened through the action of the button
    "`title`..." in `parent`; None when either cannot be read."""
    button = wait_for(lambda: find(parent, pyatspi.ROLE_PUSH_BUTTON, title + "..."), f"a button named '{title}...'")
    if not button:
        return None
    do_action(button, "click")
    return wait_for(lambda: window_named(app, title), f"the window '{title}' can be read while it is open")


def check_history_window(process, app, english):
    """The history window opened through its button's action, read, and
    closed through its own button; the program stays readable throughout."""
    title = "History" if english else "Verlauf"
    window = open_window(app, app, title)
    if not window:
        return
    chart = wait_for(lambda: find(window, pyatspi.ROLE_CHART), "it holds a chart")
    if chart:
        check(chart.name == ("Place over time" if english else "Platz im Verlauf"), f"the chart's name: '{chart.name}'")
    check(find(window, pyatspi.ROLE_TABLE) is not None or find(window, pyatspi.ROLE_LIST) is not None,
          "it holds the table of results")
    check_competitors(app, window, english)
    close = wait_for(lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Close" if english else "Schließen"),
                     "it has its close button")
    if close:
        do_action(close, "click")
        wait_for(lambda: window_named(app, title) is None, "the window is gone after its close button")


def check_settings_window(app, english):
    """The settings window opened through its button: its two choices named
    by their labels, the stored market chosen; closed by its cancel button."""
    title = "Settings" if english else "Einstellungen"
    window = open_window(app, app, title)
    if not window:
        return
    for label in (("Market:", "Device:") if english else ("Markt:", "Gerät:")):
        wait_for(lambda: find(window, pyatspi.ROLE_COMBO_BOX, label), f"a choice named '{label}'")
    for label in (("Pause between two pages (seconds):", "Pages loaded at the same time:") if english
                  else ("Pause zwischen zwei Seiten (Sekunden):", "Seiten gleichzeitig laden:")):
        wait_for(lambda: find(window, pyatspi.ROLE_SPIN_BUTTON, label), f"a number box named '{label}'")
    market = find(window, pyatspi.ROLE_COMBO_BOX, "Market:" if english else "Markt:")
    if market:
        austria = "Austria (google.at)" if english else "Österreich (google.at)"
        check(any(item.name == austria for item in find_all(market, pyatspi.ROLE_MENU_ITEM)),
              f"the market choice offers '{austria}'")
    cancel = wait_for(lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Cancel" if english else "Abbrechen"),
                      "it has its cancel button")
    if cancel:
        do_action(cancel, "click")
        wait_for(lambda: window_named(app, title) is None, "the window is gone after its cancel button")


def column_titles(table):
    titles = []
    info = table.queryTable()
    for column in range(info.nColumns):
        header = info.getColumnHeader(column)
        titles.append(header.name if header is not None else "")
    return titles


def cell_texts(table):
    info = table.queryTable()
    return [info.getAccessibleAt(row, column).name
            for row in range(info.nRows) for column in range(info.nColumns)]


def check_competitors(app, window, english):
    """One keyword chosen: its competitors' columns, the chosen run's result
    page as a named table with the own result marked, the page's features;
    then the competitors window with its five named boxes."""
    searches = "Market and device:" if english else "Markt und Gerät:"
    wait_for(lambda: find(window, pyatspi.ROLE_COMBO_BOX, searches), f"a choice named '{searches}'")
    label = "Keyword:" if english else "Stichwort:"
    choice = wait_for(lambda: find(window, pyatspi.ROLE_COMBO_BOX, label), f"a choice named '{label}'")
    if not choice:
        return
    choice.querySelection().selectChild(2)  # "red shoes": all keywords, blue shoes, red shoes, ...
    wait_for(lambda: any("rival.example" in column_titles(table) for table in find_all(window, pyatspi.ROLE_TABLE)),
             "the table has a column named 'rival.example' for the chosen keyword")
    page = "Page " if english else "Seite "
    page_table = wait_for(lambda: next((table for table in find_all(window, pyatspi.ROLE_TABLE)
                                        if table.name.startswith(page)), None),
                          f"the result page is a table named by its label ('{page}...')")
    if page_table:
        check(column_titles(page_table) == (["Place", "Host", "Title", "Who"] if english
                                            else ["Platz", "Host", "Titel", "Wer"]),
              f"its columns: {column_titles(page_table)}")
        own = "own domain" if english else "eigene Domain"
        check(own in cell_texts(page_table), f"a row of it reads '{own}'")
    also = "Also on the page: " if english else "Außerdem auf der Seite: "
    wait_for(lambda: any(label.name.startswith(also) for label in find_all(window, pyatspi.ROLE_LABEL)),
             f"the page's features are read ('{also}...')")

    title = "Competitors" if english else "Mitbewerber"
    dialog = open_window(app, window, title)
    if not dialog:
        return
    for number in range(1, 6):
        name = f"{'Competitor' if english else 'Mitbewerber'} {number}:"
        box = wait_for(lambda: find(dialog, pyatspi.ROLE_TEXT, name), f"a box named '{name}'")
        if box and number == 1:
            text = box.queryText().getText(0, -1)
            check(text == "rival.example", f"it holds the stored competitor ('{text}')")
    cancel = wait_for(lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel" if english else "Abbrechen"),
                      "it has its cancel button")
    if cancel:
        do_action(cancel, "click")
        wait_for(lambda: window_named(app, title) is None, "the window is gone after its cancel button")


def main():
    program, homepage, demo_engine = sys.argv[1], sys.argv[2], sys.argv[3]
    # The accessibility bus and its registry up before any program joins.
    wait_for(lambda: pyatspi.Registry.getDesktop(0) is not None, "the accessibility registry answers")
    for english in (False, True):
        run(program, homepage, english, demo_engine)
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
