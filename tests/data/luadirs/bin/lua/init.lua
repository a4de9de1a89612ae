-- The binary directory's copy; the project directory has another one.
where = "bin"
