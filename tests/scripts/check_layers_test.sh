#!/usr/bin/env bash
# scripts/check-layers over a small tree of its own: each case is one include in core/, which may include
# platform/base and not ui; quoted and angle-bracket includes must be judged alike.
set -uo pipefail
script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/docs" "$tree/src/core" "$tree/src/ui" "$tree/src/platform/base" "$tree/tests"
cp "$script" "$tree/scripts/check-layers"
cat >"$tree/docs/LAYERS.md" <<'TABLE'
| folder | may include | why |
|---|---|---|
| `platform/base` | | values |
| `core` | `platform/base` | rules |
| `ui` | `core` | windows |
TABLE
printf '#include "core/rule.h"\n' >"$tree/src/ui/window.cpp" # an allowed include, so the tree has one

failures=0
check() { # expected exit (0 allowed, 1 refused), include line
    printf '%s\n' "$2" >"$tree/src/core/rule.cpp"
    local out
    out=$("$tree/scripts/check-layers" 2>&1)
    local rc=$?
    if [[ $rc -ne $1 ]]; then
        echo "FAIL: '$2' gave exit $rc, expected $1: $out"
        failures=$((failures + 1))
    elif [[ $1 -ne 0 && $out != *"core/rule.cpp"*"core may not include ui"* ]]; then
        echo "FAIL: '$2' refused without naming the file and the layers: $out"
        failures=$((failures + 1))
    fi
}
check 1 '#include "ui/frmmain.h"'
check 1 '#include <ui/frmmain.h>'
check 1 '  #  include   <ui/frmmain.h>'
check 0 '#include <platform/base/money.h>'
check 0 '#include "platform/base/money.h"'
check 0 '#include <QtWidgets/QWidget>'
check 0 '#include <gtest/gtest.h>'
check 0 '#include <vector>'
if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "check-layers cases passed"
