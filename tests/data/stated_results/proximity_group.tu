extends Node

# Proximity groups joining the groups of the cells around them once their
# transforms arrive, and the broadcasts between them.
# The script quits the tree itself.
var heard = []
var frame = 0
var a
var b
var c
var other

func mine(n):
	var out = []
	for g in n.get_groups():
		if String(g).begins_with("g|"):
			out.append(String(g))
	return out

func _ready():
	var holder = Spatial.new()
	add_child(holder)
	a = ProximityGroup.new()
	a.group_name = "g"
	holder.add_child(a)
	b = ProximityGroup.new()
	b.group_name = "g"
	b.translation = Vector3(1, 0, 0)
	holder.add_child(b)
	c = ProximityGroup.new()
	c.group_name = "g"
	c.translation = Vector3(0.5, -0.5, 0)
	holder.add_child(c)
	var sig = ProximityGroup.new()
	sig.group_name = "s"
	sig.dispatch_mode = ProximityGroup.MODE_SIGNAL
	holder.add_child(sig)
	sig.connect("broadcast", self, "_sig")
	other = ProximityGroup.new()
	other.group_name = "s"
	holder.add_child(other)
	print("groups while entering = ", mine(a).size())


func _process(_delta):
	frame += 1
	if frame == 3:
		placed()
	if frame == 5:
		get_tree().quit()

func placed():
	var ga = mine(a)
	var shared = 0
	for g in mine(b):
		if g in ga:
			shared += 1
	print("groups of one = ", ga.size(), " shared one cell apart = ", shared)
	print("cells of (0.5, -0.5, 0) = ", "g|1|-1|0" in mine(c), " ", "g|2|-2|1" in mine(c), " ", "g|3|0|0" in mine(c))
	other.broadcast("ping", "hello")
	print("before the flush = ", heard)
	call_deferred("after")

func _sig(name, params):
	heard.append(name + " " + str(params))

func after():
	print("after the flush, from one in the same cell = ", heard.size(), " ", heard[0])
