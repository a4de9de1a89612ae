-- What a script can reach: modules and files of the data directories only,
-- no native code, text chunks only.
req_mod = require("mod").name
req_again = require("mod").name
req_sub = require("pkg.sub").name
package.path = "./?.lua;/tmp/?.lua"
req_evil_ok, req_evil_err = pcall(require, "evil")

loadlib_type = type(package.loadlib)
searchers = #package.searchers
cpath = package.cpath

local bytecode = string.dump(function() return 1 end)
bc_fn, bc_err = load(bytecode)
bc_mode_fn = load(bytecode, "x", "b")
text_fn = load("return 40 + 2")
text_result = text_fn()
if loadstring then ls_fn = loadstring(bytecode) end

local lf = loadfile("lua/pkg/sub.lua")
lf_result = lf().name
lf_missing, lf_err = loadfile("lua/absent.lua")
lf_noname = pcall(loadfile)
local env = {}
loadfile("lua/mod.lua", "t", env)()
lf_env = env.mod_loads
