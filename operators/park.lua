-- The built-in rule, and a parked car: once the car has had nothing to do
-- for 10 seconds, send it to the floor where the next passengers are likely
-- to come by the time of day (floor 0 in the morning, the middle of the
-- building at lunch, the upper floors in the evening, when they go home).
-- It asks to be called back when the 10 seconds are up, since nothing it
-- can see changes while the car stands idle. The rules' own idle return
-- takes an empty car to floor 0 after 5 seconds: the parking comes after
-- it, once in each idle stretch, and the rules take the car home again 5
-- seconds after it parked.

local parkAfter = 10    -- seconds of nothing to do
local idleSince = nil   -- when there was last something to do
local parked = false    -- in this idle stretch

local function parkingFloor(seconds)
  local hour = seconds // 3600 % 24
  if hour < 11 then return 0 end
  if hour < 14 then return 2 end
  return 4
end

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
  for floor = 0, 5 do
    if wanted[floor] and floor ~= state.car.serving then
      presses[#presses + 1] = floor
    end
  end
  if #state.waiting > 0 or #state.riders > 0 then
    idleSince, parked = nil, false
    return presses
  end
  if parked or #state.calls > 0 then
    return presses
  end
  idleSince = idleSince or state.seconds
  local left = parkAfter - (state.seconds - idleSince)
  if left > 0 then
    return presses, {wake = left}
  end
  parked = true
  local floor = parkingFloor(state.context.time)
  if state.car.position == floor then
    return presses
  end
  log("parked at " .. floor .. " after " .. parkAfter .. " s idle")
  return {floor}
end
