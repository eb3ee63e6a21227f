"""The one check of a Windows binary, for the Windows tests and the package
check alike. Always: it imports only DLLs of the system (none of the C++
runtime's, and not winmm), and it is hardened as Visual C++ marks its
programs. On request (conftest.py): it is a 64-bit Windows program of a
kind, carries no symbol table, stays within a size, and carries the
manifest, the icon and a version resource."""

import os
import re

import pytest

from harness.binaries import HARDENING, SYSTEM_DLLS


def test_it_imports_only_system_dlls(program):
    dlls = program.imports()
    assert dlls, f"{program.name}: no imports found"
    assert "winmm.dll" not in [dll.lower() for dll in dlls], \
        f"{program.name}: a static import of winmm.dll: a planted copy would be loaded"
    foreign = [dll for dll in dlls if not SYSTEM_DLLS.fullmatch(dll)]
    assert not foreign, f"{program.name} imports DLLs that are not part of the system"
    print(f"{program.name} imports only system DLLs: {' '.join(dlls)}")


@pytest.mark.parametrize("mark", HARDENING)
def test_it_is_hardened(program, mark):
    assert mark in program.marks(), f"{program.name} is not marked {mark}"


def test_it_is_a_64_bit_windows_program_of_its_kind(program, asked):
    kind = asked("kind")
    description = program.description()
    assert description.startswith(f"PE32+ executable ({kind}) x86-64"), \
        f"{program.name} is not a 64-bit Windows {kind} program"
    print(f"{program.name}: {description}")


def test_it_carries_no_symbol_table(program, asked):
    asked("stripped")
    assert "no symbols" in program.symbols(), f"{program.name} still carries its symbol table"


def test_it_stays_within_its_size(program, asked):
    limit = asked("max_bytes")
    size = os.path.getsize(program.exe)
    assert size <= limit, f"{program.name}: bytes"
    print(f"{program.name}: {size} bytes (limit {limit})")


# What the resources must hold, as the resource compiler writes them out, for
# the VERSION asked for.
RESOURCES = [
    ("an application manifest", lambda version: r"^1 24 "),
    ("a manifest that asks for Common Controls 6", lambda version: r"Microsoft\.Windows\.Common-Controls"),
    ("a manifest that declares per-monitor DPI awareness", lambda version: r"PerMonitorV2"),
    ("an icon", lambda version: r"RT_GROUP_ICON"),
    ("the file version", lambda version: "FILEVERSION {}, {}, {}, 0".format(*(version.split(".") + ["0"])[:3])),
    ("the FileVersion string", lambda version: rf'VALUE "FileVersion", "{re.escape(version)}"'),
    ("the ProductVersion string", lambda version: rf'VALUE "ProductVersion", "{re.escape(version)}"'),
]


@pytest.mark.parametrize("what, pattern", RESOURCES, ids=[what for what, _ in RESOURCES])
def test_its_resources(program, asked, what, pattern):
    version = asked("resources")
    assert re.search(pattern(version), program.resources(), re.MULTILINE), \
        f"{program.name} carries no {what} ({pattern(version)!r})"
