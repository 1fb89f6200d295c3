extends Node

# Built-in functions for JSON, hashes, call stacks, reports and objects
# found by id.
func inner():
	print("stack = ", get_stack())
	print_stack()
	print_debug("debug ", 1, " ", [2])

func _ready():
	print("validate_json = [", validate_json("{\"a\": 1}"), "] [", validate_json("{\"a\": }"), "] [", validate_json("\n[1,"), "]")
	print("parse_json = ", parse_json("{\"b\": [1, 2.5, \"x\"], \"a\": null}"), " ", parse_json("[1,"), " ", typeof(parse_json("3")))
	print("to_json = ", to_json({"b": 1, "a": [true, null, 0.5, "q\""]}), " ", to_json(5), " ", to_json("s"))
	print("hash = ", hash("a") == "a".hash(), " ", hash(1) >= 0, " ", hash([1, 2]) == [1, 2].hash())
	inner()
	push_error("stated pushed error")
	push_warning("stated pushed warning")
	var n = Node.new()
	var id = n.get_instance_id()
	print("instance_from_id = ", instance_from_id(id) == n, " ", instance_from_id(float(id)) == n)
	n.free()
	print("after it was freed = ", instance_from_id(id), " ", is_instance_valid(instance_from_id(id)))
	print("str2var of text that does not parse = ", str2var("Vector2(1, "), " ", str2var("\"unterminated"))
	print("char = [", char(0), "] ", char(65), " ", char(0x263A).length())
	print("type_exists = ", type_exists("Sprite"), " ", type_exists("sprite"), " ", type_exists(""))
	print("dict2inst of a missing script = ", dict2inst({"@path": "res://no_such_script.tu"}))
