-- The standard libraries the host opens, and the two it leaves out.
assert(type(_G) == "table" and type(print) == "function")
assert(type(package.path) == "string" and type(require) == "function")
assert(type(coroutine.create) == "function")
assert(type(table.concat) == "function")
assert(string.format("%03d", 7) == "007")
assert(bit32.band(12, 10) == 8)
assert(math.floor(2.5) == 2)
assert(type(debug.traceback) == "function")
assert(io == nil and os == nil)
libs_ok = true
