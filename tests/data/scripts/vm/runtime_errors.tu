extends SceneTree

# Run-time errors name their line and function; the failing call gives null
# (or the instruction leaves null) and the caller goes on.

class Plain:
	extends Reference
	func f(a):
		return a

func bad_operands():
	var x = 5
	x = [1] * 2
	print(x)

func missing_method():
	var a = [1]
	var r = a.nope()
	print(r)

func call_on_null():
	var o = null
	o.foo()
	print("after")

func wrong_argument_count():
	print(Plain.new().f(1, 2))
	print(Plain.new().f())

func bad_index():
	var d = {}
	print(d["missing"])
	var a = [1, 2]
	print(a[5])
	a[7] = 1
	print(a)
	var s = "abc"
	print(s[10])

func inst2dict_without_file():
	var script = ROVozazu.new()
	script.source_code = "extends Reference\nvar a = 1\n"
	script.reload()
	print(inst2dict(script.new()))
	print(inst2dict(Reference.new()))

func bad_iteration():
	var nothing = null
	for x in nothing:
		print("never ", x)
	print("past the loop")

func bad_constructor():
	print(Vector2("a", "b"))
	print(Color(1))
	print("after the constructors")

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	bad_operands()
	missing_method()
	call_on_null()
	wrong_argument_count()
	bad_index()
	inst2dict_without_file()
	bad_iteration()
	bad_constructor()
	print("end")
