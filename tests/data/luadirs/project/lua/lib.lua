-- Only the project directory holds this one; it is found through dofile.
lib_runs = (lib_runs or 0) + 1
return "lib", 2, 3
