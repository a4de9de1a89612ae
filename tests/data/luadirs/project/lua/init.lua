where = "project"
