extends Node

# What compiled script code does, as a running game sees it: members and
# their setters and getters, short-circuit logic, loops, matches, defaults
# and write-back of changed components of values.
var calls = []
var watched = 1 setget set_watched, get_watched
var vec = Vector2(1, 2)
var box = {"inner": {"v": Vector2(0, 0)}}

func set_watched(v):
	calls.append("set")
	watched = v

func get_watched():
	calls.append("get")
	return watched

func side(value):
	calls.append("side")
	return value

func defaults(a, b = 1, c = 2):
	return [a, b, c]

func nothing():
	return

func compile(source):
	var s = ROVozazu.new()
	s.source_code = source
	return s.reload()

func _ready():
	calls = []
	var bare = watched
	watched = 3
	print("bare member read and write skip the getter and setter = ", calls, " ", bare)
	calls = []
	var through = self.watched
	self.watched = 4
	print("self.member runs the getter and setter = ", calls, " ", through)
	calls = []
	var and_result = false and side(true)
	var or_result = 5 or side(1)
	print("and stops at false, or yields a bool = ", and_result, " ", or_result, " ", calls)
	print("defaults = ", defaults(0), " ", defaults(0, 5), " ", defaults(0, 5, 6))
	print("a return without a value = ", nothing())
	var mover = Node2D.new()
	var mover_script = ROVozazu.new()
	mover_script.source_code = "extends Node2D\nfunc move():\n\tposition = Vector2(1, 1)\n\tposition.x = 5\n\treturn position\n"
	mover_script.reload()
	mover.set_script(mover_script)
	print("an engine property's part written back = ", mover.move())
	mover.free()
	vec.y = 9
	print("a member vector's part written back = ", vec)
	box.inner.v.x = 7
	print("a nested part written back = ", box)
	var counted = 0
	for i in []:
		counted += 1
	print("a loop over nothing = ", counted)
	var seen = []
	var w = 0
	while w < 2:
		w += 1
		for j in range(3):
			if j == 1:
				continue
			if j == 2:
				break
			seen.append([w, j])
	print("break and continue belong to the inner loop = ", seen)
	var first = null
	var second = null
	match 1:
		1:
			first = "one"
	match "b":
		"a":
			second = "a"
		"b":
			second = "b"
	print("two matches in one block = ", first, " ", second)
	var x = 1
	x += 1
	x *= 3
	print("compound assignments = ", x)
	var name = "local"
	print("a local named like a property hides it = ", name, " ", self.name)
	print("an engine constant by its name = ", NOTIFICATION_READY)
	for source in ["class A:\n\textends B\nclass B:\n\textends A\n", "class A:\n\textends B\n\tvar a = 1\nclass B:\n\tvar b = 2\n", "func f():\n\twhile true:\n\t\tpass\n\tmatch 1:\n\t\t1:\n\t\t\tbreak\n", "static func f():\n\treturn self\n", "extends Node\nsignal ready\n"]:
		print("compiles ", source.replace("\n", " | ").replace("\t", ""), " = ", compile(source))
