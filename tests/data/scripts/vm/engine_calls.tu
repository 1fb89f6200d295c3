extends SceneTree

# Method calls on engine objects with and without scripts from one call
# site: a script's function shadows the class's method of that name, a
# script class answers its static functions, and calls with bad arguments,
# on missing methods and on freed or null objects fail with their errors.

class Named:
	extends Node
	func get_name():
		return "scripted " + name
	static func make(n):
		var node = Node.new()
		node.name = n
		return node

func name_of(o):
	return o.get_name()

func _init():
	quit()
	var plain = Node.new()
	plain.name = "plain"
	var scripted = Named.new()
	scripted.name = "other"
	var made = Named.make("made")
	for o in [plain, scripted, made, plain, scripted]:
		print(name_of(o))
	print(plain.get_child_count(), " ", plain.has_method("get_name"), " ", plain.call("get_name"))
	plain.add_child(made)
	print(plain.get_child_count(), " ", plain.get_child(0) == made, " ", made.get_parent() == plain)
	plain.set_name(5)
	print(plain.name)
	plain.get_child()
	plain.get_child(0, 1, 2)
	plain.get_nothing()
	var gone = Node.new()
	gone.free()
	print(name_of(gone))
	var nothing = null
	print(nothing.get_name())
	scripted.free()
	plain.free()
	print("end")
