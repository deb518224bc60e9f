#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it. As root in
# CI (CI=true) it is really installed with apt-get; otherwise it is unpacked
# into a throwaway root. Either way the programs must find every library, and
# korvel-record --help and man -w korvel must work from what was installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/release
rm -f "$build_dir"/korvel_*.deb
if ! (cd "$build_dir" && cpack -G DEB >cpack.log 2>&1); then
    cat "$build_dir/cpack.log" >&2
    exit 1
fi
debs=("$build_dir"/korvel_*.deb)
deb=${debs[0]}
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Section Depends

programs=(korvel)
[ -x "$build_dir/tools/record/korvel-record" ] && programs+=(korvel-record)

if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = true ]; then
    if ! env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$deb" >"$build_dir/apt.log" 2>&1; then
        cat "$build_dir/apt.log" >&2
        exit 1
    fi
    # Leave the machine as it was found.
    trap 'env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvel >/dev/null 2>&1' EXIT
    root=
    echo "installed with apt-get"
else
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
    echo "unpacked into a throwaway root (the real install runs as root in CI)"
fi

for file in usr/share/man/man6/korvel.6.gz usr/share/man/man1/korvel-record.1.gz usr/share/doc/korvel/copyright; do
    if [ ! -f "$root/$file" ]; then
        echo "check_package: /$file is missing" >&2
        exit 1
    fi
done
# The desktop entry, the icons and the screen locker's files, as listed by
# the package itself.
listing=$(dpkg -c "$deb")
for file in ./usr/share/applications/korvel.desktop ./usr/share/xscreensaver/config/korvel.xml \
    "./usr/libexec/xscreensaver/korvel -> ../../bin/korvel" \
    ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/korvel.png; do
    if ! grep -qF " $file" <<<"$listing"; then
        echo "check_package: the package lacks $file" >&2
        exit 1
    fi
done
if [ ! -x "$root/usr/libexec/xscreensaver/korvel" ]; then
    echo "check_package: the screen locker's link to korvel leads nowhere" >&2
    exit 1
fi
desktop-file-validate "$root/usr/share/applications/korvel.desktop"
# One story: a show to watch, in the games section, its page in section 6
# (games and toys) and its menu entry under Game and Amusement.
section=$(dpkg-deb -f "$deb" Section)
categories=$(sed -n 's/^Categories=//p' "$root/usr/share/applications/korvel.desktop")
menu_name=$(sed -n 's/^Name=//p' "$root/usr/share/applications/korvel.desktop")
if [ "$section" != games ] || [ "$categories" != "Game;Amusement;" ] || [ "$menu_name" != Korvel ]; then
    echo "check_package: section '$section', menu '$menu_name' in '$categories': not one story" >&2
    exit 1
fi
# Manual pages compressed as Debian has them (gzip -9n: no name, no time).
for page in "$root/usr/share/man/man6/korvel.6.gz" "$root/usr/share/man/man1/korvel-record.1.gz"; do
    header=$(od -An -tx1 -N9 "$page" | tr -d ' \n')
    if [ "$header" != 1f8b08000000000002 ] || ! gzip -t "$page"; then
        echo "check_package: $page is not compressed with gzip -9n (header $header)" >&2
        exit 1
    fi
done

for program in "${programs[@]}"; do
    if [ ! -x "$root/usr/bin/$program" ]; then
        echo "check_package: /usr/bin/$program is missing" >&2
        exit 1
    fi
    if ldd "$root/usr/bin/$program" | grep 'not found'; then
        echo "check_package: $program lacks a library" >&2
        exit 1
    fi
done
# korvel stays free of FFmpeg's GPL build; the recorder's video writer, which
# links it, is named GPL-2+ in the package's copyright file.
if ldd "$root/usr/bin/korvel" | grep -E 'libav(codec|format|util)'; then
    echo "check_package: korvel links libavcodec, which only korvel-record may" >&2
    exit 1
fi
if ! grep -A3 '^Files: usr/libexec/korvel/korvel-record-videos$' "$root/usr/share/doc/korvel/copyright" | grep -q '^License: GPL-2+$'; then
    echo "check_package: the copyright file does not say that korvel-record-videos is GPL-2+" >&2
    exit 1
fi
# korvel-record hands videos only to the writer at its installed place,
# /usr/libexec/korvel; from the throwaway root it runs in a mount namespace of
# its own where the package's /usr/libexec is in that place.
installed_record() {
    if [ -z "$root" ]; then
        /usr/bin/korvel-record "$@"
        return
    fi
    local own_root=()
    [ "$(id -u)" -eq 0 ] || own_root=(--map-root-user)
    unshare --mount "${own_root[@]}" sh -c 'mount --bind "$1/usr/libexec" /usr/libexec && shift && exec "$@"' \
        sh "$root" "$root/usr/bin/korvel-record" "$@"
}
if [[ " ${programs[*]} " == *" korvel-record "* ]]; then
    "$root/usr/bin/korvel-record" --help >/dev/null
    # A video is written by the recorder built with the video libraries,
    # which korvel-record finds at its installed place and hands the run to.
    video_dir=$(mktemp -d)
    installed_record --clock 11:00:00.00 --passes 1 --webp "$video_dir/check.webp"
    if [ ! -s "$video_dir/check.webp" ] || ldd "$root/usr/bin/korvel-record" | grep -qE 'libav(codec|format|util)'; then
        echo "check_package: korvel-record does not hand its videos over, or links the video libraries itself" >&2
        rm -rf "$video_dir"
        exit 1
    fi
    rm -rf "$video_dir"
else
    echo "check_package: no korvel-record in this build; its run is skipped" >&2
fi
for page in "$root/usr/share/man/man6/korvel.6.gz" "$root/usr/share/man/man1/korvel-record.1.gz"; do
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    if [ -n "$warnings" ]; then
        echo "check_package: $page: $warnings" >&2
        exit 1
    fi
done
MANPATH="$root/usr/share/man" man -w korvel
MANPATH="$root/usr/share/man" man -w korvel-record
echo "package checked"
