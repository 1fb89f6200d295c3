extends Node

# The script quits the tree itself.
# Group calls as a game makes them: unique calls gathered to the end of
# the step, members freed or added during a call, and stale order after
# siblings swap places.
var seen = []
var frame = 0
var nodes = {}
var freed = false

class Member:
	extends Node
	var record
	var tag = "none"
	var freed = false
	func hit(a = "none", b = "none", c = "none"):
		record.append([name, a, b, c])
	func hit_and_free(victim, flag):
		record.append(name)
		if not flag.freed:
			flag.freed = true
			victim.free()
	func hit_and_add(parent):
		record.append(name)
		var extra = Member.new()
		extra.name = "Extra"
		extra.record = record
		parent.add_child(extra)
		extra.add_to_group("walk")
	func again():
		record.append(name)
		get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE, "uniq", "hit", "inner")

func member(p_name, p_group):
	var m = Member.new()
	m.name = p_name
	m.record = seen
	add_child(m)
	m.add_to_group(p_group)
	nodes[p_name] = m
	return m

func _ready():
	member("U1", "uniq")
	member("U2", "uniq")
	get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE, "uniq", "hit", 1)
	get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE, "uniq", "hit", 2)
	get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE | SceneTree.GROUP_CALL_REVERSE, "uniq", "hit", 3)
	print("unique calls before the step ends = ", seen)
	get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE, "nobody", "hit", 1)
	var a = member("A", "walk")
	var b = member("B", "walk")
	var c = member("C", "walk")
	seen.clear()
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME, "walk", "hit_and_free", c, self)
	print("a member freed by an earlier one = ", seen)
	seen.clear()
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME | SceneTree.GROUP_CALL_REVERSE, "walk", "hit_and_add", self)
	print("members added during the walk = ", seen, " now ", names(get_tree().get_nodes_in_group("walk")))
	seen.clear()
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME, "uniq", "hit", 1, null, 3)
	print("a nil in the arguments = ", seen)
	seen.clear()
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME, "uniq", NodePath("hit"))
	print("a method named by a path = ", seen)
	var first = Node.new()
	var second = Node.new()
	add_child(first)
	add_child(second)
	var x = Node.new()
	x.name = "X"
	first.add_child(x)
	var y = Node.new()
	y.name = "Y"
	second.add_child(y)
	x.add_to_group("order")
	y.add_to_group("order")
	print("members in tree order = ", names(get_tree().get_nodes_in_group("order")))
	move_child(second, first.get_index())
	print("after their parents swap places = ", names(get_tree().get_nodes_in_group("order")))
	var z = Node.new()
	z.name = "Z"
	add_child(z)
	z.add_to_group("order")
	print("after another joins = ", names(get_tree().get_nodes_in_group("order")))
	member("U3", "uniq")
	seen.clear()
	get_tree().call_group("uniq", "hit", "deferred")
	print("a default group call before the flush = ", seen)
	get_tree().set_group_flags(SceneTree.GROUP_CALL_REALTIME, "uniq", "tag", "set")
	get_tree().set_group("uniq", "tag", "queued")
	print("set at once and queued = ", nodes["U1"].tag)
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME, "uniq", "no_such_method")

func names(p_nodes):
	var out = []
	for n in p_nodes:
		out.append(n.name)
	return out

func _process(_delta):
	frame += 1
	if frame == 1:
		print("after the first frame = ", seen, " ", nodes["U1"].tag)
		seen.clear()
		for n in ["U2", "U3"]:
			nodes[n].remove_from_group("uniq")
		nodes["U1"].add_to_group("again")
		get_tree().call_group_flags(SceneTree.GROUP_CALL_UNIQUE, "again", "again")
	if frame == 2:
		print("a unique call asked for inside the flush = ", seen)
		get_tree().quit()
