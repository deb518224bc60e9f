#!/usr/bin/env python3
"""Checks that `scripts/setup.sh run` installs everything that running korvel
from a checkout needs, whatever else this machine has.

    scripts/check_run_setup.py [CHECKOUT]    (default: this script's checkout)

It makes a root of its own out of the files of the packages a fresh machine
would have after `setup.sh run`: those it asks apt for when nothing is
installed, a fresh Debian 12 root's required packages with git and sudo, and
everything they depend on (hard links to this machine's files, so it takes a
second or two). What only the tests install is not there. In that root it
runs, on a copy of the checkout, what a newcomer runs after the set-up:
`scripts/run.sh` (no display, so the build ends in the report for error 5),
`scripts/record.sh`, the Debian package's build and `man -l`. Prints one line
when all of them work; otherwise the failing command and the end of its
output, and exits 1. Needs root (chroot); runs itself with sudo otherwise.
"""

import glob
import os
import pwd
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

# What a fresh root has beyond its required packages (README: "fresh Debian 12").
FRESH_EXTRAS = ("apt", "git", "sudo")

# The newcomer's commands after the set-up, run in the copy of the checkout
# (as /korvel) inside the root; each must succeed.
COMMANDS = (
    ("./scripts/run.sh </dev/null >/tmp/report.txt && exit 1; test $? = 255 && grep -q 'Illegal function call' "
     "/tmp/report.txt", "scripts/run.sh without a display: the report for error 5"),
    ("cd /tmp && /korvel/scripts/record.sh --clock 12:00:00.00 --png noon.png && test -s noon.png",
     "scripts/record.sh --clock 12:00:00.00 --png noon.png"),
    ("cmake --build --preset run && (cd build/run && cpack -G DEB) && ls build/run/korvel_*.deb",
     "the Debian package: cmake --build --preset run, cpack -G DEB"),
    ("man -l man/korvel.6 | grep -q korvel", "man -l man/korvel.6"),
)


def fail(message):
    print("check_run_setup: " + message, file=sys.stderr)
    sys.exit(1)


def requested_packages(checkout, scratch):
    """The packages `setup.sh run` asks apt for when none is installed: it runs
    with a dpkg-query that finds nothing and an apt-get that only notes its
    arguments."""
    fakes = os.path.join(scratch, "fake-apt")
    os.makedirs(fakes)
    noted = os.path.join(scratch, "apt-arguments")
    scripts = {
        "dpkg-query": "#!/bin/sh\nexit 1\n",
        "apt-get": '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' % noted,
        "sudo": '#!/bin/sh\nexec "$@"\n',
    }
    for name, text in scripts.items():
        path = os.path.join(fakes, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    env = dict(os.environ, PATH=fakes + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    done = subprocess.run([os.path.join(checkout, "scripts", "setup.sh"), "run"], env=env, capture_output=True,
                          text=True, timeout=60)
    if done.returncode != 0 or not os.path.exists(noted):
        fail("scripts/setup.sh run asked apt for nothing (status %d): %s" % (done.returncode, done.stderr.strip()))
    with open(noted) as f:
        arguments = f.read().split()
    if "install" not in arguments:
        fail("scripts/setup.sh run never ran apt-get install")
    return {word for word in arguments[arguments.index("install") + 1:] if not word.startswith("-")}


def installed_packages():
    """Each installed package: (its dependencies as lists of alternatives, its
    priority, whether it is essential), and who provides what."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${db:Status-Abbrev}\t${Priority}\t${Essential}\t${Pre-Depends}, ${Depends}"
                          "\t${Provides}\n"], capture_output=True, text=True, check=True).stdout
    packages, providers = {}, {}
    for line in out.splitlines():
        name, status, priority, essential, depends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        alternatives = []
        for clause in depends.split(","):
            names = [re.sub(r"[ (].*|:.*", "", choice.strip()) for choice in clause.split("|")]
            names = [n for n in names if n]
            if names:
                alternatives.append(names)
        packages[name] = (alternatives, priority, essential == "yes")
        for provided in provides.split(","):
            provided = re.sub(r"[ (].*|:.*", "", provided.strip())
            if provided:
                providers.setdefault(provided, set()).add(name)
    return packages, providers


def closure(roots, packages, providers):
    """The roots and everything they depend on, as installed here."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in ({name} if name in packages else set()) | providers.get(name, set()):
            if real in seen:
                continue
            seen.add(real)
            for choices in packages[real][0]:
                todo.extend(choices)
    return seen


def package_files(name):
    """The paths an installed package holds, as dpkg lists them."""
    for listing in (name, name + ":amd64", name + ":all"):
        path = "/var/lib/dpkg/info/%s.list" % listing
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                return [line.rstrip("\n") for line in f if line.strip() not in ("", "/.")]
    return []


def place(path, root):
    """Puts the file, link or folder at `path` into the root as it is here:
    folders made, files hard-linked (copied from another file system). The
    root's commands run as nobody, who cannot write to them."""
    target = root + path
    if os.path.lexists(target):
        return
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return
    place(os.path.dirname(path), root)
    if stat.S_ISDIR(info.st_mode):
        os.mkdir(target)
        os.chmod(target, stat.S_IMODE(info.st_mode))
    elif stat.S_ISLNK(info.st_mode):
        os.symlink(os.readlink(path), target)
    else:
        try:
            os.link(path, target, follow_symlinks=False)
        except OSError:
            shutil.copy2(path, target, follow_symlinks=False)


def alternative_links():
    """The links update-alternatives made (/usr/bin/c++ and so on): no package
    lists them."""
    links = []
    for path in glob.glob("/var/lib/dpkg/alternatives/*"):
        with open(path, errors="replace") as f:
            lines = f.read().split("\n")
        # mode, the master link, then (name, link) pairs up to an empty line.
        links.append(lines[1])
        index = 2
        while index + 1 < len(lines) and lines[index]:
            links.append(lines[index + 1])
            index += 2
    return links


def make_root(root, allowed, packages_status):
    for name in ("bin", "lib", "lib32", "lib64", "libx32", "sbin"):
        if os.path.islink("/" + name):
            place(os.path.realpath("/" + name), root)
            os.symlink(os.readlink("/" + name), os.path.join(root, name))
    # This machine's settings, copied (the root never writes through to them).
    shutil.copytree("/etc", root + "/etc", symlinks=True)
    for name in sorted(allowed):
        for path in package_files(name):
            place(path, root)
        for listing in glob.glob("/var/lib/dpkg/info/%s.*" % name) + glob.glob("/var/lib/dpkg/info/%s:*" % name):
            place(listing, root)
    for link in alternative_links():
        if link.startswith("/"):
            place(link, root)
    # The package database of that machine: only what it has.
    for path in ("/var/lib/dpkg/alternatives", "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"):
        os.makedirs(root + path, exist_ok=True)
    for name in ("available", "arch", "diversions", "statoverride", "cmethopt"):
        if os.path.exists("/var/lib/dpkg/" + name):
            shutil.copy2("/var/lib/dpkg/" + name, unlinked(root + "/var/lib/dpkg/" + name))
    with open(unlinked(root + "/var/lib/dpkg/status"), "w") as f:
        f.write(packages_status)
    for folder in ("tmp", "var/tmp", "dev", "run"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    os.chmod(root + "/tmp", 0o1777)
    os.chmod(root + "/var/tmp", 0o1777)
    for name, major, minor in (("null", 1, 3), ("zero", 1, 5), ("full", 1, 7), ("random", 1, 8),
                               ("urandom", 1, 9), ("tty", 5, 0)):
        os.mknod(unlinked(root + "/dev/" + name), 0o666 | stat.S_IFCHR, os.makedev(major, minor))
        os.chmod(root + "/dev/" + name, 0o666)


def unlinked(target):
    """The path, with whatever the root had there removed: what is written
    there is a new file, never one linked to this machine's."""
    if os.path.lexists(target) and not os.path.isdir(target):
        os.unlink(target)
    return target


def status_of(allowed):
    """The entries of the package database's status file for those packages."""
    with open("/var/lib/dpkg/status", errors="replace") as f:
        entries = f.read().split("\n\n")
    kept = [entry for entry in entries if re.search(r"^Package: (%s)$" % "|".join(map(re.escape, allowed)), entry,
                                                     re.M)]
    return "\n\n".join(kept) + "\n"


def copy_checkout(checkout, target):
    """The checkout's own files, tracked or new, without any build output."""
    listed = subprocess.run(["git", "-C", checkout, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.decode().split("\0")
    for name in listed:
        source = os.path.join(checkout, name)
        if not name or name.startswith("build/") or not os.path.lexists(source):
            continue
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name), follow_symlinks=False)


def run_in_root(root, command):
    """Runs a shell command in /korvel inside the root as user nobody, who can
    write only the checkout's copy, /tmp and its home there (so nothing writes
    through a link to this machine's files). Returns (status, output)."""
    environment = ["HOME=/home/nobody", "LANG=C.UTF-8", "CMAKE_BUILD_PARALLEL_LEVEL=8",
                   "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"]
    done = subprocess.run(["chroot", "--userspec=nobody:nogroup", root, "/usr/bin/env", "-i", *environment,
                           "/bin/bash", "-c", "cd /korvel && " + command], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    return done.returncode, done.stdout.decode(errors="replace")


def main():
    checkout = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    if len(sys.argv) > 2 or not os.path.exists(os.path.join(checkout, "scripts", "run.sh")):
        print("usage: scripts/check_run_setup.py [CHECKOUT]", file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        os.execvp("sudo", ["sudo", sys.executable, os.path.abspath(__file__), checkout])
    scratch = tempfile.mkdtemp(prefix="korvel-run-setup-", dir="/var/tmp")
    try:
        return check(checkout, scratch)
    finally:
        # Links and copies alone: removing them leaves this machine's files as they are.
        subprocess.run(["rm", "-rf", "--one-file-system", scratch], check=False)


def check(checkout, scratch):
    nobody = pwd.getpwnam("nobody")
    requested = requested_packages(checkout, scratch)
    packages, providers = installed_packages()
    fresh = {name for name, (_, priority, essential) in packages.items() if essential or priority == "required"}
    allowed = closure(requested | fresh | set(FRESH_EXTRAS), packages, providers)
    root = os.path.join(scratch, "root")
    os.mkdir(root)
    make_root(root, allowed, status_of(allowed))
    copy_checkout(checkout, root + "/korvel")
    for folder in ("korvel", "home/nobody", "tmp"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for path, _, names in os.walk(os.path.join(root, folder)):
            for name in [".", *names]:
                os.lchown(os.path.join(path, name), nobody.pw_uid, nobody.pw_gid)
    for command, what in COMMANDS:
        status, output = run_in_root(root, command)
        if status != 0:
            fail("%s failed in a root with only what scripts/setup.sh run installs (%d packages):\n%s" %
                 (what, len(allowed), "\n".join(output.splitlines()[-25:])))
    print("run set-up complete: run.sh, record.sh, the package and man -l work with the %d packages "
          "scripts/setup.sh run asks for, what they need and a fresh root's (%d in all)" %
          (len(requested), len(allowed)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
