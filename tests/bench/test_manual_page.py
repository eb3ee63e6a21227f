"""wordbench-bench(1) as man shows it: the page's scdoc markup read as it was
meant, where scdoc would read it otherwise."""

import re
import subprocess
from pathlib import Path

from harness.processes import run

PAGE = Path(__file__).resolve().parents[2] / "packaging" / "man" / "wordbench-bench.1.scd"


def test_cxx_stays_whole(tmp_path):
    """scdoc reads "++" at the end of a line as a line break, which would
    show "C++" as "C" and a new line."""
    roff = tmp_path / "wordbench-bench.1"
    with open(PAGE, "rb") as page, open(roff, "wb") as out:
        scdoc = subprocess.run(["scdoc"], stdin=page, stdout=out, timeout=60)
    assert scdoc.returncode == 0, f"scdoc cannot read {PAGE}"
    shown = run(["man", "-P", "cat", "-l", str(roff)], env={"MANWIDTH": "80"}, what="man").stdout.decode()
    shown = re.sub(r".\x08", "", shown)
    source = PAGE.read_text()
    assert source.count("C++") > 0 and shown.count("C++") == source.count("C++"), shown


def test_the_docs_say_how_to_read_it_from_a_clone():
    """`man wordbench-bench` needs the package; the command the companion's
    docs give instead shows the page from the clone."""
    root = Path(__file__).resolve().parents[2]
    docs = (root / "docs" / "companion.md").read_text()
    commands = [command for command in re.findall(r"`([^`]*)`", docs.replace("\n", " "))
                if "wordbench-bench.1.scd" in command and "man " in command]
    assert commands, "docs/companion.md does not say how to read the manual page from a clone"
    shown = run(["sh", "-c", commands[0]], env={"MANWIDTH": "80", "MANPAGER": "cat", "PAGER": "cat"}, what="man",
                cwd=root).stdout.decode()
    shown = re.sub(r".\x08", "", shown)
    assert "EXIT STATUS" in shown and "--wordbench_report" in shown, shown[:500]
