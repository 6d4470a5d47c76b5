#!/usr/bin/env bash
# Installs every system package the project builds, tests or runs with, on Debian 12 or later.
# Packages already present are skipped; a package that cannot be installed stops the script
# with a message that names it.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build git ca-certificates
  clang libclang-rt-dev clang-format
  libcmark-gfm-dev libcmark-gfm-extensions-dev cmark-gfm
  libicu-dev libcurl4-openssl-dev nlohmann-json3-dev
  libgtkmm-4.0-dev libwebkitgtk-6.0-dev libfontconfig-dev libpango1.0-dev
  libpam0g-dev libpam-wrapper libxml2-dev
  xvfb xauth dbus dbus-x11 xdotool imagemagick libglib2.0-bin desktop-file-utils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils python3 python3-dbusmock locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The scroll-coupling tests check that a decimal-comma locale leaves scripts unchanged.
ensure_decimal_comma_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    return 0
  fi
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "setup: need root or sudo to generate de_DE.UTF-8" >&2; return 1; }
    run=(sudo)
  fi
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${run[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${run[@]}" locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_decimal_comma_locale
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q >/dev/null; then
  echo "setup: apt-get update failed; cannot install: ${missing[*]}" >&2
  exit 1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "setup: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi

ensure_decimal_comma_locale
