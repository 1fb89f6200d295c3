func fib(n):
	return n if n < 2 else fib(n - 1) + fib(n - 2)
func run():
	var a = [3, 1, 2]
	a.sort()
	var d = {"k": fib(12)}
	for i in range(10):
		d[str(i)] = i * 2.5
	return "%s %d" % [a, d.size()]
