local f = io.open("/etc/hostname")
reached = true
