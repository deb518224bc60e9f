#!/usr/bin/env python3
"""Without Chromium the page's checks say, in one line on standard error,
what is missing and how to get it, instead of ending in a traceback.

    missing_chromium_test.py PAGE_CHECKS PAGE_FOLDER KORVEL_RECORD
"""

import os
import subprocess
import sys


def main():
    page_checks, page, recorder = sys.argv[1:4]
    listed = subprocess.run([sys.executable, page_checks, "--list"], capture_output=True, text=True, check=True)
    env = dict(os.environ, KORVEL_CHROMIUM="/nonexistent/chromium")
    done = subprocess.run([sys.executable, page_checks, page, recorder, listed.stdout.split()[0]], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    want = ("page_checks: no Chromium at /nonexistent/chromium: install it with scripts/setup.sh "
            "(Debian's chromium)\n")
    if done.returncode != 1 or done.stderr != want or done.stdout != "":
        print("FAIL: exit status %d, stdout %r, stderr %r" % (done.returncode, done.stdout, done.stderr))
        return 1
    print("ok: " + done.stderr.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
