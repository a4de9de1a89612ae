-- Ends only through the instruction budget.
local n = 0
while true do
  n = n + 1
  pcall(function() for i = 1, 1e9 do end end)
end
