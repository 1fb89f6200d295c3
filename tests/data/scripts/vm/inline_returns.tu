extends SceneTree

# What a call of our own function hands back, on self and on another object
# carrying the script: each kind of value returned from an argument, a local
# or a constant, into a variable that held each kind of value, or dropped;
# values that own storage, a freed object's reference, and a returned
# value that a local still holds as the frame ends.

class Noisy:
	extends Reference
	var name = ""
	func _init(n):
		name = n
	func _notification(what):
		if what == NOTIFICATION_PREDELETE:
			print("gone ", name)

class Helper:
	extends Reference
	func give(v):
		return v
	func give_local(v):
		var kept = v
		return kept
	func give_text():
		return "text"
	func give_int():
		return 7

func give(v):
	return v

func give_local(v):
	var kept = v
	var other = [v]
	return kept

func give_int():
	return 7

func give_float():
	return 2.5

func give_bool():
	return true

func give_null():
	return null

func give_text():
	return "text"

func give_vector():
	return Vector2(1, 2)

func give_noisy(n):
	var made = Noisy.new(n)
	return made

func drop_noisy(n):
	var made = Noisy.new(n)
	return 1

func nothing():
	pass

func show(tag, v):
	print(tag, ": ", v, " (", typeof(v), ")")

func _init():
	quit()
	var starts = [0, 1.5, "held", [1, 2], Vector2(3, 4), Noisy.new("start")]
	var i = 0
	for s in starts:
		var r = s
		r = give(5)
		show("arg int over " + str(i), r)
		r = s
		r = give_int()
		show("const int over " + str(i), r)
		r = s
		r = give_local(0.25)
		show("local float over " + str(i), r)
		r = s
		r = give_float()
		show("const float over " + str(i), r)
		r = s
		r = give_bool()
		show("const bool over " + str(i), r)
		r = s
		r = give_null()
		show("const null over " + str(i), r)
		r = s
		r = give_text()
		show("const text over " + str(i), r)
		r = s
		r = give(s)
		show("same back over " + str(i), typeof(r) == typeof(s))
		r = s
		r = give_vector()
		show("vector over " + str(i), r)
		r = s
		r = nothing()
		show("nothing over " + str(i), r)
		i += 1
	starts = []
	var n = give_noisy("returned")
	print("holding ", n.name)
	n = give(3)
	print("after ", n)
	print(drop_noisy("dropped"))
	give(7)
	give_noisy("unkept")
	print("end of calls")
	var other = Helper.new()
	print(other.give(9), " ", other.give_text(), " ", other.give_local(1.0))
	var k = other.give(Noisy.new("from other"))
	print("kept ", k.name)
	k = other.give_int()
	print("then ", k)
	k = other.give_local(Noisy.new("local of other"))
	print("kept ", k.name)
	k = "over"
	other.give(k)
	print(k, " ", other.give_local(k))
	print("end")
