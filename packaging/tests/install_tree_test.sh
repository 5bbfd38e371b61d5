#!/usr/bin/env bash
# The install rules, as a distribution and as a user run them:
#   - into a DESTDIR with the prefix /usr: exactly the expected files, all
#     under the prefix, programs executable and everything else not;
#   - stripped into a prefix of the user's own (~/.local), without DESTDIR:
#     the same files, the programs stripped of their symbols;
# and the installed programs run from there: both show the version, and the
# setup program (stripped or not) still carries its payload, which decodes
# to the build's members.
#
#   install_tree_test.sh BUILD_DIR EXPECTED_FILES VERSION
set -euo pipefail

build=$1
expected=$2
version=$3

source "$(dirname "$(readlink -f "$0")")/test_preamble.sh"

# The files under a folder, one a line, relative to it, sorted.
files_under() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

check_tree() {  # PREFIX_DIR WHAT
  local prefix=$1 what=$2
  LC_ALL=C sort "$expected" >"$work/expected"
  files_under "$prefix" >"$work/installed"
  if ! diff -u "$work/expected" "$work/installed" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "$what: the installed files differ from $expected (- expected, + installed)"
  fi
  while read -r file; do
    local mode
    mode=$(stat -c %a "$prefix/$file")
    case $file in
      bin/*) [ "$mode" = 755 ] || fail "$what: $file has mode $mode, not 755" ;;
      *) [ "$mode" = 644 ] || fail "$what: $file has mode $mode, not 644" ;;
    esac
  done <"$work/installed"
}

check_programs() {  # BIN_DIR WHAT
  local bin=$1 what=$2 out
  out=$("$bin/qarc" --version) || fail "$what: qarc --version failed"
  [ "$out" = "qarc (Quillon Setup) $version" ] || fail "$what: qarc --version says '$out'"
  out=$("$bin/quillon-setup" --version) || fail "$what: quillon-setup --version failed"
  [ "$out" = "Quillon $version" ] || fail "$what: quillon-setup --version says '$out'"
  "$bin/quillon-setup" --list >"$work/list" || fail "$what: quillon-setup --list failed"
  [ "$(wc -l <"$work/list")" -eq 5 ] || fail "$what: quillon-setup --list shows $(wc -l <"$work/list") members, not 5"
  "$bin/qarc" test "$bin/quillon-setup" >/dev/null || fail "$what: the installed program's payload does not decode"
  rm -rf "$work/members" && mkdir "$work/members"
  "$bin/qarc" extract "$bin/quillon-setup" -C "$work/members" >/dev/null || fail "$what: qarc extract failed"
  for member in "$build"/payload/members/*; do
    cmp -s "$member" "$work/members/$(basename "$member")" ||
      fail "$what: the installed program carries another $(basename "$member") than the build's"
  done
  echo "$what: $("$bin/qarc" --version), $("$bin/quillon-setup" --version), 5 members intact"
}

# ---- A distribution's install: DESTDIR, prefix /usr --------------------------------
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install into a DESTDIR failed"; }
outside=$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside the prefix /usr: $outside"
check_tree "$work/root/usr" "DESTDIR install"
check_programs "$work/root/usr/bin" "DESTDIR install"

# ---- A user's install: stripped, into a prefix of their own ------------------------
cmake --install "$build" --prefix "$work/home/.local" --strip >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install --strip into ~/.local failed"; }
outside=$(cd "$work/home" && find . -mindepth 1 -maxdepth 1 ! -name .local)
[ -z "$outside" ] || fail "installed outside the prefix ~/.local: $outside"
check_tree "$work/home/.local" "stripped install"
for program in qarc quillon-setup; do
  if readelf -S "$work/home/.local/bin/$program" | grep -qE '\.(symtab|debug_info)'; then
    fail "stripped install: $program keeps its symbols"
  fi
done
check_programs "$work/home/.local/bin" "stripped install"
echo "PASS: $(wc -l <"$expected") files installed as expected"
