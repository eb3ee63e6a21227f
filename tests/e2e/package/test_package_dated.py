"""Every package is dated by SOURCE_DATE_EPOCH or by the commit it is built
from, and by nothing else: a checkout another user owns (root in a container,
sudo cpack), which git would refuse to read, is still dated by its commit, and
a tree with neither a commit nor SOURCE_DATE_EPOCH gets no packages, with one
message saying why, rather than packages dated by the clock. Each case
configures a tree of its own without the companion, which needs a download.
A release names one version in project(), the changelog and the AppStream
metadata: a tree where one of them differs does not configure."""

import os
import pwd
import re
import subprocess

import pytest

from harness.packages import SOURCE_DIR, cpack_value
from harness.processes import run

OTHER_USER = "nobody"
# The companion is left out: its sources would be downloaded.
CONFIGURE = ["-DWORDBENCH_BENCHMARK_DOWNLOAD=OFF", "-DWORDBENCH_BUILD_TESTS=OFF"]
WITHOUT_EPOCH = {"SOURCE_DATE_EPOCH": None}


def configure(tree):
    build = os.path.join(tree, "build")
    run(["cmake", "-S", tree, "-B", build, *CONFIGURE], env=WITHOUT_EPOCH, seconds=300, what="configuring")
    return build


def test_a_checkout_another_user_owns_is_dated_by_its_commit(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("only root can build in a checkout another user owns")
    tree = str(tmp_path / "clone")
    # Its own copy of the objects, so that the chown below leaves the
    # repository's as they are; copied, not repacked, which takes minutes on
    # a loaded machine.
    run(["git", "clone", "-q", "--no-hardlinks", SOURCE_DIR, tree], what="cloning")
    commit = run(["git", "-C", tree, "log", "-1", "--format=%ct"]).stdout.decode().strip()
    user = pwd.getpwnam(OTHER_USER)
    run(["chown", "-R", f"{user.pw_uid}:{user.pw_gid}", tree])
    refused = run(["git", "-C", tree, "log", "-1"], check=False)
    assert b"dubious ownership" in refused.stderr, "git reads a checkout of another user: the case is not made"
    build = configure(tree)
    assert cpack_value(build, "CPACK_WORDBENCH_UNDATED") == ""
    assert cpack_value(build, "CPACK_WORDBENCH_SOURCE_DATE_EPOCH") == commit


def test_a_tree_without_commit_or_source_date_epoch_gets_no_packages_and_one_reason(tmp_path):
    tree = tmp_path / "export"
    tree.mkdir()
    archive = subprocess.run(["git", "-C", SOURCE_DIR, "archive", "HEAD"], check=True, capture_output=True).stdout
    subprocess.run(["tar", "x", "-C", str(tree)], input=archive, check=True)
    build = configure(str(tree))
    result = run(["cpack", "-G", "TGZ"], cwd=build, env=WITHOUT_EPOCH, check=False, seconds=300)
    said = " ".join(result.stderr.decode(errors="replace").split())
    assert result.returncode != 0, "cpack built packages that would be dated by the clock"
    assert re.search(r"The packages cannot be dated: no SOURCE_DATE_EPOCH, and git gives no commit time "
                     r"\(.*not a git repository.*\)\. Set SOURCE_DATE_EPOCH, or build from a git checkout\.",
                     said), said
    assert not [name for name in os.listdir(build) if name.endswith(".tar.gz")]


@pytest.mark.parametrize("where, old, new", [
    ("CMakeLists.txt", "    VERSION {version}\n", "    VERSION 9.9.9\n"),
    ("packaging/changelog.in", "wordbench ({version})", "wordbench (9.9.9)"),
    ("packaging/metainfo.xml.in", '<release version="{version}"', '<release version="9.9.9"'),
])
def test_a_release_whose_version_changelog_and_appstream_disagree_does_not_configure(where, old, new, tmp_path):
    tree = tmp_path / "export"
    tree.mkdir()
    archive = subprocess.run(["git", "-C", SOURCE_DIR, "archive", "HEAD"], check=True, capture_output=True).stdout
    subprocess.run(["tar", "x", "-C", str(tree)], input=archive, check=True)
    version = re.search(r"^\s+VERSION (\S+)$", (tree / "CMakeLists.txt").read_text(), re.MULTILINE).group(1)
    path = tree / where
    text = path.read_text()
    assert old.format(version=version) in text, f"{where} names no {old.format(version=version)!r}"
    path.write_text(text.replace(old.format(version=version), new, 1))
    result = run(["cmake", "-S", str(tree), "-B", str(tree / "build"), *CONFIGURE], check=False, seconds=300)
    said = " ".join(result.stderr.decode(errors="replace").split())
    assert result.returncode != 0, f"a tree whose {where} names another version configures"
    versions = {name: "9.9.9" if name == where else version
                for name in ("CMakeLists.txt", "packaging/changelog.in", "packaging/metainfo.xml.in")}
    assert (f"The release's version is {versions['CMakeLists.txt']} in CMakeLists.txt, "
            f"'{versions['packaging/changelog.in']}' in packaging/changelog.in's first entry and "
            f"'{versions['packaging/metainfo.xml.in']}' in packaging/metainfo.xml.in's first release") in said, said
