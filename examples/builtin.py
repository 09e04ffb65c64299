"""The built-in operator's rule as a Python dispatcher, a port of
operators/builtin.lua: press the call button of every rider's destination
and, while the car has room, of every floor where somebody waits; but not
the floor the car is serving now, which the rules hold it at anyway. It
gives the built-in operator's figures exactly.

    import elevator
    from examples.builtin import decide
    elevator.run(decide, traffic="up-peak", runs=10)
"""

FLOORS = range(6)


def decide(state):
    wanted = [False] * 6
    for destination in state["riders"]:
        wanted[destination] = True
    car = state["car"]
    if not car["full"]:
        for passenger in state["waiting"]:
            wanted[passenger["floor"]] = True
    serving = car["serving"]
    # In the built-in one's order: the stop list keeps it.
    return [floor for floor in FLOORS if wanted[floor] and floor != serving]
