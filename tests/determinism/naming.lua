-- Errors that name tables: the message names each by its place.
local seen = {}
function decide(s)
  seen[#seen + 1] = {}
  if s.tick > 2000 then
    error("stopped at " .. tostring(seen[#seen]) .. " of " .. tostring(seen))
  end
  print(seen[1], decide)
  return {}
end
