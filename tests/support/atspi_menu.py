#!/usr/bin/python3
# Looks for an open menu of an application in the accessibility tree, from the desktop down as
# a screen reader walks it, and finds an entry in it by its name; with --press it presses the
# entry through its action. Prints the menus it met. Exit status 0 when the entry was found
# (and pressed), 1 when not, within a bound of 30 seconds.
#   atspi_menu.py APPLICATION ENTRY [--press]
import sys
import time

import pyatspi

MENU_ROLES = (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def entries(menu, depth=0):
    """The entries of a menu and of its submenus, as (name, node)."""
    if depth > 8:
        return
    for index in range(menu.childCount):
        child = menu.getChildAtIndex(index)
        if child is None:
            continue
        yield child.name, child
        if child.getRole() in MENU_ROLES or child.childCount > 0:
            yield from entries(child, depth + 1)


def find(app_name, wanted):
    app = application(app_name)
    if app is None:
        return None, 'no application named %r' % app_name
    seen = []
    for index in range(app.childCount):
        child = app.getChildAtIndex(index)
        if child is None or child.getRole() not in MENU_ROLES:
            continue
        names = []
        for name, node in entries(child):
            names.append(name)
            if name == wanted and node.getRole() == pyatspi.ROLE_MENU_ITEM:
                return node, 'menu: ' + ' | '.join(names)
        seen.append(' | '.join(names))
    return None, 'menus of the application: %s' % (seen or 'none')


def main():
    app_name, wanted = sys.argv[1], sys.argv[2]
    press = '--press' in sys.argv[3:]
    deadline = time.time() + 30
    report = ''
    while time.time() < deadline:
        try:
            node, report = find(app_name, wanted)
        except Exception as error:  # the tree changes while it is read
            node, report = None, 'reading failed: %s' % error
        if node is not None:
            print('found %r; %s' % (wanted, report))
            if press:
                action = node.queryAction()
                for index in range(action.nActions):
                    if action.getName(index) in ('press', 'click', 'Press'):
                        action.doAction(index)
                        print('pressed')
                        return 0
                print('no press action: %s' % [action.getName(i) for i in range(action.nActions)])
                return 1
            return 0
        time.sleep(0.2)
    print('not found %r; %s' % (wanted, report))
    return 1


if __name__ == '__main__':
    sys.exit(main())
