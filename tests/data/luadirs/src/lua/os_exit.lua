os.exit(3)
reached = true
