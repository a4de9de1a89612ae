-- The libraries the host opens, and the two it leaves out.
assert(type(coroutine.create) == "function" and type(table.concat) == "function")
assert(string.format("%03d", 7) == "007" and bit32.band(12, 10) == 8)
assert(io == nil and os == nil)
return math.floor(2.5), debug.traceback("x")
