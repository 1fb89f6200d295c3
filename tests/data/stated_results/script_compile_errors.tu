extends Node

# Scripts that do not compile, loaded by a script: the message each gives.
const CASES = [
	"tool\ntool\n",
	"var a\nextends Node\n",
	"class_name StatedFoo \"icon.png\"\n",
	"class_name StatedBar, 3\n",
	"class Inner:\n\tclass_name StatedBaz\n",
	"class Node2D:\n\tpass\n",
	"func f(a, b = 1, c):\n\tpass\n",
	"static func _init():\n\tpass\n",
	"func _init().(1, 2):\n\tpass\n",
	"var x: void\n",
	"remote static func f():\n\tpass\n",
	"enum E {A = 1.5}\n",
	"pass\n",
	"func _init() -> int:\n\treturn 1\n",
	"func f() -> void:\n\treturn 1\n",
	"func f() -> int:\n\treturn\n",
	"func f() -> int:\n\tpass\n",
	"var name = 1\n",
	"var x setget no_such\n",
]

func _ready():
	for i in CASES.size():
		var path = "user://stated_parse_%d.tu" % i
		var file = File.new()
		file.open(path, File.WRITE)
		file.store_string(_source(CASES[i]))
		file.close()
		var script = load(path)
		print(i, " ", CASES[i].c_escape(), " compiles = ", script != null and script.can_instance())
		Directory.new().remove(path)

# Each case extends Node, but for those about where "extends" stands or
# whether there is one.
func _source(p_case):
	for start in ["tool", "var a\nextends", "func _init()."]:
		if p_case.begins_with(start):
			return p_case
	return "extends Node\n" + p_case
