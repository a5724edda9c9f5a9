"""The Debian packages that `make package` builds: their names and declared dependencies, their
files in the GNU directories with stripped programs, lintian without errors or warnings, and the
programs, the MPI plug-in and the Python module working from an unpacked tree."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

BUILD_DIR = pathlib.Path(os.environ.get("ORVANTE_BUILD_DIR", SOURCE_DIR / "build"))
VERSION = re.search(r"project\(orvante VERSION ([0-9.]+)",
                    (SOURCE_DIR / "CMakeLists.txt").read_text())[1]
PLUGIN_DIR = pathlib.Path("usr/lib/x86_64-linux-gnu/orvante")


def run(*command, **options):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, check=True,
                          **options).stdout


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """The .deb files by package name."""
    out = tmp_path_factory.mktemp("package")
    run("cpack", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", out)
    return {deb.name.split("_")[0]: deb for deb in out.glob("*.deb")}


@pytest.fixture(scope="module")
def unpacked(packages, tmp_path_factory):
    """Every package unpacked into one root, as an installation would lay them out."""
    root = tmp_path_factory.mktemp("root")
    for deb in packages.values():
        run("dpkg-deb", "-x", deb, root)
    return root


def control(deb, *fields):
    """The named control fields of the package (dpkg-deb prints a single field bare)."""
    info = run("dpkg-deb", "-f", deb, *fields)
    if len(fields) == 1:
        return {fields[0]: info.strip()}
    return dict(line.split(": ", 1) for line in info.splitlines())


def files(deb):
    return {line.split()[-1] for line in run("dpkg-deb", "-c", deb).splitlines()}


def test_the_packages_and_their_dependencies(packages):
    assert "orvante" in packages
    for name, deb in packages.items():
        assert deb.name == f"{name}_{VERSION}_amd64.deb"
        fields = control(deb, "Package", "Version", "Architecture", "Depends")
        assert (fields["Package"], fields["Version"], fields["Architecture"]) == \
            (name, VERSION, "amd64")
        depends = [d.split()[0] for d in fields["Depends"].split(", ")]
        # Every dependency is a Debian 12 package (installed here, so it resolves on a fresh one).
        for dependency in set(depends) - set(packages):
            run("dpkg-query", "-W", dependency)
    depends = control(packages["orvante"], "Depends")["Depends"]
    for library in ("libc6", "libstdc++6", "libfreexl1", "libzip4", "libpugixml1v5"):
        assert library in depends
    # MPI is the plug-in's dependency alone, whatever the build machine has installed.
    assert "mpi" not in depends
    if "orvante-mpi" in packages:
        mpi = control(packages["orvante-mpi"], "Depends")["Depends"]
        assert f"orvante (= {VERSION})" in mpi and "libopenmpi3" in mpi
    if "python3-orvante" in packages:
        assert "python3 (>= 3." in control(packages["python3-orvante"], "Depends")["Depends"]


def test_package_files_in_the_gnu_directories(packages):
    listing = files(packages["orvante"])
    for path in ("./usr/bin/orvante", "./usr/bin/orvante-xls2csv",
                 "./usr/share/man/man1/orvante.1.gz", "./usr/share/man/man1/orvante-run.1.gz",
                 "./usr/share/man/man1/orvante-calibrate.1.gz",
                 "./usr/share/man/man1/orvante-xls2csv.1.gz",
                 "./usr/share/bash-completion/completions/orvante",
                 "./usr/share/orvante/examples/catchment.txt",
                 "./usr/share/orvante/examples/README.md",
                 "./usr/share/orvante/summary.schema.json",
                 "./usr/share/doc/orvante/copyright", "./usr/share/doc/orvante/changelog.gz",
                 "./usr/share/doc/orvante/docs/commands.md"):
        assert path in listing, path
    # Debian's catdoc installs /usr/bin/xls2csv: our converter has a name of its own.
    assert "./usr/bin/xls2csv" not in listing
    assert not any("output" in f.split("/") or f.endswith("/zip") for f in listing)
    for name, deb in packages.items():
        assert f"./usr/share/doc/{name}/copyright" in files(deb), name


@pytest.mark.skipif(shutil.which("lintian") is None, reason="lintian is not installed")
def test_lintian_finds_no_error_or_warning(packages):
    done = subprocess.run(["lintian", "--fail-on", "error,warning", *map(str, packages.values())],
                          capture_output=True, text=True, check=False)
    complaints = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]
    assert done.returncode == 0 and not complaints, done.stdout + done.stderr


def test_man_pages_name_every_subcommand_and_the_exit_statuses(unpacked):
    pages = unpacked / "usr/share/man/man1"
    subcommands = re.findall(r"^  ([a-z-]+)  ", run(unpacked / "usr/bin/orvante", "--help")
                             .split("Subcommands:")[1], re.M)
    assert "run" in subcommands and "calibrate" in subcommands
    for name in ["orvante"] + [f"orvante-{sub}" for sub in subcommands] + ["orvante-xls2csv"]:
        text = run("gzip", "-dc", pages / f"{name}.1.gz")
        assert "EXIT STATUS" in text, name
    assert ".B orvante run\n" in run("gzip", "-dc", pages / "orvante-run.1.gz")


def test_unpacked_program_runs_from_usr_bin(unpacked, tmp_path):
    program = unpacked / "usr" / "bin" / "orvante"
    assert "not stripped" not in run("file", program)
    assert run(program, "--version").startswith("orvante ")
    assert "mpi" not in run("ldd", program)
    examples = unpacked / "usr" / "share" / "orvante" / "examples"
    done = subprocess.run([program, "run", "-q", examples / "catchment.txt",
                           examples / "rainfall.txt", "-o", tmp_path / "out"],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out" / "summary.json").is_file()
    assert run(unpacked / "usr/bin/orvante-xls2csv", "--version").startswith("orvante-xls2csv ")


def test_unpacked_python_module_imports_from_dist_packages(packages, unpacked, tmp_path):
    if "python3-orvante" not in packages:
        pytest.skip("no Python module built")
    # Run in an empty folder: `python3 -c` looks in the working folder first, which under ctest
    # holds the built module.
    environment = dict(os.environ, PYTHONPATH=str(unpacked / "usr/lib/python3/dist-packages"))
    out = run("/usr/bin/python3", "-c", "import orvante; print(orvante.__file__)",
              env=environment, cwd=tmp_path)
    assert out.strip().startswith(str(unpacked))


def test_unpacked_plugin_runs_an_mpi_ensemble(packages, unpacked, tmp_path):
    mpirun = shutil.which("mpirun")
    if "orvante-mpi" not in packages or mpirun is None:
        pytest.skip("no MPI plug-in built or no mpirun")
    assert (unpacked / PLUGIN_DIR / "orvante-mpi.so").is_file()
    design = tmp_path / "design.json"
    design.write_text('{"parameters": [{"column": "SatConductivity", "multiplier": true, '
                      '"distribution": "uniform", "min": 0.5, "max": 1.5}]}')
    examples = unpacked / "usr" / "share" / "orvante" / "examples"
    done = subprocess.run(
        [mpirun, "-np", "2", "--oversubscribe", "--allow-run-as-root",
         unpacked / "usr/bin/orvante", "ensemble", examples / "catchment.txt",
         examples / "rainfall.txt", "--design", design, "--runs", "4", "--threads", "1",
         "-o", tmp_path / "ensemble"], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    assert (tmp_path / "ensemble" / "ensemble.json").is_file()
