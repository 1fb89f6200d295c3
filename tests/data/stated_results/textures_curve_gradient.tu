extends Node

# Curve and gradient textures baked from their sources, as a script sees
# their sizes, bytes and "changed" signals.
var changes = 0
var gt

func changed():
	changes += 1

func bytes(t):
	var img = t.get_data()
	var d = img.get_data()
	var out = []
	for i in d.size():
		out.append(d[i])
	return str(img.get_size()) + " " + str(out)

func _ready():
	var ct = CurveTexture.new()
	print("curve texture = ", ct.get_width(), "x", ct.get_height(), " alpha ", ct.has_alpha(), " flags ", ct.get_flags(), " curve ", ct.curve, " data ", ct.get_data())
	ct.flags = 1
	print("curve texture flags set = ", ct.flags)
	ct.connect("changed", self, "changed")
	ct.width = 31
	ct.width = 4097
	print("widths 31 and 4097 = ", ct.width, " emitted ", changes)
	ct.width = 32
	print("width 32 = ", ct.width, " emitted ", changes)
	var curve = Curve.new()
	ct.curve = curve
	print("a curve set emits = ", changes)
	curve.add_point(Vector2(0.5, 0.5))
	print("a point added to the curve emits = ", changes)
	ct.curve = curve
	print("the same curve again emits = ", changes)
	ct.curve = null
	print("a null curve emits = ", changes)
	curve.add_point(Vector2(0.7, 0.5))
	print("the old curve no longer bakes = ", changes)
	gt = GradientTexture.new()
	print("gradient texture = ", gt.get_width(), "x", gt.get_height(), " alpha ", gt.has_alpha(), " flags ", gt.get_flags(), " gradient ", gt.gradient)
	gt.connect("changed", self, "changed")
	changes = 0
	var g = Gradient.new()
	gt.width = 3
	gt.gradient = g
	print("a gradient set emits = ", changes)
	print("black to white at width 3 = ", bytes(gt))
	changes = 0
	g.set_color(0, Color(1, 0, 0, 1))
	print("a colour changed emits = ", changes, " ", bytes(gt))
	g.set_color(0, Color(1.2, -0.3, 0.5, 1))
	print("components 1.2, -0.3, 0.5 = ", bytes(gt))
	var one = Gradient.new()
	one.offsets = PoolRealArray([0.5])
	one.colors = PoolColorArray([Color(1, 0, 0, 1)])
	gt.gradient = one
	print("one point at 0.5 = ", bytes(gt))
	changes = 0
	gt.gradient = one
	print("the same gradient again emits = ", changes)
	gt.gradient = null
	print("clearing the gradient emits = ", changes, ", keeps ", gt.get_data().get_size())
	g.set_color(0, Color(0, 0, 1, 1))
	print("the old gradient no longer bakes = ", changes)
	gt.gradient = g
	changes = 0
	gt.width = 5
	gt.width = 7
	gt.width = 4
	# The bake the texture queued when it was made runs at the flush too.
	print("widths set in a frame = ", gt.get_width(), " emitted ", changes)
	call_deferred("after_flush")

func after_flush():
	print("after the flush = ", changes, " ", gt.get_data().get_size())
