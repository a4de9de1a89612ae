-- dofile from a script: the data directories are searched, the chunk's
-- results come back, failures are Lua errors with the message.
local a, b, c = dofile("lua/lib.lua")
got = a .. "," .. b .. "," .. c
count = select("#", dofile("lua/lib.lua"))

local ok, err = pcall(dofile, "lua/absent.lua")
missing = tostring(ok) .. ":" .. err
ok, err = pcall(dofile, "lua/runtime.lua")
runtime = tostring(ok) .. ":" .. err
ok, err = pcall(dofile, "lua/syntax.lua")
syntax_ok = ok
syntax_err = err
ok, err = pcall(dofile)
noname = tostring(ok) .. ":" .. err
ok, err = pcall(dofile, {})
tablename = tostring(ok) .. ":" .. err
nothing = select("#", dofile("lua/init.lua"))
