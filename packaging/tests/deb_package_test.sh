#!/usr/bin/env bash
# The Debian package, made by CPack from the install rules:
#   - lintian finds no error in it (its warnings are printed);
#   - its control fields: the libraries' packages that dpkg-shlibdeps found
#     (Qt 6 Widgets, the C library), the fonts and Qt's platform plugins the
#     window needs, udisks2 and xdg-utils recommended;
#   - its files are exactly the expected ones under /usr, owned by root;
#   - dpkg installs it into a private root (its own database), from where the
#     programs run, and removes it again leaving nothing behind.
# With QUILLON_TEST_INSTALL_SYSTEM=1, as root, on a machine made to be thrown
# away, it is also installed on the system itself with dpkg -i and removed.
#
#   deb_package_test.sh BUILD_DIR EXPECTED_FILES VERSION
set -euo pipefail

build=$1
expected=$2
version=$3

source "$(dirname "$(readlink -f "$0")")/test_preamble.sh"
require_tools cpack dpkg-deb dpkg-shlibdeps lintian

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$work/out/quillon-setup_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no package $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# ---- lintian ------------------------------------------------------------------------------
# Errors fail; warnings are shown for the record.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>"$work/lintian.err"; then
  cat "$work/lintian.log" "$work/lintian.err" >&2
  fail "lintian reports errors"
fi
if [ -s "$work/lintian.log" ]; then
  echo "lintian:"
  sed 's/^/  /' "$work/lintian.log"
else
  echo "lintian: no error, no warning"
fi

# ---- Control fields -------------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
[ "$(field Package)" = quillon-setup ] || fail "the package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
has() {  # FIELD_VALUE PACKAGE
  tr ',|' '\n\n' <<<"$1" | sed -E 's/^ *([^ (]+).*/\1/' | grep -qx "$2"
}
for package in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 fonts-wine qt6-qpa-plugins; do
  has "$depends" "$package" || fail "Depends lacks $package"
done
for package in udisks2 xdg-utils; do
  has "$recommends" "$package" || fail "Recommends lacks $package"
done

# ---- Files ------------------------------------------------------------------------------
dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
LC_ALL=C sort "$expected" >"$work/expected"
diff -u "$work/expected" "$work/packaged" >&2 || fail "the package's files differ from $expected (- expected, + packaged)"
if awk '$6 !~ /^\.\/(usr\/.*)?$/' "$work/contents" | grep .; then
  fail "the package has files outside /usr"
fi
if awk '$2 != "root/root"' "$work/contents" | grep .; then
  fail "the package has files not owned by root"
fi

# ---- dpkg -i into a private root ------------------------------------------------------------
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
private_dpkg() {
  # Dependencies are the host's business here: the programs run on its libraries.
  dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"
}
private_dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i into a private root failed"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' quillon-setup)" = "install ok installed" ] ||
  fail "dpkg does not count the package installed"
[ "$("$root/usr/bin/quillon-setup" --version)" = "Quillon $version" ] || fail "the installed quillon-setup does not run"
[ "$("$root/usr/bin/qarc" --version)" = "qarc (Quillon Setup) $version" ] || fail "the installed qarc does not run"
"$root/usr/bin/qarc" test "$root/usr/bin/quillon-setup" >/dev/null || fail "the packaged program's payload does not decode"
private_dpkg --purge quillon-setup >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after dpkg --purge: $left"
echo "dpkg: installed into a private root, both programs ran, purged without a trace"

# ---- dpkg -i on the system itself, only where asked for ------------------------------
if [ "${QUILLON_TEST_INSTALL_SYSTEM:-}" = 1 ]; then
  [ "$(id -u)" -eq 0 ] || fail "QUILLON_TEST_INSTALL_SYSTEM=1 needs root"
  ! dpkg-query -W quillon-setup >/dev/null 2>&1 || fail "quillon-setup is already installed on this system"
  dpkg -i "$deb" || fail "dpkg -i on the system failed"
  status=0
  [ "$(quillon-setup --version)" = "Quillon $version" ] || status=1
  dpkg --purge quillon-setup || fail "dpkg --purge on the system failed"
  [ "$status" -eq 0 ] || fail "quillon-setup installed on the system does not run"
  echo "dpkg: installed on the system, quillon-setup ran, purged"
fi
echo "PASS: $(basename "$deb") builds, passes lintian and installs"
