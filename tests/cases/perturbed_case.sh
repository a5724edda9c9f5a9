#!/usr/bin/env bash
# A copy of a case whose expected hydrograph of element 1 has one number changed in its last
# printed digit (the rain at 0.25 min): the case check must fail and name that column.
#   perturbed_case.sh CHECK ORVANTE CASE_DIR WORK_DIR
set -euo pipefail
check=$1 orvante=$2 case_dir=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$case_dir" "$work/case"
hydrograph="$work/case/expected/element-1-hydsed.xls"
grep -q $'^0.25\t6.00000000\t' "$hydrograph" || { echo "no row 0.25 with rain 6 in $hydrograph"; exit 1; }
sed -i $'s/^0.25\t6.00000000\t/0.25\t6.00000001\t/' "$hydrograph"
status=0
"$check" "$orvante" "$work/case" "$work/run" 2> "$work/errors" || status=$?
cat "$work/errors"
if [ "$status" -ne 1 ] || ! grep -q "element-1-hydsed.xls:[0-9]*: column 2: 6.00000000 where 6.00000001" "$work/errors"; then
  echo "the changed number was not caught (status $status)"
  exit 1
fi
rm -rf "$work"
