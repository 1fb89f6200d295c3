extends Node

# Bases and static types the compiler resolves, and the errors it gives a
# script that names what it cannot find.
func compile(source):
	var s = ROVozazu.new()
	s.source_code = source
	var err = s.reload()
	return s if err == OK else null

func _ready():
	var f = File.new()
	f.open("user://base_with_inner.tu", File.WRITE)
	f.store_string("extends Node\nclass Inner:\n\textends Node2D\n\tconst TAG = 7\n")
	f.close()
	var plain = compile("var x = 1\n")
	print("no extends = ", plain.get_instance_base_type())
	var inner_base = compile("extends \"user://base_with_inner.tu\".Inner\n")
	print("extends a path and an inner class = ", inner_base.get_instance_base_type())
	var native = compile("extends Node2D\n")
	print("extends an engine class = ", native.get_instance_base_type())
	var typed = compile("extends Node\nfunc f():\n\tvar a: float = 1.0\n\tvar v = Vector2(a, a)\n\tvar s: String = \"x\"\n\tvar n = s.length()\n\treturn n\n")
	print("typed constructor and method = ", typed != null)
	for source in ["extends \"user://base_with_inner.tu\".Missing\n", "extends \"user://no_such_base.tu\"\n", "extends \"relative.tu\"\n", "extends NoSuchClassAnywhere\n", "extends NoSuchClassAnywhere.Inner\n", "class A:\n\textends B\nclass B:\n\textends A\n", "func f():\n\tvar a: float = 1.0\n\tvar v = Vector2(a, a, a)\n", "func f():\n\tvar s: String = \"x\"\n\ts.no_such_method()\n", "func f():\n\tvar x: NoSuchType\n", "func f():\n\treturn undeclared_name\n"]:
		print("compiles ", source.replace("\n", " | ").replace("\t", ""), " = ", compile(source) != null)
