#!/usr/bin/env bash
# Installs the Debian packages korvel needs. Does nothing when everything is
# already there.
#   setup.sh run    what building, packaging and running the programs needs
#                   (scripts/run.sh, scripts/record.sh, the Debian package and
#                   the manual pages), and nothing the tests need
#   setup.sh web    that, and what building and serving the page needs
#   setup.sh windows that, and the cross compiler, wine and NSIS that build and
#                   try the Windows programs
#   setup.sh        (or: setup.sh test) all of that, and what the tests and
#                   checks need
set -euo pipefail

kind=${1:-test}
case $kind in
  run | web | windows | test) ;;
  *)
    echo "usage: scripts/setup.sh [run|web|windows|test]" >&2
    exit 2
    ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libgif-dev libx11-dev libxext-dev console-setup-linux zlib1g-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo
  libavcodec-dev libavformat-dev libavutil-dev libwebp-dev
  file man-db
)
[ "$kind" = run ] || [ "$kind" = windows ] || packages+=(emscripten googletest python3)
[ "$kind" = windows ] || [ "$kind" = test ] && packages+=(
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis xvfb xauth xdotool zip
)
[ "$kind" = test ] && packages+=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 clang-format-16 clang-tidy-16 libclang-rt-16-dev
  dpkg-dev strace
  xvfb xauth xdotool x11-apps x11-utils imagemagick tmux time
  chromium python3-websocket ffmpeg
  xterm xfonts-base kitty libsixel1 libsixel-dev
  xscreensaver python3-xlib desktop-file-utils
  sway grim wtype weston xwayland mutter kwin-wayland cage foot
  konsole mlterm screen dbus dbus-x11 xsecurelock mpv
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "korvel setup: installing ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
