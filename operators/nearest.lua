-- One call at a time, to the nearest floor where somebody has business: a
-- rider's destination or a waiting passenger (while the car has room). Only
-- when the stop list is empty does it press again, so the car never sweeps.

local function distance(a, b)
  return math.abs(a - b)
end

function decide(state)
  if #state.calls > 0 then
    return {}
  end
  local here = state.car.position
  local best
  local function consider(floor)
    if floor ~= state.car.serving and (best == nil or distance(floor, here) < distance(best, here)) then
      best = floor
    end
  end
  for _, destination in ipairs(state.riders) do
    consider(destination)
  end
  if not state.car.full then
    for _, passenger in ipairs(state.waiting) do
      consider(passenger.floor)
    end
  end
  return { best }  -- an empty list when nobody has business
end
