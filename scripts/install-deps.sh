#!/usr/bin/env bash
# Installs the Debian packages that building and testing Sonfex need.
# Idempotent: when every package is already installed it prints nothing.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-multimedia-dev
  zlib1g-dev liblzma-dev libmp3lame-dev libmpg123-dev libflac-dev nlohmann-json3-dev
  libavcodec-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils
  pulseaudio pulseaudio-utils  # the preview's tests play through a sound server of their own
  fonts-wqy-microhei xdg-utils qt6-translations-l10n
  qt6-l10n-tools
  man-db appstream
)
# Extras only some commands need: ask for them with --bench, --fuzz,
# --screenshot (a virtual X display and a screen grabber for window checks) or
# --package (what scripts/make-deb.sh builds and checks the package with).
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(ffmpeg lame mpg123 time hyperfine) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --screenshot) packages+=(xvfb xauth imagemagick) ;;
    --package) packages+=(dpkg-dev file lintian) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >/dev/null
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
