#!/usr/bin/env bash
# Checks `cmake --install` of a build folder that holds every deliverable (scripts/build.sh):
# into a scratch DESTDIR with a scratch prefix, vtr2, the program with its desktop entry and icon,
# the VST3 bundle and the VST2 module land below DESTDIR + prefix in bin/, share/, lib/vst3/ and
# lib/vst/, and nothing anywhere else (not below DESTDIR outside the prefix, not in the prefix
# itself without DESTDIR, not in HOME); the installed vtr2 runs; one component installs alone;
# and the check that stops an install of deliverables that were not built comes before every
# copy and names what is missing.
#   bash scripts/check_install.sh [build folder]   (CMAKE: the cmake program, by default cmake)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-${VTR_BUILD_DIR:-$top/build}}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake="${CMAKE:-cmake}"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Every file below the scratch folder, relative to it, sorted.
files_below() { (cd "$scratch" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }

name="Vantrel Loudness Meter 2"
prefix="$scratch/prefix"
mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config"

# The whole install.
if ! DESTDIR="$scratch/dest" "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install failed"
fi
root="dest/${prefix#/}"
expected="$(LC_ALL=C sort <<EOF
$root/bin/vantrel-loudness-meter-2
$root/bin/vtr2
$root/lib/vst/$name.so
$root/lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so
$root/share/applications/vantrel-loudness-meter-2.desktop
$root/share/icons/hicolor/scalable/apps/vantrel-loudness-meter-2.svg
install.log
EOF
)"
actual="$(files_below)"
if [ "$actual" != "$expected" ]; then
  fail "the install wrote other files than expected:"
  diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /' || true
fi
for program in vtr2 vantrel-loudness-meter-2; do
  [ -x "$scratch/$root/bin/$program" ] || fail "$program is not installed as a program"
done
# The installed vtr2 runs from its new place.
if ! "$scratch/$root/bin/vtr2" --help </dev/null 2>&1 | grep -q "^Vantrel Loudness Meter 2 - V"; then
  fail "the installed vtr2 does not print its help"
fi
rm -rf "$scratch/dest" "$scratch/home"/*

# One component alone: the VST3 bundle and nothing else.
if ! DESTDIR="$scratch/dest" "$cmake" --install "$build" --prefix "$prefix" --component vst3 >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install --component vst3 failed"
fi
actual="$(files_below)"
expected="$(printf '%s\n' "$root/lib/vst3/$name.vst3/Contents/x86_64-linux/$name.so" install.log | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  fail "the vst3 component wrote other files than its bundle:"
  diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /' || true
fi
rm -rf "$scratch/dest"

# The check of what was built: included first by the install script, before any folder's rules.
first="$(grep -m1 -E 'include\(|file\(INSTALL' "$build/cmake_install.cmake" || true)"
case "$first" in
  *VantrelInstallCheck.cmake*) ;;
  *) fail "the install script does not start with the check of what was built: $first" ;;
esac
# Run against a build folder holding vtr2 alone (what scripts/run.sh leaves), it refuses the whole
# install, names the three missing deliverables and the command that installs vtr2 alone, and
# with --component vtr2 lets it through.
fake="$scratch/fake-build"
mkdir -p "$fake/cli"
: >"$fake/cli/vtr2"
sed "s|$build|$fake|g" "$build/VantrelInstallCheck.cmake" >"$scratch/check.cmake"
if "$cmake" -P "$scratch/check.cmake" >"$scratch/check.log" 2>&1; then
  fail "the check let an install through with only vtr2 built"
fi
message="$(tr -s ' \n' ' ' <"$scratch/check.log")"
for text in "Nothing was installed" "the standalone program (component program)" \
            "the VST3 bundle (component vst3)" "the VST2 module (component vst2)" \
            "scripts/build.sh with no targets builds every deliverable" \
            "cmake --install \"$fake\" --component vtr2"; do
  [[ "$message" == *"$text"* ]] || fail "the check's message lacks \"$text\": $message"
done
if ! "$cmake" -DCMAKE_INSTALL_COMPONENT=vtr2 -P "$scratch/check.cmake" >"$scratch/check.log" 2>&1; then
  cat "$scratch/check.log"
  fail "the check refused --component vtr2 with vtr2 built"
fi

[ "$failed" = 0 ] && echo "the install stays below its prefix"
exit "$failed"
