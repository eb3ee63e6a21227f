"""The Windows binary test_exe.py checks, and what is asked of it beyond the
checks every Windows binary of the project passes."""

import pytest

from harness.binaries import WindowsProgram


def pytest_addoption(parser):
    group = parser.getgroup("wordbench Windows binary")
    group.addoption("--objdump", help="MinGW-w64's objdump")
    group.addoption("--windres", help="MinGW-w64's resource compiler")
    group.addoption("--exe", help="the Windows binary")
    group.addoption("--kind", choices=("GUI", "console"), help="it is a 64-bit Windows program of KIND")
    group.addoption("--stripped", action="store_true", help="it carries no symbol table")
    group.addoption("--max-bytes", type=int, help="it is at most MAX_BYTES long")
    group.addoption("--resources", metavar="VERSION",
                    help="it carries the manifest, the icon and a version resource of VERSION")


@pytest.fixture(scope="session")
def program(request):
    config = request.config
    for name in ("objdump", "windres", "exe"):
        if not config.getoption(name):
            raise pytest.UsageError(f"--{name} is needed")
    return WindowsProgram(config.getoption("objdump"), config.getoption("windres"), config.getoption("exe"))


@pytest.fixture
def asked(request):
    """The value of the option that asks for this check; the check is skipped
    when it is not asked for."""
    def option(name):
        value = request.config.getoption(name)
        if not value:
            pytest.skip(f"--{name.replace('_', '-')} not asked for")
        return value
    return option
