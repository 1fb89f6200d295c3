extends Node

# What the 2D shape resources push to the physics server when made and
# changed, and the hints of their properties.

var changes = 0
func changed():
	changes += 1

func data(s):
	return Physics2DServer.shape_get_data(s.get_rid())

func _ready():
	var c = CircleShape2D.new()
	print("circle = ", c.radius, " ", data(c))
	c.radius = 0.001
	print("circle small = ", c.radius, " ", data(c))
	var r = RectangleShape2D.new()
	print("rect = ", r.extents, " ", data(r))
	var k = CapsuleShape2D.new()
	print("capsule = ", k.radius, " ", k.height, " ", data(k))
	var s = SegmentShape2D.new()
	print("segment = ", s.a, " ", s.b, " ", data(s))
	s.b = Vector2(5, 5)
	print("segment b = ", data(s))
	var y = RayShape2D.new()
	print("ray = ", y.length, " ", y.slips_on_slope, " ", data(y))
	var l = LineShape2D.new()
	print("line = ", l.normal, " ", l.d, " ", data(l))
	l.normal = Vector2(0, -2)
	print("line normal = ", l.normal, " ", data(l))
	c.connect("changed", self, "changed")
	c.radius = c.radius
	print("same value emits = ", changes)
	for p in c.get_property_list():
		if p.name in ["custom_solver_bias", "radius"]:
			print("property ", p.name, " ", p.hint, " ", p.hint_string, " ", p.usage)
	print("can instance = ", ClassDB.can_instance("Shape2D"), " ", ClassDB.can_instance("CircleShape2D"))
