#!/usr/bin/env bash
# Reads a release package with the tools a Debian maintainer would use:
# lintian at its most talkative level must report no error and no warning
# (it reports nothing at all today), hardening-check must
# find every hardening feature in the program (but control-flow integrity,
# which Debian 12's own C runtime objects do not allow), and the manual page
# must render without a single warning.
#
# hardening-check can only say "unknown" about stack clash protection: it
# looks for the probe loop gcc emits for a stack frame of several pages or a
# variable-length one, and the program has none. Given the build tree, the
# check therefore also reads every compile command of it for the flags.
#
# Usage: check_release_package.sh DEB [BUILD_DIR]
set -euo pipefail

deb=$1 build=${2:-}
for tool in lintian hardening-check man groff dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps)" >&2; exit 1; }
done
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Every tag is printed; an error or a warning, or a lintian that could not
# read the package, fails. CI runs as root, which lintian only advises against.
echo "== lintian -EvIL +pedantic $(basename "$deb")"
if ! lintian --allow-root -EvIL +pedantic --fail-on error,warning "$deb" >"$out/lintian.txt" 2>&1; then
  fail "lintian reports errors or warnings, or failed"
fi
cat "$out/lintian.txt"
[ -s "$out/lintian.txt" ] || echo "(no tags)"

dpkg-deb -x "$deb" "$out/root"
program=$out/root/usr/bin/zelvo-meridan
echo "== hardening-check usr/bin/zelvo-meridan"
# Exit status 0 when every feature asked for is there; --nocfprotection
# still prints that line.
hardening-check --nocfprotection "$program" | sed "s|$out/root/||" | tee "$out/hardening.txt" ||
  fail "hardening-check found a feature missing"
grep -q ': no' <(grep -v 'Control flow integrity' "$out/hardening.txt") && fail "a hardening feature is missing"

if [ -n "$build" ]; then
  # Where a build happened must not reach the package: two builds of one
  # commit in different folders give the same bytes only then.
  echo "== the build folder in usr/bin/zelvo-meridan"
  build_path=$(cd "$build" && pwd)
  if grep -a -q -F "$build_path" "$program"; then
    fail "usr/bin/zelvo-meridan names the build folder $build_path"
  else
    echo "not named"
  fi
  echo "== hardening flags of every compile command in $build"
  /usr/bin/python3 - "$build/compile_commands.json" <<'EOF' || fail "a compile command lacks a hardening flag"
import json, sys

wanted = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection",
          "-D_FORTIFY_SOURCE=2", "-Werror=format-security"]
entries = json.load(open(sys.argv[1]))
lacking = [(e["file"], flag) for e in entries for flag in wanted if flag not in e["command"].split()]
for file, flag in lacking:
    print(f"{file}: no {flag}", file=sys.stderr)
if entries and not lacking:
    print(f"{len(entries)} compile commands, each with {' '.join(wanted)}")
sys.exit(1 if lacking or not entries else 0)
EOF
fi

echo "== manual page"
page=$out/root/usr/share/man/man1/zelvo-meridan.1.gz
if [ ! -f "$page" ]; then
  fail "no manual page at usr/share/man/man1/zelvo-meridan.1.gz"
else
  # The same reading as lintian's: man's own warnings, then groff's fullest.
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$out/man.txt"; then
    fail "man -l failed: $(cat "$out/man.txt")"
  fi
  [ -s "$out/man.txt" ] && fail "man -l warns: $(cat "$out/man.txt")"
  zcat "$page" | groff -ww -man -Tutf8 -z 2>"$out/groff.txt" || fail "groff failed"
  [ -s "$out/groff.txt" ] && fail "groff -ww warns: $(cat "$out/groff.txt")"
  zcat "$page" | head -n1 | grep -q '^\.TH ZELVO\\-MERIDAN 1 ' || fail "the manual page has no .TH line for section 1"
fi

[ "$failures" -eq 0 ] && echo "$(basename "$deb") passes lintian, hardening-check and the manual page checks"
[ "$failures" -eq 0 ]
