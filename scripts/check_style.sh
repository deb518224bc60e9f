#!/usr/bin/env bash
# Style checks over the project's own C++ files: clang-format must leave every
# file as it is, and clang-tidy must find nothing in the .cpp files of the
# release build (its compile_commands.json). Quiet when all is well; prints the
# findings and fails otherwise.
#
#   scripts/check_style.sh            check everything
#   scripts/check_style.sh --format   only clang-format
set -euo pipefail
cd "$(dirname "$0")/.."

# One clang for both, the one the fuzzers are built with.
format=clang-format-16
tidy=clang-tidy-16
build_dir=build/release
jobs=$(nproc 2>/dev/null || echo 2)

# The project's own sources: tracked or new files, never build output.
own_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do
            [ -f "$f" ] && echo "$f"
        done
    else
        find app show services platform tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null
    fi | grep -v '^build/' | sort
}

mapfile -t sources < <(own_sources)
status=0

unformatted=()
for f in "${sources[@]}"; do
    if ! "$format" --style=file "$f" | cmp -s - "$f"; then
        unformatted+=("$f")
    fi
done
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "check_style: clang-format would change ${#unformatted[@]} file(s); run: $format -i ${unformatted[*]}" >&2
    for f in "${unformatted[@]}"; do
        "$format" --style=file "$f" | diff -u "$f" - | head -n 30 >&2 || true
    done
    status=1
fi

[ "${1:-}" = "--format" ] && exit "$status"

if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "check_style: no $build_dir/compile_commands.json; run cmake --preset release first" >&2
    exit 1
fi

# Only files the release build compiles: the others have no flags to check with.
mapfile -t compiled < <(python3 - "$build_dir/compile_commands.json" "${sources[@]}" <<'PY'
import json, os, sys
listed = {os.path.realpath(entry["file"]) for entry in json.load(open(sys.argv[1]))}
for source in sys.argv[2:]:
    if source.endswith(".cpp") and os.path.realpath(source) in listed:
        print(source)
PY
)

log=$(mktemp)
if ! printf '%s\0' "${compiled[@]}" |
    xargs -0 -r -n 1 -P "$jobs" "$tidy" -p "$build_dir" --quiet >"$log" 2>&1; then
    echo "check_style: clang-tidy findings:" >&2
    grep -v -e 'warnings\? generated\.' -e '^Suppressed [0-9]* warnings' -e 'Use -header-filter' \
        -e 'NOLINT' -e 'non-user code' "$log" >&2 || true
    status=1
fi
rm -f "$log"
exit "$status"
