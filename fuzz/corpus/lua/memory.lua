-- Ends only through the memory budget.
local t = {}
local s = string.rep("x", 1024 * 1024)
while true do t[#t + 1] = s .. #t end
