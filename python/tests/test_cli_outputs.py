"""summary.json and hydrographs.csv of `orvante run`, read as a script would read them: the
summary validates against the shipped JSON Schema, and the outlet's hydrograph integrates to the
runoff that the command prints."""
import csv
import json
import math

import jsonschema
import pytest

from conftest import SOURCE_DIR, printed_balance

SCHEMA = json.loads((SOURCE_DIR / "docs" / "summary.schema.json").read_text())


def test_summary_validates_against_the_schema(example_cli_run):
    out, _ = example_cli_run
    summary = json.loads((out / "summary.json").read_text())
    jsonschema.validate(summary, SCHEMA, cls=jsonschema.Draft202012Validator)
    assert summary["outcome"]["normal"] is True
    assert [i["role"] for i in summary["inputs"]] == ["catchment", "rainfall"]


@pytest.mark.parametrize("spoil", [
    lambda s: s["water_balance"]["BasinRunoff"].pop("unit"),
    lambda s: s["water_balance"]["BasinRunoff"].update(unit="m"),
    lambda s: s["elements"][0]["figures"]["NetErosion"].update(value=None),
    lambda s: s["inputs"][0].update(sha256="not a digest"),
    lambda s: s["options"].update(keep_filled_rills="false"),
    lambda s: s["options"].update(sediment_exchange="sideways"),
    lambda s: s["options"].pop("input_check"),
])
def test_the_schema_rejects_a_spoilt_summary(example_cli_run, spoil):
    out, _ = example_cli_run
    summary = json.loads((out / "summary.json").read_text())
    spoil(summary)
    with pytest.raises(jsonschema.ValidationError):
        jsonschema.validate(summary, SCHEMA, cls=jsonschema.Draft202012Validator)


def test_outlet_hydrograph_integrates_to_the_printed_runoff(example_cli_run):
    out, stdout = example_cli_run
    summary = json.loads((out / "summary.json").read_text())
    outlet = summary["elements"][-1]["element"]
    with open(out / "hydrographs.csv", newline="") as table:
        rows = [r for r in csv.DictReader(table) if int(r["element"]) == outlet]
    times = [60.0 * float(r["time [min]"]) for r in rows]  # [s]
    discharge = [float(r["discharge [m^3/s]"]) for r in rows]  # [m^3/s]
    volume = sum((t1 - t0) * (q0 + q1) / 2.0  # trapezoids [m^3]
                 for t0, t1, q0, q1 in zip(times, times[1:], discharge, discharge[1:]))
    area = summary["catchment"]["element_area"]["value"]  # [m^2]
    runoff = 1000.0 * volume / area  # [mm]
    printed = printed_balance(stdout)["runoff"]
    assert printed > 0
    assert math.isclose(runoff, printed, rel_tol=1e-3)
