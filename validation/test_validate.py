"""Tests of the validation suite's own arithmetic: the analytical kinematic-wave reference and
the tolerance checks that decide whether `ctest -L validation` fails."""
import math
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import validate  # noqa: E402

# Plane length [m], rainfall excess [m/s], alpha [m^(1/2)/s], exponent, end of the rain [s].
PLANES = [(100.0, 50.0 / 3.6e6, math.sqrt(0.05) / 0.03, 1.5, 1200.0),
          (800.0, 3e-6, math.sqrt(0.05) / 0.015, 5.0 / 3.0, 5400.0),
          (2.0, 10.0 / 3.6e6, math.sqrt(0.1) / 0.05, 1.5, 600.0)]


@pytest.mark.parametrize("length,excess,alpha,m,rain_end", PLANES)
def test_kinematic_reference_rises_levels_off_and_recedes(length, excess, alpha, m, rain_end):
    te = (length / (alpha * excess ** (m - 1.0))) ** (1.0 / m)
    assert te < rain_end
    q = lambda t: validate.kinematic_outflow(t, length, excess, alpha, m, rain_end)
    assert q(0.5 * te) == pytest.approx(alpha * (excess * 0.5 * te) ** m, rel=1e-12)
    assert q(te) == pytest.approx(excess * length, rel=1e-9)
    assert q(rain_end) == pytest.approx(excess * length, rel=1e-9)
    # The recession starts at the equilibrium, without a jump, and falls.
    assert q(rain_end + 1e-6 * te) == pytest.approx(excess * length, rel=1e-4)
    after = [q(rain_end + k * te / 10.0) for k in range(1, 40)]
    assert all(0.0 < b < a for a, b in zip(after, after[1:]))


@pytest.mark.parametrize("length,excess,alpha,m,rain_end", PLANES)
def test_kinematic_reference_returns_all_the_rain(length, excess, alpha, m, rain_end):
    # Over a long recession the outflow per unit width adds up to the rain on the plane.
    te = (length / (alpha * excess ** (m - 1.0))) ** (1.0 / m)
    end = rain_end + 4000.0 * te
    times = [0.0]
    while times[-1] < end:
        times.append(times[-1] + (te / 200.0 if times[-1] < rain_end + 20 * te else te))
    q = [validate.kinematic_outflow(t, length, excess, alpha, m, rain_end) for t in times]
    volume = sum(0.5 * (a + b) * (t1 - t0) for a, b, t0, t1 in zip(q, q[1:], times, times[1:]))
    assert volume == pytest.approx(excess * length * rain_end, rel=0.01)


@pytest.mark.parametrize("key,value,fails", [
    ("plane.nse", 0.999, False), ("plane.nse", 0.99, True), ("plane.nse", 0.5, True),
    ("plane.equilibrium_error", 0.5, False), ("plane.equilibrium_error", 1.0, True),
    ("plane.equilibrium_error", None, True), ("balance.water_p95", float("nan"), True)])
def test_a_measure_outside_its_tolerance_is_a_failure(key, value, fails):
    suite = validate.Suite("orvante", "gnuplot", "/nonexistent")
    suite.measure(key, key, value, "")
    suite.measure("no.tolerance", "a measure without a tolerance", 1e9, "")
    assert bool(suite.failures()) == fails


def test_numbers_print_in_a_fixed_format_without_negative_zero():
    assert validate.fmt(-0.0001, 3) == "0.000"
    assert validate.fmt(1234.5678, 2) == "1234.57"
    assert validate.fmt(None) == "-"
    assert validate.fmt(float("nan")) == "-"
