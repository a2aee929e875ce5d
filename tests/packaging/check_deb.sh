#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder and
# reads it back: its file name, control fields, the dependencies that
# dpkg-shlibdeps derived from the binary, and the files it carries (also the
# translations listed in po/LINGUAS).
#
# Usage: check_deb.sh BUILD_DIR VERSION
set -euo pipefail

build=$1 version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps)" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A test build is packaged only on request (packaging/package_run.cmake.in).
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" -D ZELVO_PACKAGE_TEST_BUILD=ON >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi

deb=$out/zelvo-meridan_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); cpack made: $(cd "$out" && ls ./*.deb 2>/dev/null)" >&2
  exit 1
fi

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local got
  got=$(field "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', want '$2'"
}
expect_field Package zelvo-meridan
expect_field Version "$version"
expect_field Maintainer "Ambrel Quorin LLC <zelvo-meridan@ambrelquorin.com>"
expect_field Homepage "https://ambrelquorin.com/zelvo-meridan"
expect_field Section science
synopsis="Zelvo Meridan — reproducibility-first research platform (desktop)"
[ "$(field Description | head -n1)" = "$synopsis" ] ||
  fail "Description starts '$(field Description | head -n1)'"
# The extended text follows the synopsis; it must not start by repeating it.
extended=$(field Description | sed -n 2p)
[ -n "$extended" ] && [ "$extended" != " $synopsis" ] ||
  fail "Description has no extended text of its own: '$extended'"

# Depends comes from the binary's real shared libraries: the web engine and
# the toolkit have to be there, each with a version floor from its symbols.
depends=$(field Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libc6; do
  [[ ", $depends" =~ ,\ $lib\ \(\>=\ [^\)]+\) ]] || fail "Depends lacks a versioned $lib: $depends"
done
# What the program needs without linking it is named explicitly: the
# engine's sandbox (two programs), Mesa's drivers and GTK's SVG icon loader.
for program in bubblewrap xdg-dbus-proxy libgl1-mesa-dri librsvg2-common; do
  [[ ", $depends," =~ ,\ $program[\ ,] ]] || fail "Depends lacks $program: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/zelvo-meridan \
            ./usr/share/applications/zelvo-meridan.desktop \
            ./usr/share/metainfo/com.ambrelquorin.zelvomeridan.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/zelvo-meridan.png \
            ./usr/share/icons/hicolor/128x128/apps/zelvo-meridan.png \
            ./usr/share/icons/hicolor/256x256/apps/zelvo-meridan.png \
            ./usr/share/icons/hicolor/scalable/apps/zelvo-meridan.svg \
            ./usr/share/doc/zelvo-meridan/copyright \
            ./usr/share/doc/zelvo-meridan/changelog.gz \
            ./usr/share/man/man1/zelvo-meridan.1.gz; do
  grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done

# A catalogue of the program's own texts for every language it is translated into.
while read -r language; do
  [[ "$language" =~ ^[a-zA-Z_@]+$ ]] || continue
  path=./usr/share/locale/$language/LC_MESSAGES/zelvo-meridan.mo
  grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done <"$(dirname "$0")/../../po/LINGUAS"

# Everything is owned by root, and the shipped binary carries no symbols.
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "files owned by: $owners"
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
case "$(file -b "$out/root/usr/bin/zelvo-meridan")" in
  *", stripped"*) ;;
  *) fail "usr/bin/zelvo-meridan is not stripped" ;;
esac

[ "$failures" -eq 0 ] && echo "$(basename "$deb") is complete"
[ "$failures" -eq 0 ]
