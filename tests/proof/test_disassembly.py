"""What the disassembly shows, read from the objects of every build: every
routine a button times is a function of its own, the sign test keeps its
branch, the power is computed by pow and converted to the mask inline, and
(GCC and Clang) the routines and the loops start on 64-byte boundaries."""

import re

import pytest

from harness.binaries import callees, code_sections, conditional_branches, functions, routine_code
from harness.expected import EXPECTED

# What a compiler may make of a power of 2 in place of pow, and the rounding
# helpers the conversion to the mask must not call.
STAND_INS = re.compile(r"_*(ldexp|exp2|exp10|scalbl?n|powi|powidf2|nearbyint|l?l?rint|l?l?round|roundeven"
                       r"|trunc|floor|ceil)[fl]?")


def code_of(objdump, library, routine):
    code = routine_code(objdump, library, routine)
    assert code is not None, f"{routine} not found in {library}"
    return code


# Every routine a button times, as tests/form1.json names them.
ROUTINES = [routine for button in EXPECTED.buttons for routine in button.routines]


@pytest.mark.parametrize("routine", ROUTINES)
def test_each_timed_routine_is_a_function_of_its_own(objdump, wordops, routine):
    """The loops call it, so it must be there, not only inlined."""
    code_of(objdump, wordops, routine)


def test_the_sign_test_keeps_its_branch(objdump, wordops):
    """MakeWordBySignTest, as the optimiser left it, still makes its
    comparison and conditional branch. Its two arms compute the same value,
    so a compiler would merge them if it could."""
    code = code_of(objdump, wordops, "MakeWordBySignTest")
    assert conditional_branches(code), f"MakeWordBySignTest has no conditional branch:\n{code}"
    print(f"MakeWordBySignTest branches: {conditional_branches(code)[0].strip()}")


# BitSetByPower, as the optimiser left it, calls the library's general power
# function, pow, and no cheaper stand-in for it nor any rounding helper: the
# conversion to the mask is inline.

def test_the_power_is_computed_by_pow(objdump, wordops):
    code = code_of(objdump, wordops, "BitSetByPower")
    called = callees(code)
    print(f"BitSetByPower calls: {' '.join(sorted(called)) or 'nothing'}")
    assert "pow" in called, f"BitSetByPower does not call pow:\n{code}"


def test_the_power_has_no_stand_in(objdump, wordops):
    code = code_of(objdump, wordops, "BitSetByPower")
    stand_ins = sorted(name for name in callees(code) if STAND_INS.fullmatch(name))
    assert not stand_ins, f"BitSetByPower calls a stand-in for pow or a rounding helper:\n{code}"


def pytest_generate_tests(metafunc):
    if "library" in metafunc.fixturenames:
        libraries = metafunc.config.getoption("library")
        metafunc.parametrize("library", libraries, ids=[library.rsplit("/", 1)[-1] for library in libraries])


# Every function in the code sections of each library starts on a 64-byte
# boundary, and the sections are placed on one. Where a short timed loop falls
# across the processor's fetch blocks changes its speed, so the routines and
# the loops must lie the same way in the window, the benchmark and the proof.

def test_the_code_sections_are_aligned(objdump, library):
    misaligned = [f"{name} (aligned to {alignment})" for name, alignment in code_sections(objdump, library)
                  if alignment < 64]
    assert not misaligned, f"{library}: code sections not on a 64-byte boundary"


def test_the_functions_are_aligned(objdump, library):
    found = functions(objdump, library)
    assert found, f"no functions in {library}"
    off = [name for address, name in found if address % 64]
    assert not off, f"{library}: functions not on a 64-byte boundary"
    print(f"{library}: {len(found)} functions, each on a 64-byte boundary")
