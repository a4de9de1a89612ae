-- A module for require, found in the project directory.
mod_loads = (mod_loads or 0) + 1
return {name = "mod"}
