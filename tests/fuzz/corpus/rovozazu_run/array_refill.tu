var held = [1, 2]
func run():
	var rows = []
	var a = [0, "s"]
	for i in range(4):
		a = [a[0] + i, "s%d" % [i]]
		if i % 2:
			rows.append(a)
	a = [a, 1]
	var b = [Reference.new(), 1]
	b = [2, 3]
	held = [held[1], held[0]]
	return [rows, a, b, held]
