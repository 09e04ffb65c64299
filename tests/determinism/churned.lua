-- A table churned by deletes and inserts, walked after each call.
local churn = {}
local n = 0
function decide(s)
  for i = 1, 20 do
    n = n + 1
    churn["k" .. n] = n % 6
    churn[{}] = (n + 1) % 6
    churn["k" .. (n - 15)] = nil
  end
  local presses = {}
  for key, floor in pairs(churn) do
    presses[#presses + 1] = floor
    if #presses == 2 then break end
  end
  return presses
end
