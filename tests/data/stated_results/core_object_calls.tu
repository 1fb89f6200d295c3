extends Node

# What every object answers a script: its script and metadata as
# properties, indexed sets, calls by name, and some global constants.
var position_2d = Vector2(1, 2)

func _ready():
	print("global constants = ", MARGIN_LEFT, " ", SPKEY, " ", OP_MAX, " ", KEY_MASK_CMD, " ", KEY_MASK_CTRL, " ", KEY_MODIFIER_MASK, " ", VERTICAL, " ", HORIZONTAL, " ", ERR_PARSE_ERROR)
	var plain = Node.new()
	print("script of an object without one = ", plain.get("script"), ", type = ", typeof(plain.get("script")))
	plain.set("__meta__", {"a": 1, "b": 2})
	print("metadata replaced at once = ", plain.get_meta_list(), ", __meta__ = ", plain.get("__meta__"))
	var empty_meta = Node.new()
	print("__meta__ when empty = ", empty_meta.get("__meta__"), ", in the property list = ", _has_property(empty_meta, "__meta__"), " ", _has_property(plain, "__meta__"))
	var sprite = Node2D.new()
	sprite.set_indexed("position:x", 5)
	print("set_indexed position:x = ", sprite.position, ", get_indexed = ", sprite.get_indexed("position:y"), ", of an unknown name = ", sprite.get_indexed("no_such:x"))
	print("has_method free = ", Reference.new().has_method("free"))
	print("call with a value, null, a value = ", call("_count", 1, null, 3))
	print("callv of a missing method = ", callv("no_such_method", []))
	var victim = Node.new()
	victim.call("free", 1, 2)
	print("call free with arguments frees = ", is_instance_valid(victim))
	# A bound method called with fewer arguments than it needs does not run.
	var placed = Node2D.new()
	placed.position = Vector2(3, 4)
	placed.call("set_position")
	placed.callv("set_position", [])
	print("set_position called without its argument = ", placed.position)
	placed.free()
	var script_less = Node.new()
	script_less.set("script", null)
	print("script set to null on an object without one = ", script_less.get_script())
	for object in [plain, empty_meta, sprite, script_less]:
		object.free()

func _count(p_a = "none", p_b = "none", p_c = "none"):
	return [p_a, p_b, p_c]

func _has_property(p_object, p_name):
	for property in p_object.get_property_list():
		if property.name == p_name:
			return true
	return false
