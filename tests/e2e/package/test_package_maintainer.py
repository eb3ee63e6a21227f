"""The packages' Maintainer as a packager sets it at configure time: each case
configures a build of its own (no program is built) and reads what cpack
would write into the .deb, or expects the configure step to refuse a
Maintainer that is not Name <address>. The same name signs the changelog."""

import os
import re
import subprocess

import pytest

from harness.packages import SOURCE_DIR, cpack_value

REFUSED = None
DEFAULT = "wordbench developers <wordbench@example.org>"
JANE = "Jane Doe <jane@example.net>"
JANE_ENV = {"DEBFULLNAME": "Jane Doe", "DEBEMAIL": "jane@example.net"}


@pytest.mark.parametrize("environment, value, expected", [
    ({}, None, DEFAULT),
    ({}, JANE, JANE),
    (JANE_ENV, None, JANE),
    (JANE_ENV, "Max Mustermann <max@example.com>", "Max Mustermann <max@example.com>"),
    ({}, "the wordbench developers", REFUSED),
    ({}, "<jane@example.net>", REFUSED),
    ({}, "Jane Doe <jane at example.net>", REFUSED),
], ids=["default", "-D", "DEBFULLNAME and DEBEMAIL", "-D over DEBFULLNAME and DEBEMAIL",
        "refused: no address", "refused: no name", "refused: no @"])
def test_the_maintainer(environment, value, expected, tmp_path):
    env = {name: text for name, text in os.environ.items() if name not in ("DEBFULLNAME", "DEBEMAIL")}
    env.update(environment)
    define = [] if value is None else [f"-DWORDBENCH_MAINTAINER={value}"]
    result = subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", str(tmp_path), "-DWORDBENCH_BUILD_GUI=OFF",
                             "-DWORDBENCH_BUILD_TESTS=OFF", "-DWORDBENCH_BUILD_BENCH=OFF", *define],
                            env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if expected is REFUSED:
        assert result.returncode != 0, f"configured with Maintainer {value!r}"
        assert "WORDBENCH_MAINTAINER must read Name <address>" in result.stderr
        return
    assert result.returncode == 0, result.stdout[-2000:] + result.stderr[-2000:]
    assert cpack_value(tmp_path, "CPACK_DEBIAN_PACKAGE_MAINTAINER") == expected
    # The first entry's, this release's; the earlier ones keep theirs.
    signature = next(line for line in (tmp_path / "packaging" / "changelog").read_text().splitlines()
                     if line.startswith(" -- "))
    assert signature.startswith(f" -- {expected}  "), f"the changelog is signed: {signature!r}"
