"""A dispatcher that learns: tabular Q-learning on the up-peak pattern, in
plain numpy, then scored in the league against the built-in operator and
nearest.lua.

The agent does not press floors one by one: at each call it picks one of a
few macro-actions (ACTIONS) by a small discretised situation (situation()),
and learns which pays on up-peak. Training runs on elevator.Env; the
learned dispatcher, decide(state), works out the same observation from the
state dict (observation_of), so that it sees what the agent saw in training.

    PYTHONPATH=build/python /usr/bin/python3 examples/learn.py
    PYTHONPATH=build/python /usr/bin/python3 examples/learn.py --score-only learned.npz
"""

import argparse
import os
import sys
import time

import numpy as np

import elevator
from elevator.env import OBSERVATION

FLOORS = elevator.FLOORS
ACTIONS = ("builtin", "lobby", "hold", "nearest")
_AT = {name: i for i, name in enumerate(OBSERVATION)}


def observation_of(state):
    """The observation elevator.Env gives at this call, from the state dict."""
    out = np.zeros(len(OBSERVATION), dtype=np.float32)
    car = state["car"]
    out[_AT["car_position"]] = car["position"]
    out[_AT["car_direction"]] = {"up": 1, "down": -1}.get(car["direction"], 0)
    out[_AT["car_riders"]] = len(state["riders"])
    for passenger in state["waiting"]:
        floor = passenger["floor"]
        out[_AT["waiting_%d" % floor]] += 1
        at = _AT["oldest_wait_s_%d" % floor]
        out[at] = max(out[at], passenger["waited"])
    for destination in state["riders"]:
        out[_AT["riders_to_%d" % destination]] += 1
    for floor in state["calls"]:
        out[_AT["stop_%d" % floor]] = 1
    return out


def _bucket(value, edges):
    return int(np.searchsorted(edges, value, side="right"))


# The situation: where the car is (its nearest floor), which way it goes,
# how many ride, how many wait in the lobby and above it, how long the
# longest has waited, whether anything is on the stop list.
_SIZES = (FLOORS, 3, 4, 4, 3, 3, 2)
SITUATIONS = int(np.prod(_SIZES))


def situation(observation):
    o = observation
    waiting = o[_AT["waiting_0"]:_AT["waiting_0"] + FLOORS]
    stops = o[_AT["stop_0"]:_AT["stop_0"] + FLOORS]
    parts = (
        min(FLOORS - 1, int(round(float(o[_AT["car_position"]])))),
        int(o[_AT["car_direction"]]) + 1,
        _bucket(o[_AT["car_riders"]], [1, 4, 8]),
        _bucket(waiting[0], [1, 2, 3]),
        _bucket(waiting[1:].sum(), [1, 2]),
        _bucket(o[_AT["oldest_wait_s_0"]:_AT["oldest_wait_s_0"] + FLOORS].max(), [5, 15]),
        int(stops.sum() > 0),
    )
    return int(np.ravel_multi_index(parts, _SIZES))


def presses(state, action):
    """The floors a macro-action presses, in floor order (as Env.step presses
    an action's), never the floor the car serves now (pressed there, the
    rules send the car to floor 0 first)."""
    car = state["car"]
    wanted = [False] * FLOORS
    name = ACTIONS[action]
    if name == "hold" and (car["position"] != 0 or car["full"]):
        name = "builtin"  # a hold is only for gathering passengers in the lobby
    if name in ("builtin", "lobby"):
        # what the built-in operator presses: every rider's destination and,
        # while there is room, every floor where somebody waits
        for destination in state["riders"]:
            wanted[destination] = True
        if not car["full"]:
            for passenger in state["waiting"]:
                wanted[passenger["floor"]] = True
        if name == "lobby":
            wanted[0] = True
    elif name == "nearest" and not state["calls"]:
        # nearest.lua's rule: one call at a time, to the nearest business
        here = car["position"]
        floors = list(state["riders"])
        if not car["full"]:
            floors += [p["floor"] for p in state["waiting"]]
        floors = [f for f in floors if f != car["serving"]]
        if floors:
            wanted[min(floors, key=lambda f: (abs(f - here), f))] = True
    # "hold" presses nothing: the car stands in the lobby, or goes on to
    # what its stop list has
    return [f for f in range(FLOORS) if wanted[f] and f != car["serving"]]


def _pressed(floors):
    action = np.zeros(FLOORS, dtype=np.int8)
    action[floors] = 1
    return action


# A hold asks to be called again this soon, so that a car held is not left
# standing until something changes (in light traffic, a long time).
HOLD_WAKE_S = 1.0
# An action tried fewer times in a situation is not trusted there.
TRUSTED = 10
_BUILTIN = ACTIONS.index("builtin")
_HOLD = ACTIONS.index("hold")


def best(q, tried, here):
    """The best action of situation `here` among those tried often enough
    there; the built-in operator's where none was."""
    known = tried[here] >= TRUSTED
    if not known.any():
        return _BUILTIN
    return int(np.flatnonzero(known)[np.argmax(q[here][known])])


def policy(q, tried):
    """The learned dispatcher: at each call, the best trusted macro-action
    for the situation."""

    def decide(state):
        action = best(q, tried, situation(observation_of(state)))
        floors = presses(state, action)
        return (floors, {"wake": HOLD_WAKE_S}) if action == _HOLD else floors

    decide.__qualname__ = "decide"  # reports name it by its file alone
    return decide


def train(episodes, duration, seed, gamma=0.98, alpha=0.05, every=10, out=None):
    """Q-learning on up-peak episodes of `duration` seconds, episode e on
    the traffic seed `seed` + e, exploration drawn from numpy's generator
    of `seed`: the same arguments give the same table."""
    out = sys.stdout if out is None else out
    random = np.random.default_rng(seed)
    q = np.zeros((SITUATIONS, len(ACTIONS)))
    tried = np.zeros((SITUATIONS, len(ACTIONS)), dtype=np.int64)
    env = elevator.Env(traffic="up-peak", duration=duration)
    started = time.monotonic()
    waits = []
    for episode in range(episodes):
        # exploration from 0.2 down to 0.01 over the training
        epsilon = 0.2 * (0.01 / 0.2) ** (episode / max(1, episodes - 1))
        observation, _ = env.reset(seed=seed + episode)
        state = env.building.state()
        here = situation(observation)
        while True:
            if random.random() < epsilon:
                action = int(random.integers(len(ACTIONS)))
            else:
                action = int(np.argmax(q[here]))
            if action == _HOLD:
                env.building.wake(HOLD_WAKE_S)  # as decide's wake asks
            observation, reward, terminated, truncated, _ = env.step(
                _pressed(presses(state, action)))
            state = env.building.state()
            then = situation(observation)
            target = reward if terminated or truncated else reward + gamma * q[then].max()
            q[here, action] += alpha * (target - q[here, action])
            tried[here, action] += 1
            here = then
            if terminated or truncated:
                break
        waits.append(env.building.report()["wait_mean_s"] or 0.0)
        if (episode + 1) % every == 0 or episode + 1 == episodes:
            print("episode %4d  epsilon %.3f  mean wait %.2f s (last %d)  %.0f s" % (
                episode + 1, epsilon, np.mean(waits[-every:]), min(every, len(waits)),
                time.monotonic() - started), file=out, flush=True)
    return q, tried


def save(q, tried, path):
    """Writes the table to `path` through a file beside it, so that `path`
    is replaced only by a whole table."""
    partial = path + ".partial"
    with open(partial, "wb") as f:
        np.savez(f, q=q, tried=tried, actions=np.array(ACTIONS))
    os.replace(partial, path)


def load(path):
    with np.load(path) as saved:
        shape = (SITUATIONS, len(ACTIONS))
        if (tuple(saved["actions"]) != ACTIONS or saved["q"].shape != shape
                or saved["tried"].shape != shape):
            raise ValueError("%s is not a table of this example's actions and situations" % path)
        return saved["q"].copy(), saved["tried"].copy()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--episodes", type=int, default=150, help="training episodes (150)")
    parser.add_argument("--episode-duration", type=float, default=3600,
                        help="simulated seconds an episode (3600)")
    parser.add_argument("--seed", type=int, default=1,
                        help="seed of the exploration; episode e runs on traffic seed SEED + e (1)")
    parser.add_argument("--save", default="learned.npz", help="where the table goes (learned.npz)")
    parser.add_argument("--score-only", metavar="FILE", help="score the table in FILE, no training")
    parser.add_argument("--runs", type=int, default=None, help="the league's runs (its default, 10)")
    parser.add_argument("--duration", default=None,
                        help="the league's time a run, as the program's --duration takes it "
                             "(10m, 3600s; its default, 1h)")
    arguments = parser.parse_args(argv)

    if arguments.score_only:
        q, tried = load(arguments.score_only)
    else:
        q, tried = train(arguments.episodes, arguments.episode_duration, arguments.seed)
        save(q, tried, arguments.save)
        print("saved %s" % arguments.save, flush=True)
    seen = [here for here in range(SITUATIONS) if tried[here].sum() > 0]
    chosen = np.bincount([best(q, tried, here) for here in seen], minlength=len(ACTIONS))
    print("situations seen %d of %d; the action chosen in them: %s" % (
        len(seen), SITUATIONS, ", ".join("%s %d" % a for a in zip(ACTIONS, chosen))), flush=True)
    print(elevator.league(policy(q, tried), runs=arguments.runs, duration=arguments.duration,
                          format="table"), end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
