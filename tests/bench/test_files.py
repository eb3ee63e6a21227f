"""The files wordbench-bench writes, the page (--wordbench_report) and
--benchmark_out alike, as one policy: a file replaced whole or left as it
was, created beside it only under a name no one else holds, its mode kept;
a link followed to the file it names; standard output, stderr, devices and
FIFOs written in place; and every name that cannot be written said before
the run, in one line."""

import json
import os
import signal
import stat
import subprocess

import pytest

from bench_harness import COMPARISONS, ONE_LOOP, SHORT, WRITE_FAILED, host_path, leftovers, said_alone
from harness.processes import Processes
from harness.waits import wait_for

# Each flag that names a file, and the marks its content is told by from
# anything else: the page's first and last, the JSON's members.
FILES = {
    "--wordbench_report": ("<!DOCTYPE html>", "</html>"),
    "--benchmark_out": ('"benchmarks"', '"wordbench"'),
}


def is_file_of(flag, text):
    """Whether TEXT is the content of FLAG's file: the page from its first
    mark to its last, the JSON with its members anywhere."""
    first, last = FILES[flag]
    if flag == "--wordbench_report":
        return text.startswith(first) and text.rstrip().endswith(last)
    return first in text and last in text


# A POSIX file system's links, modes, devices and FIFOs, and strace.
POSIX = pytest.mark.needs("linux")


@pytest.mark.parametrize("flag", FILES)
@POSIX
def test_the_temporary_file_is_created_exclusively(companion, tmp_path, flag):
    """Never opened through a link another user planted under its name:
    every file the program creates is created new, not followed."""
    target = tmp_path / "run.out"
    trace = tmp_path / "trace"
    ran = companion.run("-f", "-e", "trace=open,openat,creat", "-o", str(trace), *companion.command, *ONE_LOOP,
                        f"{flag}={target}", command=["strace"])
    assert ran.status == 0, ran.said()
    created = [line for line in trace.read_text().splitlines() if "O_CREAT" in line and str(tmp_path) in line]
    assert created, trace.read_text()
    for line in created:
        assert "O_EXCL" in line and "O_NOFOLLOW" in line, line
    assert is_file_of(flag, target.read_text()), target.read_text()[:200]


# How a shell sends a stream into a file ("$1") or a pipe, the command in "${@:2}".
SENT = {
    ("/dev/stdout", "a file"): '"${@:2}" > "$1"',
    ("/dev/stdout", "a pipe"): 'set -o pipefail; "${@:2}" | cat > "$1"',
    ("/dev/stderr", "a file"): '"${@:2}" 2> "$1"',
    ("/dev/stderr", "a pipe"): 'set -o pipefail; "${@:2}" 2>&1 >/dev/null | cat > "$1"',
}


@pytest.mark.parametrize("flag", FILES)
@pytest.mark.parametrize("stream, into", SENT)
@POSIX
def test_the_standard_streams_are_written_after_what_is_there(companion, tmp_path, flag, stream, into):
    """The page or file follows the answer (or the machine's description) in
    the very stream, which is neither emptied nor replaced."""
    out = tmp_path / "out.txt"
    ran = companion.run(str(out), *companion.command, *ONE_LOOP, f"{flag}={stream}",
                        command=["bash", "-c", SENT[stream, into], "bash"])
    assert ran.status == 0, ran.said()
    text = out.read_text()
    kept = f"{COMPARISONS[0].caption}: " if stream == "/dev/stdout" else "Run on ("
    assert kept in text, f"what was there is gone:\n{text[:500]}\n{ran.said()}"
    assert all(mark in text for mark in FILES[flag]), text


@pytest.mark.parametrize("flag", FILES)
@POSIX
def test_a_dangling_link_writes_the_file_it_names(companion, tmp_path, flag):
    named = tmp_path / "pages" / "latest.out"
    named.parent.mkdir()
    link = tmp_path / "latest"
    link.symlink_to(named)
    ran = companion.run(*ONE_LOOP, f"{flag}={link}")
    assert ran.status == 0, ran.said()
    assert link.is_symlink() and os.readlink(link) == str(named), "the link was replaced"
    assert is_file_of(flag, named.read_text()), "the file the link names was not written"
    assert leftovers(tmp_path) == leftovers(named.parent) == []


@pytest.mark.parametrize("flag", FILES)
@pytest.mark.parametrize("mode", [0o600, 0o640, 0o664])
@POSIX
def test_an_existing_file_keeps_its_mode(companion, tmp_path, flag, mode):
    target = tmp_path / "run.out"
    target.write_text("the last run's")
    target.chmod(mode)
    ran = companion.run(*ONE_LOOP, f"{flag}={target}")
    assert ran.status == 0, ran.said()
    assert is_file_of(flag, target.read_text())
    assert stat.S_IMODE(target.stat().st_mode) == mode, oct(target.stat().st_mode)


# Names that cannot be written, each found before anything runs.
REFUSED = {
    "read-only": ("it is read-only", lambda tmp: tmp / "run.out"),
    "a link loop": ("Too many levels of symbolic links", lambda tmp: tmp / "loop"),
    "a FIFO no one reads": ("no one reads it", lambda tmp: tmp / "fifo"),
    "a folder that takes no file": ("", lambda tmp: "/proc/wordbench-bench.out"),
}


@pytest.mark.parametrize("flag", FILES)
@pytest.mark.parametrize("case", REFUSED)
@POSIX
def test_a_name_that_cannot_be_written_is_said_before_the_run(companion, tmp_path, flag, case):
    why, where = REFUSED[case]
    target = where(tmp_path)
    if case == "read-only":
        target.write_text("kept")
        target.chmod(0o444)
    elif case == "a link loop":
        (tmp_path / "other").symlink_to(target)
        target.symlink_to(tmp_path / "other")
    elif case == "a FIFO no one reads":
        os.mkfifo(target)
    ran = companion.run(*ONE_LOOP, f"{flag}={target}", seconds=60)
    assert ran.status == WRITE_FAILED, ran.said()
    assert ran.out == "", f"it ran:\n{ran.said()}"
    line = said_alone(ran)
    assert line.startswith("wordbench-bench: cannot write ") and line.endswith(why), ran.said()
    if case == "read-only":
        assert target.read_text() == "kept"
    assert leftovers(tmp_path) == []


@pytest.mark.parametrize("flag", FILES)
@POSIX
def test_a_fifo_that_is_read_gets_the_file(companion, tmp_path, flag):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    read = []
    try:
        with Processes() as owned, open(tmp_path / "err", "wb") as err:
            process = owned.start(companion.command + [*ONE_LOOP, f"{flag}={fifo}"], stdout=subprocess.DEVNULL,
                                  stderr=err)

            def ended():
                # Until it has ended and everything it wrote is read.
                try:
                    while data := os.read(reader, 65536):
                        read.append(data)
                except BlockingIOError:
                    return False
                return process.poll() is not None

            wait_for(f"{flag}={fifo} to be written and the program to end", ended, seconds=120,
                     detail=lambda: (tmp_path / "err").read_text())
    finally:
        os.close(reader)
    assert process.returncode == 0, (tmp_path / "err").read_text()
    assert is_file_of(flag, b"".join(read).decode()), b"".join(read)[:300]
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced"


@pytest.mark.parametrize("flag", FILES)
@pytest.mark.parametrize("name", ["a" * 250 + ".html", "r\u00e9sum\u00e9.html", "\u7d50\u679c.html"],
                         ids=["the longest name", "latin letters", "cjk letters"])
def test_a_name_that_fits_on_disk_is_written(companion, tmp_path, flag, name):
    """However long (a temporary name beside it is no longer than the
    folder's own limit allows), and in any letters, on Windows too."""
    target = tmp_path / name
    ran = companion.run(*ONE_LOOP, f"{flag}={host_path(companion, target)}")
    assert ran.status == 0, ran.said()
    assert is_file_of(flag, target.read_text(encoding="utf-8")), sorted(p.name for p in tmp_path.iterdir())
    assert sorted(p.name for p in tmp_path.iterdir()) == [name]


@POSIX
def test_a_name_in_bytes_that_are_not_utf8(companion, tmp_path):
    """A Latin-1 file name: the file is written, and the JSON on stdout is
    still one document, the name's bytes in it as U+FFFD."""
    name = os.fsencode(tmp_path) + b"/r\xe9sum\xe9.json"
    ran = companion.run(*ONE_LOOP, "--benchmark_format=json", b"--benchmark_out=" + name)
    assert ran.status == 0, ran.said()
    assert "\ufffd" in json.loads(ran.out)["wordbench"]["context"]["command_line"]
    with open(name, encoding="utf-8", errors="replace") as written:
        assert is_file_of("--benchmark_out", written.read())


@POSIX
def test_the_out_file_is_kept_whole_until_the_run_ends(companion, tmp_path):
    """Stopped during the run, --benchmark_out still holds the last run's
    results, as the page beside it does."""
    results = tmp_path / "run.json"
    page = tmp_path / "report.html"
    results.write_text("yesterday's results")
    page.write_text("yesterday's page")
    err = tmp_path / "err"
    with Processes() as owned, open(err, "wb") as errors:
        process = owned.start(companion.command + ["--benchmark_repetitions=1000", f"--benchmark_out={results}",
                                                   f"--wordbench_report={page}"],
                              stdout=subprocess.DEVNULL, stderr=errors)
        wait_for("the run to start", lambda: "Run on (" in err.read_text(), detail=err.read_text)
        process.send_signal(signal.SIGINT)
        process.wait(timeout=60)
    assert results.read_text() == "yesterday's results"
    assert page.read_text() == "yesterday's page"
    assert leftovers(tmp_path) == []


def test_where_the_page_went_is_said(companion, tmp_path):
    page = tmp_path / "report.html"
    ran = companion.run(*ONE_LOOP, f"--wordbench_report={host_path(companion, page)}")
    assert ran.status == 0, ran.said()
    assert said_alone(ran) == f"wordbench-bench: the report is in '{host_path(companion, page)}'", ran.said()


def test_the_out_file_carries_the_verdicts(companion, tmp_path):
    """--benchmark_out=x.json, as a user of the library saves a run: its
    JSON is the whole answer, the library's document with the "wordbench"
    member, as on standard output."""
    results = tmp_path / "run.json"
    args = (*SHORT, "--benchmark_repetitions=3", f"--benchmark_out={host_path(companion, results)}")
    ran = companion.run(*args)
    assert ran.status == 0, ran.said()
    document = json.loads(results.read_text())
    assert list(document) == ["context", "benchmarks", "wordbench"], list(document)
    verdicts = [comparison["verdict"]["faster"] for comparison in document["wordbench"]["comparisons"]]
    assert len(verdicts) == len(COMPARISONS), document["wordbench"]
