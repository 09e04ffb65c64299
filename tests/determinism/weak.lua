-- Weak tables, whose entries go when the collector runs.
local cache = setmetatable({}, {__mode = "k"})
local kept = {}
function decide(s)
  for i = 1, 50 do
    local key = {}
    cache[key] = i % 6
    if i % 7 == 0 then kept[#kept + 1] = key end
  end
  local presses = {}
  for key, floor in pairs(cache) do
    presses[#presses + 1] = floor
    if #presses == 2 then break end
  end
  return presses
end
