"""What a Python dispatcher and the environment cost, side by side with
what they stand beside: a busy day with the Python port of builtin.lua
against builtin.lua itself (and the built-in operator), and a step of the
environment beyond the rules' own work for the same ticks.

usage: PYTHONPATH=BUILD/python python3 bench/python_bench.py [REPEATS]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import numpy as np  # noqa: E402

import elevator  # noqa: E402
from examples.builtin import decide as port  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 3


def best(work):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return min(times), result


print("== a busy day, one run on one thread (best of %d)" % repeats)
day = dict(traffic="busy", runs=1, duration="24h", jobs=1)
lua_time, lua = best(lambda: elevator.run(os.path.join(ROOT, "operators/builtin.lua"), **day))
port_time, ported = best(lambda: elevator.run(port, **day))
builtin_time, builtin = best(lambda: elevator.run("builtin", **day))
same = ported["per_run"] == lua["per_run"] == builtin["per_run"]
print("  built-in operator      %6.3f s" % builtin_time)
print("  operators/builtin.lua  %6.3f s" % lua_time)
print("  examples/builtin.py    %6.3f s  (%.2f times builtin.lua)" % (port_time,
                                                                    port_time / lua_time))
print("  the same figures: %s" % ("yes" if same else "NO"))

print("== a step of the environment, beyond the rules' own work (best of %d)" % repeats)
hours = 8
ticks = hours * 3600 * elevator.TICKS_PER_SECOND


def episode():
    """An episode driven by the port of the built-in rule, its calls kept."""
    env = elevator.Env(traffic="busy", duration=hours * 3600)
    env.reset(seed=1)
    calls, truncated = [], False
    action = np.zeros(6, dtype=np.int8)
    while not truncated:
        floors = port(env.building.state())
        calls.append((env.building.ticks, floors))
        action[:] = 0
        action[floors] = 1
        truncated = env.step(action)[3]
    return calls, env.building.report()


def steps_alone(actions):
    """The same actions, stepped with nothing else."""
    env = elevator.Env(traffic="busy", duration=hours * 3600)
    env.reset(seed=1)
    for action in actions:
        env.step(action)
    return env.building.report()


def rules_alone(calls):
    """The same calls in one go in the rules, no Python between them."""
    building = elevator.Building(traffic="busy", seed=1)
    played = building._rules.replay(calls, ticks)
    return played, building.report()


calls, env_report = episode()
actions = []
for _, floors in calls:
    action = np.zeros(6, dtype=np.int8)
    action[floors] = 1
    actions.append(action)
# The presses in floor order, as the actions press them.
ordered = [(tick, sorted(floors)) for tick, floors in calls]
env_time, stepped = best(lambda: steps_alone(actions))
rules_time, (played, rules_report) = best(lambda: rules_alone(ordered))
steps = len(actions)
print("  %d h of busy traffic, the built-in rule's presses: %d steps" % (hours, steps))
print("  the rules alone, the same calls in one go  %6.3f s" % rules_time)
print("  the environment's steps                    %6.3f s" % env_time)
print("  beyond the rules: %.2f us a step" % ((env_time - rules_time) / steps * 1e6))
same_building = played and stepped == rules_report == env_report
print("  the same building: %s" % ("yes" if same_building else "NO"))
sys.exit(0 if same and same_building else 1)
