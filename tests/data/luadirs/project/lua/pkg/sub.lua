return {name = "pkg.sub"}
