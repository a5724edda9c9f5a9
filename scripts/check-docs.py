#!/usr/bin/env python3
"""The docs check: README.md and the manual in docs/ stay true on a clean clone.

    scripts/check-docs.py --source SOURCE_DIR --build BUILD_DIR

Checks, and names the file and line of every finding:
  - README.md is under 8 KB (a front page, not a manual);
  - every relative link and image of README.md, CHANGELOG.md and docs/*.md names an existing
    file inside the source tree, and an anchor (#...) names a heading of its Markdown file;
  - no shell command of the program or of make stands in an indented block, where it would
    escape this check;
  - every ```sh block, and every other fenced block that shows a command after a "$ " prompt,
    is marked just before it (other HTML comments may stand between) with how its commands
    are checked:
      <!-- docs-check: run -->          each command is run here, in a scratch folder holding
                                        links to BUILD_DIR (as build/) and to examples/, in
                                        document order, and must end with status 0;
      <!-- docs-check: test NAME ... --> each NAME is a ctest test of BUILD_DIR;
      <!-- docs-check: make-target -->  each line runs `make TARGET` with a target of the
                                        Makefile.
Exit status 0 when everything holds, 1 with one line per finding otherwise.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

README_LIMIT = 8 * 1024  # [bytes] the front page's size limit
COMMAND_TIMEOUT = 1800  # [s] one documented command; generous for a loaded machine
MARKER = re.compile(r"<!--\s*docs-check:\s*(run|test|make-target)\b(.*?)-->")
FENCE = re.compile(r"^(\s*)```(.*)$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
INLINE_CODE = re.compile(r"`[^`]*`")
# An indented line that is a command a reader would copy into a shell.
INDENTED_COMMAND = re.compile(r"^ {4,}(build/|make |cmake |sudo |\./)")


class Findings:
    def __init__(self):
        self.lines = []

    def add(self, path, line, text):
        self.lines.append(f"{path}:{line}: {text}")


def slug(heading):
    """The anchor a repository host gives a Markdown heading: lower case, punctuation dropped,
    blanks as hyphens."""
    text = INLINE_CODE.sub(lambda m: m.group(0)[1:-1], heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    """Every heading anchor of a Markdown file, with -1, -2 ... for repeated headings."""
    seen = {}
    result = set()
    in_fence = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if in_fence or not heading:
            continue
        base = slug(heading.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def documents(source):
    names = [source / "README.md", source / "CHANGELOG.md"]
    names += sorted((source / "docs").glob("*.md"))
    return [p for p in names if p.is_file()]


def blocks_and_prose(path):
    """Yields ("prose", line_number, text) for lines outside fences, and
    ("block", first_line_number, language, lines, marker) for each fenced block."""
    lines = path.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            yield ("prose", i + 1, lines[i])
            i += 1
            continue
        language = fence.group(2).strip()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not FENCE.match(lines[i]):
            body.append(lines[i])
            i += 1
        yield ("block", start, language, body, marker_before(lines, start - 1))
        i += 1


def marker_before(lines, fence):
    """The docs-check marker above the fence at index fence, looking back over blank lines and
    other HTML comments (such as the markers of a generated region); None without one."""
    for j in range(fence - 1, -1, -1):
        text = lines[j].strip()
        if not text:
            continue
        marker = MARKER.search(text)
        if marker:
            return marker
        if not (text.startswith("<!--") and text.endswith("-->")):
            return None
    return None


def block_commands(language, body):
    """The commands a block shows: every line of a sh block, the "$ " lines of another."""
    if language == "sh":
        return commands(body)
    return commands([line.strip()[2:] for line in body if line.strip().startswith("$ ")])


def commands(body):
    """The commands of a shell block: continuation lines joined, comments and blanks dropped."""
    result = []
    current = ""
    for line in body:
        current += line.rstrip()
        if current.endswith("\\"):
            current = current[:-1] + " "
            continue
        text = re.sub(r"\s+#.*$", "", current).strip()
        if text and not text.startswith("#"):
            result.append(text)
        current = ""
    return result


def check_links(path, source, findings, anchor_cache):
    for kind, number, *rest in blocks_and_prose(path):
        if kind != "prose":
            continue
        text = INLINE_CODE.sub("", rest[0])
        for target in LINK.findall(text):
            if re.match(r"^[a-z]+:", target):
                continue  # an address outside the repository
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path.resolve()
            if not linked.exists():
                findings.add(path.relative_to(source), number, f"link target {target} does not exist")
                continue
            if source.resolve() not in linked.parents and linked != source.resolve():
                findings.add(path.relative_to(source), number, f"link target {target} is outside the sources")
                continue
            if anchor and linked.suffix == ".md":
                if linked not in anchor_cache:
                    anchor_cache[linked] = anchors(linked)
                if anchor not in anchor_cache[linked]:
                    findings.add(path.relative_to(source), number,
                                 f"link target {target}: no heading with anchor #{anchor}")


def ctest_names(build):
    done = subprocess.run(["ctest", "-N"], cwd=build, capture_output=True, text=True, check=False)
    return set(re.findall(r"Test\s+#\d+:\s+(\S+)", done.stdout))


def make_targets(source):
    text = (source / "Makefile").read_text(encoding="utf-8")
    return set(re.findall(r"^([A-Za-z][\w-]*)\s*:(?!=)", text, re.MULTILINE))


def run_commands(path, source, build, scratch, shown, number, findings):
    for command in shown:
        try:
            done = subprocess.run(["bash", "-c", command], cwd=scratch, capture_output=True,
                                  text=True, timeout=COMMAND_TIMEOUT, check=False)
        except subprocess.TimeoutExpired:
            findings.add(path.relative_to(source), number, f"`{command}` did not end in {COMMAND_TIMEOUT} s")
            continue
        if done.returncode != 0:
            findings.add(path.relative_to(source), number,
                         f"`{command}` ended with exit status {done.returncode}: "
                         f"{done.stderr.strip()[-400:]}")


def check_blocks(path, source, build, findings, tests, targets):
    with tempfile.TemporaryDirectory(prefix="docs-check-") as scratch:
        os.symlink(build.resolve(), Path(scratch) / "build")
        if (source / "examples").is_dir():
            os.symlink((source / "examples").resolve(), Path(scratch) / "examples")
        for kind, number, *rest in blocks_and_prose(path):
            where = path.relative_to(source)
            if kind == "prose":
                if INDENTED_COMMAND.match(rest[0]):
                    findings.add(where, number, "a shell command outside a ```sh block")
                continue
            language, body, marker = rest
            shown = block_commands(language, body)
            if not shown:
                continue
            if marker is None:
                findings.add(where, number, "a block of shell commands not marked with <!-- docs-check: ... -->")
                continue
            how, arguments = marker.group(1), marker.group(2).split()
            if how == "run":
                run_commands(path, source, build, scratch, shown, number, findings)
            elif how == "test":
                if not arguments:
                    findings.add(where, number, "docs-check: test names no test")
                for name in arguments:
                    if name not in tests:
                        findings.add(where, number, f"no ctest test {name}")
            else:
                for command in shown:
                    words = command.split()
                    if len(words) < 2 or words[0] != "make" or words[1] not in targets:
                        findings.add(where, number, f"`{command}` is not make with a Makefile target")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    options = parser.parse_args()
    source = options.source.resolve()
    findings = Findings()
    readme = source / "README.md"
    size = readme.stat().st_size
    if size >= README_LIMIT:
        findings.add("README.md", 1, f"{size} bytes, the front page must stay under {README_LIMIT}")
    tests = ctest_names(options.build)
    targets = make_targets(source) if (source / "Makefile").is_file() else set()
    anchor_cache = {}
    for path in documents(source):
        check_links(path, source, findings, anchor_cache)
        check_blocks(path, source, options.build, findings, tests, targets)
    for line in findings.lines:
        print(line)
    print(f"docs check: {len(documents(source))} documents, {len(findings.lines)} findings")
    return 1 if findings.lines else 0


if __name__ == "__main__":
    sys.exit(main())
