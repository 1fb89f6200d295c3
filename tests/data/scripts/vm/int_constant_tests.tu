extends SceneTree

# Comparisons of a local with an int literal that steer a branch: ints at,
# below and above the literal, the lowest and highest ints, floats, bools,
# a local that changes type between rounds, a jump into the middle of a
# test (a loop's condition), and the refusals.

func steer(x):
	var taken = []
	if x < 2:
		taken.append("lt")
	if x <= 2:
		taken.append("le")
	if x > 2:
		taken.append("gt")
	if x >= 2:
		taken.append("ge")
	if x == 2:
		taken.append("eq")
	if x != 2:
		taken.append("ne")
	if not x > 2:
		taken.append("not gt")
	return taken

func count_down(n):
	var steps = 0
	while n > 0:
		n -= 1
		steps += 1
	return steps

func fib(n):
	if n < 2:
		return n
	return fib(n - 1) + fib(n - 2)

func _init():
	quit()
	for x in [1, 2, 3, -5, 9223372036854775807, -9223372036854775807 - 1, 1.5, 2.0, 2.5, true, false]:
		print(x, " ", steer(x))
	print(count_down(5), " ", count_down(0), " ", count_down(-3), " ", count_down(2.5))
	print(fib(15))
	var v = 0
	for k in range(5):
		if v < 3:
			v += 1
		else:
			v = 2.5
	print(v)
	var s = "text"
	if s < 2:
		print("unreached")
	print("after text")
	var n = null
	if n >= 2:
		print("unreached")
	print("after null")
	var a = [1]
	if a == 2:
		print("unreached")
	print("after array ", a != 2)
	print("end")
