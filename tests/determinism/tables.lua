-- Tables and functions as keys: pairs walks them by where they are.
local keys = {}
for i = 1, 30 do keys[{}] = i % 6 end
for i = 1, 30 do keys[function() return i end] = (i + 3) % 6 end
function decide(s)
  local presses = {}
  for key, floor in pairs(keys) do
    presses[#presses + 1] = floor
    if #presses == 2 then break end
  end
  log(tostring(next(keys)), string.format("%p", next(keys)))
  return presses
end
