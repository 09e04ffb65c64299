"""An environment for learning agents: the building as an episode of a
traffic pattern or a profile, with the interface Gymnasium's tools expect
(reset and step), with or without Gymnasium installed.

A step presses the call buttons the action names and runs to the next
moment a script would be called. docs/python.md lists the observation
field by field and the rewards.
"""

import numpy as np

from . import Building, FLOORS, TICKS_PER_SECOND

try:
    import gymnasium
except ImportError:  # the environment needs none of it
    gymnasium = None

# The observation, one number each, in this order.
OBSERVATION = (
    ["car_position", "car_direction", "car_riders"]
    + ["waiting_%d" % f for f in range(FLOORS)]
    + ["oldest_wait_s_%d" % f for f in range(FLOORS)]
    + ["riders_to_%d" % f for f in range(FLOORS)]
    + ["stop_%d" % f for f in range(FLOORS)]
)
_SIZE = len(OBSERVATION)
_CAPACITY = 8
_WAITING_LIMIT = 20

_LOW = np.zeros(_SIZE, dtype=np.float32)
_LOW[1] = -1


def _high(seconds):
    """The observation's bounds in an episode of `seconds`: nobody waits longer."""
    return np.concatenate([
        [FLOORS - 1, 1, _CAPACITY],
        np.full(FLOORS, _WAITING_LIMIT), np.full(FLOORS, seconds),
        np.full(FLOORS, _CAPACITY), np.ones(FLOORS),
    ]).astype(np.float32)


class _Box:
    """Gymnasium's Box, as far as an agent needs it, where it is not installed."""

    def __init__(self, low, high):
        self.low, self.high = low, high
        self.shape, self.dtype = low.shape, low.dtype
        self._random = np.random.default_rng()

    def seed(self, seed=None):
        self._random = np.random.default_rng(seed)

    def contains(self, x):
        x = np.asarray(x)
        return x.shape == self.shape and bool(np.all(x >= self.low) and np.all(x <= self.high))

    def sample(self):
        return self._random.uniform(self.low, self.high).astype(self.dtype)


class _MultiBinary:
    """Gymnasium's MultiBinary, where it is not installed."""

    def __init__(self, n):
        self.n, self.shape, self.dtype = n, (n,), np.int8
        self._random = np.random.default_rng()

    def seed(self, seed=None):
        self._random = np.random.default_rng(seed)

    def contains(self, x):
        x = np.asarray(x)
        return x.shape == self.shape and bool(np.all((x == 0) | (x == 1)))

    def sample(self):
        return self._random.integers(0, 2, size=self.n, dtype=self.dtype)


def _spaces(seconds):
    high = _high(seconds)
    if gymnasium is not None:
        return (gymnasium.spaces.Box(_LOW, high, dtype=np.float32),
                gymnasium.spaces.MultiBinary(FLOORS))
    return _Box(_LOW, high), _MultiBinary(FLOORS)


def _measure(building, reward):
    """What the reward measures, as a function of nothing, for `building`."""
    rules = building._rules
    if callable(reward):
        return lambda: float(reward(building))
    if reward == "wait":
        return lambda: rules.waited_seconds
    if reward == "energy":
        return lambda: rules.floors_travelled
    return lambda: building.report()["wait_p95_s"] or 0.0


_REWARDS = ("wait", "p95", "energy")


class Env(gymnasium.Env if gymnasium is not None else object):
    """The building as an episode: `duration` seconds (after `warmup`) of
    `traffic` at `rate`, or of a `profile`. The action names the call
    buttons to press (six 0 or 1, floor by floor, pressed in floor order);
    a step runs to the next call. The reward is minus what `reward`
    measures, since the last step:
      "wait"   passenger-seconds of waiting (the default),
      "p95"    the 95th percentile of the waits so far (its change: the
               episode's rewards add up to minus the last),
      "energy" floors the car travelled,
    or a function of your own that measures the building so far,
    measure(building) -> float, whose growth is the reward's loss."""

    metadata = {"render_modes": []}
    render_mode = None

    def __init__(self, traffic="up-peak", rate=None, profile=None, duration=3600, warmup=0,
                 reward="wait", seed=None):
        if not callable(reward) and reward not in _REWARDS:
            raise ValueError("reward is one of %s or a function, not %r" % (_REWARDS, reward))
        self.observation_space, self.action_space = _spaces(warmup + duration)
        self._settings = dict(traffic=traffic, rate=rate, profile=profile, warmup=warmup)
        self._end = int(round((warmup + duration) * TICKS_PER_SECOND))
        self._reward = reward
        self._seed = seed
        self._episodes = 0
        self._observation = np.zeros(_SIZE, dtype=np.float32)
        self.building = None

    def _observe(self):
        self.building._rules.observe(self._observation)
        return self._observation.copy()

    def _info(self):
        return {"tick": self.building.ticks, "calls": self.building.calls}

    def reset(self, seed=None, options=None):
        """A fresh building: of `seed`, or of the seed given at creation
        plus the episodes so far (the program's default seed first)."""
        if gymnasium is not None:
            super().reset(seed=seed)
        if seed is None:
            base = 20261221 if self._seed is None else self._seed
            seed = base + self._episodes
        self._episodes += 1
        self.building = Building(seed=seed, **self._settings)
        self.building._rules.until_call(self._end)
        self._measured = _measure(self.building, self._reward)
        self._before = self._measured()
        return self._observe(), self._info()

    def step(self, action):
        rules = self.building._rules
        # One call into the rules: the presses, the ticks to the next call
        # (or the episode's end), the observation.
        rules.step(action, self._end - rules.ticks, self._observation)
        now = self._measured()
        reward = self._before - now
        self._before = now
        return (self._observation.copy(), reward, False, rules.ticks >= self._end,
                {"tick": rules.ticks, "calls": rules.calls})

    def close(self):
        self.building = None


if gymnasium is not None:
    gymnasium.register(id="elevator/Building-v0", entry_point="elevator.env:Env")
