"""The program that test_rank_sum_reference.py asks for its figures."""

import pytest


def pytest_addoption(parser):
    parser.getgroup("wordbench rank sum").addoption("--probe", help="the rank_sum_probe program")


@pytest.fixture(scope="session")
def probe(request):
    program = request.config.getoption("probe")
    if not program:
        raise pytest.UsageError("--probe is needed")
    return program
