# What the end-to-end scripts share: a scratch folder removed at exit, failures counted
# rather than stopping at the first, a command's exit status checked with its output kept, and
# content with a level list of a test's own.
# Source it after setting -u; then `finish "<what>"` ends the script.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect_rc <want> <name> -- command...: the output is left in $work/out and $work/err.
expect_rc() {
  local want=$1 name=$2; shift 3
  "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$want" ] || { fail "$name: exit $rc, wanted $want"; cat "$work/out" "$work/err"; }
}
# with_levels <dir> <assets> <level list>: the content of <assets> in <dir> with another
# level list, the same templates and scene (linked, not copied).
with_levels() {
  local dir=$1 from list=$3 entry
  from=$(cd "$2" && pwd)
  mkdir -p "$dir/config"
  for entry in "$from"/*; do
    [ "$(basename "$entry")" = config ] || ln -s "$entry" "$dir/"
  done
  cp "$from"/config/* "$dir/config/"
  cp "$list" "$dir/config/level.json"
}
# finish <what>: exit 1 naming how many checks of <what> failed, 0 otherwise.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures $1 check(s) failed"
    exit 1
  fi
}
