-- Presses the floors of a set keyed by names, in the order pairs gives them.
local names = {}
for i = 1, 40 do names["passenger" .. i] = i % 6 end
function decide(s)
  local presses = {}
  for name, floor in pairs(names) do
    presses[#presses + 1] = floor
    if #presses == 2 then break end
  end
  log(next(names))
  return presses
end
