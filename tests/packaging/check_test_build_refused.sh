#!/usr/bin/env bash
# A build configured with a test certificate must not become a package, and a
# release build must. Two checks, chosen by the first argument:
#
#   refused BUILD_DIR           cpack in BUILD_DIR (a test build) fails with the
#                               refusal and leaves no package behind
#   release SOURCE_DIR BUILD_DIR  a fresh release configuration of SOURCE_DIR
#                               (no certificate, built for the Debian package)
#                               passes the same check that refuses BUILD_DIR,
#                               and fails it once it is built for no package
set -euo pipefail

mode=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
refusal="refusing to package a test build"

case $mode in
  refused)
    build=$2
    if cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
      cat "$out/cpack.log" >&2
      echo "FAIL: cpack packaged a build configured with ZELVO_TEST_TRUSTED_CERT" >&2
      exit 1
    fi
    if ! grep -q "$refusal" "$out/cpack.log"; then
      cat "$out/cpack.log" >&2
      echo "FAIL: cpack failed without the refusal message" >&2
      exit 1
    fi
    grep -q "ZELVO_TEST_TRUSTED_CERT" "$out/cpack.log" || { echo "FAIL: the message does not name the setting" >&2; exit 1; }
    if compgen -G "$out/*.deb" >/dev/null || compgen -G "$out/_CPack_Packages/*/DEB/*.deb" >/dev/null; then
      echo "FAIL: a package was left behind: $(find "$out" -name '*.deb')" >&2
      exit 1
    fi
    ;;
  release)
    source=$2 build=$3
    # The check cpack runs before a Debian package, outside cpack.
    package_check() { cmake -DCPACK_GENERATOR=DEB -P "$1/packaging/package_run.cmake"; }
    if ! cmake -S "$source" -B "$out/release" -G Ninja -DZELVO_WORKSPACE_HOST=workspace.example.test \
        -DZELVO_BUNDLE_TYPE=deb >"$out/configure.log" 2>&1; then
      cat "$out/configure.log" >&2
      echo "FAIL: a release configuration failed" >&2
      exit 1
    fi
    if ! package_check "$out/release" >"$out/release.log" 2>&1; then
      cat "$out/release.log" >&2
      echo "FAIL: the package check refuses a release build" >&2
      exit 1
    fi
    # The same check in the test build must refuse, so the pass above means something.
    if package_check "$build" >"$out/test.log" 2>&1 || ! grep -q "$refusal" "$out/test.log"; then
      cat "$out/test.log" >&2
      echo "FAIL: the package check does not refuse the test build" >&2
      exit 1
    fi
    # A release tree not built for the Debian package is refused too: its
    # program would not say that it came from the package.
    cmake "$out/release" -DZELVO_BUNDLE_TYPE= >"$out/configure.log" 2>&1
    if package_check "$out/release" >"$out/plain.log" 2>&1 || ! grep -q "ZELVO_BUNDLE_TYPE=deb" "$out/plain.log"; then
      cat "$out/plain.log" >&2
      echo "FAIL: the package check does not refuse a build made for no package" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 refused BUILD_DIR | release SOURCE_DIR BUILD_DIR" >&2
    exit 2
    ;;
esac
echo ok
