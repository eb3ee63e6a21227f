"""The third-party sources the companion is built from, as
cmake/third-party-pins.txt pins them: for the checks of what the build
fetched and of what the programs and packages say they carry."""

import os
from typing import NamedTuple

PINS_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "cmake", "third-party-pins.txt")


class Pin(NamedTuple):
    library: str
    package: str    # the Debian source package
    version: str    # its version, Debian's
    sha256: str     # of the version's .dsc
    use: str = "linked"     # or "protocol": only a protocol description taken

    @property
    def upstream_version(self):
        """The library's own version: without epoch and Debian revision."""
        return self.version.split(":", 1)[-1].rsplit("-", 1)[0]


def pins():
    """Every pin, by library."""
    found = {}
    with open(PINS_FILE) as lines:
        for line in lines:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                found[fields[0]] = Pin(*fields)
    return found
