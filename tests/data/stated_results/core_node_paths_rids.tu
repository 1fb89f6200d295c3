extends Node

# Node paths parsed from text, their names, equality and hashes; handles
# and interned names as a script sees them.
func describe(text):
	var p = NodePath(text)
	var names = []
	for i in p.get_name_count():
		names.append(p.get_name(i))
	var subnames = []
	for i in p.get_subname_count():
		subnames.append(p.get_subname(i))
	return "[%s] absolute %s empty %s names %s subnames %s" % [str(p), p.is_absolute(), p.is_empty(), names, subnames]

func _ready():
	for text in ["", "/", "a//b/", "a:b:c", "a:b:", "a:", ":x", "/root/./A/../B", "..", "Player/Sprite:modulate:a"]:
		print("path ", text, " = ", describe(text))
	print("path a::b = ", describe("a::b"))
	print("hash of the empty path = ", hash(NodePath()))
	print("a/b equals a/b = ", NodePath("a/b") == NodePath("a/b"))
	print("a/b equals /a/b = ", NodePath("a/b") == NodePath("/a/b"))
	print("a:b equals a/b = ", NodePath("a:b") == NodePath("a/b"))
	print("a/b and b/a hash alike = ", hash(NodePath("a/b")) == hash(NodePath("b/a")), " equal ", NodePath("a/b") == NodePath("b/a"))
	print("/a/b hashes apart from a/b = ", hash(NodePath("/a/b")) != hash(NodePath("a/b")))
	print("concatenated subnames = ", NodePath("a:b:c").get_concatenated_subnames())
	print("as property path = ", NodePath("a/b:c").get_as_property_path())
	print("get_name -1 = [", NodePath("a").get_name(-1), "]")
	print("get_name past the count = [", NodePath("a").get_name(1), "]")
	print("empty RID id = ", RID().get_id(), " valid ", RID() == RID())
	var a = Physics2DServer.body_create()
	var b = Physics2DServer.body_create()
	print("new RIDs differ and rise = ", a != b, " ", b.get_id() > a.get_id(), " ", a.get_id() > 0)
	print("a RID equals its copy = ", a == RID(a))
	Physics2DServer.free_rid(a)
	Physics2DServer.free_rid(b)
