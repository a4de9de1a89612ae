-- Never ends by itself, and catches what errors it can.
spin_started = true
while true do pcall(function() while true do end end) end
