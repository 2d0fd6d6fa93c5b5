#!/usr/bin/env bash
# The Debian package as scripts/make-deb.sh builds it, into a temporary
# folder (build and package alike):
#   - its fields: Package and Version are the project's; Depends names what
#     the programs need at run time: Qt's platform plugins (which nothing
#     links, and without which no window opens) and the package of every
#     library the programs link, Qt, zlib, liblzma and LAME among them;
#   - its files: the three programs, the help pages, the manual pages, the
#     completion, the desktop entry, the icons, the metainfo, the copyright
#     and change log, nothing else; the programs in it run;
#   - built again over the same build folder where a package of an earlier
#     version was left (and one in the output folder), it is built all the
#     same, and the earlier one in the output folder stays as it was.
# Skipped (status 77) where dpkg-deb or the tools that build and check the
# package are missing (scripts/install-deps.sh --package installs them).
#
# usage: debian_package_test.sh SOURCE_DIR VERSION
set -uo pipefail
source=$1 version=$2

for tool in dpkg-deb dpkg-buildflags dpkg-shlibdeps lintian cpack readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "debian_package_test: skipped: $tool is missing (scripts/install-deps.sh --package installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build dist=$work/dist
arch=$(dpkg --print-architecture)
package=$dist/sonfex_${version}_${arch}.deb

status=0
fail() {
  echo "debian_package_test: $*" >&2
  status=1
}
expect() {  # expect WHAT GOT EXPECTED
  [ "$2" == "$3" ] || fail "$1:"$'\n'"expected: $3"$'\n'"got:      $2"
}

# Builds the package; its output goes to $work/make-deb.log.
make_deb() {
  if ! BUILD_DIR=$build "$source/scripts/make-deb.sh" "$dist" >"$work/make-deb.log" 2>&1; then
    cat "$work/make-deb.log" >&2
    fail "scripts/make-deb.sh failed ($1)"
    exit 1
  fi
  expect "what make-deb says it built ($1)" "$(grep '^make-deb: ' "$work/make-deb.log")" "make-deb: $package"
}

check_fields() {
  expect "Package" "$(dpkg-deb -f "$package" Package)" sonfex
  expect "Version" "$(dpkg-deb -f "$package" Version)" "$version"
  expect "Architecture" "$(dpkg-deb -f "$package" Architecture)" "$arch"
  # The packages Depends names, without versions or alternatives.
  local depends
  depends=$(dpkg-deb -f "$package" Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sed '/^$/d' | sort -u)
  for needed in qt6-qpa-plugins libqt6core6 libqt6gui6 libqt6widgets6 zlib1g liblzma5 libmp3lame0 libc6 libstdc++6; do
    grep -qx "$needed" <<<"$depends" || fail "Depends does not name $needed: $(dpkg-deb -f "$package" Depends)"
  done
  # Every library a program of the package links comes from a package Depends names.
  dpkg-deb -x "$package" "$work/root"
  local program library path owner
  for program in sonfex sonfex-cli scoopa; do
    while read -r library; do
      path=$(ldd "$work/root/usr/bin/$program" | awk -v lib="$library" '$1 == lib { print $3 }')
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null)
      owner=${owner%%:*}
      if [ -z "$owner" ]; then
        fail "$program links $library ($path), which no package holds"
      elif ! grep -qx "$owner" <<<"$depends"; then
        fail "$program links $library of $owner, which Depends does not name"
      fi
    done < <(readelf -d "$work/root/usr/bin/$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
  done
}

check_files() {
  local expected
  expected=$(printf '%s\n' \
    usr/bin/scoopa usr/bin/sonfex usr/bin/sonfex-cli \
    usr/share/applications/sonfex.desktop \
    usr/share/bash-completion/completions/sonfex-cli \
    usr/share/doc/sonfex/changelog.gz usr/share/doc/sonfex/copyright \
    usr/share/icons/hicolor/16x16/apps/sonfex.png usr/share/icons/hicolor/32x32/apps/sonfex.png \
    usr/share/icons/hicolor/48x48/apps/sonfex.png \
    usr/share/man/man1/scoopa.1.gz usr/share/man/man1/sonfex-cli.1.gz usr/share/man/man1/sonfex.1.gz \
    usr/share/metainfo/org.example.sonfex.metainfo.xml \
    usr/share/sonfex/Help.en.htm usr/share/sonfex/Help.htm | sort)
  expect "the files of the package" \
    "$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)" "$expected"
  expect "sonfex-cli --version from the package" "$("$work/root/usr/bin/sonfex-cli" --version)" "sonfex-cli $version"
}

make_deb "the first build"
check_fields
check_files

# An earlier version's package where this build puts its package, in the
# build folder itself and in the output folder.
earlier=sonfex_0.1_${arch}.deb
for folder in "$build/package" "$build" "$dist"; do
  mkdir -p "$folder"
  printf 'an earlier package\n' >"$folder/$earlier"
done
make_deb "over a build folder holding $earlier"
expect "Version after the second build" "$(dpkg-deb -f "$package" Version)" "$version"
expect "the earlier package in the output folder" "$(cat "$dist/$earlier")" "an earlier package"
expect "the output folder" "$(ls "$dist" | sort | paste -sd ' ')" \
  "$(printf '%s\n' "$earlier" "$(basename "$package")" | sort | paste -sd ' ')"

[ "$status" -eq 0 ] && echo "debian_package_test: the package holds what it should and builds again over an earlier one"
exit "$status"
