"""Python dispatchers scored as the program scores its own: the same
documents as the command line, the same figures as the built-in operator
for its port, and a failure told as a script's is."""

import json
import os
import re
import tempfile
import unittest

import elevator
from common import ROOT, cli, cli_json, without_script
from examples.builtin import decide as builtin

HERE = os.path.relpath(__file__, ROOT) if not os.path.relpath(__file__, ROOT).startswith("..") \
    else __file__


def as_lua(text):
    """A document of the port's with its names as builtin.lua's are."""
    return text.replace("examples/builtin.py", "operators/builtin.lua") \
               .replace("builtin.py", "builtin.lua")


# The rule of operators/park.lua, in Python: it asks to be woken.
class Park:
    def __init__(self):
        self.idle_since, self.parked = None, False

    def __call__(self, state):
        wanted = set(state["riders"])
        if not state["car"]["full"]:
            wanted |= {w["floor"] for w in state["waiting"]}
        presses = [f for f in range(6) if f in wanted and f != state["car"]["serving"]]
        if state["waiting"] or state["riders"]:
            self.idle_since, self.parked = None, False
            return presses
        if self.parked or state["calls"]:
            return presses
        if self.idle_since is None:
            self.idle_since = state["seconds"]
        left = 10 - (state["seconds"] - self.idle_since)
        if left > 0:
            return presses, {"wake": left}
        self.parked = True
        hour = state["context"]["time"] // 3600 % 24
        floor = 0 if hour < 11 else 2 if hour < 14 else 4
        return [] if state["car"]["position"] == floor else [floor]




class SameFigures(unittest.TestCase):
    def test_the_port_gives_the_built_in_operators_document(self):
        for traffic in [["up-peak"], ["profile", "profiles/office-day.csv"]]:
            with self.subTest(traffic=traffic):
                options = dict(runs=3, seed=7, duration="1h")
                asked = ["--batch", "--format", "json", "--runs", "3", "--seed", "7",
                         "--duration", "1h"]
                if traffic[0] == "profile":
                    options["profile"] = traffic[1]
                    asked += ["--profile", traffic[1]]
                else:
                    options["traffic"] = traffic[0]
                    asked += ["--traffic", traffic[0]]
                ours = elevator.run(builtin, **options)
                self.assertEqual(ours["operator_script"], "examples/builtin.py")
                self.assertEqual(without_script(ours), without_script(cli_json(*asked)))

    def test_a_dispatcher_that_wakes_gives_the_scripts_figures(self):
        # A class: each run has one of its own, as each run of a script has
        # a fresh state; so the runs on four threads are the runs on one.
        for jobs in (1, 4):
            with self.subTest(jobs=jobs):
                ours = elevator.run(Park, traffic="light", runs=4, seed=3, duration="2h",
                                    jobs=jobs)
                theirs = cli_json("--batch", "--format", "json", "--operator",
                                  "operators/park.lua", "--traffic", "light", "--runs", "4",
                                  "--seed", "3", "--duration", "2h")
                self.assertEqual(ours["per_run"], theirs["per_run"])

    def test_its_trace_is_the_scripts_line_for_line(self):
        # What it was handed, what it pressed and what that changed: the
        # trace of builtin.lua's calls, byte for byte.
        with tempfile.TemporaryDirectory() as folder:
            ours, theirs = os.path.join(folder, "py.jsonl"), os.path.join(folder, "lua.jsonl")
            elevator.run(builtin, traffic="busy", runs=2, duration="15m", jobs=2, trace=ours)
            cli("--batch", "--traffic", "busy", "--runs", "2", "--duration", "15m",
                "--operator", "operators/builtin.lua", "--trace", theirs)
            with open(ours, "rb") as a, open(theirs, "rb") as b:
                ours, theirs = a.read(), b.read()
        self.assertGreater(ours.count(b"\n"), 1000)
        self.assertEqual(ours, theirs)

    def test_the_documents_are_the_same_for_any_number_of_threads(self):
        one = elevator.run(builtin, traffic="busy", runs=4, duration="30m", jobs=1, format="csv")
        four = elevator.run(builtin, traffic="busy", runs=4, duration="30m", jobs=4, format="csv")
        self.assertEqual(one, four)
        one = elevator.league(builtin, runs=2, duration="20m", jobs=1, format="csv")
        three = elevator.league(builtin, runs=2, duration="20m", jobs=3, format="csv")
        self.assertEqual(one, three)


class Naming(unittest.TestCase):
    def test_two_functions_of_one_name_are_two_operators(self):
        # Both are "<lambda>" of this file: each side is its own all the same.
        c = elevator.compare(lambda s: builtin(s), lambda s: [], traffic="busy", runs=2,
                             duration="10m")
        delivered = c["comparison"]["delivered"]
        self.assertGreater(delivered["first_mean"], 0)
        self.assertEqual(delivered["second_mean"], 0)

    def test_a_league_against_another_python_dispatcher_plays_it(self):
        def nothing(state):
            return []
        league = elevator.league(builtin, against=nothing, runs=1, duration="5m")
        self.assertEqual(league["others"], ["builtin", "test_dispatchers.py:Naming."
                         "test_a_league_against_another_python_dispatcher_plays_it.<locals>."
                         "nothing"])
        self.assertNotIn("left_out", league)


class Interrupts(unittest.TestCase):
    def test_a_ctrl_c_stops_the_runs_and_leaves_pythons_own_after(self):
        import signal
        import threading
        import time
        threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
        with self.assertRaises(KeyboardInterrupt):
            elevator.run(builtin, traffic="busy", runs=40, duration="24h", jobs=2)
        # The next command runs to its end: the Ctrl-C was the last one's.
        self.assertEqual(len(elevator.run(builtin, runs=2, duration="5m")["per_run"]), 2)
        # And a Ctrl-C is Python's again.
        with self.assertRaises(KeyboardInterrupt):
            os.kill(os.getpid(), signal.SIGINT)
            time.sleep(5)


class FromThreads(unittest.TestCase):
    def test_runs_asked_from_two_threads_at_once_keep_their_own_documents(self):
        import threading
        asked = [("busy", builtin), ("lunch", "builtin"), ("up-peak", builtin), ("light", "none")]
        alone = [elevator.run(d, traffic=t, runs=2, duration="10m", format="csv")
                 for t, d in asked]
        together = [None] * len(asked)

        def one(i):
            t, d = asked[i]
            together[i] = elevator.run(d, traffic=t, runs=2, duration="10m", jobs=2,
                                       format="csv")

        threads = [threading.Thread(target=one, args=(i,)) for i in range(len(asked))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(together, alone)


class SameDocuments(unittest.TestCase):
    # Each: the module's call and the command line's arguments for the same
    # thing, builtin.lua in place of its port.
    cases = [
        ("compare", lambda: elevator.compare(builtin, "builtin", traffic="lunch", runs=3,
                                             duration="30m", format="csv"),
         ["--batch", "--format", "csv", "--operator", "operators/builtin.lua", "--compare",
          "builtin", "--traffic", "lunch", "--runs", "3", "--duration", "30m"]),
        ("league", lambda: elevator.league(builtin, runs=2, duration="20m"),
         ["--batch", "--league", "--format", "json", "--operator", "operators/builtin.lua",
          "--runs", "2", "--duration", "20m"]),
        ("challenge", lambda: elevator.challenge("first-ride", builtin),
         ["--batch", "--challenge", "first-ride", "--format", "json", "--operator",
          "operators/builtin.lua"]),
    ]

    def setUp(self):
        # A challenge keeps its best scores where the user's state is.
        self.state = tempfile.TemporaryDirectory()
        self.kept = os.environ.get("XDG_STATE_HOME")
        os.environ["XDG_STATE_HOME"] = self.state.name

    def tearDown(self):
        if self.kept is None:
            del os.environ["XDG_STATE_HOME"]
        else:
            os.environ["XDG_STATE_HOME"] = self.kept
        self.state.cleanup()

    def test_each_is_the_command_lines_document(self):
        for name, ours, theirs in self.cases:
            with self.subTest(name):
                document = ours()
                text = document if isinstance(document, str) else json.dumps(document)
                expected = cli(*theirs)
                if not isinstance(document, str):
                    expected = json.dumps(json.loads(expected))
                self.assertEqual(as_lua(text), expected)


class Failures(unittest.TestCase):
    def fails(self, decide, **options):
        with self.assertRaises(elevator.Error) as raised:
            elevator.run(decide, traffic="busy", runs=2, seed=7, duration="10m", **options)
        return raised.exception

    def test_what_it_raises_is_told_with_its_file_and_line(self):
        def decide(state):
            if state["waiting"]:
                return [1 / 0]
            return []
        line = decide.__code__.co_firstlineno + 2
        error = self.fails(decide)
        self.assertEqual(error.status, 1)
        self.assertRegex(str(error), r"^%s:%d: ZeroDivisionError: division by zero "
                         r"\(run seed 7, at 00:00:\d\d\)$" % (re.escape(HERE), line))

    def test_a_value_that_is_no_floor_is_told_as_a_scripts(self):
        cases = [
            (9, "returned 9, not a floor 0-5"),
            ("3", "returned '3', not a floor 0-5"),
            (True, "returned True, not a floor 0-5"),
            (2.5, "returned 2.5, not a floor 0-5"),
            (-1, "returned -1, not a floor 0-5"),
            (6, "returned 6, not a floor 0-5"),
            (6.0, "returned 6.0, not a floor 0-5"),
        ]
        for value, words in cases:
            with self.subTest(value=value):
                def decide(state, value=value):
                    return [value]
                error = self.fails(decide)
                self.assertEqual(str(error), "%s:%d:%s decide(state) %s (run seed 7, at 00:00:00)"
                                 % (HERE, decide.__code__.co_firstlineno, "", words))

    def test_what_is_no_list_of_floors_or_no_wake(self):
        cases = [
            ({"floor": 1}, "returned a dict, not a list of floors"),
            (7, "returned an int, not a list of floors"),
            ("12", "returned a str, not a list of floors"),
            ([1] * 65, "returned more than 64 floors"),
            (([1], {"wake": 0}), "returned a wake of 0, not a number of seconds above 0 and at "
                                 "most 86400"),
            (([1], {"wake": "5"}), "returned a wake of '5', not a number of seconds above 0 "
                                   "and at most 86400"),
            (([1], {"wake": 90000}), "returned a wake of 90000, not a number of seconds above 0 "
                                     "and at most 86400"),
        ]
        for value, words in cases:
            with self.subTest(value=value):
                def decide(state, value=value):
                    return value
                self.assertIn("decide(state) " + words, str(self.fails(decide)))

    def test_what_is_at_the_edge_is_taken_as_a_script_takes_it(self):
        # 64 floors, a floor as a whole float, a wake of a day: the script's limits.
        cases = [[0] * 64, [5.0, 0], ([5], {"wake": 86400}), ([0, 5], {"wake": 0.001})]
        for value in cases:
            with self.subTest(value=value):
                def decide(state, value=value):
                    return value
                report = elevator.run(decide, traffic="busy", runs=1, duration="10m")
                self.assertEqual(len(report["per_run"]), 1)

    def test_a_wrong_option_is_the_command_lines_refusal(self):
        with self.assertRaises(elevator.Error) as raised:
            elevator.run(builtin, duration="0s")
        self.assertEqual(raised.exception.status, 2)
        self.assertIn("--duration", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
