extends SceneTree

# Static functions: called on the class, on an instance and from each other.

class Maths:
	extends Reference
	static func sq(x):
		return x * x
	static func sum_of_squares(a, b):
		return sq(a) + sq(b)
	func instance_uses_static():
		return sq(3)

static func fact(n):
	return 1 if n <= 1 else n * fact(n - 1)

static func pair(a, b = 2):
	return [a, b]

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	print(fact(10), " ", pair(1), " ", pair(1, 3))
	print(Maths.sq(4), " ", Maths.sum_of_squares(3, 4), " ", Maths.new().instance_uses_static(), " ", Maths.new().sq(5))
	print(Maths.sq(4, 5))
	print("done")
