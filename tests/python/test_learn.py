"""The learning example (examples/learn.py): a tiny training saves a table
that loads back, the same seed trains the same table, and the learned
dispatcher sees in a state dict what the agent saw in the environment's
observation."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

import numpy as np

import elevator

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "examples"))
import learn  # noqa: E402


def _trained(seed, path):
    q, tried = learn.train(episodes=2, duration=120, seed=seed, out=io.StringIO())
    learn.save(q, tried, path)
    return learn.load(path)


class LearnTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_a_seed_trains_the_same_table_and_it_is_saved_whole(self):
        q, tried = _trained(7, self.path("a.npz"))
        self.assertGreater(tried.sum(), 0, "the training tried nothing")
        self.assertGreater(np.count_nonzero(q), 0, "the training learned nothing")
        again, tried_again = _trained(7, self.path("b.npz"))
        np.testing.assert_array_equal(again, q)
        np.testing.assert_array_equal(tried_again, tried)
        other, _ = _trained(8, self.path("c.npz"))
        self.assertFalse(np.array_equal(other, q), "the seed changed nothing")
        self.assertEqual(sorted(os.listdir(self.folder)), ["a.npz", "b.npz", "c.npz"])

    def test_a_table_of_other_actions_is_refused(self):
        with open(self.path("other.npz"), "wb") as f:
            np.savez(f, q=np.zeros((learn.SITUATIONS, 2)), tried=np.zeros((learn.SITUATIONS, 2)),
                     actions=np.array(["a", "b"]))
        with self.assertRaisesRegex(ValueError, "not a table"):
            learn.load(self.path("other.npz"))

    def test_the_dispatcher_sees_the_observation_and_answers_floors(self):
        # A table that trusts every action and prefers each somewhere.
        shape = (learn.SITUATIONS, len(learn.ACTIONS))
        q = np.random.default_rng(3).normal(size=shape)
        decide = learn.policy(q, np.full(shape, learn.TRUSTED))
        env = elevator.Env(traffic="up-peak", duration=300, seed=11)
        observation, _ = env.reset()
        taken = set()
        truncated = False
        while not truncated:
            state = env.building.state()
            np.testing.assert_allclose(learn.observation_of(state), observation, atol=1e-4)
            action = int(np.argmax(q[learn.situation(observation)]))
            taken.add(action)
            answer = decide(state)
            floors = learn.presses(state, action)
            if action == learn.ACTIONS.index("hold"):  # asked again soon
                self.assertEqual(answer, (floors, {"wake": learn.HOLD_WAKE_S}))
            else:
                self.assertEqual(answer, floors)
            self.assertTrue(all(isinstance(f, int) and 0 <= f < elevator.FLOORS for f in floors),
                            answer)
            self.assertNotIn(state["car"]["serving"], floors)
            observation, _, _, truncated, _ = env.step(learn._pressed(floors))
        self.assertEqual(taken, set(range(len(learn.ACTIONS))))

    def test_the_script_trains_saves_and_scores_in_the_league(self):
        saved = self.path("learned.npz")
        league = ["--runs", "1", "--duration", "1m"]
        for arguments in (["--episodes", "1", "--episode-duration", "60", "--save", saved],
                          ["--score-only", saved]):
            with self.subTest(arguments=arguments):
                printed = io.StringIO()
                with contextlib.redirect_stdout(printed):
                    self.assertEqual(learn.main(arguments + league), 0)
                self.assertIn("League: learn.py against builtin and nearest.lua", printed.getvalue())
                self.assertRegex(printed.getvalue(), r"\nup-peak +100\.00 ")
                self.assertTrue(os.path.exists(saved))


if __name__ == "__main__":
    unittest.main()
