#!/usr/bin/env bash
# The layers point one way. The core (swf/, audio/, files/, batch/) includes
# no Qt and nothing of the windows, and inside it swf/ sits over audio/ and
# batch/, which sit over files/: audio/ includes nothing of swf/, files/
# nothing of swf/, audio/ or batch/. batch/ sits over files/ alone: it
# includes nothing of swf/ or audio/.
# The windows' lower layers (controls/, platform/, res/) and the other front
# ends (cli/, scoopa/) include nothing of app/.
# Prints each offending line and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
report() {
  echo "check-layers: $1" >&2
  echo "$2" >&2
  status=1
}
include='#[[:space:]]*include[[:space:]]*[<"]'

core_folders=(swf audio files batch)
if found=$(grep -rnE "${include}(Q|qt|app/|controls/|platform/|res/)" "${core_folders[@]}"); then
  report "the core includes Qt or a window layer:" "$found"
fi
if found=$(grep -rnE "${include}swf/" audio files); then
  report "a lower core folder includes swf/:" "$found"
fi
if found=$(grep -rnE "${include}(audio|batch)/" files); then
  report "files/ includes audio/ or batch/:" "$found"
fi
if found=$(grep -rnE "${include}(swf|audio)/" batch); then
  report "batch/ includes swf/ or audio/:" "$found"
fi
if found=$(grep -rnE "${include}app/" controls platform res cli scoopa); then
  report "a lower layer or another front end includes app/:" "$found"
fi
# A core folder holds source files of the core only.
if found=$(grep -lE 'Q_OBJECT|QWidget|QString' -r "${core_folders[@]}"); then
  report "Qt code in a core folder:" "$found"
fi
[ "$status" -eq 0 ] && echo "check-layers: the core is Qt-free, swf/ > audio/ and batch/ > files/ point one way, and app/ is included by nothing below it"
exit "$status"
