extends Node

# Statement blocks and expressions that do not compile, loaded by a script:
# the message each gives.
const CASES = [
	"func f():\n    if true:\n        pass\n  pass\n",
	"func f():\n\tpass\n\t\tpass\n",
	"func f(a):\n\tvar a = 1\n",
	"func f():\n\tvar b = 1\n\tif true:\n\t\tvar b = 2\n",
	"func f():\n\tpass x\n",
	"func f():\n\tvar a\n\tvar b\n\ta = b = 1\n",
	"func f():\n\tvar a\n\tvar b\n\tvar c = a else b\n",
	"func f():\n\tvar a\n\tvar b\n\tvar c = a if b\n",
	"func f():\n\tvar x\n\tvar c = 1 * not x\n",
	"func f():\n\tvar c = 1 + * 2\n",
	"func f():\n\tvar x\n\tvar c = - not x\n",
	"func f():\n\tvar x\n\tvar c = (x as int) as float\n",
	"func f():\n\tvar c = [, 1]\n",
	"func f():\n\tvar c = $+\n",
	"func f():\n\tvar c = Vector2.NOTHING\n",
	"static func f():\n\treturn self\n",
	"func f():\n\tvar c = \"a\" + 1\n",
	"func f():\n\tvar c = Vector2(1, 2, 3, 4, 5)\n",
	"const C = [1, 2][5]\n",
	"func f():\n\tvar c = Vector2(1, 2).z\n",
	"func f():\n\t5 = 1\n",
	"func f():\n\tvar a\n\tvar b\n\t(a + b) = 1\n",
	"func f():\n\tmatch 1:\n\t\t[1, .., 2]:\n\t\t\tpass\n",
	"func f():\n\tmatch {}:\n\t\t{.., \"a\"}:\n\t\t\tpass\n",
	"func f():\n\tvar k = 1\n\tmatch {}:\n\t\t{k: 1}:\n\t\t\tpass\n",
	"func f():\n\tmatch 1:\n\t\t1, var x:\n\t\t\tpass\n",
	"func f():\n\tmatch []:\n\t\t[var a, var a]:\n\t\t\tpass\n",
	"func f():\n\tvar x\n\tmatch 1:\n\t\tx + 1:\n\t\t\tpass\n",
	"func f():\n\tmatch 1:\n\t\t1\n\t\t\tpass\n",
	"func f():\n\tvar x = \"a\\qb\"\n",
	"func f():\n\tvar x = \"\\u00g9\"\n",
	"func f():\n\tvar x = 0x\n",
	"func f():\n\tvar x = 1e-5-3\n",
	"func f():\n\tvar x = 0x1.5\n",
	"func f():\n\tvar x = 1.5.3\n",
	"func f():\n\tvar x = @a\n",
	"func f():\n\tvar x = 1 + \\ 2\n",
]

func _ready():
	for i in CASES.size():
		var path = "user://stated_parse_%d.tu" % i
		var file = File.new()
		file.open(path, File.WRITE)
		file.store_string("extends Node\n" + CASES[i])
		file.close()
		var script = load(path)
		print(i, " compiles = ", script != null and script.can_instance())
		Directory.new().remove(path)
