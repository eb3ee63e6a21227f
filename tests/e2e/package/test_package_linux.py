"""The Linux packages: the files each carries and their modes, the .deb's
metadata and dependencies, what the programs of the .tar.gz need, the .deb to
Debian's standard (lintian, hardening-check, AppStream, manual pages), and the
program from the package started on a private X server."""

import datetime
import grp
import gzip
import io
import json
import os
import re
import shlex
import stat
import subprocess
import tarfile

import pytest

from harness.packages import SOURCE_DIR, linux_desk, need, pinned_sources, shows_its_window_and_ends
from harness.pins import pins
from harness.processes import run

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
PROGRAMS = ("wordbench", "wordbench-bench")
# Debian asks documentation above this size to be compressed.
UNCOMPRESSED_DOC_LIMIT = 4096


def app_id():
    with open(os.path.join(SOURCE_DIR, "tests", "form1.json")) as form1:
        return json.load(form1)["window"]["app_id"]


def expected_files():
    """What every Linux package installs, relative to its prefix."""
    ident = app_id()
    files = [f"bin/{program}" for program in PROGRAMS] + [
        f"share/applications/{ident}.desktop", f"share/metainfo/{ident}.metainfo.xml",
        "share/icons/hicolor/scalable/apps/wordbench.svg",
        "share/doc/wordbench/LICENSE", "share/doc/wordbench/copyright", "share/doc/wordbench/changelog.gz",
        "share/doc/wordbench/README", "share/doc/wordbench/THIRD-PARTY-NOTICES.txt.gz",
        "share/man/man1/wordbench.1.gz", "share/man/man1/wordbench-bench.1.gz"]
    files += [f"share/icons/hicolor/{size}x{size}/apps/wordbench.png" for size in ICON_SIZES]
    return sorted(files)


def files_under(tree):
    return sorted(os.path.relpath(os.path.join(folder, name), tree)
                  for folder, _, names in os.walk(tree) for name in names)


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.decode().strip()


def commit_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or \
        run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"]).stdout.decode().strip()
    return int(epoch)


# --- the files and their modes

# Only in the .deb: the word to Debian 12's lintian, which does not know the
# Static-Built-Using field yet.
LINTIAN_OVERRIDES = "share/lintian/overrides/wordbench"


@pytest.mark.parametrize("package", ["deb", "tgz"])
def test_the_package_holds_exactly_the_expected_files(package, deb_tree, tgz_tree):
    tree = deb_tree if package == "deb" else tgz_tree
    extra = [LINTIAN_OVERRIDES] if package == "deb" else []
    assert files_under(tree) == sorted(expected_files() + extra)


@pytest.mark.parametrize("package", ["deb", "tgz"])
def test_documentation_above_4_kib_is_compressed(package, deb_tree, tgz_tree):
    # The copyright file stays as it is, where Debian's tools look for it.
    doc = (deb_tree if package == "deb" else tgz_tree) / "share/doc/wordbench"
    large = [name for name in sorted(os.listdir(doc))
             if name != "copyright" and not name.endswith(".gz")
             and (doc / name).stat().st_size > UNCOMPRESSED_DOC_LIMIT]
    assert not large, f"uncompressed above {UNCOMPRESSED_DOC_LIMIT} bytes: {large}"


def package_members(linux_packages, package):
    """(name, mode, is folder) of each member of the .deb's data or the .tar.gz."""
    if package == "deb":
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", linux_packages.deb], check=True,
                              capture_output=True).stdout
        archive = tarfile.open(fileobj=io.BytesIO(data))
    else:
        archive = tarfile.open(linux_packages.tgz)
    with archive:
        return [(member.name, stat.S_IMODE(member.mode), member.isdir()) for member in archive.getmembers()]


@pytest.mark.parametrize("package", ["deb", "tgz"])
def test_folders_and_programs_are_0755_and_other_files_0644_whatever_the_umask(package, linux_packages):
    # The first build runs under umask 002, which would make its folders 0775.
    wrong = []
    for name, mode, folder in package_members(linux_packages, package):
        program = "/bin/" in f"/{name}"
        wanted = 0o755 if folder or program else 0o644
        if mode != wanted:
            wrong.append(f"{name} {mode:04o}, not {wanted:04o}")
    assert not wrong, "modes of the build's umask:\n" + "\n".join(wrong)


def test_the_tgz_keeps_everything_in_one_folder_with_the_files_of_the_deb(linux_packages, deb_tree, tgz_tree):
    with tarfile.open(linux_packages.tgz) as archive:
        outside = [name for name in archive.getnames() if name.split("/")[0] != linux_packages.top]
    assert not outside, f"outside {linux_packages.top}/: {outside}"
    differing = [name for name in expected_files()
                 if (tgz_tree / name).read_bytes() != (deb_tree / name).read_bytes()]
    assert not differing, f"differ between the .tar.gz and the .deb: {differing}"
    assert os.access(tgz_tree / "bin" / "wordbench", os.X_OK)


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_programs_are_stripped_executables(program, deb_tree):
    description = run(["file", "-b", str(deb_tree / "bin" / program)]).stdout.decode()
    assert re.match(r"ELF.*(executable|shared object).*, stripped", description), description


def documented_unpack_commands():
    """The commands with which docs/packaging.md has the .tar.gz unpacked
    into a prefix, as argument lists, the prefix last."""
    with open(os.path.join(SOURCE_DIR, "docs", "packaging.md")) as page:
        lines = re.findall(r"^(?:sudo )?(tar x\S* .*-C \S+)$", page.read(), re.MULTILINE)
    assert lines, "docs/packaging.md gives no command that unpacks the .tar.gz into a prefix"
    return [shlex.split(line) for line in lines]


# Folders a prefix may have before the archive is unpacked into it: shared
# with a group that keeps new files its own (setgid), private to the user.
EXISTING_FOLDERS = [("", 0o750), ("bin", 0o2775), ("share", 0o700)]


@pytest.mark.parametrize("command", documented_unpack_commands(), ids=lambda command: command[-1])
def test_unpacking_the_tgz_as_documented_leaves_existing_folders_as_they_are(command, linux_packages, tmp_path):
    prefix = tmp_path / "prefix"
    try:
        group = grp.getgrnam("staff").gr_gid
    except KeyError:
        group = os.getgid()
    before = {}
    for name, mode in EXISTING_FOLDERS:
        folder = prefix / name
        folder.mkdir(parents=True, exist_ok=True)
        if os.geteuid() == 0:
            os.chown(folder, -1, group)
        os.chmod(folder, mode)
        before[name] = (stat.S_IMODE(folder.stat().st_mode), folder.stat().st_uid, folder.stat().st_gid)
    archive = os.path.basename(linux_packages.tgz)
    unpack = [linux_packages.tgz if argument == archive else argument for argument in command[:-1]] + [str(prefix)]
    run(unpack, what=" ".join(unpack))
    assert (prefix / "bin" / "wordbench").is_file()
    after = {name: (stat.S_IMODE((prefix / name).stat().st_mode), (prefix / name).stat().st_uid,
                    (prefix / name).stat().st_gid) for name, _ in EXISTING_FOLDERS}
    changed = [f"{name or '.'}: {before[name][0]:04o} {before[name][1]}:{before[name][2]} became "
               f"{after[name][0]:04o} {after[name][1]}:{after[name][2]}" for name in before if after[name] != before[name]]
    assert not changed, "unpacking changed existing folders:\n" + "\n".join(changed)


def test_the_licence_is_the_projects(deb_tree):
    with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as licence:
        assert (deb_tree / "share/doc/wordbench/LICENSE").read_bytes() == licence.read()


def test_the_readme_is_the_short_user_text_uncompressed_as_debian_allows(deb_tree):
    readme = (deb_tree / "share/doc/wordbench/README").read_bytes()
    with open(os.path.join(SOURCE_DIR, "packaging", "README.user.txt"), "rb") as text:
        assert readme == text.read()
    assert len(readme) <= UNCOMPRESSED_DOC_LIMIT, \
        f"README is {len(readme)} bytes: Debian wants documentation above {UNCOMPRESSED_DOC_LIMIT} compressed"
    assert b"\r" not in readme


# --- the .deb's metadata

@pytest.mark.parametrize("name, wanted", [
    ("Package", "wordbench"),
    ("Version", "{version}"),
    ("Architecture", "{arch}"),
    ("Section", "devel"),
    ("Homepage", ""),
])
def test_the_deb_field(name, wanted, linux_packages):
    assert field(linux_packages.deb, name) == wanted.format(version=linux_packages.version,
                                                            arch=linux_packages.arch)


def test_the_deb_has_a_maintainer_and_a_description_with_summary_and_body(linux_packages):
    maintainer = field(linux_packages.deb, "Maintainer")
    assert re.fullmatch(r"[^<>]+ <[^<>@]+@[^<>]+>", maintainer), f"not Name <address>: {maintainer!r}"
    assert len(field(linux_packages.deb, "Description").splitlines()) >= 2


def test_the_deb_recommends_the_wayland_plugin(linux_packages):
    # Native on a Wayland desktop; no library pulls it in.
    recommends = [entry.strip() for entry in field(linux_packages.deb, "Recommends").split(",")]
    assert "qt6-wayland" in recommends


def needed_libraries(binary):
    header = run(["objdump", "-p", str(binary)]).stdout.decode()
    return re.findall(r"^\s*NEEDED\s+(\S+)", header, re.MULTILINE)


def test_the_deb_depends_on_what_the_programs_need_and_nothing_more(linux_packages, deb_tree, tmp_path):
    """The Depends are what dpkg-shlibdeps computes from the programs'
    libraries, as this build links them: no package for a library that no
    program needs, none missing, each with the version bound the programs
    ask for."""
    need("dpkg-shlibdeps")
    for program in PROGRAMS:
        print(f"{program} needs: {' '.join(needed_libraries(deb_tree / 'bin' / program))}")
    (tmp_path / "debian").mkdir()
    (tmp_path / "debian" / "control").write_text("Source: wordbench\n\nPackage: wordbench\nArchitecture: any\n")
    computed = run(["dpkg-shlibdeps", "-O", *(f"-e{deb_tree / 'bin' / program}" for program in PROGRAMS)],
                   cwd=tmp_path, what="dpkg-shlibdeps").stdout.decode()
    computed = computed.strip().partition("shlibs:Depends=")[2]
    depends = field(linux_packages.deb, "Depends")
    print(f"Depends: {depends}")

    def entries(text):
        return sorted(entry.strip() for entry in text.split(",") if entry.strip())

    assert entries(depends) == entries(computed)
    assert re.search(r"(^|, )libqt6widgets6 \(>= [^)]+\)", depends), "the Qt library without a version bound"


# The libraries a program of the .tar.gz may need from the system it is
# unpacked on: glibc's, GCC's runtime, Qt 6's, and the X11 client libraries
# and D-Bus's, which Qt's own X11 support and its D-Bus module need too.
# Anything else would have to be installed by hand, and the packaging page
# would have to say so.
SYSTEM_LIBRARIES = {
    "glibc": r"(libc|libm|libpthread|libdl|librt)\.so\.6|ld-linux-[a-z0-9-]+\.so\.2",
    "GCC's runtime": r"libstdc\+\+\.so\.6|libgcc_s\.so\.1",
    "Qt 6": r"libQt6[A-Za-z]+\.so\.6",
    "X11's client libraries": r"libX11\.so\.6|libxcb\.so\.1",
    "D-Bus's library": r"libdbus-1\.so\.3",
    "Wayland's client library": r"libwayland-client\.so\.0",
}
# The companion's libraries, which it needs only where this build links them
# as shared libraries (the link line names the .so, or -l): linked
# statically, they must not appear. Each: (needed library, on the link line).
COMPANION_LIBRARIES = [
    (r"libbenchmark(_main)?\.so\.\S+", r"libbenchmark(_main)?\.so|-lbenchmark\b"),
    (r"libcapstone\.so\.\S+", r"libcapstone\.so|-lcapstone\b"),
    (r"libunwind(-[a-z0-9_]+)?\.so\.\S+", r"libunwind(-[a-z0-9_]+)?\.so|-lunwind\b"),
]


def highest_version(binary, prefix):
    """The highest symbol version PREFIX_x.y that BINARY asks for."""
    symbols = run(["objdump", "-T", str(binary)]).stdout.decode()
    versions = {tuple(int(part) for part in found.split("."))
                for found in re.findall(rf"\b{prefix}_([0-9]+(?:\.[0-9]+)+)\b", symbols)}
    return max(versions) if versions else None


def test_the_tgz_programs_need_only_glibc_gccs_runtime_qt_and_x11(tgz_tree, linux_packages):
    with open(os.path.join(linux_packages.build, "bench", "program", "CMakeFiles", "wordbench-bench.dir",
                           "link.txt")) as link:
        link_line = link.read()
    shared = [needed for needed, linked in COMPANION_LIBRARIES if re.search(linked, link_line)]
    other = []
    needs = {}
    for program in PROGRAMS:
        binary = tgz_tree / "bin" / program
        for library in needed_libraries(binary):
            kind = next((kind for kind, pattern in SYSTEM_LIBRARIES.items() if re.fullmatch(pattern, library)), None)
            if kind is None and program == "wordbench-bench" and any(re.fullmatch(needed, library)
                                                                     for needed in shared):
                kind = "linked as a shared library by this build"
            if kind is None:
                other.append(f"{program}: {library}")
            print(f"{program} needs {library} ({kind or 'nothing it may need'})")
        for name, prefix in (("glibc", "GLIBC"), ("libstdc++", "GLIBCXX"), ("Qt", "Qt")):
            version = highest_version(binary, prefix)
            if version is not None:
                needs[name] = max(needs.get(name, version), version)
                print(f"{program} asks for {name} {'.'.join(map(str, version))}")
    assert not other, "libraries the .tar.gz's programs need beyond glibc, GCC's runtime, Qt 6 and X11's:\n" \
        + "\n".join(other)
    # What the packaging page says the .tar.gz needs is at least what the
    # programs ask for.
    with open(os.path.join(SOURCE_DIR, "docs", "packaging.md")) as page:
        claim = re.search(r"needs glibc ([0-9.]+) or later, libstdc\+\+ ([0-9.]+) or later \([^)]*\) "
                          r"and Qt ([0-9.]+) or later", " ".join(page.read().split()))
    assert claim is not None, "docs/packaging.md does not say what the .tar.gz needs"
    stated = {name: tuple(int(part) for part in claim.group(index).split("."))
              for index, name in ((1, "glibc"), (2, "libstdc++"), (3, "Qt"))}
    for name, version in needs.items():
        assert version <= stated[name], \
            f"the programs ask for {name} {'.'.join(map(str, version))}, the docs say {claim.group(0)}"


# --- Debian's standard

def lintian(deb, *options):
    need("lintian")
    result = run(["lintian", "--fail-on", "none", *options, deb], seconds=300, what="lintian")
    return [line for line in (result.stdout + result.stderr).decode().splitlines()
            if line and not line.startswith("running with root privileges")]


def test_lintian_finds_no_error_and_no_warning(linux_packages):
    findings = lintian(linux_packages.deb)
    assert not findings, "lintian finds:\n" + "\n".join(findings)


def test_lintian_pedantic_finds_only_information(linux_packages):
    findings = lintian(linux_packages.deb, "--pedantic")
    print("\n".join(findings))
    other = [line for line in findings if not line.startswith("I: ")]
    assert not other, "lintian --pedantic finds more than information:\n" + "\n".join(other)


# --- the code linked in: named where packagers and security tracking look

# The header-only libraries compiled in from this machine's -dev packages:
# each -dev package with its Debian source package.
HEADER_PACKAGES = {"nlohmann-json3-dev": "nlohmann-json3", "libfmt-dev": "fmtlib"}


def linked_in():
    """The Debian source packages built into the programs, each as
    (source package, version): those the pins name (the window's protocol
    description among them, compiled in as the code generated from it), and
    nlohmann-json and fmt, whose headers are compiled in, at the versions
    installed here."""
    libraries = [(pin.package, pin.version) for pin in pins().values()]
    for dev, source in HEADER_PACKAGES.items():
        installed = run(["dpkg-query", "-W", "-f=${source:Package} ${source:Version}", dev],
                        check=False).stdout.decode().split()
        libraries.append(tuple(installed) if len(installed) == 2 else (source, "installed"))
    return libraries


def copyright_of(deb_tree):
    # python3-debian, the parser Debian's own tools use.
    from debian.copyright import Copyright
    with open(deb_tree / "share/doc/wordbench/copyright") as text:
        return Copyright(text, strict=True)


def test_the_copyright_file_is_machine_readable_with_a_text_for_every_licence_it_names(deb_tree):
    # Semicolons in the libraries' own texts come through as they stand.
    text = (deb_tree / "share/doc/wordbench/copyright").read_text()
    assert "\\;" not in text, "a semicolon of a library's copyright file came through escaped"
    parsed = copyright_of(deb_tree)
    defined = {paragraph.license.synopsis for paragraph in parsed.all_license_paragraphs()}
    missing = []
    for paragraph in parsed.all_files_paragraphs():
        assert paragraph.copyright, f"{paragraph.files} names no holder"
        if paragraph.license.text:
            continue
        names = set(re.split(r"\s+(?:or|and)\s+|,\s*", paragraph.license.synopsis))
        missing += [f"{' '.join(paragraph.files)}: {name}" for name in sorted(names - defined)]
    assert not missing, "licences without a text:\n" + "\n".join(missing)


def test_licensecheck_finds_the_licence_of_each_library_linked_in(deb_tree):
    """Google Benchmark's Apache-2.0, Capstone's BSD-3-clause and its LLVM
    code's NCSA licence, libunwind's and nlohmann-json's MIT (Expat)."""
    need("licensecheck")
    found = run(["licensecheck", "--lines", "0", str(deb_tree / "share/doc/wordbench/copyright")]
                ).stdout.decode()
    print(found)
    for licence in ("Apache License 2.0", "BSD 3-Clause License", "University of Illinois/NCSA Open Source License",
                    "MIT License"):
        assert licence in found, f"licensecheck does not find the {licence}"


@pytest.mark.parametrize("package, version", linked_in(), ids=[package for package, _ in linked_in()])
def test_the_library_linked_in_is_named_with_its_version(package, version, linux_packages, deb_tree):
    """In the copyright file, with its holders; in Static-Built-Using; in
    the notices."""
    files = [paragraph for paragraph in copyright_of(deb_tree).all_files_paragraphs()
             if any(files.startswith(f"third-party/{package}_{version}/") for files in paragraph.files)]
    assert files and files[0].copyright.strip(), f"the copyright file has no paragraph of {package} {version}"
    static = [entry.strip() for entry in field(linux_packages.deb, "Static-Built-Using").split(",")]
    assert f"{package} (= {version})" in static, f"Static-Built-Using: {static}"
    notices = gzip.decompress((deb_tree / "share/doc/wordbench/THIRD-PARTY-NOTICES.txt.gz").read_bytes()).decode()
    assert f"Debian's source package {package}, version {version}." in notices


def folded(text):
    return " ".join(text.split())


def licence_names(expression):
    """The licence names of a licence expression, in order."""
    return [name for name in re.split(r"\s+(?:or|and)\s+|\s*,\s*|[()]", expression) if name.strip()]


def pinned_sources_of(package, linux_packages):
    """The unpacked sources of the pinned source package PACKAGE that the
    package was built from."""
    [library] = [pin.library for pin in pins().values() if pin.package == package]
    return pinned_sources(linux_packages.build, library)


def own_copyright(package, linux_packages):
    """The library's own copyright file, parsed: of a pinned one, in its
    sources in the third-party cache; of a header-only one, its -dev
    package's on this machine."""
    from debian.copyright import Copyright
    dev = {source: dev for dev, source in HEADER_PACKAGES.items()}
    if package in dev:
        path = f"/usr/share/doc/{dev[package]}/copyright"
    else:
        path = os.path.join(pinned_sources_of(package, linux_packages), "debian", "copyright")
    with open(path) as text:
        return Copyright(text, strict=False)


def licence_texts(parsed):
    return {paragraph.license.synopsis: folded(paragraph.license.text) for paragraph in parsed.all_license_paragraphs()}


@pytest.mark.parametrize("package, version", [library for library in linked_in() if library[0] != "wlroots"],
                         ids=[package for package, _ in linked_in() if package != "wlroots"])
def test_each_licence_text_of_a_library_is_the_one_its_own_copyright_file_gives(
        package, version, linux_packages, deb_tree):
    """Texts, not names: two libraries' BSD-3-clause differ in a clause,
    and each of its code is under its own."""
    ours = copyright_of(deb_tree)
    our_texts = licence_texts(ours)
    prefix = f"third-party/{package}_{version}/"
    ours_by_files = {tuple(files[len(prefix):] for files in paragraph.files): paragraph
                     for paragraph in ours.all_files_paragraphs() if paragraph.files[0].startswith(prefix)}
    own = own_copyright(package, linux_packages)
    own_texts = licence_texts(own)
    compared = 0
    for paragraph in own.all_files_paragraphs():
        if all(files.startswith("debian/") for files in paragraph.files):
            continue
        mine = ours_by_files.get(tuple(paragraph.files))
        assert mine is not None, f"no paragraph of {package}'s {' '.join(paragraph.files)}"
        for name, our_name in zip(licence_names(paragraph.license.synopsis), licence_names(mine.license.synopsis),
                                  strict=True):
            if name.strip() in own_texts:
                assert our_texts.get(our_name.strip()) == own_texts[name.strip()], \
                    f"{package}'s {' '.join(paragraph.files)}: {our_name} is not the text of its {name}"
                compared += 1
    assert compared, f"no licence text of {package} compared"


def test_the_data_control_code_is_under_the_licence_its_description_states(deb_tree, linux_packages):
    """The description's own <copyright>, which licensecheck reads as
    HPND-sell-variant, and not the Expat that Debian's copyright file of
    wlroots says of it."""
    need("licensecheck")
    package, version = next(library for library in linked_in() if library[0] == "wlroots")
    xml_name = "wlr-data-control-unstable-v1.xml"
    description = os.path.join(pinned_sources_of(package, linux_packages), "protocol", xml_name)
    found = run(["licensecheck", "--lines", "0", "--shortname-scheme=spdx", description]).stdout.decode()
    ours = copyright_of(deb_tree)
    paragraph = next(paragraph for paragraph in ours.all_files_paragraphs()
                     if paragraph.files == (f"third-party/{package}_{version}/protocol/{xml_name}",))
    name = paragraph.license.synopsis
    assert re.search(rf":\s*{re.escape(name)}\b", found), \
        f"licensecheck reads {found!r}; the copyright file says {name}"
    with open(description) as xml:
        notice = re.search(r"<copyright>(.*)</copyright>", xml.read(), re.DOTALL).group(1)
    permission = notice[notice.index("Permission"):]
    assert licence_texts(ours)[name] == folded(permission)
    assert {line.strip() for line in paragraph.copyright.splitlines()} == {"2018 Simon Ser", "2019 Ivan Molodetskikh"}


def test_the_desktop_entry_validates_and_starts_what_the_package_installs(deb_tree):
    entry = deb_tree / "share/applications" / f"{app_id()}.desktop"
    run(["desktop-file-validate", str(entry)], what="desktop-file-validate")
    lines = entry.read_text().splitlines()
    for key in ("Name=wordbench", "Exec=wordbench", "Icon=wordbench", "Terminal=false", "Type=Application"):
        assert key in lines
    assert any(re.fullmatch(r"Comment=.+", line) for line in lines), "no Comment"
    assert any(re.fullmatch(r"Categories=(.*;)?Development;.*", line) for line in lines), "not in Development"


@pytest.mark.parametrize("size", ICON_SIZES)
def test_the_icon_is_of_the_size_its_folder_says(size, deb_tree):
    icon = deb_tree / f"share/icons/hicolor/{size}x{size}/apps/wordbench.png"
    assert run(["identify", "-format", "%wx%h", str(icon)]).stdout.decode() == f"{size}x{size}"


def test_the_metainfo_validates_and_names_the_desktop_entry_and_the_release(deb_tree, linux_packages):
    need("appstreamcli")
    ident = app_id()
    metainfo = deb_tree / "share/metainfo" / f"{ident}.metainfo.xml"
    run(["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)], what="appstreamcli validate")
    text = metainfo.read_text()
    assert f"<id>{ident}</id>" in text
    assert f'<launchable type="desktop-id">{ident}.desktop</launchable>' in text
    release = datetime.datetime.fromtimestamp(commit_time(), datetime.timezone.utc).strftime("%Y-%m-%d")
    assert f'<release version="{linux_packages.version}" date="{release}"/>' in text


@pytest.mark.parametrize("page", ["wordbench.1.gz", "wordbench-bench.1.gz"])
def test_the_manual_page_reads_without_a_warning_and_is_dated_by_the_commit(page, deb_tree):
    path = deb_tree / "share/man/man1" / page
    roff = gzip.decompress(path.read_bytes()).decode()
    result = subprocess.run(["man", "--warnings", "-l", str(path)], env=dict(os.environ, MANWIDTH="80"),
                            capture_output=True, check=False)
    assert result.returncode == 0 and not result.stderr, result.stderr.decode()
    # scdoc dates the page by SOURCE_DATE_EPOCH, else by the day of the build.
    dated = re.search(r'^\.TH "[^"]*" "[^"]*" "([0-9-]+)"', roff, re.MULTILINE)
    commit_day = datetime.datetime.fromtimestamp(commit_time(), datetime.timezone.utc).strftime("%Y-%m-%d")
    assert dated is not None and dated.group(1) == commit_day, \
        f"{page} is dated {dated.group(1) if dated else 'nothing'}, the commit {commit_day}"


def test_the_changelog_starts_at_this_version(deb_tree, linux_packages):
    changelog = gzip.decompress((deb_tree / "share/doc/wordbench/changelog.gz").read_bytes())
    version = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"], input=changelog,
                             capture_output=True, check=True).stdout.decode().strip()
    assert version == linux_packages.version


# --- hardening

def objects_of(build):
    """Our object files, from the libraries and the programs."""
    found = []
    for folder, folders, names in os.walk(build):
        folders[:] = [name for name in folders if name != "_CPack_Packages" and name != "_deps"]
        if "/CMakeFiles/" in f"{folder}/":
            found += [os.path.join(folder, name) for name in names if name.endswith(".o")]
    return sorted(found)


def cet_marked(path):
    return "x86 feature: IBT, SHSTK" in run(["readelf", "-n", path]).stdout.decode()


def test_every_object_of_ours_is_built_with_control_flow_protection(linux_packages):
    """The linker marks a program only when every object in it is marked,
    the C library's start files included; where those are not (Debian 12),
    hardening-check cannot see it on the program, and it is checked here."""
    need("readelf")
    objects = objects_of(linux_packages.build)
    assert objects, f"no object files under {linux_packages.build}"
    unmarked = [os.path.relpath(path, linux_packages.build) for path in objects if not cet_marked(path)]
    assert not unmarked, f"objects without control-flow protection: {unmarked}"


@pytest.mark.parametrize("program", PROGRAMS)
def test_hardening_check_passes_the_program(program, deb_tree):
    """Two of hardening-check's tests cannot pass on every machine for
    reasons outside the program, and are then made otherwise:
    - control-flow protection, where the C library's start files are not
      marked: every object of ours is checked instead (above);
    - fortified functions, which it fails in a program where the compiler
      found no call it could check, only calls whose buffer size it cannot
      know: the window's only such calls are the memcpy that std::string
      inlines, which the compiler makes as its own builtin and never
      fortifies. A program whose unprotected functions are those alone
      passes."""
    need("hardening-check")
    binary = str(deb_tree / "bin" / program)
    report = run(["hardening-check", "--verbose", binary], check=False).stdout.decode()
    options = []
    start_files = run([os.environ.get("CXX", "c++"), "-print-file-name=Scrt1.o"]).stdout.decode().strip()
    if "Control flow integrity: no" in report and not cet_marked(start_files):
        print(f"note: {program}: not marked for control-flow protection, as the C library's start files "
              f"({start_files}) are not; the objects of ours are checked apart")
        options.append("--nocfprotection")
    if "Fortify Source functions: no, only unprotected functions found" in report:
        unprotected = set(re.findall(r"^\s*unprotected: (\S+)", report, re.MULTILINE))
        if unprotected <= {"memcpy", "memmove", "memset"}:
            print(f"note: {program}: only unfortifiable calls, the compiler's own: {sorted(unprotected)}")
            options.append("--nofortify")
    result = run(["hardening-check", *options, binary], check=False)
    assert result.returncode == 0, f"hardening-check {' '.join(options)} fails:\n{report}"


# --- the program from the package

def test_the_program_from_the_deb_shows_its_window_and_ends_when_it_is_closed(processes, deb_tree, installed_deb,
                                                                              shots):
    """Installed with apt where that is asked for (the package's files then
    in place), else as unpacked from the .deb."""
    if installed_deb is not None:
        version = run(["dpkg-query", "-W", "-f=${Version}", "wordbench"]).stdout.decode()
        assert version == installed_deb.version
        missing = [name for name in expected_files() if not os.path.isfile(f"/usr/{name}")]
        assert not missing, f"missing after installing the .deb: {missing}"
        program = "/usr/bin/wordbench"
    else:
        program = str(deb_tree / "bin" / "wordbench")
    shows_its_window_and_ends(linux_desk(processes, program, shots), "from-package-linux")
