#!/usr/bin/env bash
# scripts/check-layers.sh on a copy of the source tree: it passes on the tree
# as it is, and fails, naming the line, on each include that turns an arrow
# back.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp "$source_dir/scripts/check-layers.sh" "$work/tree/scripts/"
  for folder in swf audio files batch app controls platform res cli scoopa; do
    cp -r "$source_dir/$folder" "$work/tree/"
  done
}

failures=0
expect() {  # expect pass|fail DESCRIPTION [STDERR_TEXT]
  local want=$1 what=$2 text=${3:-}
  local got=pass
  "$work/tree/scripts/check-layers.sh" >"$work/out" 2>"$work/err" || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: expected the check to $want, it did $got" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; then
    echo "FAIL: $what: stderr does not name '$text':" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
}

fresh_copy
expect pass "the tree as it is"

# Each row: the file that gains an include, the include, what stderr must name.
while IFS='|' read -r file line; do
  fresh_copy
  printf '%s\n' "$line" >>"$work/tree/$file"
  expect fail "$file with $line" "$file:"
done <<'ROWS'
audio/WavToMp3.h|#include "swf/SwfFile.h"
audio/MergeMp3Files.cpp|#  include <swf/PosixFiles.h>
files/PosixFiles.h|#include "swf/SwfFile.h"
files/OutputFile.cpp|#include "audio/WavToMp3.h"
swf/SoundExport.cpp|#include <QString>
files/FindSwfFiles.cpp|#include "platform/Shell.h"
files/Threads.h|#include "batch/BatchRunner.h"
batch/BatchRunner.cpp|#include "swf/ParallelExtraction.h"
batch/WorkerPool.h|#include "audio/WavToMp3.h"
batch/BatchRunner.h|#include <QObject>
cli/main.cpp|#include "app/SonfexDlg.h"
scoopa/TMain.cpp|#include "app/SonfexDlg.h"
scoopa/ScoopaWalk.h|#include <app/Resource.h>
controls/AboutDlg.cpp|#include "app/Resource.h"
platform/Shell.cpp|#include "app/MergeDlg.h"
res/Resources.cpp|#include "app/Resource.h"
ROWS

[ "$failures" -eq 0 ] && echo "check-layers: every arrow turned back was caught"
exit "$((failures > 0))"
