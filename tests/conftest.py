"""What every pytest run under tests/ shares: the harness's own checks are
plain asserts, which pytest rewrites to show the values compared, as it does
for the tests'."""

import pytest

pytest.register_assert_rewrite("harness")
