-- The built-in operator's rule, written as a script: press the call button
-- of every rider's destination and, while the car has room, of every floor
-- where somebody waits; but not the floor the car is serving now, which the
-- rules hold it at anyway (pressed there, the car would first head for 0).
-- It gives the built-in operator's figures exactly.

function decide(state)
  local wanted = {}
  for _, destination in ipairs(state.riders) do
    wanted[destination] = true
  end
  if not state.car.full then
    for _, passenger in ipairs(state.waiting) do
      wanted[passenger.floor] = true
    end
  end
  local presses = {}
  for floor = 0, 5 do  -- in the built-in one's order: the stop list keeps it
    if wanted[floor] and floor ~= state.car.serving then
      presses[#presses + 1] = floor
    end
  end
  return presses
end
