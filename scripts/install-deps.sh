#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package that building and testing need and
# that is not installed yet. Safe to run again: it does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libfreexl-dev libzip-dev libpugixml-dev
  zip unzip gnuplot-nox
  libreoffice-calc-nogui
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev xvfb xauth
  libnlopt-cxx-dev libopenmpi-dev openmpi-bin
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest
  clang libclang-rt-14-dev help2man locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, for the tests that show numbers keep their point whatever
# the user's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen > /dev/null
fi
