extends Node

# Node paths parsed from text as a script writes them: slashes, colons,
# dots and the empty and root paths, read back through their methods.
func _ready():
	for t in ["", "/", "a//b/", "a:b:c", "a:b:", "a::b", ":x", "/root/./A/../B", "./A", "..", "../..", "a/b", ".", "/a/b:c:d", "a/../b"]:
		var p = NodePath(t)
		var names = []
		for i in range(p.get_name_count()):
			names.append(p.get_name(i))
		var subs = []
		for i in range(p.get_subname_count()):
			subs.append(p.get_subname(i))
		print("path [", t, "] text [", str(p), "] empty ", p.is_empty(), " absolute ", p.is_absolute(), " names ", names, " subnames ", subs, " property path [", p.get_as_property_path(), "]")
	print("equal ", NodePath("a/b") == NodePath("a/b"), " ", NodePath("a/b") == NodePath("/a/b"), " ", NodePath("a:b") == NodePath("a/b"), " ", NodePath("a//b") == NodePath("a/b"))
