var x = "open
func 