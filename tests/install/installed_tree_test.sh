#!/usr/bin/env bash
# What `cmake --install` puts under a prefix, installed into a temporary one:
#   files       every file in its place and nothing else; the programs run
#   manuals     the manual pages render with man -l, without a warning, and
#               sonfex-cli(1) tells of every option of --help, the exit
#               statuses, the interrupted runs and the JSON lines
#   completion  the bash completion of sonfex-cli offers the commands, each
#               command's options as --help lists them, and the files each
#               command takes
#   metainfo    the AppStream metainfo names the installed desktop entry, its
#               MIME type and the version, and appstreamcli accepts it (the
#               test is skipped, status 77, where appstreamcli is missing)
#
# usage: installed_tree_test.sh PART BUILD_DIR SOURCE_DIR VERSION
# (CMAKE names the cmake to install with; default: the one on PATH)
set -uo pipefail
part=$1 build=$2 source=$3 version=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
unset DESTDIR
if ! out=$("${CMAKE:-cmake}" --install "$build" --prefix "$prefix" 2>&1); then
  echo "$out" >&2
  echo "installed_tree_test: cmake --install failed" >&2
  exit 1
fi

status=0
fail() {
  echo "installed_tree_test: $*" >&2
  status=1
}
# Compares what came ($2) with what was expected ($3), named by $1.
expect() {
  [ "$2" == "$3" ] || fail "$1:"$'\n'"expected: $3"$'\n'"got:      $2"
}
cli=$prefix/bin/sonfex-cli

check_files() {
  local expected
  expected=$(printf '%s\n' \
    bin/scoopa bin/sonfex bin/sonfex-cli \
    share/applications/sonfex.desktop \
    share/bash-completion/completions/sonfex-cli \
    share/doc/sonfex/changelog.gz share/doc/sonfex/copyright \
    share/icons/hicolor/16x16/apps/sonfex.png share/icons/hicolor/32x32/apps/sonfex.png \
    share/icons/hicolor/48x48/apps/sonfex.png \
    share/man/man1/scoopa.1.gz share/man/man1/sonfex-cli.1.gz share/man/man1/sonfex.1.gz \
    share/metainfo/org.example.sonfex.metainfo.xml \
    share/sonfex/Help.en.htm share/sonfex/Help.htm | sort)
  expect "the installed files" "$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)" "$expected"

  for program in sonfex sonfex-cli scoopa; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  done
  for page in Help.htm Help.en.htm; do
    cmp -s "$prefix/share/sonfex/$page" "$source/app/$page" || fail "share/sonfex/$page differs from app/$page"
  done
  cmp -s "$prefix/share/bash-completion/completions/sonfex-cli" "$source/completion/sonfex-cli" ||
    fail "the installed completion differs from completion/sonfex-cli"
  expect "sonfex-cli --version" "$("$cli" --version)" "sonfex-cli $version"
  expect "the change log's version" "$(gzip -dc "$prefix/share/doc/sonfex/changelog.gz" | head -1)" \
    "sonfex ($version) stable; urgency=medium"
}

check_manuals() {
  local page text warnings option
  for name in sonfex sonfex-cli scoopa; do
    page=$prefix/share/man/man1/$name.1.gz
    # The check lintian makes: groff and man say nothing.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    expect "the warnings of man -l $name.1.gz" "$warnings" ""
    # The name line that whatis and apropos show.
    lexgrog "$page" >/dev/null || fail "$name.1.gz has no name line whatis can read"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1)
    [[ $text == *"Sonfex $version"* ]] || fail "$name.1.gz does not show the version $version"
  done
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/sonfex-cli.1.gz")
  for option in $("$cli" --help | grep -oE -- '(^| |\[)--?[a-z0-9-]+' | tr -d ' [' | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" || fail "sonfex-cli(1) does not tell of $option"
  done
  for section in "EXIT STATUS" "INTERRUPTED RUNS" "JSON" "OPTIONS" "COMMANDS"; do
    grep -qx "$section" <<<"$text" || fail "sonfex-cli(1) has no section $section"
  done
  local exits
  exits=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | grep -oE '^ +[0-9]+(, [0-9]+)*' | sed 's/^ *//' |
    paste -sd '|')
  expect "the exit statuses of sonfex-cli(1)" "$exits" "0|1|2|129, 130, 141, 143"
  local interrupted json
  interrupted=$(sed -n '/^INTERRUPTED RUNS$/,/^[A-Z]/p' <<<"$text")
  for told in SIGINT SIGTERM SIGHUP SIGPIPE SIGKILL .sonfex-; do
    [[ $interrupted == *"$told"* ]] || fail "the interrupted runs of sonfex-cli(1) do not tell of $told"
  done
  json=$(sed -n '/^JSON$/,/^[A-Z]/p' <<<"$text")
  for type in sound unwritten skipped refused unlisted; do
    grep -qE "^ +$type( |\$)" <<<"$json" || fail "the JSON section of sonfex-cli(1) does not tell of $type"
  done
}

# The words the completion offers for the command line "$@", the last word
# being the one completed, sorted, one a line; run in the folder $work/files.
complete_line() {
  (cd "$work/files" && bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _sonfex_cli
    printf "%s\n" "${COMPREPLY[@]}"' complete "$prefix/share/bash-completion/completions/sonfex-cli" \
    sonfex-cli "$@") | sed '/^$/d' | LC_ALL=C sort
}

check_completion() {
  mkdir -p "$work/files"
  local help command options
  help=$("$cli" --help)
  expect "the first word" "$(complete_line '')" \
    "$(printf '%s\n' --help --version $(grep -oE '^(usage:)? +sonfex-cli [a-z]+' <<<"$help" | awk '{print $NF}') |
      LC_ALL=C sort)"
  for command in extract probe encode merge; do
    # The command's usage line and the lines that go on with it, indented further.
    options=$(awk -v command="$command" '
      $0 ~ "^(usage:)? +sonfex-cli " command " " { going = 1; print; next }
      going && /^                    +[^ ]/ { print; next }
      { going = 0 }' <<<"$help" | grep -oE -- '--[a-z0-9-]+' | LC_ALL=C sort)
    expect "the options of $command" "$(complete_line "$command" -)" "$options"
  done
  expect "the options of extract after one" "$(complete_line extract --mp3 --o)" "--out"

  mkdir -p "$work/files/sub" "$work/files/x.swf"
  touch "$work/files/"{a.swf,B.SWF,c.txt,d.wav,E.WAV,e.mp3,F.Mp3}
  local folders swf wav mp3
  folders=$'sub\nx.swf'
  swf=$(printf '%s\n' "$folders" B.SWF a.swf | LC_ALL=C sort)
  wav=$(printf '%s\n' "$folders" E.WAV d.wav | LC_ALL=C sort)
  mp3=$(printf '%s\n' "$folders" F.Mp3 e.mp3 | LC_ALL=C sort)
  local -a cases=(
    "$swf|extract ''"
    "$swf|extract --mp3 --jobs 2 a.swf ''"
    "$swf|extract --out = sub ''"
    "$swf|extract -- ''"
    "$folders|extract --out ''"
    "$folders|extract --out = ''"
    "sub|extract --out = s"
    "|extract --jobs ''"
    "|extract a.swf -"
    "|extract -- -"
    "$swf|probe ''"
    "$swf|probe a.swf ''"
    "$wav|encode ''"
    "$mp3|encode d.wav ''"
    "|encode d.wav e.mp3 ''"
    "$mp3|merge ''"
    "$mp3|merge out.mp3 e.mp3 ''"
    "B.SWF|extract B"
  )
  local entry expected line
  for entry in "${cases[@]}"; do
    expected=${entry%%|*}
    line=${entry#*|}
    eval "expect \"the completion of sonfex-cli $line\" \"\$(complete_line $line)\" \"\$expected\""
  done
}

check_metainfo() {
  local metainfo=$prefix/share/metainfo/org.example.sonfex.metainfo.xml
  local desktop=$prefix/share/applications/sonfex.desktop
  expect "the launchable" "$(grep -oP '(?<=<launchable type="desktop-id">)[^<]+' "$metainfo")" "$(basename "$desktop")"
  expect "the media type" "$(grep -oP '(?<=<mediatype>)[^<]+' "$metainfo")" \
    "$(grep -oP '(?<=^MimeType=)[^;]+' "$desktop")"
  expect "the release" "$(grep -oP '(?<=<release version=")[^"]+' "$metainfo")" "$version"
  for binary in sonfex sonfex-cli scoopa; do
    grep -q "<binary>$binary</binary>" "$metainfo" || fail "the metainfo does not name the program $binary"
  done
  if ! command -v appstreamcli >/dev/null; then
    echo "installed_tree_test: appstreamcli is not installed: the metainfo is not validated" >&2
    [ "$status" -eq 0 ] && exit 77
    return
  fi
  local validation
  validation=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli validate --no-net refuses the metainfo:"$'\n'"$validation"
}

case $part in
  files) check_files ;;
  manuals) check_manuals ;;
  completion) check_completion ;;
  metainfo) check_metainfo ;;
  *) echo "installed_tree_test: unknown part $part" >&2; exit 2 ;;
esac
exit "$status"
