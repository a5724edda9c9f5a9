#!/usr/bin/env bash
# Regenerates what README.md shows of the bundled example from a run of it: the printed summary
# of `orvante run` (between <!-- example-summary:begin --> and <!-- example-summary:end -->) and
# the outlet graph docs/images/example-outlet-element-7.png with its Markdown image (between
# <!-- example-graph:begin --> and <!-- example-graph:end -->). A README without the markers
# keeps its text; the graph is written all the same.
# Usage: scripts/regenerate-example-figures.sh [path/to/orvante]   (default build/orvante)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
orvante=$(realpath "${1:-build/orvante}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvante-example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Run as `make run` does, from a folder of its own, so that the printed output folder reads
# `output` as a user sees it.
cp examples/catchment.txt examples/rainfall.txt "$scratch/"
(cd "$scratch" && "$orvante" run catchment.txt rainfall.txt --output output > summary.txt)
outlet=$(awk 'NF >= 47 && $1 ~ /^[12]$/ {n = $2} END {print n}' examples/catchment.txt)
graph=docs/images/example-outlet-element-${outlet}.png
(cd "$scratch" && "$orvante" plot output "$outlet" --series 3 --second 5 \
   --catchment catchment.txt --rainfall rainfall.txt --png "$source_dir/$graph" > /dev/null)

# Replaces the lines between the begin and end markers of README.md with the given file.
replace_between() {  # marker-name file
  local begin="<!-- $1:begin -->" end="<!-- $1:end -->"
  if ! grep -qF "$begin" README.md || ! grep -qF "$end" README.md; then
    echo "regenerate-example-figures: README.md has no $1 markers; left as it is" >&2
    return
  fi
  awk -v begin="$begin" -v end="$end" -v file="$2" '
    $0 == begin { print; while ((getline line < file) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' README.md > "$scratch/README.md"
  cat "$scratch/README.md" > README.md
}

{ echo '```'; echo '$ make run'; cat "$scratch/summary.txt"; echo '```'; } > "$scratch/summary.md"
echo "![Outlet discharge and sediment discharge of the bundled example]($graph)" \
  > "$scratch/graph.md"
replace_between example-summary "$scratch/summary.md"
replace_between example-graph "$scratch/graph.md"
echo "regenerate-example-figures: $graph and the README's example summary"
