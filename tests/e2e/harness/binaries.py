"""What the build's binaries say of themselves, read with the toolchain's own
tools (GNU objdump, nm, windres, file): the code of a routine as the
optimiser left it, where the code lies, and what a Windows program imports,
how it is marked and what resources it carries."""

import functools
import os
import re

from .processes import run


def _text(command, what):
    return run(command, what=what, seconds=120).stdout.decode(errors="replace").replace("\r", "")


def routine_code(objdump, library, routine):
    """The optimised code of WordOps::ROUTINE in LIBRARY (GNU objdump
    syntax), each call's relocation under its instruction, so that the names
    of the functions it calls show; None when LIBRARY has no such routine."""
    listing = _text([objdump, "-dr", "--no-show-raw-insn", "-C", library], f"disassembling {library}")
    start = f"<WordOps::{routine}("
    body = None
    for line in listing.splitlines():
        if body is None:
            if start in line and re.match(r"[0-9a-f]+ <", line):
                body = []
        elif not line:
            break
        else:
            body.append(line)
    return "\n".join(body) if body is not None else None


def conditional_branches(code):
    """The conditional jumps in CODE."""
    return re.findall(r"\tj(?:a|ae|b|be|e|ne|g|ge|l|le|s|ns|o|no)\b.*", code)


def callees(code):
    """The functions CODE calls or jumps to, by the relocation under each call
    or jump: "pow-0x4" (ELF), "pow" (COFF), "__imp_pow" (a DLL import) are
    all pow."""
    found = set()
    lines = code.splitlines()
    for branch, relocation in zip(lines, lines[1:]):
        if re.search(r"\t(call|jmp)", branch) and re.search(r"(R_X86_64_|IMAGE_REL_)", relocation):
            symbol = re.sub(r"[-+]0x[0-9a-f]+$", "", relocation.split()[-1])
            found.add(symbol.removeprefix("__imp_"))
    return found


def code_sections(objdump, library):
    """(name, alignment in bytes) of each section of LIBRARY whose code the
    timed loops run: the compiler's cold parts (.cold symbols in
    .text.unlikely) run only on paths no loop takes."""
    sections = []
    for line in _text([objdump, "-h", library], f"reading the sections of {library}").splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[1].startswith(".text") and "unlikely" not in fields[1] \
                and fields[-1].startswith("2**"):
            sections.append((fields[1], 2 ** int(fields[-1][3:])))
    return sections


def functions(objdump, library):
    """(address, name) of each function in the code of LIBRARY, cold parts aside."""
    found = []
    for line in _text([objdump, "-d", library], f"disassembling {library}").splitlines():
        match = re.fullmatch(r"([0-9a-f]+) (<[^>]*>):", line)
        if match and ".cold" not in line:
            found.append((int(match.group(1), 16), match.group(2)))
    return found


# --- Windows programs

# The DLLs a self-contained Windows program may import: the system's (shell32,
# for the command line in UTF-16, is one of the known DLLs, always loaded from
# the system folder). Not winmm, which the program loads from the system
# folder at run time: a static import would let a copy next to the program be
# loaded.
SYSTEM_DLLS = re.compile(r"(kernel32|user32|gdi32|comctl32|advapi32|shell32|msvcrt|ucrtbase|api-ms-win-.*)\.dll",
                         re.IGNORECASE)
# How Visual C++ marks its programs: ASLR with high entropy, DEP, terminal-server aware.
HARDENING = ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVICE_AWARE")


class WindowsProgram:
    """EXE as MinGW's OBJDUMP and WINDRES read it."""

    def __init__(self, objdump, windres, exe):
        self.objdump = objdump
        self.windres = windres
        self.exe = exe
        self.name = os.path.basename(exe)
        self.header = _text([objdump, "-p", exe], f"reading the header of {self.name}")

    def imports(self):
        return re.findall(r"^\s*DLL Name: (\S+)", self.header, re.MULTILINE)

    def marks(self):
        """The DLL characteristics the header lists, one a line."""
        return {line.lstrip() for line in self.header.splitlines()}

    def description(self):
        return _text(["file", "-b", self.exe], f"describing {self.name}").strip()

    def symbols(self):
        """What nm says of the symbol table: the nm beside the configured
        objdump reads the same files."""
        result = run([self.objdump.removesuffix("objdump") + "nm", self.exe], check=False,
                     what=f"listing the symbols of {self.name}")
        return (result.stdout + result.stderr).decode(errors="replace")

    @functools.cache
    def resources(self):
        """The resources turned back into text by the resource compiler:
        Explorer shows the version and the icon from them."""
        return _text([self.windres, "-i", self.exe, "-O", "rc"], f"reading the resources of {self.name}")
