"""The window's icon: the built icons on the window itself, for title bars,
task bars and Alt+Tab."""

import os
import sys

# python3-xlib is Debian's; the interpreter running the cases may be another.
try:
    from Xlib import X, display as xdisplay
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display as xdisplay

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install"))
from check_install import read_png  # noqa: E402
from korvel_e2e import Korvel, Xvfb  # noqa: E402
from e2e_checks import case, check, check_ended, shown_window  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128)


def icon_sizes(items):
    """_NET_WM_ICON's items as {size: ARGB values}."""
    icons, at = {}, 0
    while at + 2 <= len(items):
        width, height = items[at], items[at + 1]
        check(width == height and width > 0, "an icon of %d x %d" % (width, height))
        icons[width] = list(items[at + 2:at + 2 + width * height])
        check(len(icons[width]) == width * height, "the %d icon is cut short" % width)
        at += 2 + width * height
    return icons


@case
def window_carries_the_built_icon(binary):
    icons_dir = os.path.join(os.path.dirname(os.path.dirname(binary)), "tools", "icons")
    with Xvfb() as x, Korvel(binary, x.env) as run:
        window = shown_window(x, run)
        connection = xdisplay.Display(x.env["DISPLAY"])
        try:
            prop = connection.create_resource_object("window", int(window, 0)).get_full_property(
                connection.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        finally:
            connection.close()
        check(prop is not None, "the window has no _NET_WM_ICON")
        icons = icon_sizes(prop.value)
        check(sorted(icons) == list(SIZES), "the window's icon comes at %s" % sorted(icons))
        for size in SIZES:
            _, _, rows = read_png(os.path.join(icons_dir, "korvel-%d.png" % size))
            want = [(a << 24) | (r << 16) | (g << 8) | b for row in rows for (r, g, b, a) in row]
            check(icons[size] == want, "the window's %d icon is not the built one" % size)
        run.type(b"k")
        check_ended(run, 0)
