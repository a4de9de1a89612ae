local s = string.rep("ab", 100, ",")
local t = {}
for w in s:gmatch("[^,]+") do t[#t + 1] = w:upper() end
assert(#table.concat(t) == 200)
print(("%q"):format("a\0b\n"), s:find("b,a", 1, true), s:sub(-3), s:byte(1, 4))
print(string.format("%5.2f %x %s", 3.14159, 255, tostring(nil)))
