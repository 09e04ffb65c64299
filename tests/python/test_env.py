"""elevator.Env: the building as an episode for a learning agent, the same
building as the batch's."""

import unittest

import numpy as np

import elevator
from elevator.env import OBSERVATION
from common import cli_json
from examples.builtin import decide as builtin


def presses_of(floors):
    action = np.zeros(6, dtype=np.int8)
    action[list(floors)] = 1
    return action


class SameBuilding(unittest.TestCase):
    def test_driven_by_the_built_in_rule_it_gives_the_batchs_figures(self):
        # The rule presses in floor order, as an action does.
        env = elevator.Env(traffic="up-peak", duration=3600)
        env.reset(seed=11)
        truncated = False
        while not truncated:
            _, _, terminated, truncated, _ = env.step(presses_of(builtin(env.building.state())))
            self.assertFalse(terminated)
        theirs = cli_json("--batch", "--traffic", "up-peak", "--seed", "11", "--duration", "1h",
                          "--format", "json")
        self.assertEqual(env.building.ticks, 3600 * 30)
        self.assertEqual(env.building.report(), theirs["per_run"][0])

    def test_a_random_agents_actions_replayed_give_the_same_episode(self):
        def episode(actions=None):
            env = elevator.Env(traffic="busy", duration=900)
            observations, rewards = [env.reset(seed=5)[0]], []
            chosen = []
            random = np.random.default_rng(3)
            truncated = False
            while not truncated:
                action = random.integers(0, 2, 6) if actions is None else actions[len(chosen)]
                chosen.append(action)
                observation, reward, _, truncated, _ = env.step(action)
                observations.append(observation)
                rewards.append(reward)
            return chosen, np.array(observations), rewards

        actions, observations, rewards = episode()
        _, again, rewards_again = episode(actions)
        self.assertGreater(len(actions), 100)
        np.testing.assert_array_equal(observations, again)
        self.assertEqual(rewards, rewards_again)


class Observation(unittest.TestCase):
    def test_each_field_says_what_the_state_says(self):
        env = elevator.Env(traffic="busy", duration=1800)
        observation, _ = env.reset(seed=2)
        checked = 0
        for _ in range(400):
            state = env.building.state()
            at = {name: observation[i] for i, name in enumerate(OBSERVATION)}
            self.assertAlmostEqual(at["car_position"], state["car"]["position"], places=5)
            self.assertEqual(at["car_direction"],
                             {"up": 1, "down": -1, "none": 0}[state["car"]["direction"]])
            self.assertEqual(at["car_riders"], len(state["riders"]))
            for floor in range(6):
                waiting = [w for w in state["waiting"] if w["floor"] == floor]
                self.assertEqual(at["waiting_%d" % floor], len(waiting))
                self.assertAlmostEqual(at["oldest_wait_s_%d" % floor],
                                       max([w["waited"] for w in waiting], default=0), places=4)
                self.assertEqual(at["riders_to_%d" % floor], state["riders"].count(floor))
                self.assertEqual(at["stop_%d" % floor], 1 if floor in state["calls"] else 0)
            checked += bool(state["waiting"]) and bool(state["riders"])
            self.assertTrue(env.observation_space.contains(observation))
            observation, _, _, truncated, _ = env.step(presses_of(builtin(state)))
            if truncated:
                break
        self.assertGreater(checked, 20)


class Rewards(unittest.TestCase):
    def test_each_reward_adds_up_to_minus_what_it_measures(self):
        cases = [
            ("wait", lambda b: b.waited_seconds),
            ("energy", lambda b: b.floors_travelled),
            ("p95", lambda b: b.report()["wait_p95_s"] or 0.0),
            (lambda b: 2 * b.calls, lambda b: 2 * b.calls),
        ]
        for reward, measure in cases:
            with self.subTest(reward=reward):
                env = elevator.Env(traffic="lunch", duration=600, reward=reward)
                env.reset(seed=4)
                start = measure(env.building)
                total, truncated = 0.0, False
                while not truncated:
                    _, r, _, truncated, _ = env.step(presses_of(builtin(env.building.state())))
                    total += r
                self.assertGreater(measure(env.building), 0)
                self.assertAlmostEqual(total, start - measure(env.building), places=6)

    def test_an_unknown_reward_is_refused(self):
        with self.assertRaises(ValueError):
            elevator.Env(reward="speed")


class Interface(unittest.TestCase):
    def test_reset_and_step_as_the_fields_tools_expect(self):
        env = elevator.Env(traffic="busy", duration=60, seed=8)
        observation, info = env.reset()
        self.assertEqual(observation.shape, env.observation_space.shape)
        self.assertEqual(observation.dtype, np.float32)
        self.assertIsInstance(info, dict)
        step = env.step(env.action_space.sample())
        self.assertEqual(len(step), 5)
        self.assertIsInstance(step[1], float)
        # With no seed, the next episode is the next seed's.
        second, _ = env.reset()
        first, _ = elevator.Env(traffic="busy", duration=60, seed=9).reset()
        np.testing.assert_array_equal(second, first)
        with self.assertRaises(ValueError):
            env.step([1, 0])

    def test_gymnasiums_own_checker_passes_it(self):
        try:
            import gymnasium
            from gymnasium.utils.env_checker import check_env
        except ImportError:
            self.skipTest("Gymnasium is not installed")
        env = gymnasium.make("elevator/Building-v0", traffic="busy", duration=120)
        check_env(env.unwrapped)


class TimeKeptTest(unittest.TestCase):
    def test_until_call_runs_its_limit_and_no_tick_more(self):
        for held in (True, False):
            with self.subTest(held=held):
                building = elevator.Building(traffic="off")
                self.assertIsNotNone(building.until_call())  # the first call, at tick 0
                if not held:
                    building.advance(1)
                before = building.ticks
                self.assertIsNone(building.until_call(limit=2))
                self.assertEqual(building.ticks - before, 2 * elevator.TICKS_PER_SECOND)

    def test_an_episode_is_its_duration(self):
        for traffic, duration in (("off", 10), ("up-peak", 60)):
            with self.subTest(traffic=traffic):
                env = elevator.Env(traffic=traffic, duration=duration, seed=3)
                env.reset()
                truncated = False
                while not truncated:
                    _, _, _, truncated, info = env.step(np.ones(6, dtype=np.int8))
                self.assertEqual(info["tick"], duration * elevator.TICKS_PER_SECOND)


class RefusedTest(unittest.TestCase):
    def test_a_building_refused_says_why_as_an_error_does(self):
        with self.assertRaisesRegex(ValueError, r"^--traffic: rush is not one of "):
            elevator.Building(traffic="rush")
        with self.assertRaisesRegex(elevator.Error, r"^--traffic: rush is not one of "):
            elevator.run("builtin", traffic="rush")


if __name__ == "__main__":
    unittest.main()
