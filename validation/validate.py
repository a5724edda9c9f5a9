#!/usr/bin/python3
"""The validation suite: runs the command-line program on problems with known answers and on
measurements, compares each measure with its tolerance, and writes the report.

    validation/validate.py --orvante build/orvante --report docs        # the whole suite
    validation/validate.py --orvante build/orvante --suite fast --check  # the quick subset

With --report DIR it writes DIR/validation.md and its figures DIR/images/validation-*.png (and
their data tables beside the runs in --work). Every number is printed in a fixed format and the
PNGs carry no date, so a second run on the same program writes the same bytes. With --check the
exit status is 1 when a measure leaves its tolerance (each is listed on standard error).

Only the Python standard library and gnuplot are needed.
"""
import argparse
import csv
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Every tolerance of the suite, in one place: (measure, comparison, limit). A measure passes
# when `value <comparison> limit` holds.
TOLERANCES = {
    "plane.nse": (">", 0.99),                # NSE of the outlet hydrograph, default nodes, 10 s
    "plane.equilibrium_error": ("<", 1.0),   # [%] |q - i_e L| / (i_e L) at the end of the rain
    "plane.volume_error": ("<", 2.0),        # [%] outlet volume against the analytical one
    "vcatchment.peak_vs_published": ("<", 8.0),  # [%] |peak - 4.86| / 4.86
    "vcatchment.peak_vs_excess": ("<", 1.0),     # [%] |peak - excess equilibrium| / that
    "steps.volume_change": ("<", 1.0),       # [%] the example's own step against the finest
    "steps.peak_change": ("<", 1.0),         # [%] the example's own step against the finest
    "steps.sediment_change": ("<", 10.0),    # [%] the example's own step against the finest
    "balance.water_p95": ("<", 1.0),         # [%] 95th percentile of |element balance error|
    "balance.sediment_median": ("<", 1.0),   # [%] median |plane sediment gap|
    "balance.sediment_p95": ("<", 15.0),     # [%] 95th percentile of |plane sediment gap|
    "plots.dry_nse": (">", 0.5),             # NSE of the calibrated dry run's discharge
    "plots.wet_volume_error": ("<", 60.0),   # [%] |predicted - measured| runoff volume, wet run
}

HEADER_COLUMNS = (
    "ElementKind InputElementNo Width Length UpperPlane SatConductivity CapillaryDrive "
    "BottomWidth Porosity InitialMoisture MaxMoisture D50 SpecificGravity Erodibility Cohesion "
    "NonErodibleDepth RockEmbeddedCode unused RockCover RockContent RillCount InputRillWidth "
    "RillDepth RillSideSlope RillSlope InterrillSlope ManningRill ManningInterrill Roughness "
    "RecessionFactor RillShapeFlag VegetationCover PlantHeight PlantBasalArea PlantStemAngle "
    "LeafShape MaxInterceptionStorage UpperChannel1 RightPlane UpperChannel2 LeftPlane "
    "SideSlope1 SideSlope2 InfiltrationParam1 SoilTimeParam InfiltrationParam2 "
    "InfiltrationParam3")

SECONDS, MINUTES = 1, 2  # TimeUnits of the catchment header


def fmt(value, digits=3):
    """A number in a fixed format (no exponent for ordinary magnitudes, never '-0')."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    text = f"{value:.{digits}f}"
    return text[1:] if text.startswith("-") and float(text) == 0.0 else text


class Suite:
    """Runs the program, collects measures, figures and report sections."""

    def __init__(self, orvante, gnuplot, work):
        self.orvante = orvante
        self.gnuplot = gnuplot
        self.work = work
        self.measures = []   # (key, label, value, unit)
        self.sections = []   # Markdown text, one per case
        self.figures = []    # (png name, gnuplot script)

    # --- running -------------------------------------------------------------------------
    def run(self, name, catchment_text, rainfall_text, options=()):
        """Writes the inputs into work/name and runs them; returns (summary, rows by element)
        or (None, None) after an anomaly. catchment_text/rainfall_text are file contents."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        catchment = os.path.join(folder, "catchment.txt")
        rainfall = os.path.join(folder, "rainfall.txt")
        with open(catchment, "w") as f:
            f.write(catchment_text)
        with open(rainfall, "w") as f:
            f.write(rainfall_text)
        return self.run_files(name, catchment, rainfall, options)

    def run_files(self, name, catchment, rainfall, options=()):
        out = os.path.join(self.work, name, "out")
        done = subprocess.run([self.orvante, "run", "-q", catchment, rainfall, "-o", out,
                               *options],
                              capture_output=True, text=True, check=False)
        if done.returncode not in (0, 1):
            raise RuntimeError(f"orvante run {name}: exit {done.returncode}: {done.stderr}")
        with open(os.path.join(out, "summary.json")) as f:
            summary = json.load(f)
        if not summary["outcome"]["normal"]:
            return None, None
        rows = {}
        with open(os.path.join(out, "hydrographs.csv")) as f:
            for row in csv.DictReader(f):
                rows.setdefault(int(row["element"]), []).append(row)
        return summary, rows

    # --- measures ------------------------------------------------------------------------
    def measure(self, key, label, value, unit):
        self.measures.append((key, label, value, unit))

    def failures(self):
        failed = []
        for key, label, value, unit in self.measures:
            if key not in TOLERANCES:
                continue
            op, limit = TOLERANCES[key]
            ok = value is not None and (value > limit if op == ">" else value < limit)
            if not ok:
                failed.append(f"{key}: {label} = {fmt(value, 4)} {unit}, tolerance {op} {limit}")
        return failed

    def verdict(self, key, value):
        op, limit = TOLERANCES[key]
        ok = value is not None and (value > limit if op == ">" else value < limit)
        return f"{op} {fmt(limit, 2 if limit < 10 else 1)}", "pass" if ok else "**FAIL**"

    def figure(self, png, script):
        self.figures.append((png, script))


# --- inputs ------------------------------------------------------------------------------

def catchment_text(title, length, sim_time, step, units, rows):
    """A catchment file: title, header, column titles, one line per element."""
    header = f"0 {length:g} {sim_time:g} 20 {step:.10g} 0 {units} 2 0 0"
    return "\n".join([title, header, HEADER_COLUMNS] + rows) + "\n"


def plane_row(number, width, length, ks, slope, manning, upper=0, rills=None, soil=None):
    """One plane: soil (G, porosity, initial and maximum moisture, D50, erodibility,
    cohesion) and rills (count, width, depth) optional."""
    g, por, theta0, theta1, d50, erod, coh = soil or (50, 0.45, 0.419, 0.42, 40, 0, 3)
    count, rw, rd = rills or (0, 0, 0)
    rill_slope = slope if count == 0 else 0.8 * slope
    return (f"1 {number} {width:g} {length:g} {upper} {ks:g} {g:g} 0 {por:g} {theta0:g} "
            f"{theta1:g} {d50:g} 2.65 {erod:g} {coh:g} 0.3 1 0 0 0 {count:g} {rw:g} {rd:g} 1 "
            f"{rill_slope:g} {slope:g} {manning:g} {manning:g} 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 "
            f"1 0.05 0 0")


def channel_row(number, length, bottom, slope, manning, ks, right=0, left=0, upper=0):
    return (f"2 {number} 0 {length:g} 0 {ks:g} 50 {bottom:g} 0.45 0.3 0.42 60 2.65 0.1 10 0.3 "
            f"-1 0 0 0 0 0 0 0 {slope:g} {slope:g} {manning:g} {manning:g} 0 0 0 0 0 0 0 0 0 "
            f"{upper} {right} 0 {left} 1 1 1 0.05 0 0")


def constant_rain(rate_mm_h, duration, end, per):
    """Cumulative rainfall (time, mm) of a constant rate; times in seconds (per = 1) or
    minutes (per = 60)."""
    depth = rate_mm_h * duration * per / 3600.0
    return f"0 0\n{duration:g} {depth:.10g}\n{end:g} {depth:.10g}\n"


def series(rows, column):
    return [float(r[column]) for r in rows]


def seconds_of(rows):
    return [float(r["time [min]"]) * 60.0 for r in rows]


# --- the analytical plane ----------------------------------------------------------------

PLANE = {"width": 100.0, "slope": 0.05, "manning": 0.03, "rain": 50.0, "rain_s": 1200.0,
         "end_s": 2400.0, "m": 1.5}


def kinematic_outflow(t, length, excess, alpha, m, rain_end):
    """Outlet discharge per unit width [m^2/s] of a plane of `length` m under constant rainfall
    excess `excess` [m/s] from t = 0 to rain_end, flow law q = alpha h^m (kinematic wave).
    Rising limb q = alpha (i t)^m until equilibrium q = i L at t_e = (L / (alpha i^(m-1)))^(1/m);
    after the rain, the depth h at the outlet solves L = alpha h^m / i + alpha m h^(m-1) (t - t_r)
    (the characteristic leaving the equilibrium profile at x = alpha h^m / i). Needs t_e <= t_r."""
    if t <= 0.0:
        return 0.0
    te = (length / (alpha * excess ** (m - 1.0))) ** (1.0 / m)
    if t <= rain_end:
        return alpha * (excess * min(t, te)) ** m
    lo, hi = 0.0, (excess * length / alpha) ** (1.0 / m)
    for _ in range(200):
        h = 0.5 * (lo + hi)
        reach = alpha * h ** m / excess + alpha * m * h ** (m - 1.0) * (t - rain_end)
        lo, hi = (lo, h) if reach > length else (h, hi)
    return alpha * (0.5 * (lo + hi)) ** m


def node_count(length):
    """The program's node count of an element of `length` m."""
    return int(150.0 - 526.0 / (1.0 + math.exp((length + 7.0) / 7.0)))


def plane_case(suite, length, step):
    """Runs the impervious plane; returns its measures and (t, simulated, analytical) rows."""
    p = PLANE
    row = plane_row(1, p["width"], length, 0, p["slope"], p["manning"])
    text = catchment_text("impervious plane under constant rain", length, p["end_s"], step,
                          SECONDS, [row])
    name = f"plane-L{length:g}-dt{step:g}"
    summary, rows = suite.run(name, text, constant_rain(p["rain"], p["rain_s"], p["end_s"] + 60,
                                                        1))
    if summary is None:
        return None
    rows = rows[1]
    times = seconds_of(rows)
    q = series(rows, "discharge [m^3/s]")
    infil = series(rows, "infiltration [mm/h]")
    # The rainfall excess: rain less the infiltration the run reports while ponded (the soil's
    # conductivity floor keeps a small loss on an impervious plane), its mean over the rain.
    during = [f for t, f in zip(times, infil) if 2 * step < t <= p["rain_s"]]
    loss = sum(during) / len(during)
    excess = (p["rain"] - loss) / 3.6e6
    alpha = math.sqrt(p["slope"]) / p["manning"]
    ref = [p["width"] * kinematic_outflow(t, length, excess, alpha, p["m"], p["rain_s"])
           for t in times]
    mean = sum(ref) / len(ref)
    nse = 1.0 - sum((a - b) ** 2 for a, b in zip(q, ref)) / sum((b - mean) ** 2 for b in ref)
    at_end = max(k for k, t in enumerate(times) if t <= p["rain_s"] + 1e-9)
    eq = excess * length * p["width"]
    volume = sum(0.5 * (q[k] + q[k - 1]) * (times[k] - times[k - 1]) for k in range(1, len(q)))
    ref_volume = sum(0.5 * (ref[k] + ref[k - 1]) * (times[k] - times[k - 1])
                     for k in range(1, len(q)))
    te = (length / (alpha * excess ** (p["m"] - 1.0))) ** (1.0 / p["m"])
    return {"nse": nse, "eq_error": 100.0 * abs(q[at_end] - eq) / eq,
            "gross_eq_error": 100.0 * abs(q[at_end] / (p["rain"] / 3.6e6 * length * p["width"])
                                          - 1.0),
            "volume_error": 100.0 * abs(volume - ref_volume) / ref_volume, "loss": loss,
            "te": te, "nodes": node_count(length),
            "rows": list(zip(times, q, ref))}


def analytical_plane(suite, fast):
    p = PLANE
    default = plane_case(suite, 100.0, 10.0)
    suite.measure("plane.nse", "NSE, 100 m plane, 10 s step", default["nse"], "")
    suite.measure("plane.equilibrium_error", "equilibrium error, 100 m plane, 10 s step",
                  default["eq_error"], "%")
    suite.measure("plane.volume_error", "volume error, 100 m plane, 10 s step",
                  default["volume_error"], "%")
    data = os.path.join(suite.work, "plane-hydrograph.dat")
    with open(data, "w") as f:
        for t, q, ref in default["rows"]:
            f.write(f"{t / 60.0:.4f} {q:.8f} {ref:.8f}\n")
    suite.figure("validation-plane-hydrograph.png", f"""
set title "Impervious plane, 100 m x 100 m, 50 mm/h for 20 min, 10 s step"
set xlabel "time [min]"; set ylabel "outlet discharge [m^3/s]"; set key right top
plot "{data}" using 1:3 with lines lw 3 lc rgb "#999999" title "kinematic wave, analytical", \\
     "{data}" using 1:2 with points pt 7 ps 0.5 lc rgb "#1f77b4" title "run"
""")
    lengths = [100.0] if fast else [2.0, 5.0, 10.0, 20.0, 100.0]
    steps = [10.0] if fast else [1.0, 2.0, 5.0, 10.0, 30.0, 60.0]
    grid = []
    for length in lengths:
        for step in steps:
            case = default if (length, step) == (100.0, 10.0) else plane_case(suite, length, step)
            grid.append((length, step, case))
    conv = os.path.join(suite.work, "plane-convergence.dat")
    with open(conv, "w") as f:
        for length in lengths:
            f.write(f"# L = {length:g} m, {node_count(length)} nodes\n")
            for l, step, case in grid:
                if l == length and case is not None:
                    f.write(f"{step:g} {max(1.0 - case['nse'], 1e-9):.6e}\n")
            f.write("\n\n")
    plots = ", \\\n     ".join(
        f'"{conv}" index {k} using 1:2 with linespoints pt 7 title "{node_count(l)} nodes '
        f'({l:g} m)"' for k, l in enumerate(lengths))
    suite.figure("validation-plane-convergence.png", f"""
set title "Impervious plane: hydrograph error against time step and node count"
set xlabel "time step [s]"; set ylabel "1 - NSE"; set logscale xy; set key left top
set format y "10^{{%T}}"
plot {plots}
""")
    table = ["| Length [m] | Nodes | Step [s] | t_e [s] | NSE | Equilibrium error [%] | "
             "Volume error [%] |", "|---|---|---|---|---|---|---|"]
    for length, step, case in grid:
        if case is None:
            table.append(f"| {length:g} | {node_count(length)} | {step:g} | - | ANOMALY | - | - |")
            continue
        table.append(f"| {length:g} | {case['nodes']} | {step:g} | {fmt(case['te'], 0)} | "
                     f"{fmt(case['nse'], 5)} | {fmt(case['eq_error'], 3)} | "
                     f"{fmt(case['volume_error'], 3)} |")
    rows = [("NSE of the hydrograph", "plane.nse", default["nse"], 5),
            ("equilibrium discharge error [%]", "plane.equilibrium_error", default["eq_error"], 3),
            ("outlet volume error [%]", "plane.volume_error", default["volume_error"], 3)]
    suite.sections.append(f"""## 1. Impervious plane against the analytical kinematic wave

**What it shows.** The plane's routing solves the kinematic wave equation: rising limb,
equilibrium and recession of the outlet hydrograph match the analytical solution, and the error
falls as the time step shrinks and the nodes grow.

**Configuration.** One plane without rills, {p['width']:g} m wide, slope {p['slope']:g}, Manning's
n {p['manning']:g} (the flow law of the program's planes is q = α h^1.5 with α = √S / n, so the
reference uses the same law), saturated conductivity 0, no roughness storage, no vegetation;
{p['rain']:g} mm/h for {p['rain_s'] / 60:g} min, then {(p['end_s'] - p['rain_s']) / 60:g} min
without rain; time unit seconds. The node count follows from the length (the program's rule:
150 - 526 / (1 + exp((L + 7) / 7))), so the node study varies the length.

**Reference.** With rainfall excess i_e on a plane of length L: rising limb q(t) = α (i_e t)^m
until the time to equilibrium t_e = (L / (α i_e^(m-1)))^(1/m); equilibrium q = i_e L; after
the rain stops at t_r, the outlet depth h solves L = α h^m / i_e + α m h^(m-1) (t - t_r). Even
with a conductivity of 0 the soil keeps a small infiltration floor: the run reports
{fmt(default['loss'], 3)} mm/h while the plane is ponded, so i_e is the rain less that mean loss
(against the gross rain the equilibrium is {fmt(default['gross_eq_error'], 2)} % low). The
first step's rain infiltrates whole, which delays the rise by one step; that, and the end of the
recession, make up most of the volume error, which shrinks with the step.

**Measures** (100 m plane, {node_count(100.0)} nodes, 10 s step):

| Measure | Value | Tolerance | Result |
|---|---|---|---|
""" + "\n".join(f"| {label} | {fmt(value, d)} | {suite.verdict(key, value)[0]} | "
                f"{suite.verdict(key, value)[1]} |" for label, key, value, d in rows) + f"""

![Impervious plane: run and analytical hydrograph](images/validation-plane-hydrograph.png)

Error against node count and step (NSE over the whole hydrograph; equilibrium error at the end
of the rain; volume over the whole run):

""" + "\n".join(table) + """

![Hydrograph error against step and node count](images/validation-plane-convergence.png)
""")


# --- the V-catchment ---------------------------------------------------------------------

def v_catchment(suite):
    summary, rows = suite.run_files("vcatchment", os.path.join(SOURCE, "bench",
                                                               "vcatchment_catchment.txt"),
                                    os.path.join(SOURCE, "bench", "vcatchment_rain.txt"))
    outlet = rows[max(rows)]
    times = series(outlet, "time [min]")
    q = series(outlet, "discharge [m^3/s]")
    peak = max(q)
    t_peak = times[q.index(peak)]
    t95 = next(t for t, v in zip(times, q) if v >= 0.95 * peak)
    plane_rows = rows[1]
    loss = [float(r["infiltration [mm/h]"]) for r in plane_rows
            if 10.0 < float(r["time [min]"]) <= 90.0]
    loss = sum(loss) / len(loss)
    rain = 10.8  # [mm/h]
    published = 4.86  # [m^3/s] rain on planes and channel, 1.62 km^2
    planes_only = rain / 3.6e6 * 1.6e6
    excess = (rain - loss) / 3.6e6 * 1.6e6
    e_pub = 100.0 * abs(peak - published) / published
    e_exc = 100.0 * abs(peak - excess) / excess
    suite.measure("vcatchment.peak_vs_published", "V-catchment peak against 4.86 m^3/s", e_pub,
                  "%")
    suite.measure("vcatchment.peak_vs_excess", "V-catchment peak against the excess", e_exc, "%")
    data = os.path.join(suite.work, "vcatchment.dat")
    with open(data, "w") as f:
        for t, v in zip(times, q):
            f.write(f"{t:.4f} {v:.6f}\n")
    suite.figure("validation-vcatchment.png", f"""
set title "V-catchment: outlet hydrograph, 10.8 mm/h for 90 min, 10 s step"
set xlabel "time [min]"; set ylabel "discharge [m^3/s]"; set key left top; set yrange [0:6.5]
plot "{data}" using 1:2 with lines lw 2 lc rgb "#1f77b4" title "run", \\
     {published} with lines dt 2 lc rgb "#d62728" title "published equilibrium 4.86 (rain on channel too)", \\
     {excess:.4f} with lines dt 3 lc rgb "#2ca02c" title "equilibrium of this run's rainfall excess"
""")
    rows_md = [("peak against the published equilibrium 4.86 m³/s [%]",
                "vcatchment.peak_vs_published", e_pub),
               ("peak against the equilibrium of the run's rainfall excess [%]",
                "vcatchment.peak_vs_excess", e_exc)]
    suite.sections.append(f"""## 2. The V-catchment

**What it shows.** Planes and a channel together route a catchment-scale storm to the
equilibrium the rainfall sets, in the benchmark that kinematic-wave models of catchments are
usually checked on.

**The benchmark** (Di Giammarco, Todini and Lamberti 1996, "A conservative finite elements
approach to overland flow: the control volume finite element formulation", Journal of
Hydrology 175, 267-291; used again by Kazezyilmaz-Alhan and Medina 2007, "Kinematic and
diffusion waves: analytical and numerical solutions to overland and channel flow", Journal of
Hydraulic Engineering 133(2), 217-228): two planes of 800 m × 1000 m, slope 0.05 towards the
channel, Manning's n 0.015, draining into a 1000 m channel of slope 0.02 and n 0.15; 10.8 mm/h
(3 × 10⁻⁶ m/s) for 90 minutes on an impervious surface. The published hydrographs rise to the
equilibrium that the rain on the 1.62 km² sets, 4.86 m³/s, within the 90 minutes of rain.

**This run** (`bench/vcatchment_catchment.txt`, `bench/vcatchment_rain.txt`): the planes as
above, conductivity 0; the channel 20 m wide at the bottom with bank slopes 100 (nearly
vertical), n 0.15; 10 s steps over 180 minutes, time unit seconds. The program rains on the
planes only (1.6 km², equilibrium {fmt(planes_only, 2)} m³/s), and its infiltration floor
takes {fmt(loss, 3)} mm/h on the ponded planes, so the run's own equilibrium is
{fmt(excess, 3)} m³/s. Its flow law (exponent 1.5) differs from the Manning law (5/3) of the
published solutions, which changes the shape of the rise but not the equilibrium.

| Measure | Value | Tolerance | Result |
|---|---|---|---|
| peak discharge [m³/s] | {fmt(peak, 3)} | | |
| time of the peak [min] | {fmt(t_peak, 1)} | | |
| time to 95 % of the peak [min] | {fmt(t95, 1)} | | |
""" + "\n".join(f"| {label} | {fmt(v, 2)} | {suite.verdict(k, v)[0]} | {suite.verdict(k, v)[1]} |"
                for label, k, v in rows_md) + """

![V-catchment outlet hydrograph](images/validation-vcatchment.png)
""")


# --- step convergence --------------------------------------------------------------------

def with_step(path, step_seconds):
    """The catchment file at `path` with its time step set to step_seconds (converted to the
    file's time unit)."""
    lines = open(path).read().split("\n")
    head = lines[1].split()
    per = {1: 1.0, 2: 60.0, 3: 3600.0}[int(head[6])]
    head[4] = f"{step_seconds / per:.10g}"
    lines[1] = " ".join(head)
    return "\n".join(lines)


def own_step(path):
    """The time step of the catchment file at `path` in seconds."""
    head = open(path).read().split("\n")[1].split()
    return float(head[4]) * {1: 1.0, 2: 60.0, 3: 3600.0}[int(head[6])]


def step_convergence(suite, fast):
    cases = [("example", os.path.join(SOURCE, "examples", "catchment.txt"),
              os.path.join(SOURCE, "examples", "rainfall.txt"),
              [1.0, 6.0] if fast else [0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 15.0, 30.0, 60.0]),
             ("heavy", os.path.join(SOURCE, "bench", "heavy_catchment.txt"),
              os.path.join(SOURCE, "bench", "heavy_rain.txt"),
              [] if fast else [1.0, 2.0, 4.0, 8.0, 10.0, 15.0, 30.0, 60.0])]
    md = ["""## 3. Time-step convergence

**What it shows.** Outlet volume, peak discharge and sediment yield settle as the step shrinks;
the observed order p = log2(|f(4h) - f(2h)| / |f(2h) - f(h)|) from the three finest steps tells
how fast. The heavy case starts at 1 s: at 0.5 s its 3 hours would need more than the
program's 20,000 steps.

| Case | Step [s] | Volume [m³] | Peak [m³/s] | Sediment yield [kg] | Volume vs finest [%] | Peak vs finest [%] | Yield vs finest [%] |
|---|---|---|---|---|---|---|---|"""]
    plots = []
    for name, catchment, rainfall, steps in cases:
        if not steps:
            continue
        results = []
        for step in steps:
            summary, rows = suite.run(f"steps-{name}-{step:g}", with_step(catchment, step),
                                      open(rainfall).read())
            if summary is None:
                results.append((step, None))
                continue
            outlet = summary["elements"][-1]["figures"]
            q = series(rows[max(rows)], "discharge [m^3/s]")
            results.append((step, (summary["water_balance"]["OutletVolume"]["value"], max(q),
                                   outlet["SedimentYield"]["value"])))
        finest = next(r for _, r in results if r is not None)
        data = os.path.join(suite.work, f"steps-{name}.dat")
        with open(data, "w") as f:
            for step, r in results:
                if r is None:
                    md.append(f"| {name} | {step:g} | ANOMALY | | | | | |")
                    continue
                change = [100.0 * abs(a - b) / abs(b) if b else 0.0 for a, b in zip(r, finest)]
                md.append(f"| {name} | {step:g} | {fmt(r[0], 3)} | {fmt(r[1], 5)} | "
                          f"{fmt(r[2], 2)} | {fmt(change[0], 3)} | {fmt(change[1], 3)} | "
                          f"{fmt(change[2], 3)} |")
                if r is not finest:  # the finest step is the reference: no point of its own
                    f.write(f"{step:g} " + " ".join(f"{max(c, 1e-6):.6e}" for c in change)
                            + "\n")
                if step == own_step(catchment) and name == "example" and len(results) > 1:
                    for key, value in zip(("steps.volume_change", "steps.peak_change",
                                           "steps.sediment_change"), change):
                        suite.measure(key, f"example, {step:g} s against {steps[0]:g} s", value,
                                      "%")
        good = [(s, r) for s, r in results if r is not None]
        if len(good) >= 3 and good[1][0] == 2 * good[0][0] and good[2][0] == 2 * good[1][0]:
            orders = []
            for j in range(3):
                d1 = good[2][1][j] - good[1][1][j]
                d2 = good[1][1][j] - good[0][1][j]
                orders.append(math.log2(abs(d1 / d2)) if d1 and d2 else None)
            md.append(f"| {name}: observed order p | | {fmt(orders[0], 2)} | {fmt(orders[1], 2)} "
                      f"| {fmt(orders[2], 2)} | | | |")
        plots.append((name, data))
    md.append("")
    md.append(f"Tolerances, on the example at its own step ({own_step(cases[0][1]):g} s) against "
              "the finest step:")
    md.append("")
    md.append("| Measure | Value | Tolerance | Result |")
    md.append("|---|---|---|---|")
    for key, label, value, unit in suite.measures:
        if key.startswith("steps."):
            op, res = suite.verdict(key, value)
            md.append(f"| {key.split('.')[1].replace('_', ' ')} [%] | {fmt(value, 3)} | {op} | "
                      f"{res} |")
    if plots:
        lines = []
        for name, data in plots:
            for col, what, colour in ((2, "volume", "#1f77b4"), (3, "peak", "#d62728"),
                                      (4, "sediment yield", "#2ca02c")):
                dash = "1" if name == "example" else "2"
                lines.append(f'"{data}" using 1:{col} with linespoints dt {dash} pt 7 '
                             f'lc rgb "{colour}" title "{name}: {what}"')
        suite.figure("validation-steps.png", """
set title "Change against the finest step"
set xlabel "time step [s]"; set ylabel "|f(h) - f(finest)| / f(finest) [%]"
set logscale xy; set key left top; set yrange [1e-2:*]
plot """ + ", \\\n     ".join(lines) + "\n")
        md.append("")
        md.append("![Change against the finest step](images/validation-steps.png)")
        md.append("")
    suite.sections.append("\n".join(md))


# --- balance closure ---------------------------------------------------------------------

def generated_catchment(rng, index):
    """A random catchment: 2 to 4 cascades of 1 or 2 planes on the sides of 1 to 3 channels in
    series; soil, slopes, rills and roughness drawn within the sensible ranges."""
    rows = []
    number = 0
    channels = rng.randint(1, 3)
    previous_channel = 0
    for c in range(channels):
        sides = []
        for _ in range(2):
            upper = 0
            for _level in range(rng.randint(1, 2)):
                number += 1
                soil = (rng.uniform(30, 200), rng.uniform(0.4, 0.5), rng.uniform(0.1, 0.3),
                        0.0, rng.choice([20, 30, 50]), rng.uniform(0.05, 0.5),
                        rng.uniform(1, 20))
                soil = soil[:3] + (soil[1] * 0.9,) + soil[4:]
                rills = (rng.randint(5, 40), 0.1, 0.1) if rng.random() < 0.6 else None
                rows.append(plane_row(number, rng.choice([40, 60, 100]), rng.uniform(15, 80),
                                      rng.uniform(2, 20), rng.uniform(0.03, 0.15),
                                      rng.uniform(0.02, 0.08), upper=upper, rills=rills,
                                      soil=soil))
                upper = number
            sides.append(upper)
        number += 1
        rows.append(channel_row(number, rng.uniform(50, 200), rng.uniform(0.5, 2),
                                rng.uniform(0.005, 0.03), 0.04, rng.uniform(0, 5),
                                right=sides[0], left=sides[1], upper=previous_channel))
        previous_channel = number
    return catchment_text(f"generated catchment {index}", 40, 120, 0.25, MINUTES, rows)


def generated_storm(rng):
    depth = rng.uniform(15, 60)
    lines, cumulative = ["0 0"], 0.0
    shape = [0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05]
    for k, share in enumerate(shape):
        cumulative += share * depth
        lines.append(f"{(k + 1) * 10} {cumulative:.4f}")
    lines.append(f"120 {cumulative:.4f}")
    return "\n".join(lines) + "\n"


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(math.ceil(share * len(ordered))) - 1)]


def balance_closure(suite, fast):
    rng = random.Random(20261218)
    count = 4 if fast else 30
    water, sediment, worst, anomalies = [], [], [], 0
    for k in range(count):
        summary, _ = suite.run(f"balance-{k}", generated_catchment(rng, k), generated_storm(rng),
                               ("--keep-filled-rills",))
        if summary is None:
            anomalies += 1
            continue
        for element in summary["elements"]:
            f = element["figures"]
            if f.get("TotalInflowVolume", {"value": 0})["value"] >= 1e-3:
                water.append(abs(f["BalanceErrorPercent"]["value"]))
            removed = f["SedimentYield"]["value"] + f["CapRemovedSediment"]["value"]
            if element["kind"] == "plane" and removed > 1.0:
                eroded = f["GrossRillErosion"]["value"] + f["GrossInterrillErosion"]["value"]
                gap = eroded - f["NetErosion"]["value"] - f["CapRemovedSediment"]["value"]
                sediment.append(100.0 * abs(gap) / removed)
                inflow = f["SedimentYield"]["value"] - f["NetErosion"]["value"]
                worst.append((sediment[-1], k, element["element"], element["rills_in_run"],
                              f["CapRemovedSediment"]["value"], inflow, removed))
    p95w, p95s = percentile(water, 0.95), percentile(sediment, 0.95)
    suite.measure("balance.water_p95", "95th percentile of |water balance error|", p95w, "%")
    suite.measure("balance.sediment_median", "median |plane sediment gap|",
                  percentile(sediment, 0.5), "%")
    suite.measure("balance.sediment_p95", "95th percentile of |plane sediment gap|", p95s, "%")
    data = os.path.join(suite.work, "balance.dat")
    with open(data, "w") as f:
        for k, v in enumerate(sorted(water)):
            f.write(f"{max(v, 1e-6):.6e} {(k + 1) / len(water):.6f}\n")
        f.write("\n\n")
        for k, v in enumerate(sorted(sediment)):
            f.write(f"{max(v, 1e-6):.6e} {(k + 1) / len(sediment):.6f}\n")
    suite.figure("validation-balance.png", f"""
set title "Balance errors over {count} generated catchments"
set xlabel "|error| [% of inflow or of sediment yield]"; set ylabel "share of elements"
set logscale x; set key left top; set yrange [0:1]
plot "{data}" index 0 using 1:2 with steps lw 2 title "water, every element", \\
     "{data}" index 1 using 1:2 with steps lw 2 title "sediment, every plane"
""")
    rows = [("water: median |error| [%]", None, percentile(water, 0.5)),
            ("water: 95th percentile [%]", "balance.water_p95", p95w),
            ("water: largest [%]", None, max(water)),
            ("sediment: median gap [%]", "balance.sediment_median", percentile(sediment, 0.5)),
            ("sediment: 95th percentile [%]", "balance.sediment_p95", p95s),
            ("sediment: largest [%]", None, max(sediment))]
    lines = []
    for label, key, value in rows:
        op, res = suite.verdict(key, value) if key else ("", "")
        lines.append(f"| {label} | {fmt(value, 4)} | {op} | {res} |")
    suite.sections.append(f"""## 4. Water and sediment balance closure

**What it shows.** Every element keeps its water and its sediment: what comes in (rain, upper
and lateral inflow; eroded soil) leaves, infiltrates or stays, over catchments the program was
not tuned on.

**Configuration.** {count} catchments drawn with a fixed seed: 1 to 3 channels in series, on each
side a cascade of 1 or 2 planes (60 % with rills); conductivity 2 to 20 mm/h, capillary drive 30
to 200 mm, slopes 3 to 15 %, Manning's n 0.02 to 0.08, D50 20 to 50 µm, erodibility 0.05 to 0.5 g/J, rills 0.1 m wide and deep; storms of 15 to 60 mm
in 70 minutes; 0.25 min steps; `--keep-filled-rills` (without it a third of these runs
stop when deposition fills a rill). {len(water)} elements with an inflow above a litre,
{len(sediment)} planes with a sediment yield above 1 kg; {anomalies} runs ended with an anomaly.

**Measures.** Water: the element's balance error in per cent of its inflow (summary.json
`BalanceErrorPercent`). Sediment: on every plane, gross rill and interrill erosion (the bed
change) less net erosion (the sediment that left, less what came in) and the cap removal, in per
cent of the sediment that left the plane or the cap removed; what is still in suspension at the
end counts as a gap.

| Measure | Value | Tolerance | Result |
|---|---|---|---|
""" + "\n".join(lines) + """

The water balances close to a tenth of a per cent. The sediment budgets close on most planes,
but a tail of planes misses by several per cent; the tolerance of the 95th percentile records
where that tail lies today, so that it cannot grow unnoticed. It is an open finding, not
explained here. The largest gaps are on rilled lower planes of cascades, which receive
sediment from an upper plane, and on planes without rills that yield only a few kilograms:

| Catchment | Plane | Rills | Cap removal [kg] | Inflow from above [kg] | Left or removed [kg] | Gap [%] |
|---|---|---|---|---|---|---|
""" + "\n".join(f"| {k} | {e} | {'yes' if r else 'no'} | {fmt(cap, 1)} | {fmt(inflow, 1)} | "
                f"{fmt(out, 1)} | {fmt(gap, 2)} |"
                for gap, k, e, r, cap, inflow, out in sorted(worst, reverse=True)[:6]) + """

![Distribution of the balance errors](images/validation-balance.png)
""")


# --- the measured plot -------------------------------------------------------------------

def read_observed(path):
    times, flows, totals = [], [], {}
    with open(path) as f:
        lines = [line for line in f if not line.startswith("#") and line.strip()]
    for row in csv.DictReader(lines):
        if row.get("total_runoff_m3"):
            totals["runoff"] = float(row["total_runoff_m3"])
        if row.get("soil_loss_kg"):
            totals["soil"] = float(row["soil_loss_kg"])
        if row.get("time_min") and row.get("discharge_m3_s"):
            times.append(float(row["time_min"]))
            flows.append(float(row["discharge_m3_s"]))
    return times, flows, totals


def interpolate(times, values, t):
    if t <= times[0]:
        return values[0]
    for k in range(1, len(times)):
        if t <= times[k]:
            w = (t - times[k - 1]) / (times[k] - times[k - 1])
            return values[k - 1] + w * (values[k] - values[k - 1])
    return values[-1]


def measured_plot(suite):
    plots = os.path.join(SOURCE, "examples", "plots")
    lines, figures = [], []
    for run, catchment, label in (("dry", "catchment-dry-calibrated.txt", "calibrated"),
                                  ("wet", "catchment-wet-predicted.txt", "predicted")):
        summary, rows = suite.run_files(f"plots-{run}", os.path.join(plots, catchment),
                                        os.path.join(plots, f"rainfall-{run}.txt"))
        obs_t, obs_q, totals = read_observed(os.path.join(plots, f"observed-{run}.csv"))
        sim = rows[1]
        sim_t = series(sim, "time [min]")
        sim_q = series(sim, "discharge [m^3/s]")
        at_obs = [interpolate(sim_t, sim_q, t) for t in obs_t]
        mean = sum(obs_q) / len(obs_q)
        nse = 1.0 - (sum((s - o) ** 2 for s, o in zip(at_obs, obs_q))
                     / sum((o - mean) ** 2 for o in obs_q))
        f = summary["elements"][0]["figures"]
        volume, soil = f["TotalRunoffVolume"]["value"], f["SedimentYield"]["value"]
        e_vol = 100.0 * (volume - totals["runoff"]) / totals["runoff"]
        e_soil = 100.0 * (soil - totals["soil"]) / totals["soil"]
        if run == "dry":
            suite.measure("plots.dry_nse", "NSE of the dry run's discharge", nse, "")
        else:
            suite.measure("plots.wet_volume_error", "wet run runoff volume error", abs(e_vol),
                          "%")
        lines.append(f"| {run} ({label}) | {fmt(nse, 3)} | {fmt(totals['runoff'], 4)} | "
                     f"{fmt(volume, 4)} | {fmt(e_vol, 1)} | {fmt(totals['soil'], 3)} | "
                     f"{fmt(soil, 3)} | {fmt(e_soil, 1)} |")
        data = os.path.join(suite.work, f"plots-{run}.dat")
        with open(data, "w") as out:
            for t, q in zip(obs_t, obs_q):
                out.write(f"{t:.3f} {q * 1000.0:.6f}\n")
            out.write("\n\n")
            for t, q in zip(sim_t, sim_q):
                out.write(f"{t:.3f} {q * 1000.0:.6f}\n")
        suite.figure(f"validation-plots-{run}.png", f"""
set title "Plot 16, {run} run ({label}); data: Lenz (2022), CC BY 4.0"
set xlabel "time since the rain started [min]"; set ylabel "discharge [l/s]"; set key left top
plot "{data}" index 0 using 1:2 with points pt 7 lc rgb "#000000" title "measured", \\
     "{data}" index 1 using 1:2 with lines lw 2 lc rgb "#1f77b4" title "run"
""")
        figures.append(f"![Plot 16, {run} run](images/validation-plots-{run}.png)")
    checks = []
    for key, label, value, unit in suite.measures:
        if key.startswith("plots."):
            op, res = suite.verdict(key, value)
            checks.append(f"| {label} | {fmt(value, 3)} | {op} | {res} |")
    suite.sections.append("""## 5. A measured plot: calibrated on one run, predicted on the next

**What it shows.** How close the program comes to a measured hydrograph and soil loss when its
unmeasured soil values are calibrated on one rainfall-simulator run, and how far off it is when
those values predict the next run on the wetted soil.

**Data.** Plot 16 of J. Lenz (2022), "PHD-dissertation-code: Improved parameter estimation for
the soil erosion modeling tool EROSION-3D", TU Bergakademie Freiberg, Zenodo,
doi:10.5281/zenodo.6654150, CC BY 4.0: a 22 m × 2 m plot on ploughed bare silt loam; the dry
run (37.4 mm/h for 92 min) and the wet repeat (41.0 mm/h for 69 min). Inputs, assumptions and
the calibration commands: `examples/plots/README.md`. Saturated conductivity, capillary drive,
erodibility and cohesion were calibrated on the dry run; the wet run changes only the measured
initial moisture and Manning's n.

| Run | NSE of the discharge | Measured runoff [m³] | Run's runoff [m³] | Error [%] | Measured soil loss [kg] | Run's yield [kg] | Error [%] |
|---|---|---|---|---|---|---|---|
""" + "\n".join(lines) + """

| Measure | Value | Tolerance | Result |
|---|---|---|---|
""" + "\n".join(checks) + """

The tolerances here guard against a change that makes the fit worse than it is today; they do
not claim that the prediction is good: read the misfit in the table and the graphs.

""" + "\n\n".join(figures) + "\n")


# --- report ------------------------------------------------------------------------------

def write_report(suite, report, fast):
    images = os.path.join(report, "images")
    os.makedirs(images, exist_ok=True)
    for png, script in suite.figures:
        target = os.path.join(images, png)
        program = ("set terminal pngcairo size 900,540 font 'DejaVu Sans,11'\n"
                   f"set output '{target}'\nset grid\n" + script)
        subprocess.run([suite.gnuplot], input=program, text=True, check=True,
                       capture_output=True)
    failed = suite.failures()
    text = ["# Validation", "",
            "Written by `make validate` (validation/validate.py): every number and figure on this",
            "page comes from runs of the command-line program of this source tree; none is typed",
            "by hand. A second run writes the same bytes. `ctest -L validation` runs the same",
            "checks (a fast subset in every `make test`, the whole suite under the label `slow`)",
            "and fails when a measure leaves its tolerance; the tolerances are in one table at",
            "the top of validation/validate.py.", "",
            f"Suite: {'fast subset' if fast else 'full'}; measures outside their tolerance: "
            f"{len(failed)}.", ""]
    text += [s.rstrip() + "\n" for s in suite.sections]
    text += ["## Not covered", "",
             "Infiltration behaviour against Walnut Gulch or Lenz-type infiltration data is not",
             "part of the suite yet; the measured plot above tests infiltration only through its",
             "runoff.", ""]
    with open(os.path.join(report, "validation.md"), "w") as f:
        f.write("\n".join(text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvante", required=True, help="the command-line program")
    parser.add_argument("--gnuplot", default="gnuplot")
    parser.add_argument("--suite", choices=("fast", "full"), default="full")
    parser.add_argument("--report", help="folder that receives validation.md and images/")
    parser.add_argument("--work", help="scratch folder of the runs (default: a temporary one)")
    parser.add_argument("--check", action="store_true",
                        help="exit status 1 when a measure leaves its tolerance")
    args = parser.parse_args()
    fast = args.suite == "fast"
    work = args.work or tempfile.mkdtemp(prefix="orvante-validation-")
    os.makedirs(work, exist_ok=True)
    try:
        suite = Suite(os.path.abspath(args.orvante), args.gnuplot, work)
        analytical_plane(suite, fast)
        v_catchment(suite)
        step_convergence(suite, fast)
        balance_closure(suite, fast)
        measured_plot(suite)
        if args.report:
            write_report(suite, args.report, fast)
        for key, label, value, unit in suite.measures:
            print(f"{key:32s} {fmt(value, 4):>12s} {unit}")
        failed = suite.failures()
        for line in failed:
            print(f"validate: outside its tolerance: {line}", file=sys.stderr)
        return 1 if (failed and args.check) else 0
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
