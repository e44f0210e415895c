#!/usr/bin/python3
# One step of a user at the installed Typarium, through its accessibility tree as a screen
# reader reaches it. Each step waits, bounded, for what it needs, prints what it met and ends
# with status 0 when done, 1 when not.
#   drive.py window TITLE                 a window of this title shows
#   see TEXT                              a window shows a text or control holding TEXT
#   press TITLE ROLE NAME                 presses (toggles) the control of that role and name
#                                         in the window; "*" takes any window
#   menu ENTRY...                         chooses the entry of the menu bar, by its path
#   alert TEXT BUTTON                     a window shows a text holding TEXT: prints its
#                                         texts and presses its button BUTTON
#   select TABLE NAME                     selects the row with a cell NAME of the table TABLE
#   text TITLE                            prints the texts of the window
#   dump                                  prints the tree of the application
import sys
import time

import pyatspi
from gi.repository import GLib

import atspi_menu  # copied beside this file

APPLICATION = 'Typarium'
BOUND = 60
ROLES = {
    'button': pyatspi.ROLE_PUSH_BUTTON,
    'check': pyatspi.ROLE_CHECK_BOX,
}
WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_WINDOW,
                pyatspi.ROLE_FILE_CHOOSER)


def application():
    return atspi_menu.application(APPLICATION)


def children(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield child


def walk(node, depth=0):
    """Every node below, the node first; bounded in depth against cycles."""
    yield node
    if depth < 40:
        for child in children(node):
            yield from walk(child, depth + 1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def windows():
    app = application()
    if app is None:
        return []
    # Qt gives some top-level windows the role of a filler.
    return [w for w in children(app) if w.getRole() in WINDOW_ROLES + (pyatspi.ROLE_FILLER,)
            and showing(w)]


def texts(window):
    """What the window's labels say: their names, else their text."""
    found = []
    for node in walk(window):
        if node.getRole() not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
            continue
        said = node.name
        if not said:
            try:
                text = node.queryText()
                said = text.getText(0, text.characterCount)
            except NotImplementedError:
                said = ''
        if said:
            found.append(said)
    return found


def act(node, names=('Press', 'press', 'click', 'Toggle', 'toggle')):
    action = node.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for wanted in names:
        if wanted in available:
            try:
                action.doAction(available.index(wanted))
            except GLib.GError as error:
                # An action that opens a modal window answers only once the window has gone.
                if 'Did not receive a reply' not in str(error):
                    raise
            return None
    return 'no action of %r among %s' % (names, available)


def until(find, what):
    """Calls find until it answers (result, report) with a result; bounded."""
    deadline = time.time() + BOUND
    report = ''
    while time.time() < deadline:
        try:
            result, report = find()
        except Exception as error:  # the tree changes while it is read
            result, report = None, 'reading failed: %s' % error
        if result is not None:
            return result
        time.sleep(0.2)
    print('not met within %ds: %s; %s' % (BOUND, what, report))
    sys.exit(1)


def titled(title):
    def find():
        shown = windows()
        for window in shown:
            if title == '*' or window.name == title:
                return window, ''
        return None, 'windows: %s' % [w.name for w in shown]
    return find


def step_window(title):
    window = until(titled(title), 'a window titled %r' % title)
    print('window %r' % window.name)


def control(title, role, name):
    def find():
        shown = windows()
        for window in shown:
            if title != '*' and window.name != title:
                continue
            for node in walk(window):
                if node.getRole() == ROLES[role] and node.name == name and showing(node):
                    return node, ''
        return None, 'windows: %s' % [(w.name, texts(w)[:6]) for w in shown]
    return find


def step_press(title, role, name):
    node = until(control(title, role, name), '%s %r in %r' % (role, name, title))
    if not node.getState().contains(pyatspi.STATE_ENABLED):
        until(lambda: (node, '') if node.getState().contains(pyatspi.STATE_ENABLED) else (None, 'disabled'),
              '%s %r enabled' % (role, name))
    problem = act(node)
    if problem:
        print(problem)
        sys.exit(1)
    print('pressed %s %r' % (role, name))


def menu_entry(path):
    def find():
        for window in windows():
            for bar in walk(window):
                if bar.getRole() != pyatspi.ROLE_MENU_BAR:
                    continue
                node = bar
                for name in path:
                    node = next((c for c in walk(node) if c is not node and c.name == name
                                 and c.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)), None)
                    if node is None:
                        break
                if node is not None:
                    return node, ''
        return None, 'no menu entry %s' % ' > '.join(path)
    return find


def step_menu(*path):
    node = until(menu_entry(path), 'the menu entry %s' % ' > '.join(path))
    problem = act(node, ('Press', 'press', 'click'))
    if problem:
        print(problem)
        sys.exit(1)
    print('chose %s' % ' > '.join(path))


def step_alert(text, button):
    def find():
        shown = windows()
        for window in shown:
            said = texts(window)
            if any(text in line for line in said):
                return (window, said), ''
        return None, 'windows: %s' % [(w.name, texts(w)) for w in shown]
    window, said = until(find, 'a window saying %r' % text)
    print('alert %r says: %s' % (window.name, ' | '.join(said)))
    step_press(window.name, 'button', button)


def step_select(table, name):
    def find():
        for window in windows():
            for node in walk(window):
                if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE) \
                        and node.name == table:
                    grid = node.queryTable()
                    # Cell by cell: the view makes children only of the rows it shows.
                    columns = [c for c in range(grid.nColumns)
                               if grid.getColumnDescription(c) == 'Name'] or range(grid.nColumns)
                    for row in range(grid.nRows):
                        for column in columns:
                            cell = grid.getAccessibleAt(row, column)
                            if cell is not None and cell.name == name:
                                return (grid, row), ''
                    return None, 'no row named %r among %d' % (name, grid.nRows)
        return None, 'no table %r' % table
    grid, row = until(find, 'the row %r of the table %r' % (name, table))
    grid.addRowSelection(row)
    until(lambda: (True, '') if grid.isRowSelected(row) else (None, 'not selected'),
          'row %d selected' % row)
    print('selected row %d (%r) of %r' % (row, name, table))


def step_see(text):
    def find():
        shown = windows()
        for window in shown:
            for node in walk(window):
                if text in (node.name or ''):
                    return node, ''
            if any(text in line for line in texts(window)):
                return window, ''
        return None, 'windows: %s' % [(w.name, texts(w)) for w in shown]
    until(find, 'a window showing %r' % text)
    print('seen %r' % text)


def step_text(title):
    window = until(titled(title), 'a window titled %r' % title)
    print('\n'.join(texts(window)))


def step_dump():
    app = until(lambda: (application(), 'no application'), 'the application')
    def show(node, depth):
        try:
            state = 'showing' if showing(node) else 'hidden'
            print('%s%s %r (%s)' % ('  ' * depth, node.getRoleName(), node.name, state))
        except Exception as error:
            print('%s? %s' % ('  ' * depth, error))
            return
        if depth < 30:
            for child in children(node):
                show(child, depth + 1)
    show(app, 0)


def main():
    steps = {'window': step_window, 'see': step_see, 'press': step_press, 'menu': step_menu, 'alert': step_alert,
             'select': step_select, 'text': step_text, 'dump': step_dump}
    if len(sys.argv) < 2 or sys.argv[1] not in steps:
        print(__doc__ or 'usage: drive.py STEP ARGUMENT...')
        return 2
    steps[sys.argv[1]](*sys.argv[2:])
    return 0


if __name__ == '__main__':
    sys.exit(main())
