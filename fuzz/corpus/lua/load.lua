local f = load("return 1 + ...")
assert(f(2) == 3)
print(load("syntax error here"))
local env = {}
load("y = 5", "chunk", "t", env)()
assert(env.y == 5 and y == nil)
return load(function() return nil end)
