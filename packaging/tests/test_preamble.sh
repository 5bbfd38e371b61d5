# The start every packaging test shares, sourced by them: a temporary folder
# `work` removed at the end, `fail MESSAGE`, and `require_tools TOOL...`.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
require_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
}
