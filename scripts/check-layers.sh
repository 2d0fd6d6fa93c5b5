#!/usr/bin/env bash
# The layers point one way. The core (swf/, audio/) includes no Qt and
# nothing of the windows; the windows' lower layers (controls/, platform/,
# res/) and the other front ends (cli/, scoopa/) include nothing of app/.
# Prints each offending line and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
report() {
  echo "check-layers: $1" >&2
  echo "$2" >&2
  status=1
}

core_folders=(swf audio)
if found=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](Q|qt|app/|controls/|platform/|res/)' "${core_folders[@]}"); then
  report "the core includes Qt or a window layer:" "$found"
fi
if found=$(grep -rnE '#[[:space:]]*include[[:space:]]*"app/' controls platform res cli scoopa); then
  report "a lower layer or another front end includes app/:" "$found"
fi
# A core folder holds source files of the core only.
if found=$(grep -lE 'Q_OBJECT|QWidget|QString' -r "${core_folders[@]}"); then
  report "Qt code in a core folder:" "$found"
fi
[ "$status" -eq 0 ] && echo "check-layers: the core is Qt-free and app/ is included by nothing below it"
exit "$status"
