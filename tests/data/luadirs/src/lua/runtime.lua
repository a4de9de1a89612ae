before_error = true
error("boom", 0)
