"""The Debian package that `make package` builds: its name, its declared dependencies, its
files in the GNU directories with stripped programs, and the programs it holds run from its
usr/bin once unpacked."""
import os
import pathlib
import re
import subprocess

import pytest

from conftest import SOURCE_DIR

BUILD_DIR = pathlib.Path(os.environ.get("ORVANTE_BUILD_DIR", SOURCE_DIR / "build"))


def run(*command, **options):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, check=True,
                          **options).stdout


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    run("cpack", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", out)
    debs = list(out.glob("*.deb"))
    assert len(debs) == 1, debs
    return debs[0]


def test_package_name_version_and_dependencies(package):
    version = re.search(r"project\(orvante VERSION ([0-9.]+)", (SOURCE_DIR / "CMakeLists.txt").read_text())[1]
    assert package.name == f"orvante_{version}_amd64.deb"
    info = run("dpkg-deb", "-f", package, "Package", "Version", "Architecture", "Depends")
    fields = dict(line.split(": ", 1) for line in info.splitlines())
    assert fields["Package"] == "orvante"
    assert fields["Version"] == version
    assert fields["Architecture"] == "amd64"
    depends = [d.split()[0] for d in fields["Depends"].split(", ")]
    for library in ("libc6", "libstdc++6", "libfreexl1", "libzip4", "libpugixml1v5"):
        assert library in depends, fields["Depends"]
    # Every dependency is a Debian 12 package (installed here, so it resolves on a fresh one).
    for name in depends:
        run("dpkg-query", "-W", name)


def test_package_files_in_the_gnu_directories(package):
    listing = run("dpkg-deb", "-c", package)
    files = {line.split()[-1] for line in listing.splitlines()}
    for path in ("./usr/bin/orvante", "./usr/bin/xls2csv",
                 "./usr/share/man/man1/orvante.1.gz",
                 "./usr/share/bash-completion/completions/orvante",
                 "./usr/share/orvante/examples/catchment.txt",
                 "./usr/share/orvante/examples/README.md",
                 "./usr/share/orvante/summary.schema.json",
                 "./usr/share/doc/orvante/LICENSE",
                 "./usr/share/doc/orvante/docs/commands.md"):
        assert path in files, path
    assert not any("output" in f.split("/") or f.endswith("/zip") for f in files)


def test_unpacked_program_runs_from_usr_bin(package, tmp_path):
    root = tmp_path / "root"
    run("dpkg-deb", "-x", package, root)
    program = root / "usr" / "bin" / "orvante"
    assert "not stripped" not in run("file", program)
    assert run(program, "--version").startswith("orvante ")
    examples = root / "usr" / "share" / "orvante" / "examples"
    done = subprocess.run([program, "run", "-q", examples / "catchment.txt",
                           examples / "rainfall.txt", "-o", tmp_path / "out"],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out" / "summary.json").is_file()
