"""What every pytest run under tests/ shares: the harness's own checks are
plain asserts, which pytest rewrites to show the values compared, as it does
for the tests'."""

import os

import pytest

pytest.register_assert_rewrite("harness")


def pytest_addoption(parser):
    parser.getgroup("wordbench").addoption(
        "--ctest-plan", metavar="FILE",
        help="with --collect-only: write each test function into FILE, for CMake to declare as a CTest test")


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(config, items):
    """With --ctest-plan, a line for each test function collected, before any
    desk leaves one out: file::function|desks|needs|dpis, each a comma list
    of its marker's arguments, or "-" without the marker. CMake reads it, so
    that what runs where is stated once, in the tests' own markers."""
    path = config.getoption("ctest_plan")
    if not path:
        return
    lines = {}
    for item in items:
        file = os.path.relpath(item.path, config.invocation_params.dir)
        function = f"{file}::{item.originalname}"
        fields = [function]
        for name in ("desks", "needs", "dpis"):
            marker = item.get_closest_marker(name)
            fields.append(",".join(str(arg) for arg in marker.args) if marker is not None else "-")
        lines.setdefault(function, "|".join(fields))
    with open(path, "w", encoding="utf-8") as plan:
        plan.writelines(line + "\n" for line in lines.values())
