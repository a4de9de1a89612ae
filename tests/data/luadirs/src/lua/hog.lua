-- Asks for far more memory than a script may have.
hog_started = true
local t = {}
for i = 1, 100000 do t[i] = string.rep("x", 65536) .. i end
hog_finished = true
