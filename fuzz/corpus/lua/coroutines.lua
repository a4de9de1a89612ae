local co = coroutine.wrap(function(a)
  for i = 1, 3 do a = coroutine.yield(a + i) end
  return "done"
end)
local x = co(1)
x = co(x) x = co(x)
local gen = coroutine.create(function() error("inside") end)
print(coroutine.resume(gen))
print(coroutine.status(gen))
