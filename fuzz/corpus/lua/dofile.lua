-- The runner from inside: itself (the C stack ends the recursion), a
-- missing file, a name that is not a string.
depth = (depth or 0) + 1
if depth < 4 then pcall(dofile, "fuzz.lua") end
print(pcall(dofile, "absent.lua"))
print(pcall(dofile, {}))
print(pcall(dofile))
return depth, "result"
