"""What a package cannot name is not packaged: its copyright file and its
Static-Built-Using field name each Debian source package built into the
programs, with its version, and code that no source package names (sources
at hand, nlohmann-json's headers found in a copy of their own rather than
in the Debian package they are named by) would be missing from both, or
named wrongly. Such a tree configures and builds, and cpack stops with one
message naming each. One configure of the package preset covers both
cases."""

import os
import re
import shutil

import pytest

from harness.packages import SOURCE_DIR, cpack_value, pinned_sources
from harness.processes import run


@pytest.fixture(scope="module")
def unrecorded(tmp_path_factory, linux_packages):
    """A package build with Capstone from sources at hand (the pinned ones,
    so that the third-party cache keeps one entry of them) and a copy of
    nlohmann-json reached through CMAKE_PREFIX_PATH."""
    top = tmp_path_factory.mktemp("unrecorded")
    prefix = top / "prefix"
    (prefix / "include").mkdir(parents=True)
    (prefix / "share" / "cmake").mkdir(parents=True)
    shutil.copytree("/usr/include/nlohmann", prefix / "include" / "nlohmann")
    shutil.copytree("/usr/share/cmake/nlohmann_json", prefix / "share" / "cmake" / "nlohmann_json")
    capstone = pinned_sources(linux_packages.build, "capstone")
    build = top / "build"
    run(["cmake", "--preset", "package", "-B", str(build), f"-DWORDBENCH_CAPSTONE_SOURCE_DIR={capstone}",
         f"-DCMAKE_PREFIX_PATH={prefix}"], cwd=SOURCE_DIR, seconds=600, what="configuring the package build")
    return str(build), str(prefix), capstone


@pytest.mark.parametrize("part, source_package, where", [
    ("Capstone", "capstone", "from the sources in {capstone}"),
    ("nlohmann-json", "nlohmann-json3",
     "from {prefix}/include/nlohmann/json.hpp, which nlohmann-json3-dev did not install"),
])
def test_code_no_source_package_names_is_left_out_of_the_record_and_refused(part, source_package, where, unrecorded):
    build, prefix, capstone = unrecorded
    named = cpack_value(build, "CPACK_WORDBENCH_UNRECORDED")
    assert f"{part}, in wordbench-bench, {where.format(prefix=prefix, capstone=capstone)}" in named, named
    static = cpack_value(build, "CPACK_WORDBENCH_STATIC_BUILT_USING")
    assert not re.search(rf"(^|, ){re.escape(source_package)} ", static), static


def test_cpack_refuses_the_packages_with_one_message_naming_each(unrecorded):
    build, _, _ = unrecorded
    result = run(["cpack", "-G", "TGZ"], cwd=build, check=False, seconds=300)
    said = " ".join(result.stderr.decode(errors="replace").split())
    assert result.returncode != 0, "cpack built packages that do not name what is built into them"
    assert re.search(r"The packages cannot name the code built into them: nlohmann-json, in wordbench-bench, from .*; "
                     r"Capstone, in wordbench-bench, from the sources in .*\. Build them from the pinned sources and "
                     r"the headers of Debian's packages\.", said), said
    assert not [name for name in os.listdir(build) if name.endswith(".tar.gz")]
