extends Node

# CSG primitive and polygon nodes: the settings they keep and the
# properties each polygon mode shows.
func _shown(obj, name):
	for p in obj.get_property_list():
		if p.name == name:
			return p.usage != 0
	return false

func _ready():
	var sphere = CSGSphere.new()
	print("new sphere = ", sphere.radius, " ", sphere.radial_segments, " ", sphere.rings, " ", sphere.smooth_faces)
	sphere.radial_segments = 2
	sphere.rings = 0
	var r0 = sphere.rings
	sphere.rings = -5
	print("segments and rings held = ", sphere.radial_segments, " ", r0, " ", sphere.rings)
	sphere.radius = 0.0
	print("radius 0 refused = ", sphere.radius)
	var box = CSGBox.new()
	box.width = -3.0
	print("a negative width = ", box.width, " ", box.height, " ", box.depth)
	var cyl = CSGCylinder.new()
	print("new cylinder = ", cyl.radius, " ", cyl.height, " ", cyl.sides, " ", cyl.cone)
	cyl.sides = 2
	print("two sides refused = ", cyl.sides)
	var torus = CSGTorus.new()
	torus.sides = 2
	torus.ring_sides = 1
	print("new torus = ", torus.inner_radius, " ", torus.outer_radius, " ", torus.sides, " ", torus.ring_sides)
	var poly = CSGPolygon.new()
	print("new polygon = ", poly.polygon.size(), " ", poly.mode, " ", poly.depth, " ", poly.spin_degrees, " ", poly.spin_sides)
	poly.spin_degrees = 0.005
	poly.spin_degrees = 400
	print("spin degrees held = ", poly.spin_degrees)
	print("depth mode shows = ", _shown(poly, "depth"), " ", _shown(poly, "spin_degrees"), " ", _shown(poly, "path_node"))
	poly.mode = CSGPolygon.MODE_SPIN
	print("spin mode shows = ", _shown(poly, "depth"), " ", _shown(poly, "spin_degrees"), " ", _shown(poly, "path_node"))
	poly.mode = CSGPolygon.MODE_PATH
	print("path mode shows = ", _shown(poly, "depth"), " ", _shown(poly, "spin_sides"), " ", _shown(poly, "path_interval"))
	var comb = CSGCombiner.new()
	var mesh = CSGMesh.new()
	mesh.invert_faces = true
	print("combiner and mesh = ", comb.operation, " ", mesh.mesh, " ", mesh.invert_faces)
	for n in [sphere, box, cyl, torus, poly, comb, mesh]:
		n.free()
