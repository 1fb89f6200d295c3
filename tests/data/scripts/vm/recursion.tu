extends SceneTree

# Recursion up to the call limit (the corpus's project sets 100 calls) and
# past it: one report, the deepest call gives null and the callers go on.

func depth(n, limit):
	if n >= limit:
		return n
	return depth(n + 1, limit)

func down(n):
	return down(n + 1)

func mutual_a(n):
	return mutual_b(n + 1)

func mutual_b(n):
	return mutual_a(n + 1)

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	# _init itself is one call, so 99 more fit.
	print(depth(1, 99))
	print(depth(1, 100))
	print("start")
	down(0)
	print("survived")
	print(mutual_a(0))
	print("survived again")
