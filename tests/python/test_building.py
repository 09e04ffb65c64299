"""elevator.Building: the state a Lua script is handed, at the moments it
is called, and the figures of a batch's run, from a building driven from
Python a tick at a time."""

import json
import os
import tempfile
import unittest

import elevator
from common import ROOT, cli, cli_json, same_values
from examples.builtin import decide as builtin


def trace_of(*arguments):
    """The decision trace of a batch's run of a Lua script, line by line."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "trace.jsonl")
        cli("--batch", "--trace", path, *arguments)
        with open(path) as lines:
            return [json.loads(line) for line in lines]


def drive(building, decide, end):
    """Runs `building` to tick `end` with `decide` pressing at each call."""
    while building.ticks < end:
        state = building.until_call(limit=(end - building.ticks) / 30)
        if state is None:
            break
        building.press(*decide(state))
    if building.ticks < end:
        building.advance(end - building.ticks)


class StateAtEachCall(unittest.TestCase):
    # Each case: the traffic, a script, how long. The script's trace is what
    # Lua was handed at each call; the building, pressing what the script
    # returned (and waking when it asked), must stop at the same ticks and
    # hand over the same state.
    cases = [
        (["--traffic", "busy", "--seed", "5"], "operators/builtin.lua", "20m"),
        (["--traffic", "light", "--seed", "8"], "operators/park.lua", "1h"),
        (["--profile", "profiles/office-day.csv", "--seed", "3", "--warmup", "2m"],
         "operators/nearest.lua", "15m"),
    ]

    def test_the_same_calls_and_the_same_state_as_a_script(self):
        for traffic, script, duration in self.cases:
            with self.subTest(script=script):
                lines = trace_of(*traffic, "--operator", script, "--duration", duration)
                options = dict(zip([t.lstrip("-") for t in traffic[::2]], traffic[1::2]))
                seed = int(options.pop("seed"))
                building = elevator.Building(seed=seed, **{k: v for k, v in options.items()})
                for line in lines:
                    state = building.until_call()
                    self.assertIsNotNone(state, "no call where the script had call %d" %
                                         line["call"])
                    self.assertEqual(building.ticks, line["tick"], "call %d" % line["call"])
                    wrong = same_values(state, line["state"])
                    self.assertIsNone(wrong, "call %d: %s" % (line["call"], wrong))
                    building.press(*line["returned"])
                    if line["wake"] is not None:
                        building.wake(line["wake"])
                self.assertGreater(len(lines), 20)

    def test_numbers_are_of_the_kind_a_script_sees(self):
        # Lua tells an integer from a float; so does Python, and a state's
        # numbers are of the kind a script gets, whole or not.
        building = elevator.Building(traffic="busy", seed=4)
        state = None
        while state is None or not state["waiting"] or not state["riding"]:
            state = building.until_call()
            building.press(*builtin(state))
        kinds = [
            (state["tick"], int), (state["seconds"], float), (state["refused"], int),
            (state["car"]["position"], float), (state["car"]["floor"], int),
            (state["car"]["load"], int), (state["car"]["idle"], float),
            (state["waiting"][0]["since"], float), (state["waiting"][0]["number"], int),
            (state["waiting"][0]["walk"], float), (state["riding"][0]["boarded"], float),
            (state["context"]["rate"], float), (state["context"]["time"], float),
            (state["constants"]["ticks"], int), (state["constants"]["floor"], float),
        ]
        for i, (value, kind) in enumerate(kinds):
            self.assertIs(type(value), kind, "field %d: %r" % (i, value))


class ReportSoFar(unittest.TestCase):
    def test_a_run_driven_from_python_has_the_batch_runs_figures(self):
        for traffic, warmup in [("busy", None), ("up-peak", "10m")]:
            with self.subTest(traffic=traffic, warmup=warmup):
                building = elevator.Building(traffic=traffic, seed=9, warmup=warmup)
                drive(building, builtin, (600 if warmup else 0) * 30 + 3600 * 30)
                asked = ["--batch", "--traffic", traffic, "--seed", "9", "--duration", "1h",
                         "--format", "json"] + (["--warmup", warmup] if warmup else [])
                self.assertEqual(building.report(), cli_json(*asked)["per_run"][0])


class Handling(unittest.TestCase):
    def test_a_passenger_added_waits_where_it_was_put(self):
        building = elevator.Building(traffic="off")
        building.until_call()
        building.add_passenger(2, 5)
        state = building.until_call()  # its coming is a moment
        self.assertEqual([(w["floor"], w["destination"]) for w in state["waiting"]], [(2, 5)])
        self.assertEqual([e["kind"] for e in state["events"]], ["appeared"])

    def test_a_press_at_a_call_is_on_the_stop_list_at_the_next(self):
        building = elevator.Building(traffic="off")
        building.until_call()
        self.assertEqual(building.ticks, 0)
        building.press(3, 1)
        state = building.until_call()
        self.assertEqual((building.ticks, state["calls"]), (1, [3, 1]))

    def test_advance_runs_whole_ticks_from_a_call_held(self):
        building = elevator.Building(traffic="busy")
        building.until_call()
        building.advance(5)
        self.assertEqual(building.ticks, 5)
        building.advance(0)
        self.assertEqual(building.ticks, 5)

    def test_a_wake_calls_again_when_nothing_changes(self):
        building = elevator.Building(traffic="off")
        building.until_call()
        building.wake(2)
        building.until_call()
        self.assertEqual(building.ticks, 60)

    def test_what_a_building_refuses(self):
        cases = [
            (lambda: elevator.Building(traffic="rush"), ValueError, "--traffic"),
            (lambda: elevator.Building(profile="no/such.csv"), ValueError, "no/such.csv"),
            (lambda: elevator.Building().press(6), ValueError, "a floor 0-5"),
            (lambda: elevator.Building().press(True), TypeError, "a floor 0-5"),
            (lambda: elevator.Building().press("3"), TypeError, "a floor 0-5"),
            (lambda: elevator.Building().add_passenger(0, -1), ValueError, "destination"),
            (lambda: elevator.Building().advance(-1), ValueError, "ticks"),
            (lambda: elevator.Building().wake(0), ValueError, "wake"),
        ]
        for i, (make, error, words) in enumerate(cases):
            with self.subTest(case=i):
                with self.assertRaises(error) as raised:
                    make()
                self.assertIn(words, str(raised.exception))


class FromTheClone(unittest.TestCase):
    def test_the_package_imports_from_the_clones_root(self):
        import subprocess
        import sys
        environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        done = subprocess.run([sys.executable, "-c", "import elevator; print(elevator.__file__)"],
                              cwd=ROOT, env=environment, capture_output=True, text=True,
                              timeout=60, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), os.path.join(ROOT, "elevator", "__init__.py"))


if __name__ == "__main__":
    unittest.main()
