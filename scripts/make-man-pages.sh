#!/usr/bin/env bash
# Writes the man pages of the programs from their --help: orvante.1, one page orvante-NAME.1
# per subcommand that `orvante --help` lists, and the converter's page, each gzipped (-9n: no
# time stamp, so a rebuild changes no byte). Every page gets the exit statuses and the pointer
# to the manual of install/man/exit-status.h2m.
#   scripts/make-man-pages.sh ORVANTE CONVERTER OUTDIR VERSION
set -euo pipefail
orvante=$1 converter=$2 out=$3 version=$4
source_dir=$(cd "$(dirname "$0")/.." && pwd)
include="$source_dir/install/man/exit-status.h2m"
links=$(mktemp -d)
trap 'rm -rf "$links"' EXIT
mkdir -p "$out"
# The pages' date: the last commit's, so that a rebuild of the same sources writes the same bytes.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

# page NAME PROGRAM DESCRIPTION HELP-OPTION: the page NAME.1 of PROGRAM's help.
page() {
  local name=$1 program=$2 description=$3 help=$4
  ln -sf "$program" "$links/$name"
  help2man --no-info --section=1 --name="$description" --version-string="$version" \
    --help-option="$help" --include="$include" --output="$out/$name.1" "$links/$name"
  gzip -9nf "$out/$name.1"
}

page orvante "$orvante" "rainfall, runoff and soil erosion of one event on a small catchment" \
  --help
# The subcommands: the lines of the help's "Subcommands:" list, "  NAME  DESCRIPTION".
"$orvante" --help | sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z-]*\)  *\(.*\)$/\1 \2/p' |
  while read -r sub description; do
    page "orvante-$sub" "$orvante" "$description" "$sub --help"
    # The synopsis names the program and the subcommand ("orvante run"), not the page's link.
    gunzip -f "$out/orvante-$sub.1.gz"
    perl -0pi -e "s/^\\.B orvante-$sub\\n\\\\fI\\\\,$sub \\\\\\/\\\\fR/.B orvante $sub\\n/m" \
      "$out/orvante-$sub.1"
    gzip -9nf "$out/orvante-$sub.1"
  done
page "$(basename "$converter")" "$converter" \
  "the first sheet of a spreadsheet as the text that orvante reads" --help
