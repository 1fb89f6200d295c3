func forever():
	while true:
		pass
func deep(n):
	return deep(n + 1)
func run():
	deep(0)
