#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the result the way a
# desktop will read it: the desktop entry and the AppStream metadata pass
# their validators, the files they name exist, and every hicolor icon has
# the size its folder promises.
#
# Usage: check_install.sh BUILD_DIR VERSION EXPECT_BINARY(0|1)
set -euo pipefail

build=$1 version=$2 expect_binary=$3
for tool in cmake desktop-file-validate appstreamcli identify; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps)" >&2; exit 1; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

desktop=$prefix/share/applications/zelvo-meridan.desktop
metainfo=$prefix/share/metainfo/com.ambrelquorin.zelvomeridan.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry at ${desktop#"$prefix"/}"
[ -f "$metainfo" ] || fail "no metainfo at ${metainfo#"$prefix"/}"
[ "$failures" -eq 0 ] || exit 1

# desktop-file-validate exits 0 on hints; ours should give none at all.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$report" ] || fail "desktop-file-validate reported: $report"

# The single-file check reads the XML; the tree check also resolves the
# launchable desktop id against the installed applications folder.
appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo" 2>&1)"
appstreamcli validate-tree --no-net "$prefix" >/dev/null 2>&1 ||
  fail "appstreamcli validate-tree: $(appstreamcli validate-tree --no-net "$prefix" 2>&1)"

grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "metainfo has no release $version"

# Translated for the languages of po/: the entry's texts, the metadata's description.
for language in de fr; do
  for field in Name GenericName Comment; do
    grep -q "^$field\[$language\]=." "$desktop" || fail "the desktop entry has no $field[$language]"
  done
  grep -q "<p xml:lang=\"$language\">" "$metainfo" || fail "the metainfo has no description in $language"
done

# What the desktop entry names has to be installed under that name.
key() { sed -n "s/^$1=//p" "$desktop"; }
icon=$(key Icon)
exec_name=$(key Exec)
exec_name=${exec_name%% *}
declare -A sizes=([32x32]=32x32 [128x128]=128x128 [256x256]=256x256)
for dir in "${!sizes[@]}"; do
  png=$prefix/share/icons/hicolor/$dir/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "no $dir icon named $icon.png"
    continue
  fi
  got=$(identify -format '%m %wx%h' "$png")
  [ "$got" = "PNG ${sizes[$dir]}" ] || fail "$dir/apps/$icon.png is $got"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon.svg"

if [ "$expect_binary" = 1 ]; then
  [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program in bin/"
fi

[ "$failures" -eq 0 ] && echo "installed tree is complete and valid"
[ "$failures" -eq 0 ]
