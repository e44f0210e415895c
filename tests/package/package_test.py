#!/usr/bin/python3
"""The Debian package as a user of Debian 12 has it.

Packs the build with CPack's DEB generator as scripts/package.sh does, checks what the
package holds, then, in a private mount and process namespace, installs it with apt-get into an
overlay of this machine's root (the build and source folders hidden, so that nothing is found
there). There a new user starts the installed Typarium on a private X server and walks it
through its accessibility tree: the setup assistant cleans the system font folders through
pkexec, the installed helper and policy (with a polkitd and system bus of the test's own, and
a polkit rule that authorises the user), imports the font it moved out and activates it, which
fc-list then lists; Tools > Remove Font Caches... says what is missing without an agent or
pkexec and then runs. After quitting, apt-get purge must leave nothing of the package outside
the user's own folders. Prints the package's size and the install and purge times.

    package_test.py --build BUILD_DIR --source SOURCE_DIR

Runs as root (as CI does); ends with status 77 (skipped) where no mount namespace can be made.
"""
import argparse
import glob
import hashlib
import os
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

SKIPPED = 77
USER = 'typtest'
FONT = 'TypariumWide-Bold.ttf'
FONT_NAME = 'TypariumWide-Bold'
STALE_CACHE = 'typarium-test-stale.cache-8'
HELPER = '/usr/libexec/typarium/typarium-privhelper'
HERE = os.path.dirname(os.path.abspath(__file__))

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what, flush=True)
    return condition


def run(command, timeout=600, **options):
    """Runs a command to its end (bounded), its output kept; never raises on its status."""
    try:
        return subprocess.run(command, capture_output=True, text=True, errors='replace',
                              timeout=timeout, **options)
    except subprocess.TimeoutExpired as expired:
        return subprocess.CompletedProcess(command, -9, expired.stdout or '',
                                           'timed out after %ds' % timeout)


def must(command, what, **options):
    result = run(command, **options)
    if result.returncode != 0:
        print('%s failed (%d):\n%s%s' % (what, result.returncode, result.stdout, result.stderr))
        sys.exit(1)
    return result


# --- Outside: the package and what it holds ---

def build_package(build, out):
    started = time.monotonic()
    result = must(['cpack', '-G', 'DEB', '--config', os.path.join(build, 'CPackConfig.cmake'),
                   '-B', out], 'cpack', cwd=build, timeout=900)
    shutil.rmtree(os.path.join(out, '_CPack_Packages'), ignore_errors=True)
    debs = glob.glob(os.path.join(out, 'typarium_*_amd64.deb'))
    if len(debs) != 1:
        print('cpack made %s:\n%s' % (os.listdir(out), result.stdout))
        sys.exit(1)
    print('packed %s in %.1f s' % (os.path.basename(debs[0]), time.monotonic() - started))
    return debs[0]


def elf_files(folder):
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, 'rb') as f:
                    if f.read(4) == b'\x7fELF':
                        yield path


def run_paths(path):
    """The RPATH and RUNPATH entries of an ELF file."""
    dynamic = run(['readelf', '-d', path]).stdout
    return [entry for value in re.findall(r'\((?:RPATH|RUNPATH)\).*\[(.*)\]', dynamic)
            for entry in value.split(':')]


def check_contents(deb, work):
    fields = must(['dpkg-deb', '-f', deb], 'dpkg-deb -f').stdout
    depends = re.search(r'^Depends: (.*)$', fields, re.M)
    depends = depends.group(1) if depends else ''
    # Computed from the programs, and those they start without linking them.
    for package in ('libc6', 'libqt6widgets6', 'libfontconfig1', 'libsqlite3-0', 'fontconfig',
                    'pkexec', 'polkitd', 'xdg-utils', 'gnome-keyring', 'libqt6webenginecore6-bin'):
        check(re.search(r'(^|[ ,|])%s( |,|$)' % re.escape(package), depends),
              'the package depends on %s: Depends: %s' % (package, depends))

    tree = os.path.join(work, 'contents')
    must(['dpkg-deb', '-x', deb, tree], 'dpkg-deb -x')
    expected = [
        'usr/bin/typarium', 'usr/bin/plugsmith',
        'usr/libexec/typarium/typarium-privhelper', 'usr/libexec/typarium/typarium-vaultkeep',
        'usr/libexec/typarium/typarium-fontcache', 'usr/libexec/typarium/typarium-updater',
        'usr/lib/typarium/plugins/typarium_webpreview.so',
        'usr/lib/typarium/plugins/PlugIns.bundle/Contents/Resources/VersionInfo.plist',
        'usr/share/typarium/resources/defaults.plist',
        'usr/share/polkit-1/actions/com.velmora.Typarium.privhelper.policy',
        'usr/share/applications/com.velmora.Typarium.desktop',
        'usr/share/metainfo/com.velmora.Typarium.metainfo.xml',
        'usr/share/icons/hicolor/scalable/apps/com.velmora.Typarium.svg',
        'usr/share/icons/hicolor/256x256/apps/com.velmora.Typarium.png',
        'usr/share/mime/packages/com.velmora.Typarium.xml',
        'usr/share/man/man1/typarium.1.gz', 'usr/share/man/man1/plugsmith.1.gz',
        'usr/share/man/man1/typarium-updater.1.gz',
        'usr/share/doc/typarium/copyright', 'usr/share/doc/typarium/changelog.gz',
    ]
    for path in expected:
        check(os.path.isfile(os.path.join(tree, path)), 'the package holds /' + path)
    for path in expected[:6]:
        check(os.access(os.path.join(tree, path), os.X_OK), '/%s is executable' % path)
    bin_folder = os.path.join(tree, 'usr/bin')
    check(all(not os.path.isdir(os.path.join(bin_folder, n)) for n in os.listdir(bin_folder)),
          'no folder in /usr/bin: %s' % os.listdir(bin_folder))

    with open(os.path.join(tree, 'usr/share/polkit-1/actions/com.velmora.Typarium.privhelper.policy')) as f:
        policy = f.read()
    programs = re.findall(r'org\.freedesktop\.policykit\.exec\.path">([^<]*)<', policy)
    check(programs and set(programs) == {HELPER},
          'every action of the policy names the installed helper: %s' % programs)

    # Run paths: $ORIGIN only, in the package's files and in the plug-ins' archives.
    archives = os.path.join(work, 'archives')
    for number, archive in enumerate(glob.glob(os.path.join(
            tree, 'usr/lib/typarium/plugins/PlugIns.bundle/**/*.zip'), recursive=True)):
        with zipfile.ZipFile(archive) as zipped:
            zipped.extractall(os.path.join(archives, str(number)))
    checked = 0
    for path in list(elf_files(tree)) + list(elf_files(archives)):
        checked += 1
        for entry in run_paths(path):
            check(entry == '$ORIGIN' or entry.startswith('$ORIGIN/'),
                  'the run path of %s holds only $ORIGIN: %s' % (os.path.relpath(path, work), entry))
    check(checked >= 8, 'ELF files were checked (%d)' % checked)
    control = dict(re.findall(r'^([A-Za-z-]+): (.*)$', fields, re.M))
    print('package: %.1f MB, installed %.1f MB, %d ELF files; Depends: %s' % (
        os.path.getsize(deb) / 1e6, int(control.get('Installed-Size', '0')) / 1e3, checked, depends))
    shutil.rmtree(tree)
    shutil.rmtree(archives, ignore_errors=True)


# --- Inside: a Debian 12 root of our own ---

class Root:
    """An overlay of this machine's root, with its own /run, /tmp, /dev/shm and /proc."""

    def __init__(self, scratch, hidden):
        self.scratch = os.path.join(scratch, 'ns')
        os.makedirs(self.scratch)
        must(['mount', '-t', 'tmpfs', '-o', 'mode=700', 'tmpfs', self.scratch], 'tmpfs')
        self.upper = os.path.join(self.scratch, 'upper')
        self.path = os.path.join(self.scratch, 'root')
        for folder in (self.upper, self.path, os.path.join(self.scratch, 'work')):
            os.makedirs(folder)
        must(['mount', '-t', 'overlay', 'overlay', '-o', 'lowerdir=/,upperdir=%s,workdir=%s' % (
            self.upper, os.path.join(self.scratch, 'work')), self.path], 'the overlay')
        for source, target in (('/dev', 'dev'), ('/sys', 'sys')):
            must(['mount', '--rbind', source, self.at(target)], 'bind ' + source)
            must(['mount', '--make-rslave', self.at(target)], 'slave ' + source)
        must(['mount', '-t', 'proc', 'proc', self.at('proc')], 'proc')
        for target, mode in (('dev/shm', '1777'), ('run', '755'), ('tmp', '1777')):
            must(['mount', '-t', 'tmpfs', '-o', 'mode=' + mode, 'tmpfs', self.at(target)], target)
        # A program of the package that looked into the build would find nothing there; a
        # folder the root does not have (one under /tmp, say) is out of its sight already.
        for folder in hidden:
            if os.path.isdir(self.at(folder)):
                must(['mount', '-t', 'tmpfs', '-o', 'mode=755', 'tmpfs', self.at(folder)],
                     'hide ' + folder)

    def at(self, path):
        return os.path.join(self.path, path.lstrip('/'))

    def identity(self, user):
        if user is None:
            return None
        with open(self.at('/etc/passwd')) as f:
            for line in f:
                fields = line.split(':')
                if fields[0] == user:
                    return int(fields[2]), int(fields[3]), fields[5]
        raise KeyError(user)

    def _enter(self, user):
        identity = self.identity(user)

        def enter():
            os.chroot(self.path)
            os.chdir('/')
            if identity:
                os.setgroups([])
                os.setgid(identity[1])
                os.setuid(identity[0])
            os.setsid()
        return enter

    def run(self, command, user=None, env=None, timeout=600, **options):
        return run(command, timeout=timeout, preexec_fn=self._enter(user), env=env or base_env(),
                   **options)

    def start(self, command, user=None, env=None, **options):
        return subprocess.Popen(command, preexec_fn=self._enter(user), env=env or base_env(),
                                **options)


def base_env(**extra):
    env = {'PATH': '/usr/sbin:/usr/bin:/sbin:/bin', 'LANG': 'C.UTF-8', 'DEBIAN_FRONTEND': 'noninteractive'}
    env.update(extra)
    return env


def wait_for(condition, what, bound=60):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    check(False, 'within %ds: %s' % (bound, what))
    return False


def read_line(process, bound=60):
    ready, _, _ = select.select([process.stdout], [], [], bound)
    return process.stdout.readline().strip() if ready else ''


def snapshot(upper):
    """Every entry of the overlay's upper layer: kind and, for files, the digest of the bytes."""
    entries = {}
    for base, folders, names in os.walk(upper):
        for name in folders + names:
            path = os.path.join(base, name)
            info = os.lstat(path)
            relative = '/' + os.path.relpath(path, upper)
            if stat.S_ISREG(info.st_mode):
                with open(path, 'rb') as f:
                    entries[relative] = hashlib.sha1(f.read()).hexdigest()
            elif stat.S_ISCHR(info.st_mode):
                entries[relative] = 'removed'
            elif stat.S_ISLNK(info.st_mode):
                entries[relative] = 'link ' + os.readlink(path)
            else:
                entries[relative] = 'folder'
    return entries


def digest_of_machine_file(path):
    try:
        with open(path, 'rb') as f:
            return hashlib.sha1(f.read()).hexdigest()
    except OSError:
        return None


# What dpkg, apt and the desktop's trigger programs keep for themselves; their files may change,
# but those that are no log must not name the package any more.
BOOKKEEPING = re.compile(r'^/(var/lib/dpkg|var/log|var/cache/apt|var/lib/apt|var/cache/debconf|'
                         r'var/cache/man|var/cache/fontconfig|var/lib/PackageKit|var/cache/ldconfig|etc/ld\.so\.cache|'
                         r'usr/share/mime|usr/share/applications/mimeinfo\.cache|'
                         r'usr/share/icons/hicolor/icon-theme\.cache)(/|$)')
LOGS = re.compile(r'^/(var/log|var/cache/man|var/lib/PackageKit|var/lib/dpkg/(status|status-old|diversions)|var/cache/apt|var/lib/apt|'
                  r'var/lib/dpkg/info/format|var/cache/fontconfig)(/|$)')


def leftovers(root, before):
    left = []
    for path, kind in sorted(snapshot(root.upper).items()):
        if before.get(path) == kind or kind == 'removed':
            continue
        if path.startswith('/home/%s/' % USER) or path == '/home/%s' % USER:
            continue
        if kind == 'folder':
            if os.path.isdir(path):  # a folder of the machine, changed only in its time stamps
                continue
        elif kind.startswith('link '):
            if os.path.islink(path) and 'link ' + os.readlink(path) == kind:
                continue
        elif digest_of_machine_file(path) == kind:
            continue  # copied up, but as it was
        if BOOKKEEPING.match(path):
            if kind not in ('folder',) and not kind.startswith('link ') and not LOGS.match(path):
                with open(root.upper + path, 'rb') as f:
                    if re.search(rb'typarium|velmora', f.read(), re.I):
                        left.append(path + ' still names the package')
            continue
        left.append(path)
    return left


class Desktop:
    """The user's session: a private X server, a session bus and the accessibility bus."""

    def __init__(self, root, uid):
        self.root = root
        self.processes = []
        runtime = root.at('/run/user/%d' % uid)
        os.makedirs(runtime, mode=0o700)
        os.chown(runtime, uid, uid)
        self.runtime = '/run/user/%d' % uid
        xvfb = self.keep(root.start(['Xvfb', '-displayfd', '1', '-nolisten', 'tcp', '-screen', '0',
                                     '1680x1050x24'], user=USER, stdout=subprocess.PIPE, text=True,
                                    stderr=subprocess.DEVNULL))
        self.display = ':' + read_line(xvfb)
        bus = self.keep(root.start(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                                   user=USER, stdout=subprocess.PIPE, text=True,
                                   env=self.env()))
        self.bus = read_line(bus)
        self.keep(root.start(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'],
                             user=USER, env=self.env(), stderr=subprocess.DEVNULL))
        wait_for(lambda: 'unix:' in root.run(
            ['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
             'org.a11y.Bus.GetAddress'], user=USER, env=self.env(), timeout=20).stdout,
            'the accessibility bus')

    def keep(self, process):
        self.processes.append(process)
        return process

    def env(self, **extra):
        return base_env(HOME='/home/' + USER, USER=USER, LOGNAME=USER,
                        DISPLAY=getattr(self, 'display', ''),
                        DBUS_SESSION_BUS_ADDRESS=getattr(self, 'bus', ''),
                        XDG_RUNTIME_DIR=self.runtime, **extra)

    def close(self):
        for process in reversed(self.processes):
            end(process)


def end(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


class User:
    """Steps of the user through the accessibility tree (drive.py), each bounded."""

    def __init__(self, root, desktop):
        shutil.copy(os.path.join(HERE, 'drive.py'), root.at('/tmp/drive.py'))
        shutil.copy(os.path.join(HERE, '..', 'support', 'atspi_menu.py'), root.at('/tmp/atspi_menu.py'))
        self.root = root
        self.desktop = desktop

    def __call__(self, *step):
        result = self.root.run(['/usr/bin/python3', '/tmp/drive.py'] + list(step), user=USER,
                               env=self.desktop.env(), timeout=120)
        said = (result.stdout + result.stderr).strip()
        print('  %s: %s' % (' '.join(step), said.replace('\n', ' / ')[:600]), flush=True)
        check(result.returncode == 0, 'the user could %s: %s' % (' '.join(step), said))
        return said


def fonts_listed(root, desktop):
    """What fc-list shows the user: PostScript name and file of each face of ours."""
    listed = root.run(['fc-list', ':', '--format', '%{postscriptname}|%{file}\n'], user=USER,
                      env=desktop.env()).stdout
    return [line for line in listed.splitlines() if line.startswith('Typarium')]


def inside(options):
    scratch = options.scratch
    root = Root(scratch, options.hide)
    deb = root.at('/tmp/typarium.deb')
    shutil.copy(options.deb, deb)
    os.chmod(deb, 0o644)

    # A user with a home and a login shell of /etc/shells, a polkit rule that lets that user
    # run the helper's actions (in this root only), a font no package owns in the local font
    # folder and a stale file among the system's font caches: what the privileged commands act
    # on.
    must(['chroot', root.path, 'useradd', '-m', '-s', '/bin/bash', USER], 'useradd')
    uid, gid, home = root.identity(USER)
    rule = root.at('/etc/polkit-1/rules.d/10-typarium-test.rules')
    rule_text = ('polkit.addRule(function(action, subject) {\n'
                 '    if (action.id.indexOf("com.velmora.Typarium.privhelper.") == 0'
                 ' && subject.user == "%s")\n'
                 '        return polkit.Result.YES;\n'
                 '});\n' % USER)
    with open(rule, 'w') as f:
        f.write(rule_text)
    local_fonts = root.at('/usr/local/share/fonts')
    os.makedirs(local_fonts, exist_ok=True)
    shutil.copy(options.font, os.path.join(local_fonts, FONT))
    with open(root.at('/var/cache/fontconfig/' + STALE_CACHE), 'wb') as f:
        f.write(b'stale')

    # The system bus and polkit's daemon of this root.
    os.makedirs(root.at('/run/dbus'))
    system_bus = root.start(['dbus-daemon', '--system', '--nofork', '--nopidfile'])
    polkitd = None
    try:
        wait_for(lambda: os.path.exists(root.at('/run/dbus/system_bus_socket')), 'the system bus')
        polkitd = root.start(['/usr/lib/polkit-1/polkitd', '--no-debug'], stderr=subprocess.DEVNULL)
        wait_for(lambda: 'true' in root.run(
            ['dbus-send', '--system', '--print-reply', '--dest=org.freedesktop.DBus', '/',
             'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.PolicyKit1'],
            timeout=20).stdout, 'polkitd on the system bus')
        before = snapshot(root.upper)

        started = time.monotonic()
        installed = root.run(['apt-get', 'install', '-y', '--no-install-recommends', '/tmp/typarium.deb'])
        install_time = time.monotonic() - started
        if not check(installed.returncode == 0, 'apt-get installs the package:\n%s%s' % (
                installed.stdout[-3000:], installed.stderr[-3000:])):
            return
        print('installed in %.1f s' % install_time, flush=True)
        use_installed(root, uid)
        admin_free = root.at('/etc/polkit-1/rules.d/49-typarium-adminfree-%s.rules' % USER)
        # From a shell: pkexec serves no process whose parent is the namespace's first one.
        switched = root.run(['sh', '-c', 'pkexec "$0" 100 1', HELPER], user=USER,
                            env=base_env(HOME=home, SHELL='/bin/bash'))
        check(switched.returncode == 0 and os.path.isfile(admin_free),
              'the installed helper writes the administrator-free rule through pkexec: %s' % switched.stderr)

        started = time.monotonic()
        purged = root.run(['apt-get', 'purge', '-y', 'typarium'])
        purge_time = time.monotonic() - started
        check(purged.returncode == 0, 'apt-get purges the package:\n%s%s' % (purged.stdout, purged.stderr))
        print('purged in %.1f s' % purge_time, flush=True)
        check(not os.path.exists(admin_free), 'the purge removes the administrator-free rule')
        status = root.run(['dpkg-query', '-W', '-f', '${Status}', 'typarium'])
        check(status.returncode != 0 or 'not-installed' in status.stdout,
              'dpkg knows the package no more: %s' % status.stdout)
        left = leftovers(root, before)
        check(not left, 'nothing of the package is left outside the user\'s folders: %s' % left)
        print('figures: install %.1f s, purge %.1f s' % (install_time, purge_time))
    finally:
        for process in (polkitd, system_bus):
            if process:
                end(process)


def use_installed(root, uid):
    # The command-line programs find what the package put beside them.
    rawinfo = root.run(['plugsmith', '--rawinfo'], user=USER, env=base_env(HOME='/home/' + USER))
    check(rawinfo.returncode == 0 and 'Adobe InDesign CC 2014' in rawinfo.stderr,
          'plugsmith lists the hosts of the installed plug-ins package: %s' % rawinfo.stderr[-2000:])
    check('/usr/share/man/man1/plugsmith.1.gz' in root.run(['man', '-w', 'plugsmith']).stdout,
          'man finds the page of plugsmith')
    desktop = Desktop(root, uid)
    app = None
    try:
        # The updater of a packaged copy only opens the download page, through the desktop's
        # browser.
        opened = '/tmp/opened-url'
        with open(root.at('/tmp/browser'), 'w') as f:
            f.write('#!/bin/sh\necho "$1" > %s\n' % opened)
        os.chmod(root.at('/tmp/browser'), 0o755)
        updater = root.run(['/usr/libexec/typarium/typarium-updater'], user=USER,
                           env=desktop.env(QT_QPA_PLATFORM='xcb', BROWSER='/tmp/browser'), timeout=60)
        wait_for(lambda: os.path.exists(root.at(opened)), 'the updater opens the download page')
        if os.path.exists(root.at(opened)):
            with open(root.at(opened)) as f:
                url = f.read().strip()
            check(updater.returncode == 0 and url.startswith('http'),
                  'the updater of the package opens the download page: %s (%d)' % (url, updater.returncode))
        # A login shell that /etc/shells does not list is no reason to refuse the helper.
        app = desktop.keep(root.start(['typarium'], user=USER, env=desktop.env(
            QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', SHELL='/usr/sbin/nologin'),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True))
        walk_the_program(root, desktop, User(root, desktop))
        if app.poll() is None:
            User(root, desktop)('menu', 'File', 'Quit Typarium')
        try:
            app.wait(30)
        except subprocess.TimeoutExpired:
            check(False, 'Typarium quits from its menu')
    finally:
        if app is not None:
            if app.poll() is None:
                app.send_signal(signal.SIGKILL)
                app.wait(10)
            errors = app.stderr.read()
            if failures:
                print('Typarium said:\n' + errors[-4000:])
        desktop.close()


def walk_the_program(root, desktop, user):
    home = '/home/' + USER
    assistant = 'Typarium Setup Assistant'
    user('window', assistant)
    user('press', assistant, 'button', 'Continue')
    user('see', 'License Agreement')
    user('press', assistant, 'check', 'I have read and agree to the terms of the license agreement')
    user('press', assistant, 'button', 'Continue')
    user('see', 'Organize Font Files')
    user('press', assistant, 'button', 'Continue')
    user('see', 'Clean the system fonts folders')
    user('press', assistant, 'check', 'Clean the system fonts folders')
    # Continue runs the installed helper through pkexec and the installed policy.
    user('press', assistant, 'button', 'Continue')
    user('see', 'Import Fonts')
    # On the desktop, or in the home where the user has no desktop folder.
    backups = glob.glob(root.at(home + '/Desktop/FontsRemovedFromSystem*/All Users/' + FONT)) + \
        glob.glob(root.at(home + '/FontsRemovedFromSystem*/All Users/' + FONT))
    check(not os.path.exists(root.at('/usr/local/share/fonts/' + FONT)) and len(backups) == 1,
          'the cleaning moved the font out of /usr/local/share/fonts to the desktop: %s' % backups)
    if backups:
        check(os.stat(backups[0]).st_uid == os.stat(root.at(home)).st_uid,
              'the backup belongs to the user')
    # Import, then on to the end.
    user('press', assistant, 'button', 'Import')
    for page in ('Plug-Ins', 'Updates', 'Conclusion'):
        user('press', assistant, 'button', 'Continue')
        user('see', page)
    user('press', assistant, 'button', 'Finish')

    user('window', 'Typarium')
    # The font the cleaning moved out, opened from a second start, which hands it to the
    # running Typarium; then activated from the menu.
    if backups:
        opened = root.run(['typarium', backups[0][len(root.path):]], user=USER,
                          env=desktop.env(QT_QPA_PLATFORM='xcb'), timeout=60)
        check(opened.returncode == 0, 'a second start hands the font over: %s' % opened.stderr[-2000:])
    user('select', 'Font List', 'Typarium Wide Bold')
    if not any(line.startswith(FONT_NAME + '|') for line in fonts_listed(root, desktop)):
        user('menu', 'Font', 'Activate')
    listed = []
    activated = home + '/.local/share/fonts/'
    wait_for(lambda: listed.append(fonts_listed(root, desktop)) or
             any(line.startswith(FONT_NAME + '|' + activated) for line in listed[-1]),
             'fc-list shows the activated font in the user\'s font folder')
    print('  fc-list: %s' % (listed[-1] if listed else []))

    # Without an agent to ask for a password (no rule grants the action) the user is told so,
    # and without pkexec too; with both it runs.
    rule = root.at('/etc/polkit-1/rules.d/10-typarium-test.rules')
    os.rename(rule, rule + '.off')
    time.sleep(1.5)  # polkitd reads its rules again once the folder changes
    user('menu', 'Tools', 'Remove Font Caches...')
    user('alert', 'No polkit authentication agent is running', 'OK')
    os.rename(rule + '.off', rule)
    pkexec = root.at('/usr/bin/pkexec')
    os.rename(pkexec, pkexec + '.aside')
    user('menu', 'Tools', 'Remove Font Caches...')
    user('alert', 'pkexec is not installed: install the pkexec package', 'OK')
    os.rename(pkexec + '.aside', pkexec)
    time.sleep(1.5)
    user('menu', 'Tools', 'Remove Font Caches...')
    user('see', '/var/cache/fontconfig/' + STALE_CACHE)
    user('press', 'Remove Font Caches', 'button', 'Clean...')
    user('alert', 'The font caches were removed and rebuilt.', 'OK')
    check(not os.path.exists(root.at('/var/cache/fontconfig/' + STALE_CACHE)),
          'the helper removed the stale system cache file')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build')
    parser.add_argument('--source')
    parser.add_argument('--inside', action='store_true')
    parser.add_argument('--deb')
    parser.add_argument('--scratch')
    parser.add_argument('--font')
    parser.add_argument('--hide', action='append', default=[])
    options = parser.parse_args()
    if options.inside:
        inside(options)
        return 1 if failures else 0

    if os.geteuid() != 0:
        print('skipped: installing a package takes root (tests run as root in CI)')
        return SKIPPED
    probe = run(['unshare', '--mount', '--pid', '--fork', 'true'])
    if probe.returncode != 0:
        print('skipped: no private mount namespace here: %s' % probe.stderr.strip())
        return SKIPPED
    build = os.path.abspath(options.build)
    scratch = tempfile.mkdtemp(prefix='typarium-package-', dir='/tmp')
    try:
        os.chmod(scratch, 0o700)
        deb = build_package(build, scratch)
        check_contents(deb, scratch)
        # The namespaces end with the test: whatever it started there ends with it.
        result = subprocess.run(
            ['unshare', '--mount', '--pid', '--fork', '--propagation', 'private', sys.executable,
             os.path.abspath(__file__), '--inside', '--deb', deb, '--scratch', scratch,
             '--font', os.path.join(build, 'fixtures', FONT),
             '--hide', build, '--hide', os.path.abspath(options.source)], timeout=1200)
        check(result.returncode == 0, 'the installed package works and goes')
        print('package size: %.1f MB' % (os.path.getsize(deb) / 1e6))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
