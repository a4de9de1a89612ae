dofile("lua/absent.lua")
reached = true
