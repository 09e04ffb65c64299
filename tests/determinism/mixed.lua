-- Keys of every kind, the library's own functions among them.
local keys = {[print] = 1, [math.floor] = 2, [string.find] = 3, [true] = 4, [2.5] = 5,
              ["x"] = 0, [{}] = 1, [pairs] = 2, [next] = 3, [ipairs] = 4}
keys[ipairs({})] = 5
function decide(s)
  local presses = {}
  for key, floor in pairs(keys) do
    presses[#presses + 1] = floor
    if #presses == 3 then break end
  end
  log(tostring(print), tostring(next(keys)))
  return presses
end
