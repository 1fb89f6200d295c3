extends Node

# Export hints of script variables, as the compiled class lists them, and
# the hints the compiler refuses.
func compile(source):
	var s = ROVozazu.new()
	s.source_code = source
	var err = s.reload()
	return s if err == OK else err

func hint_of(line):
	var s = compile("extends Node\n" + line + "\n")
	if typeof(s) == TYPE_INT:
		return "refused %d" % s
	var n = Node.new()
	n.set_script(s)
	var found = "not exported"
	for p in n.get_property_list():
		if p["usage"] & PROPERTY_USAGE_SCRIPT_VARIABLE:
			found = "type %d hint %d [%s] usage %d" % [p["type"], p["hint"], p["hint_string"], p["usage"]]
			break
	n.free()
	return found

func _ready():
	for line in ["export(int, 10) var a", "export(float, -1, 1, 0.25) var b", "export(int, FLAGS, \"a\", \"b\") var c", "export(String, \"a\", \"b\") var d", "export(float, EXP) var e", "export(float, EXP, 100, 1000) var f", "export(float, EASE) var g", "export(String, FILE) var h", "export(String, FILE, \"*.txt\") var i", "export(String, MULTILINE) var j", "export(String, DIR) var k", "export var l = 3", "export var m: Texture", "export(int, \"A\", \"B\") onready var n", "export onready var o = 1", "export(Array, Array, int) var p", "export(Array, int, 5) var q", "export(Texture) var r", "export(Color, RGB) var s"]:
		print(line, " = ", hint_of(line))
	for line in ["export(float, 0, 1, 0.1, 2) var c", "export(String, DIR, GLOBAL) var d", "export(String, FILE, \"*.png\", GLOBAL) var e", "export(Color, HSV) var f", "export(Vector2, 1) var g", "export(Object) var h", "export(Node) var i", "export var j", "export var k = null", "export var l: Node", "export func f():\n\tpass"]:
		print(line.replace("\n", " ").replace("\t", ""), " = ", hint_of(line))
	var enum_script = compile("extends Node\nenum Kinds { FIRST_ONE, SecondOne = 5 }\nexport(Kinds) var a\nexport(Kinds, FLAGS) var b\n")
	var holder = Node.new()
	holder.set_script(enum_script)
	for p in holder.get_property_list():
		if p["usage"] & PROPERTY_USAGE_SCRIPT_VARIABLE:
			print("export of a named enumeration ", p["name"], " = hint ", p["hint"], " [", p["hint_string"], "]")
	holder.free()
