"""The report page of a real, short run (--wordbench_report), read as a
browser, a validator, a screen reader and a person read it: parsed with an
HTML parser and held against the JSON of the same run, checked by tidy,
its colours' contrast computed from its own style sheet, and rendered by
headless Chromium in both colour schemes. Then the paths it cannot be
written to, and a file it replaces."""

import html
import json
import os
import re
import shlex
import shutil
import subprocess
from collections import Counter
from dataclasses import dataclass, field
from html.parser import HTMLParser

import pytest

from bench_harness import COMPARISONS, SHORT, WRITE_FAILED, host_path, leftovers, said_alone

REPETITIONS = 30  # as many as the page is sized for
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


@dataclass
class Element:
    tag: str
    attrs: dict
    parent: "Element | None" = None
    children: list = field(default_factory=list)
    text: str = ""

    def all(self, tag=None, cls=None):
        """Every element below this one, in document order, of TAG and with
        the class CLS where given."""
        for child in self.children:
            if (tag is None or child.tag == tag) and (cls is None or cls in child.attrs.get("class", "").split()):
                yield child
            yield from child.all(tag, cls)

    def one(self, tag=None, cls=None):
        found = list(self.all(tag, cls))
        assert len(found) == 1, f"{len(found)} <{tag} class={cls}> below <{self.tag} {self.attrs}>, not one"
        return found[0]

    def words(self):
        return " ".join((self.text + " " + " ".join(child.words() for child in self.children)).split())


class Tree(HTMLParser):
    """The page as a tree of elements, every one of them closed where it
    was opened: a stray end tag fails the parse."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {})
        self.open = self.root
        self.doctype = None

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        element = Element(tag, dict(attrs), self.open)
        self.open.children.append(element)
        if tag not in VOID:
            self.open = element

    def handle_startendtag(self, tag, attrs):
        self.open.children.append(Element(tag, dict(attrs), self.open))

    def handle_endtag(self, tag):
        assert self.open.tag == tag, f"</{tag}> ends <{self.open.tag}>"
        self.open = self.open.parent

    def handle_data(self, data):
        self.open.text += data


def parse(text):
    tree = Tree()
    tree.feed(text)
    tree.close()
    assert tree.open is tree.root, f"<{tree.open.tag}> is never closed"
    assert tree.doctype and tree.doctype.lower() == "doctype html", tree.doctype
    return tree.root


def ns(value):
    """A figure as the page prints it, as the verdict's words do:
    nanoseconds to three places, one that those would show as zero but is
    not to two significant digits."""
    if value == 0:
        return "0.000"
    return f"{value:.2g}" if abs(value) < 0.0005 else f"{value:.3f}"


@dataclass
class Run:
    status: int
    document: dict
    page: str
    path: str
    err: str


@pytest.fixture(scope="module")
def report_run(companion, tmp_path_factory):
    """One short run that writes both the JSON and the report."""
    folder = tmp_path_factory.mktemp("report")
    page = folder / "report.html"
    ran = companion.run(*SHORT, f"--benchmark_repetitions={REPETITIONS}", "--benchmark_format=json",
                        f"--wordbench_report={host_path(companion, page)}")
    assert ran.status == 0, ran.said()
    return Run(ran.status, json.loads(ran.out), page.read_text(encoding="utf-8"), str(page), ran.err)


def axis_value(ticks, x):
    """The value at X on the axis whose tick group TICKS is."""
    marks = [(float(tick.attrs["data-value"]), float(tick.one("line").attrs["x1"])) for tick in ticks.all("g", "tick")]
    (v0, x0), (v1, x1) = marks[0], marks[-1]
    return v0 + (x - x0) * (v1 - v0) / (x1 - x0), (v1 - v0) / (x1 - x0)


def test_each_comparison_has_its_figure_with_the_runs_numbers(report_run):
    root = parse(report_run.page)
    comparisons = report_run.document["wordbench"]["comparisons"]
    assert [c["id"] for c in comparisons] == [c.id for c in COMPARISONS]
    figures = list(root.all("figure"))
    assert len(figures) == len(comparisons), f"{len(figures)} figures for {len(comparisons)} comparisons"
    for comparison, figure in zip(comparisons, figures):
        svg = figure.one("svg")
        # The text alternative: the chart's name and what it shows, in words
        # that hold the medians.
        assert svg.attrs.get("role") == "img" and svg.attrs.get("aria-label"), svg.attrs
        described = next(d for d in svg.all("desc") if d.attrs.get("id") == svg.attrs["aria-describedby"])
        caption = figure.one("figcaption").words()
        for loop in comparison["loops"]:
            assert f"{loop['label']}, {REPETITIONS} repetitions, median {ns(loop['median'])}" in described.words()
            assert ns(loop["median"]) in caption, caption

        # One axis for the repetitions and the difference: one scale, one
        # zero, so that the difference cannot be read against another.
        axes = list(svg.all("g", "ticks"))
        assert len(axes) == 1, f"{comparison['id']}: {len(axes)} axes"
        axis = axes[0]
        strips = list(svg.all("g", "strip"))
        assert [s.attrs["data-loop"] for s in strips] == [loop["label"] for loop in comparison["loops"]]
        for strip, loop in zip(strips, comparison["loops"]):
            median = strip.one("line", "median")
            assert median.attrs["data-value"] == ns(loop["median"]), (comparison["id"], loop["label"])
            # Drawn where the axis says that value is, to the hundredth of
            # a unit the page gives.
            at, per_pixel = axis_value(axis, float(median.attrs["x1"]))
            assert abs(at - loop["median"]) <= 0.02 * per_pixel, (comparison["id"], loop["label"], at)
            points = [p.attrs["data-value"] for p in strip.all("circle", "point")]
            assert Counter(points) == Counter(ns(each) for each in loop["repetitions"]), loop["label"]

        difference = comparison["verdict"]["difference"]
        if difference["low"] is None:
            assert not list(svg.all("line", "interval")), comparison["id"]
            continue
        interval = svg.one("line", "interval")
        assert (interval.attrs["data-low"], interval.attrs["data-high"]) == (ns(difference["low"]),
                                                                             ns(difference["high"]))
        assert svg.one("circle", "estimate").attrs["data-value"] == ns(difference["estimate"])
        for end, x in (("low", "x1"), ("high", "x2")):
            at, per_pixel = axis_value(axis, float(interval.attrs[x]))
            assert abs(at - difference[end]) <= 0.02 * per_pixel, (comparison["id"], end, at)
        zero = svg.one("line", "zero")
        assert abs(axis_value(axis, float(zero.attrs["x1"]))[0]) <= 0.02 * per_pixel


def test_no_point_hides_a_median(report_run):
    """However tight a loop's cluster, its median's bar is drawn over its
    points on a band of the background, and reaches beyond them above and
    below."""
    root = parse(report_run.page)
    for strip in root.all("g", "strip"):
        marks = strip.children
        median = strip.one("line", "median")
        halo = strip.one("line", "median-halo")
        assert marks.index(halo) == marks.index(median) - 1, "the bar's band is not right under it"
        points = list(strip.all("circle", "point"))
        assert all(marks.index(point) < marks.index(halo) for point in points), "a point over the median"
        top = min(float(p.attrs["cy"]) - float(p.attrs["r"]) for p in points)
        bottom = max(float(p.attrs["cy"]) + float(p.attrs["r"]) for p in points)
        y1, y2 = sorted((float(median.attrs["y1"]), float(median.attrs["y2"])))
        assert y1 <= top - 4 and y2 >= bottom + 4, (strip.attrs["data-loop"], (y1, y2), (top, bottom))
        assert halo.attrs["x1"] == median.attrs["x1"] and (halo.attrs["y1"], halo.attrs["y2"]) == (
            median.attrs["y1"], median.attrs["y2"])


def test_the_page_says_the_verdicts_and_shows_the_code(report_run):
    """The verdict in the console's words, the figures in a real table, the
    two routines' code side by side, headings and landmarks to walk."""
    root = parse(report_run.page)
    assert len(list(root.all("h1"))) == 1
    for landmark in ("header", "main"):
        assert len(list(root.all(landmark))) == 1, landmark
    sections = {s.attrs.get("id"): s for s in root.all("section")}
    for comparison in report_run.document["wordbench"]["comparisons"]:
        section = sections[f"section-{comparison['id']}"]
        assert section.one("h2").words() == comparison["name"]
        text_lines = [line.strip() for line in comparison["verdict"]["text"].splitlines()]
        assert section.one("p", "answer").words() == text_lines[0]
        assert [li.words() for li in section.one("ul", "details").all("li")] == text_lines[1:]
        table = next(section.all("table"))
        rows = {row.one("th").words(): row for row in table.one("tbody").all("tr")}
        for loop in comparison["loops"]:
            assert rows[loop["label"]].one("td", "median").words() == ns(loop["median"])
        # A figure without an interval says so, in words, never as "none"
        # where its ends would be.
        figures = list(section.all("table"))[1]
        for cell in figures.all("td"):
            assert cell.words() != "none", f"{comparison['id']}: a cell reads none: {figures.words()}"
        assert section.one("tr", "medians").one("td", "no-interval").words() == "no interval"
        code = comparison["code"]
        listings = [t for t in section.all("table", "code") if "callee" not in t.attrs["class"].split()]
        if code[comparison["loops"][1]["routine"]] is None:
            continue
        assert len(listings) == 1, comparison["id"]
        if code["same"]:
            assert "are the same machine code" in section.one("p", "same").words()
            assert not list(listings[0].all("mark"))
        else:
            headings = [th.words() for th in listings[0].one("thead").all("th")]
            assert headings == [loop["routine"] for loop in comparison["loops"][1:]]
            assert list(listings[0].all("mark")), f"{comparison['id']}: different code, nothing marked"
        # What a routine calls: the program's own function listed beside
        # it, the C library's pow said to be inside the caller's time.
        callees = {t.one("thead").one("th").words(): t for t in section.all("table", "callee")}
        said = [p.words() for p in section.all("p", "library")]
        for loop in comparison["loops"][1:]:
            net = ns(loop["median"] - comparison["loops"][0]["median"])
            for callee in code[loop["routine"]]["calls"]:
                if callee == "pow":
                    assert any(words.startswith(f"{loop['routine']} calls pow, a library's") and
                               f"{loop['label']}'s {net} ns a call net of the empty loop" in words
                               for words in said), (loop["routine"], said)
                else:
                    assert callee in callees, (loop["routine"], callee, list(callees))
                    assert list(callees[callee].one("tbody").all("code")), callee


def test_the_page_says_how_the_run_was_made(report_run, companion):
    """Enough to make the run again: the build, the machine, the date, the
    repetitions and the command line."""
    made = parse(report_run.page).one("dl")
    said = dict(zip((dt.words() for dt in made.all("dt")), (dd.words() for dd in made.all("dd"))))
    assert list(said) == ["Version", "Compiler", "Flags", "Optimiser barriers", "Processor", "Load average", "Date",
                          "Repetitions", "Command line"]
    assert said["Version"] == f"wordbench-bench {companion.version}"
    assert said["Repetitions"].startswith(f"{REPETITIONS} of each loop, each at least 0.01 s"), said
    assert "--wordbench_report=" in said["Command line"] and f"--benchmark_repetitions={REPETITIONS}" in \
        said["Command line"], said
    assert all(said.values()), said


def test_the_command_line_makes_the_run_again(companion, tmp_path):
    """Quoted for the shell, so that a filter's "|" stays in the filter, and
    after the library's variables that shaped the run."""
    if companion.windows:
        pytest.skip("a POSIX shell's quoting")
    page = tmp_path / "report.html"
    args = [*SHORT, f"--benchmark_filter={COMPARISONS[0].id}/EmptyLoop|{COMPARISONS[1].id}/ it's",
            f"--wordbench_report={page}"]
    ran = companion.run(*args, env={"BENCHMARK_REPETITIONS": "2", "BENCHMARK_COLOR": "no way"})
    assert ran.status == 0, ran.said()
    made = parse(page.read_text(encoding="utf-8")).one("dl")
    said = dict(zip((dt.words() for dt in made.all("dt")), (dd.one("code").text for dd in made.all("dd"))))
    assert shlex.split(said["Command line"]) == ["BENCHMARK_REPETITIONS=2", "BENCHMARK_COLOR=no way",
                                                 *companion.command, *args], said["Command line"]


def test_nothing_is_fetched_and_nothing_runs(report_run):
    root = parse(report_run.page)
    assert not list(root.all("script")), "a script"
    for element in root.all():
        for name, value in element.attrs.items():
            assert not name.startswith("on"), f"<{element.tag} {name}>"
            if name in ("href", "src", "xlink:href", "action", "srcset", "poster", "data"):
                assert value.startswith("#"), f"<{element.tag} {name}={value}>: outside the page"
            assert "://" not in (value or ""), f"<{element.tag} {name}={value}>"
    style = root.one("style").text
    assert "url(" not in style and "@import" not in style, "the style sheet fetches"
    size = len(report_run.page.encode())
    assert size < 300_000, f"{size} bytes for {REPETITIONS} repetitions"


def test_tidy_finds_no_fault(report_run):
    tidy = subprocess.run(["tidy", "-errors", "-quiet", report_run.path], capture_output=True, text=True,
                          timeout=60)
    assert tidy.returncode == 0, f"tidy, status {tidy.returncode}:\n{tidy.stderr}"


def _colours(block):
    return {name: value for name, value in re.findall(r"--([a-z-]+):\s*(#[0-9a-fA-F]{6})", block)}


def _luminance(colour):
    def channel(c):
        c = int(c, 16) / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(colour[i:i + 2]) for i in (1, 3, 5))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((_luminance(a), _luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


# Every colour that text or a chart's mark is drawn in, on the background it
# is drawn on.
PAIRS = [(fore, "background") for fore in ("text", "muted", "rule", "empty", "first", "second", "interval")] + [
    ("text", "marked"), ("text", "panel"), ("muted", "panel")]


def test_every_colour_stands_out_in_both_schemes(report_run):
    """WCAG AA for text (4.5) in the light scheme, the dark one and print,
    from the style sheet's own colours."""
    style = parse(report_run.page).one("style").text
    light = _colours(style[:style.index("@media")])
    dark = _colours(re.search(r"@media \(prefers-color-scheme: dark\) \{(.*?)\}\s*\}", style, re.S).group(1))
    printed = _colours(re.search(r"@media print \{\s*:root \{(.*?)\}", style, re.S).group(1))
    for scheme, colours in (("light", light), ("dark", dark), ("print", printed)):
        assert set(colours) >= {name for pair in PAIRS for name in pair}, scheme
        for fore, back in PAIRS:
            ratio = contrast(colours[fore], colours[back])
            assert ratio >= 4.5, f"{scheme}: --{fore} on --{back}: {ratio:.2f}"


def _chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return name
    pytest.fail("no chromium: scripts/install-deps.sh test installs it")


def _pixel(png, x, y):
    out = subprocess.run(["convert", str(png), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    return tuple(int(v) for v in out.split(","))


def _chromium_command(profile):
    command = [_chromium(), "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    return command


@pytest.mark.parametrize("scheme, dark", [("light", False), ("dark", True)])
def test_chromium_draws_the_page(report_run, request, tmp_path, scheme, dark):
    """Headless Chromium, with a profile of its own and nothing of the
    network, draws the page in the colour scheme asked for; the screenshot is
    kept for a person to look at (--screenshots)."""
    folder = request.config.getoption("screenshots") or str(tmp_path)
    os.makedirs(folder, exist_ok=True)
    png = os.path.join(folder, f"report-{scheme}.png")
    if os.path.exists(png):
        os.remove(png)
    command = _chromium_command(tmp_path / "profile") + [
        "--hide-scrollbars", "--window-size=1000,2400", f"--blink-settings=preferredColorScheme={0 if dark else 1}",
        f"--screenshot={png}", "file://" + report_run.path]
    drawn = subprocess.run(command, capture_output=True, text=True, timeout=120,
                           env={**os.environ, "HOME": str(tmp_path)})
    assert drawn.returncode == 0 and os.path.getsize(png) > 0, drawn.stderr
    background = _pixel(png, 3, 3)
    if dark:
        assert max(background) < 60, f"{png}: a background of {background} in the dark scheme"
    else:
        assert min(background) > 235, f"{png}: a background of {background} in the light scheme"


# Measures the page as Chromium lays it out, from a copy of it: the page
# itself has no script.
MEASURE = """<script>addEventListener("load", () => {
  const charts = [...document.querySelectorAll("figure svg")].map(svg => {
    const tick = svg.querySelector(".tick text");
    const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    return {width: svg.getBoundingClientRect().width,
            tick: parseFloat(getComputedStyle(tick).fontSize) * scale};
  });
  document.body.setAttribute("data-measured", JSON.stringify({window: innerWidth, charts}));
});</script>"""


def test_the_charts_use_the_pages_width(report_run, tmp_path):
    """In a window 1280 pixels wide, each chart spans most of it, and its
    tick labels are drawn at a legible size."""
    measured = tmp_path / "measured.html"
    measured.write_text(report_run.page.replace("</body>", MEASURE + "</body>"), encoding="utf-8")
    command = _chromium_command(tmp_path / "profile") + [
        "--window-size=1280,2000", "--dump-dom", "file://" + str(measured)]
    dumped = subprocess.run(command, capture_output=True, text=True, timeout=120,
                            env={**os.environ, "HOME": str(tmp_path)})
    assert dumped.returncode == 0, dumped.stderr
    found = re.search(r'data-measured="([^"]*)"', dumped.stdout)
    assert found, f"Chromium did not measure the page:\n{dumped.stderr}"
    layout = json.loads(html.unescape(found.group(1)))
    assert layout["window"] == 1280 and layout["charts"], layout
    for chart in layout["charts"]:
        assert chart["width"] >= 0.75 * layout["window"], f"a chart {chart['width']:.0f} pixels wide of 1280"
        assert chart["tick"] >= 12, f"tick labels {chart['tick']:.1f} pixels high"


def test_a_run_too_short_for_a_verdict(companion, tmp_path):
    """Two repetitions allow no test: the page draws the repetitions, no
    interval, and says why there is none, as the JSON does."""
    page = tmp_path / "report.html"
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", "--benchmark_format=json",
                        f"--wordbench_report={host_path(companion, page)}")
    assert ran.status == 0, ran.said()
    root = parse(page.read_text(encoding="utf-8"))
    comparisons = json.loads(ran.out)["wordbench"]["comparisons"]
    sections = [s for s in root.all("section") if s.attrs.get("id", "").startswith("section-")]
    assert len(sections) == len(comparisons)
    for comparison, section in zip(comparisons, sections):
        svg = section.one("svg")
        assert len(list(svg.all("circle", "point"))) == 3 * 2, comparison["id"]
        assert not list(svg.all("line", "interval")), comparison["id"]
        why = comparison["verdict"]["difference"]["missing"]
        assert section.one("tr", "difference").one("td").words() == f"none: {why}"
        assert why in section.one("figcaption").words()


def test_chromium_prints_it_on_a4(report_run, tmp_path):
    """Printed, every page is A4: 595 by 842 points."""
    pdf = tmp_path / "report.pdf"
    command = _chromium_command(tmp_path / "profile") + [
        "--no-pdf-header-footer", f"--print-to-pdf={pdf}", "file://" + report_run.path]
    printed = subprocess.run(command, capture_output=True, text=True, timeout=120,
                             env={**os.environ, "HOME": str(tmp_path)})
    assert printed.returncode == 0 and pdf.exists(), printed.stderr
    boxes = re.findall(rb"/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\]", pdf.read_bytes())
    assert boxes, f"{pdf}: no page"
    assert all(abs(float(w) - 595.3) < 1.5 and abs(float(h) - 841.9) < 1.5 for w, h in boxes), boxes


# Where a report cannot go, and whether that is found before the run (a
# name that cannot be made) or only as it is written (a disk that is full).
BAD_PATHS = {
    "a folder": (lambda tmp: tmp, True),
    "a folder that is not there": (lambda tmp: tmp / "not-there" / "report.html", True),
    "a full disk": (lambda tmp: "/dev/full", False),
}


@pytest.mark.parametrize("where", BAD_PATHS)
@pytest.mark.parametrize("output", ["console", "json"])
def test_a_report_that_cannot_be_written(companion, tmp_path, where, output):
    """One line on stderr and the status of a failed write; before the run
    when the name cannot be made, otherwise with the answer on stdout
    whole."""
    path, before = BAD_PATHS[where]
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", f"--benchmark_format={output}",
                        f"--wordbench_report={host_path(companion, path(tmp_path))}")
    assert ran.status == WRITE_FAILED, ran.said()
    assert said_alone(ran, "wordbench-bench:").startswith("wordbench-bench: cannot write the report "), ran.said()
    if before:
        assert ran.out == "", f"it ran:\n{ran.said()}"
    elif output == "json":
        assert len(json.loads(ran.out)["wordbench"]["comparisons"]) == len(COMPARISONS), ran.said()
    else:
        assert all(f"\n{c.caption}: " in ran.out for c in COMPARISONS), ran.said()
    assert leftovers(tmp_path) == [], "a partial file left behind"


def test_an_existing_report_is_replaced_whole(companion, tmp_path):
    """The page is written beside the old one and then put in its place: the
    old file is never overwritten in place, so a reader of it never sees half
    a page."""
    page = tmp_path / "report.html"
    page.write_text("the last run's page")
    before = os.stat(page).st_ino
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", f"--wordbench_report={host_path(companion, page)}")
    assert ran.status == 0, ran.said()
    text = page.read_text(encoding="utf-8")
    assert text.startswith("<!DOCTYPE html>") and text.rstrip().endswith("</html>"), text[-200:]
    assert os.stat(page).st_ino != before, "written into the old file, not put in its place"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["report.html"]


def test_a_link_to_a_report_stays_a_link(companion, tmp_path):
    """A page reached through a link is replaced where the link points."""
    if companion.windows:
        pytest.skip("a POSIX link, which the Windows program does not make")
    page = tmp_path / "pages" / "report.html"
    page.parent.mkdir()
    page.write_text("the last run's page")
    link = tmp_path / "latest.html"
    link.symlink_to(page)
    ran = companion.run(*SHORT, "--benchmark_repetitions=2", f"--wordbench_report={link}")
    assert ran.status == 0, ran.said()
    assert link.is_symlink(), "the link was replaced by the page"
    assert page.read_text(encoding="utf-8").startswith("<!DOCTYPE html>")
