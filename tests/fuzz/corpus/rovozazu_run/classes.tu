class A:
	var v = 1
	func get():
		return v
class B extends A:
	func get():
		return .get() + 1
var hp = 3 setget set_hp
func set_hp(x):
	hp = x
func gen():
	var r = yield()
	return r
func run():
	var s = gen()
	s.resume(B.new().get())
	match [1, {"a": 2}]:
		[var x, {"a": var y}]:
			return x + y
		_:
			return null
