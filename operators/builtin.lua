-- The built-in operator's rule, written as a script: press the call button
-- of every rider's destination and, while the car has room, of every floor
-- where somebody waits; but not the floor the car is serving now, which the
-- rules hold it at anyway (pressed there, the car would first head for 0).
-- It gives the built-in operator's figures exactly.

-- Kept from call to call and cleared: two new tables a call would cost the
-- allocator and the collector more than the rule itself.
local wanted = {false, false, false, false, false, false}  -- floors 0-5, at 1-6
local presses = {}

function decide(state)
  for i = 1, 6 do
    wanted[i] = false
  end
  local riders = state.riders
  for i = 1, #riders do
    wanted[riders[i] + 1] = true
  end
  local car = state.car
  if not car.full then
    local waiting = state.waiting
    for i = 1, #waiting do
      wanted[waiting[i].floor + 1] = true
    end
  end
  local count = 0
  local serving = car.serving
  for floor = 0, 5 do  -- in the built-in one's order: the stop list keeps it
    if wanted[floor + 1] and floor ~= serving then
      count = count + 1
      presses[count] = floor
    end
  end
  for i = #presses, count + 1, -1 do
    presses[i] = nil
  end
  return presses
end
