#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts of the sources (Qt's
# lupdate): a new or changed text comes in unfinished, a text no longer in
# the sources goes. Then write its English in the .ts file (Qt Linguist, or
# any editor) and remove type="unfinished".
#
# With --check nothing changes: it fails when lupdate would change a .ts
# file (a text added, changed or removed in the sources) or when one holds an
# unfinished, vanished or obsolete translation. The tests run it so.
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=${LUPDATE:-}
if [ -z "$lupdate" ]; then
  for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then lupdate=$candidate; break; fi
  done
fi
if [ -z "$lupdate" ]; then
  echo "update-translations: Qt 6's lupdate not found (Debian package qt6-l10n-tools)" >&2
  exit 2
fi

# Each translation and the source folders whose texts it holds.
translations=(
  "translations/sonfex_en.ts:app controls platform"
  "translations/scoopa_en.ts:scoopa"
)

check=0
[ "${1:-}" = "--check" ] && check=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for entry in "${translations[@]}"; do
  ts=${entry%%:*}
  read -r -a folders <<< "${entry#*:}"
  target=$ts
  if [ "$check" -eq 1 ]; then
    target=$work/$(basename "$ts")
    cp "$ts" "$target"
  fi
  "$lupdate" -silent -locations none -no-obsolete -no-ui-lines -source-language zh_CN -target-language en \
    -I "$PWD" -extensions cpp,h "${folders[@]}" -ts "$target"
  if [ "$check" -eq 1 ]; then
    if ! cmp -s "$ts" "$target"; then
      echo "update-translations: $ts is not current with the sources; run scripts/update-translations.sh:" >&2
      diff -u "$ts" "$target" >&2 || true
      status=1
    fi
  fi
  if found=$(grep -nE 'type="(unfinished|vanished|obsolete)"' "$target"); then
    echo "update-translations: $ts has texts without a finished English translation:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit "$status"
