"""Every public entry point of the module `orvante` given None, values of the wrong type, NaN,
infinities and huge numbers: each attempt ends in a Python exception (a TypeError that names the
function and the argument for None and for a wrong type) or in a result, never in the end of the
interpreter. The attempts on each entry point run in an interpreter of their own: a crash shows as
that child's exit status, with the attempt it was on."""
import json
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

SMALL_CATCHMENT = SOURCE_DIR / "tests" / "fixtures" / "catchment-small.txt"
SMALL_RAINFALL = SOURCE_DIR / "tests" / "fixtures" / "rainfall-small.txt"

# The child: loads the small catchment, then makes the attempts of one entry point. Before each
# attempt it prints its label (so that a crash names it); after it, the attempt's outcome as one
# JSON line: the exception's type and message, or "ok".
CHILD = r'''
import json, math, sys
import orvante

entry, catchment_path, rainfall_path = sys.argv[1:4]
catchment = orvante.read_catchment(catchment_path)
rainfall = orvante.read_rainfall(rainfall_path)
WRONG_TYPES = {"None": None, "list": [], "dict": {}, "object": object(), "complex": 1j}
NUMBERS = {"nan": math.nan, "inf": math.inf, "-inf": -math.inf, "1e308": 1e308,
           "-1e308": -1e308, "1e-308": 1e-308, "2**70": 2**70, "10**400": 10**400, "-1": -1,
           "0": 0, "2**31": 2**31, "True": True}
TEXTS = {"empty": "", "nul": "a\0b", "bytes": b"\xff/none", "missing": "no-such-folder/x.txt"}

def attempt(label, call):
    print("attempt " + label, flush=True)
    try:
        call()
        outcome = {"label": label, "type": "ok", "message": ""}
    except Exception as error:
        outcome = {"label": label, "type": type(error).__name__, "message": str(error)}
    print("outcome " + json.dumps(outcome), flush=True)

def every_value():
    return {**WRONG_TYPES, **NUMBERS, **TEXTS}

if entry in ("read_catchment", "read_rainfall"):
    for name, value in every_value().items():
        attempt(name, lambda: getattr(orvante, entry)(value))
elif entry == "run":
    valid = {"catchment": catchment, "rainfall": rainfall, "output_dir": None,
             "sediment_exchange": "stable", "keep_filled_rills": False, "check": True}
    for argument in valid:
        for name, value in every_value().items():
            arguments = dict(valid, **{argument: value})
            attempt(argument + "=" + name, lambda: orvante.run(**arguments))
elif entry == "parameters":
    # Every parameter of both elements set to every value; a value taken is then run without
    # the input check, so that the engine itself meets it.
    for column in catchment.elements[0].parameters():
        for name, value in every_value().items():
            changed = catchment.copy()
            def set_and_run():
                for element in changed.elements:
                    setattr(element, column, value)
                orvante.run(changed, rainfall, check=False)
            attempt(column + "=" + name, set_and_run)
elif entry == "methods":
    # Every method and property of every class called on None and on objects of other types.
    for cls in (orvante.Catchment, orvante.Rainfall, orvante.Element, orvante.Result):
        for attribute, member in vars(cls).items():
            if attribute in ("__new__", "__init__", "__init_subclass__", "__subclasshook__",
                             "__doc__", "__module__", "__dict__", "__weakref__"):
                continue
            call = member.fget if isinstance(member, property) else member
            if not callable(call):
                continue
            for name, value in {**WRONG_TYPES, "catchment": catchment, "rainfall": rainfall}.items():
                attempt(cls.__name__ + "." + attribute + "(" + name + ")", lambda: call(value))
                attempt(cls.__name__ + "." + attribute + "(" + name + ", None, 1e308)",
                        lambda: call(value, None, 1e308))
    for name, value in every_value().items():
        element = catchment.copy().elements[0]
        attempt("getattr " + name, lambda: getattr(element, str(value)))
print("done", flush=True)
'''


def attempts(entry, tmp_path):
    """The outcomes of one entry point's attempts, {label: (type, message)}; fails on a crash."""
    done = subprocess.run([sys.executable, "-c", CHILD, entry, str(SMALL_CATCHMENT),
                           str(SMALL_RAINFALL)], cwd=tmp_path, capture_output=True, text=True,
                          check=False, env=dict(os.environ, PYTHONFAULTHANDLER="1"))
    lines = done.stdout.splitlines()
    last = [line for line in lines if line.startswith("attempt ")][-1:]
    assert done.returncode == 0 and lines[-1:] == ["done"], (
        f"{entry}: the interpreter ended with status {done.returncode} during {last}\n"
        f"{done.stderr[-3000:]}")
    outcomes = {}
    for line in lines:
        if line.startswith("outcome "):
            outcome = json.loads(line[len("outcome "):])
            outcomes[outcome["label"]] = (outcome["type"], outcome["message"])
    return outcomes


@pytest.mark.parametrize("entry", ["read_catchment", "read_rainfall"])
def test_read_functions_name_their_argument(entry, tmp_path):
    outcomes = attempts(entry, tmp_path)
    for name in ["None", "list", "dict", "object", "complex", "nan", "1e308", "-1", "True"]:
        kind, message = outcomes[name]
        assert kind == "TypeError" and f"{entry}(): path must be a path" in message, (name, message)
    assert outcomes["nul"] == ("ValueError", f"{entry}(): path holds a NUL byte")
    for name in ["empty", "bytes", "missing"]:
        assert outcomes[name][0] == "Error", (name, outcomes[name])


def test_run_names_the_argument_of_a_wrong_type(tmp_path):
    outcomes = attempts("run", tmp_path)
    for argument, expected in [("catchment", "an orvante.Catchment"),
                               ("rainfall", "an orvante.Rainfall"),
                               ("keep_filled_rills", "True or False"),
                               ("check", "True or False")]:
        for name in ["None", "list", "object", "nan", "1e308", "0", "missing"]:
            kind, message = outcomes[f"{argument}={name}"]
            assert kind == "TypeError", (argument, name, kind, message)
            assert message.startswith(f"run(): {argument} must be {expected}, not "), message
    assert outcomes["output_dir=None"] == ("ok", "")
    for name in ["list", "object", "nan", "1e308", "-1"]:
        kind, message = outcomes[f"output_dir={name}"]
        assert kind == "TypeError" and "run(): output_dir must be a path" in message, message
    assert outcomes["output_dir=nul"] == ("ValueError", "run(): output_dir holds a NUL byte")
    for name in ["None", "list", "object", "nan", "1e308", "0", "bytes"]:
        kind, message = outcomes[f"sediment_exchange={name}"]
        assert kind == "TypeError", (name, kind, message)
        assert message.startswith("run(): sediment_exchange must be a str, not "), message
    for name in ["empty", "nul", "missing"]:
        assert outcomes[f"sediment_exchange={name}"][0] == "ValueError", name


def test_parameters_take_numbers_only_and_runs_of_extreme_values_end_in_an_exception_or_a_result(
        tmp_path):
    outcomes = attempts("parameters", tmp_path)
    assert outcomes
    for label, (kind, message) in outcomes.items():
        column, name = label.split("=")
        if name in ("None", "list", "dict", "object", "complex") or name in (
                "empty", "nul", "bytes", "missing"):
            assert kind == "TypeError" and message.startswith(f"{column} must be a number"), (
                label, message)
        elif name in ("nan", "inf", "-inf"):
            assert kind == "ValueError" and "must be a finite number" in message, (label, message)
        else:
            assert kind in ("ok", "Error", "OverflowError"), (label, kind, message)


def test_methods_of_every_class_refuse_objects_of_other_types(tmp_path):
    outcomes = attempts("methods", tmp_path)
    assert outcomes
    for label, (kind, message) in outcomes.items():
        assert kind in ("ok", "TypeError", "AttributeError"), (label, kind, message)
