local t = setmetatable({}, {__index = function(_, k) return k * 2 end,
  __newindex = function(t, k, v) rawset(t, k, v + 1) end, __len = function() return 42 end})
t[1] = 1
assert(t[1] == 2 and t[5] == 10 and #t == 42)
local a = {5, 3, 8, 1}
table.sort(a, function(x, y) return x > y end)
print(table.unpack(a))
table.insert(a, 1, 0) table.remove(a)
print(next({}), rawlen(a), rawequal(a, a))
