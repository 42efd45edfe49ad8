#!/usr/bin/env bash
# scripts/check-signposts on a small tree: right signposts pass; a signpost naming the wrong file,
# one naming none, an entry header without entries, an overload or return type the named file does
# not define, and an entry with an attribute or another return type in the wrong file each fail.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  local t=$1
  mkdir -p "$t/tamflash/demo"
  cat >"$t/tamflash/demo/demo_commands.h" <<'H'
// Entries of a demo family.
void RunOne(Context& ctx);  // "-one": demo_commands.cpp
// "-two", "-2": demo_two.cpp. True: the cascade goes on.
bool RunTwo(Context& ctx);
H
  printf 'void RunOne(Context& ctx) {\n}\n' >"$t/tamflash/demo/demo_commands.cpp"
  cat >"$t/tamflash/demo/demo_two.cpp" <<'C'
bool RunTwo(Context& ctx) {
    return true;
}

[[nodiscard]] std::optional<int> RunThree(Context& ctx, int mode) {
    return mode;
}
C
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# name | sed expression applied to the entry header | expected: fail or pass
cases=(
  'right signposts|s/x/x/|pass'
  'wrong file|s/"-one": demo_commands.cpp/"-one": demo_two.cpp/|fail'
  'no file|s/"-two", "-2": demo_two.cpp./"-two", "-2"./|fail'
  'no entries|s/Context\& ctx/int x/g|fail'
  'unnamed parameter|s/Context\& ctx/Context\&/|pass'
  'attribute and return type read|$a [[nodiscard]] std::optional<int> RunThree(Context& ctx, int mode);  // demo_two.cpp|pass'
  'attributed entry in the wrong file|$a [[nodiscard]] std::optional<int> RunThree(Context& ctx, int mode);  // demo_commands.cpp|fail'
  'attributed entry naming no file|$a [[nodiscard]] bool RunFour(Context& ctx);|fail'
  'overload not defined|$a void RunOne(Context& ctx, int mode);  // demo_commands.cpp|fail'
  'other parameter types|$a bool RunTwo(Context& ctx, bool quiet);  // demo_two.cpp|fail'
  'other return type|s/^void RunOne/bool RunOne/|fail'
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name expression expect <<<"$c"
  n=$((n + 1))
  tree="$work/case$n"
  make_tree "$tree"
  sed -i "$expression" "$tree/tamflash/demo/demo_commands.h"
  out=$("$script" "$tree" 2>&1)
  rc=$?
  if [[ $expect == fail ]]; then
    [[ $rc -ne 0 && "$out" == *"demo_commands.h"* ]] || fail "$name: accepted or not named: $out"
  else
    [[ $rc -eq 0 ]] || fail "$name: rejected: $out"
  fi
done

[[ $failures -eq 0 ]] && echo "check-signposts: ${#cases[@]} cases behave"
exit $((failures != 0))
