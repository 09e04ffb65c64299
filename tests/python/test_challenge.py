"""elevator.challenge: a challenge missed is an answer (status 1 on the
command line, with its report), a dispatcher that fails is an error."""

import contextlib
import io
import os
import tempfile
import unittest
from unittest import mock

import elevator


def _presses_nothing(state):
    return []


def _presses_a_floor_too_high(state):
    return [9]


class ChallengeTest(unittest.TestCase):
    def setUp(self):
        # the best stars are kept here, not in the user's own scores
        state = tempfile.TemporaryDirectory()
        self.addCleanup(state.cleanup)
        patched = mock.patch.dict(os.environ, {"XDG_STATE_HOME": state.name})
        patched.start()
        self.addCleanup(patched.stop)

    def test_a_missed_challenge_gives_its_stars(self):
        with contextlib.redirect_stderr(io.StringIO()):  # the best stars' line
            document = elevator.challenge("first-ride", _presses_nothing)
        self.assertFalse(document["passed"])
        self.assertEqual(document["stars"], 0)

    def test_a_dispatcher_that_fails_is_an_error(self):
        with self.assertRaisesRegex(elevator.Error, r"returned 9, not a floor 0-5") as raised:
            elevator.challenge("first-ride", _presses_a_floor_too_high)
        self.assertEqual(raised.exception.status, 1)


if __name__ == "__main__":
    unittest.main()
