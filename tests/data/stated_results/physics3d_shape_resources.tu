extends Node

# 3D shape resources: margins, polygon and height-map shapes,
# as a script sets them.
var changes = 0

func changed():
	changes += 1

func _ready():
	var kinds = [BoxShape.new(), SphereShape.new(), CapsuleShape.new(), CylinderShape.new(), PlaneShape.new(), RayShape.new(), ConvexPolygonShape.new(), ConcavePolygonShape.new(), HeightMapShape.new()]
	var margins = []
	var saves = []
	for k in kinds:
		margins.append(k.margin)
		saves.append(k.get_class())
	print("margins = ", margins)
	print("classes = ", saves)
	var box = kinds[0]
	box.connect("changed", self, "changed")
	box.margin = 0.5
	print("margin 0.5 = ", box.margin, " emitted ", changes)
	var convex = ConvexPolygonShape.new()
	print("a new convex shape = ", convex.points.size())
	var concave = ConcavePolygonShape.new()
	concave.set_faces(PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)]))
	print("two triangles = ", concave.get_faces().size())
	concave.connect("changed", self, "changed")
	changes = 0
	concave.set_faces(PoolVector3Array([Vector3(), Vector3(), Vector3(), Vector3()]))
	print("four entries = ", concave.get_faces().size(), " emitted ", changes)
	var hm = HeightMapShape.new()
	print("a new height map = ", hm.map_width, " ", hm.map_depth, " ", hm.map_data)
	hm.map_width = 3
	print("width 3 = ", hm.map_data)
	hm.map_data = PoolRealArray([1, 2, 3, 4, 5, 6])
	hm.map_width = 2
	print("width 2 = ", hm.map_data, " ", hm.map_width, " ", hm.map_depth)
	hm.map_width = 0
	hm.map_width = -3
	hm.map_depth = 0
	hm.map_data = PoolRealArray([1, 2, 3, 4, 5])
	print("refused sizes and data = ", hm.map_width, " ", hm.map_depth, " ", hm.map_data)
	hm.map_width = 5000
	print("width 5000 = ", hm.map_width, " ", hm.map_data.size())
