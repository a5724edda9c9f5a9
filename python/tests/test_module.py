"""The Python module `orvante`: the bundled example gives the water balance of `orvante run`,
a parameter changed from Python changes it, the tables hold what hydrographs.csv holds, and
runs in a thread pool overlap (the run releases the GIL)."""
import concurrent.futures
import fcntl
import json
import math
import os
import sys
import threading

import pytest

import orvante
from conftest import EXAMPLE_CATCHMENT, EXAMPLE_RAINFALL, SOURCE_DIR, printed_balance


@pytest.fixture(scope="module")
def example():
    return orvante.read_catchment(EXAMPLE_CATCHMENT), orvante.read_rainfall(EXAMPLE_RAINFALL)


@pytest.fixture(scope="module")
def example_result(example):
    return orvante.run(*example)


def test_same_water_balance_as_the_command_line(example_result, example_cli_run):
    out, stdout = example_cli_run
    assert example_result.normal
    summary = json.loads((out / "summary.json").read_text())
    expected = {name: figure["value"] for name, figure in summary["water_balance"].items()}
    assert example_result.water_balance == expected
    printed = printed_balance(stdout)
    assert round(example_result.water_balance["BasinRunoff"], 3) == printed["runoff"]
    assert round(example_result.water_balance["TotalRainfallDepth"], 3) == printed["rainfall"]
    assert example_result.units["BasinRunoff"] == "mm"
    assert example_result.summary["program"]["version"] == orvante.__version__


def test_changed_parameter_changes_the_balance(example, example_result):
    catchment, rainfall = example
    changed = catchment.copy()
    first = changed.elements[0]
    assert first.SatConductivity == catchment.elements[0].SatConductivity
    first.SatConductivity = 3  # mm/h; the example's first plane has 12
    assert changed.elements[0].SatConductivity == 3
    assert catchment.elements[0].SatConductivity == 12  # the copy is independent
    assert changed.modified and not catchment.modified
    result = orvante.run(changed, rainfall)
    assert result.normal
    assert result.water_balance["BasinRunoff"] != example_result.water_balance["BasinRunoff"]
    assert result.summary["inputs"][0]["modified"] is True


def test_keep_filled_rills_reaches_the_run(example):
    # Half the conductivity on every plane fills a rill of the example with deposition.
    catchment, rainfall = example
    wetter = catchment.copy()
    for element in wetter.elements:
        if element.kind == "plane":
            element.SatConductivity *= 0.5
    ended = orvante.run(wetter, rainfall)
    assert not ended.normal and "Excess rill fill" in ended.error_lines[0]
    assert ended.water_balance == {}
    assert ended.summary["options"]["keep_filled_rills"] is False
    kept = orvante.run(wetter, rainfall, keep_filled_rills=True)
    assert kept.normal, kept.error_lines
    assert kept.summary["options"]["keep_filled_rills"] is True
    assert " Filled rills: kept" in kept.log_lines[1:3]


@pytest.mark.parametrize("exchange, log_line", [
    ("original", None),
    ("stable", " Sediment exchange: stable (transport-capacity deficit at the new time level)"),
])
def test_sediment_exchange_reaches_the_run_and_its_records(example, exchange, log_line):
    catchment, rainfall = example
    result = orvante.run(catchment, rainfall, sediment_exchange=exchange)
    assert result.normal, result.error_lines
    assert result.summary["options"] == {"sediment_exchange": exchange, "keep_filled_rills": False,
                                         "input_check": True, "output_directory": ""}
    # The log names an option that departs from the first published formulation after its
    # header line; the published formulation's log is as it always was.
    expected = [log_line] if log_line else []
    assert result.log_lines[1:1 + len(expected)] == expected
    assert result.log_lines[1 + len(expected)].startswith(" Number of timesteps: ")
    other = "stable" if exchange == "original" else "original"
    yields = [orvante.run(catchment, rainfall, sediment_exchange=name).summary["elements"][-1]
              ["figures"]["SedimentYield"]["value"] for name in (exchange, other)]
    assert yields[0] != yields[1]


def test_an_unknown_sediment_exchange_is_named(example):
    with pytest.raises(ValueError, match='Unknown sediment_exchange "sideways"; the exchanges are '
                                         'stable, original'):
        orvante.run(*example, sediment_exchange="sideways")


def test_the_input_check_refuses_before_the_run_unless_turned_off(example):
    catchment, rainfall = example
    faulty = catchment.copy()
    faulty.elements[1].NonErodibleDepth = 0  # the plane's infiltration divides by it
    faulty.elements[1].ManningRill = 0       # outside its sensible range: a warning only
    with pytest.warns(UserWarning, match="ManningRill"):
        with pytest.raises(ValueError,
                           match=r"catchment\.txt.*NonErodibleDepth 0: must be positive"):
            orvante.run(faulty, rainfall)
    unchecked = orvante.run(faulty, rainfall, check=False)
    assert not unchecked.normal
    assert unchecked.summary["options"]["input_check"] is False


def test_columns_swapped_with_their_titles_are_refused_as_the_command_line_refuses_them(example):
    swapped = SOURCE_DIR / "tests" / "fixtures" / "swapped-titles" / "catchment.txt"
    refusals = [f"{swapped}:3: column 6 is titled \"CapillaryDrive\" where SatConductivity (or ks) "
                "is expected: a row's values are read by their position, not by the titles",
                f"{swapped}:3: column 7 is titled \"SatConductivity\" where CapillaryDrive (or g) "
                "is expected: a row's values are read by their position, not by the titles"]
    with pytest.raises(ValueError) as refused:
        orvante.run(orvante.read_catchment(str(swapped)), example[1])
    assert str(refused.value) == "\n".join(refusals)


def test_parameter_errors_name_the_problem(example):
    element = example[0].copy().elements[0]
    with pytest.raises(AttributeError, match="Unknown parameter \"SatConductivty\".*SatConductivity"):
        element.SatConductivty = 3
    with pytest.raises(ValueError, match="Porosity must be a finite number"):
        element.Porosity = math.nan
    with pytest.raises(orvante.Error, match="does not fit the integer column UpperPlane"):
        element.UpperPlane = 1e12
    with pytest.raises(orvante.Error, match="missing.txt"):
        orvante.read_catchment("missing.txt")


def test_tables_hold_the_summary_and_the_hydrograph_table(example_result, example_cli_run):
    pandas = pytest.importorskip("pandas")
    out, _ = example_cli_run
    hydrographs = example_result.hydrographs
    expected = pandas.read_csv(out / "hydrographs.csv", float_precision="round_trip")
    pandas.testing.assert_frame_equal(hydrographs, expected, check_dtype=False, rtol=0, atol=0)
    elements = example_result.elements
    assert list(elements["element"]) == [1, 2, 3, 4, 5, 6, 7]
    assert list(elements["kind"])[-1] == "channel"
    summary = json.loads((out / "summary.json").read_text())
    assert list(elements["TotalRunoffVolume"]) == [
        e["figures"]["TotalRunoffVolume"]["value"] for e in summary["elements"]]


def test_without_pandas_the_tables_are_numpy_arrays(example, monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas raises ImportError
    result = orvante.run(*example)
    assert isinstance(result.hydrographs, dict)
    assert result.hydrographs["discharge [m^3/s]"].dtype.kind == "f"
    assert len(result.hydrographs["element"]) == len(result.hydrographs["time [min]"])
    assert list(result.elements["element"]) == [1, 2, 3, 4, 5, 6, 7]


def test_output_dir_gets_what_the_command_line_writes(example, example_cli_run, tmp_path):
    out, _ = example_cli_run
    result = orvante.run(*example, output_dir=tmp_path / "py")
    assert result.output_errors == []
    written = sorted(p.name for p in (tmp_path / "py").iterdir())
    assert written == sorted(p.name for p in out.iterdir())
    for name in ("logfile.txt", "element-7-hydsed.xls", "hydrographs.csv",
                 "Orvante2010_static_output_table.csv"):
        assert (tmp_path / "py" / name).read_bytes() == (out / name).read_bytes(), name


def test_a_later_run_into_the_same_dir_leaves_only_its_own_outputs(example, tmp_path):
    out = tmp_path / "py"
    assert orvante.run(*example, output_dir=out).output_errors == []
    (out / "notes.txt").write_text("the user's")
    planes = orvante.read_catchment(SOURCE_DIR / "examples" / "stress" / "planes-only" / "catchment.txt")
    result = orvante.run(planes, example[1], output_dir=out)
    assert result.normal and result.output_errors == []
    hydrographs = sorted(p.name for p in out.glob("element-*-hydsed.xls"))
    assert hydrographs == [f"element-{n}-hydsed.xls" for n in (1, 2, 3, 5, 6)]
    assert (out / "notes.txt").read_text() == "the user's"
    assert not [p for p in out.iterdir() if p.is_dir()]  # no scratch folder left


def test_a_locked_output_dir_is_refused(example, tmp_path):
    out = tmp_path / "locked"
    out.mkdir()
    lock_file = out / ".orvante.lock"  # the lock of an output folder, held by another run
    holder = os.open(lock_file, os.O_RDWR | os.O_CREAT, 0o600)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        with pytest.raises(orvante.Error, match="another run is writing into the output folder"):
            orvante.run(*example, output_dir=out)
    finally:
        os.close(holder)
    assert list(out.iterdir()) == [lock_file]


def test_a_run_lets_other_python_threads_go_on(example):
    done = threading.Event()
    worker = threading.Thread(target=lambda: (orvante.run(*example), done.set()))
    worker.start()
    iterations = 0
    while not done.is_set():
        iterations += 1
    worker.join()
    assert iterations > 1000  # the loop ran while the model did: the run released the GIL


def test_four_runs_in_a_thread_pool_give_the_result_of_one_run(example):
    # Runs share nothing: four at once on four threads (the GIL released) each give exactly
    # the result of a run alone. Their speed-up is measured by the benchmarks, not here.
    catchment, rainfall = example
    alone = orvante.run(catchment, rainfall)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda _: orvante.run(catchment, rainfall), range(4)))
    for result in results:
        assert result.water_balance == alone.water_balance
        assert result.log_lines == alone.log_lines


def test_an_arithmetic_fault_ends_the_run_and_python_keeps_its_own_arithmetic(example):
    # A flow-law n of 0 in the rills of the second plane divides by zero; the run's floating-point
    # traps end with the run, so the interpreter's own divisions give IEEE results afterwards.
    numpy = pytest.importorskip("numpy")
    catchment, rainfall = example
    faulty = catchment.copy()
    faulty.elements[1].ManningRill = 0
    ended = orvante.run(faulty, rainfall)
    assert not ended.normal
    assert ended.error_lines[:2] == ['ERROR in "Plane(1)" procedure',
                                     "Floating point division by zero"]
    with numpy.errstate(divide="ignore", over="ignore"):
        assert numpy.isinf(numpy.float64(1.0) / numpy.float64(0.0))
        assert numpy.isinf(numpy.exp(numpy.float64(1000.0)))
    assert orvante.run(catchment, rainfall).normal
