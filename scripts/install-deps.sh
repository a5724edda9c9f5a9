#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages a need calls for, and only those not installed
# yet. Safe to run again: it does nothing when all are present.
#   scripts/install-deps.sh cli       build and run the command-line program (make run)
#   scripts/install-deps.sh gui       the desktop program besides (make gui)
#   scripts/install-deps.sh terrain   GDAL, for `orvante delineate` and `orvante map`
#   scripts/install-deps.sh test      every test but the one that needs LibreOffice (make test)
#   scripts/install-deps.sh office    LibreOffice, for the test that reads the SYLK table back
# Several needs may be named; without any, cli gui test.
set -euo pipefail

# The compilers and CMake, and the libraries the command-line program is built with (CMake
# configures the GoogleTest tests together with the program, so GoogleTest is among them;
# NLopt for `orvante calibrate`); gnuplot draws the graphs of `orvante plot`; help2man makes
# the man page.
cli=(
  build-essential cmake make pkg-config help2man
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
  libfreexl-dev libzip-dev libpugixml-dev libnlopt-cxx-dev
  gnuplot-nox
)
# Qt 6 for orvante-gui; Info-ZIP archives its outputs.
gui=(qt6-base-dev qt6-charts-dev libqt6opengl6-dev zip)
# Benchmarks, MPI ensembles, the Python module and its tests, the tests of the Debian packages
# (file, lintian), the sanitizer and fuzzing builds (clang), the format check (clang-format), unzip for
# the archive tests, a German locale for the number format tests.
test=(
  libbenchmark-dev libopenmpi-dev openmpi-bin
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest python3-jsonschema
  file lintian zip unzip clang clang-format libclang-rt-14-dev locales
)
office=(libreoffice-calc-nogui)
# GDAL reads elevation models and class maps and writes the element GeoPackage of the terrain
# commands; without it CMake builds the program without them.
terrain=(libgdal-dev)

[ $# -eq 0 ] && set -- cli gui test
packages=()
for need in "$@"; do
  case "$need" in
    cli) packages+=("${cli[@]}") ;;
    gui) packages+=("${cli[@]}" "${gui[@]}") ;;
    terrain) packages+=("${cli[@]}" "${terrain[@]}") ;;
    test) packages+=("${cli[@]}" "${gui[@]}" "${terrain[@]}" "${test[@]}") ;;
    office) packages+=("${office[@]}") ;;
    *) echo "install-deps.sh: unknown need $need (cli, gui, terrain, test, office)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, for the tests that show numbers keep their point whatever
# the user's locale.
if dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed" &&
   ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen > /dev/null
fi
