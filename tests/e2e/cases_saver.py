"""End-to-end cases of the show in windows it does not own (a screen locker's,
or one named by its ID) and of a launch from a desktop's menu."""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from korvel_e2e import BLACK, PALETTE, Korvel, Screenshot, Xvfb, find_window, press_keys, wait_until

import e2e_checks
from e2e_checks import ENDS_SOON, case, check, check_ended, shown_window

# python3-xlib is Debian's; the interpreter running the cases may be another.
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

UNPRIVILEGED = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def start(binary, env, *arguments, stdin=subprocess.DEVNULL):
    """Starts korvel with the given arguments, without a terminal: standard
    input as given, standard output and error kept for the checks."""
    return subprocess.Popen([str(binary), *arguments], stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, start_new_session=True)


def ended(proc, within):
    try:
        return proc.wait(within)
    except subprocess.TimeoutExpired:
        return None


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def placed_picture(shot, place, scale):
    """None when the screenshot holds the picture at `place` (left, top,
    right, bottom) drawn at `scale`, black around it and the show's colours
    in it; else what is wrong."""
    left, top, right, bottom = place
    outside = [(0, 0, shot.width, top), (0, bottom, shot.width, shot.height), (0, top, left, bottom),
               (right, top, shot.width, bottom)]
    for area in outside:
        if set(shot.colours(*area)) - {BLACK}:
            return "not black around the picture in %r" % (area,)
    inside = shot.colours(*place)
    if set(inside) - set(PALETTE):
        return "colours off the palette: %s" % sorted(set(inside) - set(PALETTE))[:4]
    if len(inside) < 3:
        return "too little drawn: %s" % inside.most_common(3)
    for y in range(top, bottom, scale):
        rows = shot.rows[y:y + scale]
        for x in range(left, right, scale):
            if len({pixel for row in rows for pixel in row[x:x + scale]}) != 1:
                return "not at scale %d: the block at (%d, %d) is not one colour" % (scale, x, y)
    return None


def wait_for_picture(env, window, place, scale, timeout=ENDS_SOON):
    """Screenshots until the picture shows at `place` and `scale`; the last
    complaint when it never does."""
    last = {"wrong": "no screenshot"}

    def shown():
        try:
            last["shot"] = shot = Screenshot(env, window)
        except subprocess.CalledProcessError:
            return False
        last["wrong"] = placed_picture(shot, place, scale)
        return last["wrong"] is None
    if not wait_until(shown, timeout, interval=0.2):
        if os.environ.get("KORVEL_E2E_KEEP") and "shot" in last:
            last["shot"].save_png(os.environ["KORVEL_E2E_KEEP"])
        return last["wrong"]
    return None


# --- a window the test makes --------------------------------------------------

def mapped_window(screen, left, top, width, height, background):
    """A plain window of the test's own, mapped, in `background`."""
    window = screen.root.create_window(left, top, width, height, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=background)
    window.map()
    return window


@case
def given_window_follows_its_size_and_ends_when_destroyed(binary):
    with Xvfb() as x:
        connection = xdisplay.Display(x.display)
        screen = connection.screen()
        # White, so that the black around the picture is the program's own.
        window = mapped_window(screen, 0, 0, 1000, 800, screen.white_pixel)
        connection.sync()
        wid = "0x%x" % window.id
        # Standard input holds a byte that would end the show at the first
        # poll, were it read.
        read_end, write_end = os.pipe()
        os.write(write_end, b"q")
        began = time.monotonic()
        proc = start(binary, x.env, "--window-id", wid, stdin=read_end)
        os.close(read_end)
        try:
            wrong = wait_for_picture(x.env, wid, (180, 160, 820, 640), 1)
            check(wrong is None, "1000 x 800 window: %s" % wrong)
            window.configure(width=1280, height=1000)
            connection.sync()
            wrong = wait_for_picture(x.env, wid, (0, 20, 1280, 980), 2)
            check(wrong is None, "after the resize to 1280 x 1000: %s" % wrong)
            # Smaller than the picture (a settings dialog's preview): shrunk
            # to fill it, in the show's colours still.
            window.configure(width=320, height=240)
            connection.sync()
            wrong = wait_for_picture(x.env, wid, (0, 0, 320, 240), 1)
            check(wrong is None, "after the resize to 320 x 240: %s" % wrong)
            time.sleep(max(0.0, e2e_checks.TIMING.first_poll + 1.0 - (time.monotonic() - began)))
            check(proc.poll() is None, "ended by itself (status %r): standard input was read" % proc.returncode)
            window.destroy()
            connection.sync()
            code = ended(proc, ENDS_SOON)
            check(code == 0, "after the window was destroyed: status %r, expected 0" % code)
            check(proc.stdout.read() == b"" and proc.stderr.read() == b"", "wrote something")
        finally:
            stop(proc)
            os.close(write_end)
            connection.close()


@case
def given_window_shows_the_picture_again_after_being_covered(binary):
    with Xvfb() as x:
        connection = xdisplay.Display(x.display)
        screen = connection.screen()
        # A background off the palette: what the server fills in where the
        # cover was is told apart from anything the program paints.
        window = mapped_window(screen, 0, 0, 1000, 800, 0x305070)
        connection.sync()
        wid = "0x%x" % window.id
        proc = start(binary, x.env, "--window-id", wid)
        try:
            place = (180, 160, 820, 640)
            wrong = wait_for_picture(x.env, wid, place, 1)
            check(wrong is None, "before the cover: %s" % wrong)
            # Over part of the picture and of the black around it.
            cover = screen.root.create_window(100, 100, 500, 400, 0, screen.root_depth, X.InputOutput,
                                              X.CopyFromParent, background_pixel=0x204060, override_redirect=True)
            cover.map()
            connection.sync()
            time.sleep(0.5)
            cover.destroy()
            connection.sync()
            # Sooner than the show itself would draw over all of it again.
            wrong = wait_for_picture(x.env, wid, place, 1, timeout=3.0)
            check(wrong is None, "after the cover went: %s" % wrong)
            check(proc.poll() is None, "ended by itself (status %r)" % proc.returncode)
        finally:
            stop(proc)
            connection.close()


@case
def given_window_ends_by_sigterm_and_quietly_without_display(binary):
    with Xvfb() as x:
        connection = xdisplay.Display(x.display)
        screen = connection.screen()
        window = screen.root.create_window(0, 0, 640, 480, 0, screen.root_depth, X.InputOutput, X.CopyFromParent)
        window.map()
        connection.sync()
        wid = str(window.id)
        # A termination signal ends it by that signal.
        proc = start(binary, x.env, "-window-id", wid)
        try:
            check(wait_for_picture(x.env, wid, (0, 0, 640, 480), 1) is None, "no picture in the window")
            proc.send_signal(signal.SIGTERM)
            code = ended(proc, ENDS_SOON)
            check(code == -signal.SIGTERM, "after SIGTERM: status %r" % code)
        finally:
            stop(proc)
        # A locker's window named in XSCREENSAVER_WINDOW, and then the
        # display going away: the end, with status 0 and nothing said.
        env = dict(x.env, XSCREENSAVER_WINDOW="0x%x" % window.id)
        proc = start(binary, env, "--root")
        try:
            check(wait_for_picture(x.env, wid, (0, 0, 640, 480), 1) is None, "no picture in the locker's window")
            connection.close()
            x.kill()
            code = ended(proc, ENDS_SOON)
            check(code == 0, "after the display went: status %r, expected 0" % code)
            check(proc.stdout.read() == b"" and proc.stderr.read() == b"", "wrote something")
        finally:
            stop(proc)


@case
def root_without_a_locker_draws_on_the_root_window(binary):
    with Xvfb() as x:
        connection = xdisplay.Display(x.display)
        root = str(connection.screen().root.id)
        connection.close()
        proc = start(binary, x.env, "--root")
        try:
            wrong = wait_for_picture(x.env, root, (0, 32, 1280, 992), 2)
            check(wrong is None, "the root window: %s" % wrong)
            check(proc.poll() is None, "ended by itself")
        finally:
            stop(proc)


@case
def settings_preview_command_line_draws_into_the_preview(binary):
    # xscreensaver-settings runs a mode's command from its description with
    # --window-id for its preview: "korvel --root --window-id 0x6024AE". The
    # ID wins over --root and over the locker's own window.
    with Xvfb() as x:
        connection = xdisplay.Display(x.display)
        screen = connection.screen()
        locker = mapped_window(screen, 0, 0, 1280, 1024, screen.white_pixel)
        preview = mapped_window(screen, 100, 100, 640, 480, screen.white_pixel)
        connection.sync()
        wid = "0x%X" % preview.id
        for env in (x.env, dict(x.env, XSCREENSAVER_WINDOW="0x%x" % locker.id)):
            proc = start(binary, env, "--root", "--window-id", wid)
            try:
                wrong = wait_for_picture(x.env, wid, (0, 0, 640, 480), 1)
                check(wrong is None, "korvel --root --window-id %s: %s (status %r)" % (wid, wrong, proc.poll()))
                Screenshot(x.env, wid).save_png(os.path.join(os.environ.get("KORVEL_SHOTS", tempfile.gettempdir()),
                                                             "settings-preview.png"))
                check(set(Screenshot(x.env, "0x%x" % locker.id).colours(0, 0, 90, 90)) == {(255, 255, 255)},
                      "drew into the locker's window too")
                check(proc.poll() is None, "ended by itself (status %r)" % proc.returncode)
            finally:
                stop(proc)
        connection.close()


@case
def given_window_that_does_not_exist_or_bad_locker_value(binary):
    with Xvfb() as x:
        # A window ID, well formed, that names no window: the display fails
        # the show, by --window-id or from the locker alike.
        for env, arguments in ((x.env, ["--window-id", "0x7ffffff"]),
                               (dict(x.env, XSCREENSAVER_WINDOW="0x7ffffff"), ["--root"])):
            proc = start(binary, env, *arguments)
            code = ended(proc, ENDS_SOON)
            check(code == 255, "%s, no such window: status %r, expected 255" % (arguments, code))
            out = proc.stdout.read()
            check(out.startswith(b"\r\nIllegal function call"), "%s: no report on standard output: %r"
                  % (arguments, out))
        proc = start(binary, dict(x.env, XSCREENSAVER_WINDOW="nonsense"), "--root")
        code = ended(proc, ENDS_SOON)
        err = proc.stderr.read()
        check(code == 2 and err.count(b"\n") == 1 and b"XSCREENSAVER_WINDOW" in err,
              "a bad XSCREENSAVER_WINDOW: status %r, %r" % (code, err))
        # However long the value, its line is short.
        proc = start(binary, x.env, "--window-id", "7" * 100000)
        code = ended(proc, ENDS_SOON)
        err = proc.stderr.read()
        check(code == 2 and err.count(b"\n") == 1 and len(err) < 160, "a 100 kB --window-id: status %r, %d bytes: %r"
              % (code, len(err), err[:200]))


# --- the real screen locker ---------------------------------------------------

def korvel_processes(binary):
    """The pids of running processes of `binary`."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % pid) == binary:
                    found.append(int(pid))
            except OSError:
                pass
    return found


@case
def screen_locker_runs_the_show_in_its_window(binary):
    with tempfile.TemporaryDirectory(prefix="korvel-locker-") as home, Xvfb() as x:
        # A copy of the program where the unprivileged user can run it.
        hack = os.path.join(home, "korvel")
        shutil.copy(binary, hack)
        os.chmod(home, 0o755)
        log = os.path.join(home, "xscreensaver.log")
        with open(os.path.join(home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\nunfade: False\n"
                           "splash: False\ndpmsEnabled: False\n"
                           # The list as the README says to add to it.
                           "programs: \\\n  \"Korvel\"  %s --root  \\n\\\n\n" % hack)
        env = dict(x.env, HOME=home)
        connection = xdisplay.Display(x.display)
        root = str(connection.screen().root.id)
        connection.close()
        as_user = UNPRIVILEGED if os.getuid() == 0 else []
        if as_user:
            nobody = pwd.getpwnam("nobody")
            for path in (home, os.path.join(home, ".xscreensaver")):
                os.chown(path, nobody.pw_uid, nobody.pw_gid)
        daemon = subprocess.Popen(as_user + ["xscreensaver", "--no-splash", "--verbose", "--log", log], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)

        def command(word):
            began = time.monotonic()
            done = subprocess.run(as_user + ["xscreensaver-command", word], env=env, capture_output=True, timeout=20)
            return done.returncode, time.monotonic() - began

        try:
            # The daemon answers once it has started.
            check(wait_until(lambda: command("-time")[0] == 0, ENDS_SOON, interval=0.2), "the daemon never answered")
            status, took = command("-activate")
            check(status == 0, "-activate failed (%.2f s)" % took)
            pids = wait_until(lambda: korvel_processes(hack), ENDS_SOON, interval=0.05)
            with open(log, errors="replace") as text:
                told = text.read()
            check(pids, "the locker started no korvel; its log ends:\n%s" % told[-1500:])
            check("not launching hacks" not in told, "the locker would not launch display modes")
            if as_user:
                owner = os.stat("/proc/%d" % pids[0]).st_uid
                check(owner == nobody.pw_uid, "korvel runs as uid %d" % owner)
            # The locker's window covers the screen, 1280 x 1024: scale 2.
            wrong = wait_for_picture(x.env, root, (0, 32, 1280, 992), 2)
            check(wrong is None, "the locker's window: %s" % wrong)
            status, took = command("-deactivate")
            check(status == 0, "-deactivate failed")
            began = time.monotonic()
            gone = wait_until(lambda: not korvel_processes(hack), 1.0, interval=0.02)
            check(gone, "korvel still runs %.2f s after -deactivate" % (time.monotonic() - began))
        finally:
            os.killpg(daemon.pid, signal.SIGTERM)
            daemon.wait(10)
            for pid in korvel_processes(hack):
                os.kill(pid, signal.SIGKILL)


def installed_for_nobody(binary, home):
    """Installs the build under `home`/.local as the README's ~/.local route
    does and gives `home` to the unprivileged user when the cases run as
    root; the installed korvel and the prefix."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(binary)))
    local = os.path.join(home, ".local")
    subprocess.run(["cmake", "--install", build, "--prefix", local], check=True, capture_output=True, timeout=60)
    os.chmod(home, 0o755)
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for folder, _, names in os.walk(home):
            for path in [folder] + [os.path.join(folder, name) for name in names]:
                os.lchown(path, nobody.pw_uid, nobody.pw_gid)
    return os.path.realpath(os.path.join(local, "bin", "korvel")), local


def secure_locker_shows_the_show(binary, home, env, installed):
    """Locks the screen with the real xsecurelock as the unprivileged user
    (its environment `env` naming the saver), and checks that the korvel it
    runs shows one of the show's frames exactly over the whole screen, and
    that a key and a granted password end the locker, korvel with it."""
    from cases_presentation import check_picture_is_a_frame, fixed_clock
    # The password prompt's module, standing in for a user who typed the
    # right password: it grants the unlock at once.
    granted = os.path.join(home, "auth_granted")  # xsecurelock takes only names that start with auth_
    with open(granted, "w") as script:
        script.write("#!/bin/sh\nexit 0\n")
    os.chmod(granted, 0o755)
    env = dict(fixed_clock(binary, env), HOME=home, XSECURELOCK_AUTH=granted, XSECURELOCK_SAVER="saver_xscreensaver")
    as_user = UNPRIVILEGED if os.getuid() == 0 else []
    log_path = os.path.join(home, "xsecurelock.log")
    with open(log_path, "w+") as log:
        locker = subprocess.Popen(as_user + ["xsecurelock"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=log, start_new_session=True)
        try:
            pids = wait_until(lambda: korvel_processes(installed), ENDS_SOON, interval=0.05)
            started = time.monotonic()
            log.seek(0)
            check(pids, "xsecurelock started no korvel (status %r); it said:\n%s" % (locker.poll(), log.read()[-1500:]))
            if as_user:
                owner = os.stat("/proc/%d" % pids[0]).st_uid
                check(owner == pwd.getpwnam("nobody").pw_uid, "korvel runs as uid %d" % owner)
            root = str(xdisplay.Display(env["DISPLAY"]).screen().root.id)
            # The locker's window covers the screen, 1280 x 1024: scale 2.
            wrong = wait_for_picture(env, root, (0, 32, 1280, 992), 2)
            check(wrong is None, "the locker's window: %s" % wrong)
            # Held still, the picture is one the show presents at that time.
            os.kill(pids[0], signal.SIGSTOP)
            try:
                time.sleep(0.2)
                around = time.monotonic() - started
                check_picture_is_a_frame(binary, Screenshot(env, root), 0, 32, 2, {}, around)
            finally:
                os.kill(pids[0], signal.SIGCONT)
            subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=20)
            code = ended(locker, ENDS_SOON)
            log.seek(0)
            check(code == 0, "xsecurelock after the unlock: status %r; it said:\n%s" % (code, log.read()[-1500:]))
            began = time.monotonic()
            gone = wait_until(lambda: not korvel_processes(installed), 2.0, interval=0.02)
            check(gone, "korvel still runs %.2f s after the unlock" % (time.monotonic() - began))
        finally:
            if locker.poll() is None:
                os.killpg(locker.pid, signal.SIGKILL)
                locker.wait()
            for pid in korvel_processes(installed):
                os.kill(pid, signal.SIGKILL)


@case
def secure_locker_runs_the_mode_picked_for_xscreensaver(binary):
    # xsecurelock's saver_xscreensaver runs the mode ~/.xscreensaver picks
    # (mode one, the selected entry of its list), from the folder of
    # xscreensaver's modes that XSECURELOCK_XSCREENSAVER_PATH names: its
    # default, /usr/lib/xscreensaver, is not where Debian 12 has them.
    with tempfile.TemporaryDirectory(prefix="korvel-xsecurelock-") as home, Xvfb() as x:
        with open(os.path.join(home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 1\nprograms: \\\n  \"Deco\"  deco --root  \\n\\\n"
                           "  \"Korvel\"  korvel --root  \\n\\\n\n")
        installed, local = installed_for_nobody(binary, home)
        modes = os.path.join(local, "libexec", "xscreensaver")
        secure_locker_shows_the_show(binary, home, dict(x.env, XSECURELOCK_XSCREENSAVER_PATH=modes), installed)


@case
def secure_locker_runs_korvel_from_a_folder_of_its_own(binary):
    # Without ~/.xscreensaver it runs one of the modes in the folder at
    # random; a folder that holds korvel alone makes that korvel.
    with tempfile.TemporaryDirectory(prefix="korvel-xsecurelock-") as home, Xvfb() as x:
        saver = os.path.join(home, ".local", "share", "korvel-saver")
        os.makedirs(saver)
        os.symlink("../../bin/korvel", os.path.join(saver, "korvel"))
        installed, _ = installed_for_nobody(binary, home)
        secure_locker_shows_the_show(binary, home, dict(x.env, XSECURELOCK_XSCREENSAVER_PATH=saver), installed)


README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def readme_locker_commands():
    """The commands the README gives for adding korvel to ~/.xscreensaver, as
    written there."""
    with open(README) as text:
        section = text.read().split("## From the application menu, and as a screensaver")[1].split("\n## ")[0]
    commands = [line[4:] for line in section.splitlines() if line.startswith("    ") and "~/.xscreensaver" in line]
    check(len(commands) == 2, "the README's screensaver part gives %d commands for ~/.xscreensaver" % len(commands))
    return commands


@case
def readme_screensaver_steps_work_with_the_daemon(binary):
    # The ~/.local route as the README gives it, for a user without a
    # ~/.xscreensaver: installed under the prefix, the README's commands run
    # as written, the daemon started with ~/.local/bin on its PATH (as
    # Debian's ~/.profile puts it), and the mode selected as the README says.
    commands = readme_locker_commands()
    with tempfile.TemporaryDirectory(prefix="korvel-readme-") as home, Xvfb() as x:
        installed, local = installed_for_nobody(binary, home)
        as_user = UNPRIVILEGED if os.getuid() == 0 else []
        env = dict(x.env, HOME=home, PATH=os.path.join(local, "bin") + ":/usr/bin:/bin")
        settings = os.path.join(home, ".xscreensaver")
        for command in commands + commands:  # a second time changes nothing
            done = subprocess.run(as_user + ["sh", "-c", command], env=env, capture_output=True, text=True, timeout=20)
            check(done.returncode == 0 and done.stderr == "", "%s: status %d, %s" % (command, done.returncode,
                                                                                   done.stderr.strip()))
        with open(settings) as text:
            lines = text.read().splitlines()
        check(lines[:2] == ["programs:\t\t\t\t\t\t\t\t      \\", '  "Korvel"  korvel --root  \\n\\'],
              "~/.xscreensaver does not start with the list and korvel: %r" % lines[:2])
        check(sum('"Korvel"' in line for line in lines) == 1, "korvel is listed more than once")
        check(len(lines) > 100, "the system's modes are missing from the list (%d lines)" % len(lines))
        log = os.path.join(home, "xscreensaver.log")
        daemon = subprocess.Popen(as_user + ["xscreensaver", "--no-splash", "--verbose", "--log", log], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        # Where the package is installed too, the daemon finds its link among
        # the system's modes before it looks on PATH: then that one runs.
        packaged = "/usr/libexec/xscreensaver/korvel"
        if os.path.exists(packaged):
            installed = os.path.realpath(packaged)
        try:
            answered = wait_until(lambda: subprocess.run(as_user + ["xscreensaver-command", "-time"], env=env,
                                                         capture_output=True, timeout=20).returncode == 0,
                                  ENDS_SOON, interval=0.2)
            check(answered, "the daemon never answered")
            done = subprocess.run(as_user + ["xscreensaver-command", "-select", "1"], env=env, capture_output=True,
                                  timeout=20)
            check(done.returncode == 0, "-select 1 failed: %r" % done.stderr)
            pids = wait_until(lambda: korvel_processes(installed), ENDS_SOON, interval=0.1)
            with open(log, errors="replace") as text:
                told = text.read()
            check(pids, "the daemon started no korvel from %s; its log ends:\n%s" % (installed, told[-1500:]))
            check("not installed" not in told, "the daemon says korvel is not installed")
            wrong = wait_for_picture(x.env, str(xdisplay.Display(x.display).screen().root.id), (0, 32, 1280, 992), 2)
            check(wrong is None, "the locker's window: %s" % wrong)
        finally:
            os.killpg(daemon.pid, signal.SIGTERM)
            daemon.wait(10)
            for pid in korvel_processes(installed):
                os.kill(pid, signal.SIGKILL)


# --- a launch from a desktop's menu ------------------------------------------------

def last_bouncer_circle():
    """When the first pass's last bouncer circle begins, in seconds of the
    show, from the recorder (the second argument of cases.py)."""
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace")
        subprocess.run([sys.argv[2], "--clock", "12:00:00.00", "--passes", "1", "--timed", "--trace", trace],
                       check=True, capture_output=True, timeout=120)
        with open(trace) as lines:
            begins = [float(line.split()[0]) / 1000 for line in lines]
    return begins[760 + 699]


@case
def launched_from_a_menu_runs_until_a_key_in_the_window(binary):
    with Xvfb() as x:
        # Input on /dev/null, no terminal at all, as a desktop starts it.
        proc = start(binary, x.env, "--window-keys")
        began = time.monotonic()
        try:
            window = find_window(x.env)
            check(window, "no window")
            time.sleep(max(0.0, e2e_checks.TIMING.first_poll + 1.0 - (time.monotonic() - began)))
            check(proc.poll() is None, "ended at the first poll (status %r)" % proc.returncode)
            press_keys(x.env, window, "a")
            code = ended(proc, ENDS_SOON)
            check(code == 0, "after a key in the window: status %r, expected 0" % code)
            # It ended in that bouncer phase, not some later one.
            check(time.monotonic() - began < last_bouncer_circle(), "ended after the bouncer phase")
            check(proc.stdout.read() == b"" and proc.stderr.read() == b"", "wrote something")
        finally:
            stop(proc)


def window_keys_launcher(folder, binary):
    """A script that becomes korvel --window-keys, for Korvel to run on a
    terminal."""
    launcher = os.path.join(folder, "korvel-window-keys")
    with open(launcher, "w") as script:
        script.write('#!/bin/sh\nexec "%s" --window-keys\n' % binary)
    os.chmod(launcher, 0o755)
    return launcher


@case
def window_keys_leave_the_terminal_alone(binary):
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x:
        with Korvel(window_keys_launcher(folder, binary), x.env) as run:
            window = shown_window(x, run)
            run.type(b"q")
            run.sleep_until(e2e_checks.TIMING.first_poll + 1.0)
            check(run.alive(), "a key typed in the terminal ended the show (status %r)" % run.proc.returncode)
            check(run.stty() == run.stty_before, "the terminal's settings changed while the show runs")
            press_keys(x.env, window, "a")
            check_ended(run, 0)
            waiting = run.pending_input()
            check(waiting == b"q", "the key typed in the terminal is not left there: %r" % waiting)


@case
def window_keys_display_lost_reports_without_waiting(binary):
    # The report's prompt could be answered only in the window, which has
    # gone with the display: nothing waits for a key that cannot come.
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x:
        with Korvel(window_keys_launcher(folder, binary), x.env) as run:
            shown_window(x, run)
            run.sleep_until(2.0)
            x.kill()
            check_ended(run, 255)
            check(run.output().startswith(b"\r\nIllegal function call"), "no report: %r" % run.output())
            check(run.stty() == run.stty_before, "the terminal's settings changed")
