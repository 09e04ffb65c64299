-- The built-in rule, and one idea more for the morning peak: when nobody
-- rides and nobody waits above the ground floor, send the car home to 0,
-- where the next passengers will come in.

function decide(state)
  local wanted = {}
  for _, destination in ipairs(state.riders) do
    wanted[destination] = true
  end
  local waitingAbove = false
  if not state.car.full then
    for _, passenger in ipairs(state.waiting) do
      wanted[passenger.floor] = true
      waitingAbove = waitingAbove or passenger.floor > 0
    end
  end
  if #state.riders == 0 and not waitingAbove and #state.calls == 0 and state.car.floor ~= 0 then
    wanted[0] = true
  end
  local presses = {}
  for floor = 0, 5 do
    if wanted[floor] and floor ~= state.car.serving then
      presses[#presses + 1] = floor
    end
  end
  return presses
end
