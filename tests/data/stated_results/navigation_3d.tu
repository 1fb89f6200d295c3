extends Node

# 3D navigation: the mesh resource, registrations, paths and closest
# points, as a script builds them.
func _square(x, z):
	var nm = NavigationMesh.new()
	nm.vertices = PoolVector3Array([Vector3(x, 0, z), Vector3(x + 1, 0, z), Vector3(x + 1, 0, z + 1), Vector3(x, 0, z + 1)])
	nm.add_polygon(PoolIntArray([0, 1, 2, 3]))
	return nm

func _ready():
	var nm = NavigationMesh.new()
	var values = []
	for name in ["sample_partition_type/sample_partition_type", "cell/size", "cell/height", "agent/height", "agent/radius", "agent/max_climb", "agent/max_slope", "region/min_size", "region/merge_size", "edge/max_length", "edge/max_error", "polygon/verts_per_poly", "detail/sample_distance", "detail/sample_max_error"]:
		values.append(nm.get(name))
	print("new navigation mesh = ", values)
	nm.set("cell/size", 5.0)
	nm.set_sample_partition_type(2)
	nm.set_sample_partition_type(3)
	print("values stored = ", nm.get("cell/size"), " ", nm.get_sample_partition_type())
	var nav = Navigation.new()
	add_child(nav)
	print("no registrations = ", nav.get_simple_path(Vector3(), Vector3(1, 0, 1)), " ", nav.get_closest_point(Vector3(3, 3, 3)), " ", nav.get_closest_point_owner(Vector3()))
	var a = nav.navmesh_add(_square(0, 0), Transform())
	var b = nav.navmesh_add(_square(1, 0), Transform())
	nav.navmesh_remove(a)
	var c = nav.navmesh_add(_square(0, 0), Transform())
	print("ids = ", a, " ", b, " ", c)
	var path = nav.get_simple_path(Vector3(0.2, 0, 0.5), Vector3(1.8, 0, 0.5))
	print("a straight corridor = ", path.size(), " ", path[0].round(), " ", path[path.size() - 1].x)
	var raw = nav.get_simple_path(Vector3(0.2, 0, 0.5), Vector3(1.8, 0, 0.5), false)
	print("unoptimised = ", raw.size(), " ", raw[1])
	var above = nav.get_simple_path(Vector3(0.5, 5, 0.5), Vector3(0.6, 0, 0.5))
	print("from above = ", above.size(), " ", above[0])
	var island = nav.navmesh_add(_square(5, 5), Transform())
	print("to an island = ", nav.get_simple_path(Vector3(0.5, 0, 0.5), Vector3(5.5, 0, 5.5)).size())
	print("closest to a segment through the mesh = ", nav.get_closest_point_to_segment(Vector3(0.5, 3, 0.5), Vector3(0.5, -3, 0.5)))
	var tri = NavigationMesh.new()
	tri.vertices = PoolVector3Array([Vector3(10, 0, 10), Vector3(11, 0, 10), Vector3(10, 0, 11)])
	tri.add_polygon(PoolIntArray([0, 1, 2]))
	nav.navmesh_add(tri, Transform())
	var rev = NavigationMesh.new()
	rev.vertices = PoolVector3Array([Vector3(20, 0, 11), Vector3(21, 0, 10), Vector3(20, 0, 10)])
	rev.add_polygon(PoolIntArray([0, 1, 2]))
	nav.navmesh_add(rev, Transform())
	print("normals = ", nav.get_closest_point_normal(Vector3(10.2, 1, 10.2)), " ", nav.get_closest_point_normal(Vector3(20.2, 1, 10.2)))
	var empty_id = nav.navmesh_add(null, Transform())
	nav.navmesh_remove(empty_id)

	var inst = NavigationMeshInstance.new()
	inst.navmesh = _square(30, 30)
	inst.enabled = false
	nav.add_child(inst)
	print("a disabled instance = ", nav.get_closest_point(Vector3(30.5, 2, 30.5)).x < 29)
	inst.enabled = true
	print("enabled = ", nav.get_closest_point(Vector3(30.5, 2, 30.5)))
	inst.navmesh = null
	print("no mesh = ", nav.get_closest_point(Vector3(30.5, 2, 30.5)).x < 29)
