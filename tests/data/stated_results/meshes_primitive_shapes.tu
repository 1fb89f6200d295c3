extends Node

# Primitive meshes the other mesh scripts leave out: prisms, hemispheres,
# cones, capsule boxes, and smooth groups of the surface tool.
func v3(v):
	return Vector3(stepify(v.x, 0.0001), stepify(v.y, 0.0001), stepify(v.z, 0.0001))

func _ready():
	var prism = PrismMesh.new()
	var a = prism.get_mesh_arrays()
	print("prism = ", a[Mesh.ARRAY_VERTEX].size(), " ", a[Mesh.ARRAY_INDEX].size(), " first row front ", a[Mesh.ARRAY_VERTEX][0], " ", a[Mesh.ARRAY_VERTEX][1])
	var left = PrismMesh.new()
	left.left_to_right = 0
	var la = left.get_mesh_arrays()
	var normals = {}
	for n in la[Mesh.ARRAY_NORMAL]:
		normals[v3(n)] = true
	print("ridge over the left edge has the normal (-1, 0, 0) = ", normals.has(Vector3(-1, 0, 0)), " right slope ", normals.has(v3(Vector3(2, 2, 0).normalized())))
	var flat = PrismMesh.new()
	flat.subdivide_height = 0
	var fa = flat.get_mesh_arrays()
	var degenerate = 0
	var idx = fa[Mesh.ARRAY_INDEX]
	var vtx = fa[Mesh.ARRAY_VERTEX]
	for i in range(0, idx.size(), 3):
		var p0 = vtx[idx[i]]
		var p1 = vtx[idx[i + 1]]
		var p2 = vtx[idx[i + 2]]
		if (p1 - p0).cross(p2 - p0).length() < 0.000001:
			degenerate += 1
	print("prism without height subdivisions = ", idx.size(), " indices, degenerate triangles ", degenerate)
	var hemi = SphereMesh.new()
	hemi.is_hemisphere = true
	var h = hemi.get_mesh_arrays()
	var low = 10.0
	var high = -10.0
	var bottoms = 0
	var bottom_normals_down = true
	for i in h[Mesh.ARRAY_VERTEX].size():
		var p = h[Mesh.ARRAY_VERTEX][i]
		low = min(low, p.y)
		high = max(high, p.y)
		if p.y == 0 and h[Mesh.ARRAY_NORMAL][i] != Vector3(0, -1, 0) and h[Mesh.ARRAY_NORMAL][i].y < 0:
			bottom_normals_down = false
	print("hemisphere = from ", low, " to ", high, " flattened normals down ", bottom_normals_down)
	var cone = CylinderMesh.new()
	cone.top_radius = 0
	var c = cone.get_mesh_arrays()
	var horizontal = true
	var apex = 0
	for i in c[Mesh.ARRAY_VERTEX].size():
		var p = c[Mesh.ARRAY_VERTEX][i]
		var n = c[Mesh.ARRAY_NORMAL][i]
		if p == Vector3(0, 1, 0):
			apex += 1
			if abs(n.y) > 0.00001:
				horizontal = false
	print("cone = vertices ", c[Mesh.ARRAY_VERTEX].size(), " at the apex ", apex, " their normals horizontal ", horizontal)
	var holder = MeshInstance.new()
	holder.mesh = CapsuleMesh.new()
	var box = holder.get_aabb()
	print("capsule box = ", v3(box.position), " ", v3(box.size))
	holder.free()
	var ellipsoid = SphereMesh.new()
	ellipsoid.height = 4
	var e = ellipsoid.get_mesh_arrays()
	var off = 0
	for i in e[Mesh.ARRAY_VERTEX].size():
		if e[Mesh.ARRAY_VERTEX][i].length() > 0 and (e[Mesh.ARRAY_NORMAL][i] - e[Mesh.ARRAY_VERTEX][i].normalized()).length() > 0.001:
			off += 1
	print("ellipsoid normals off their normalised positions = ", off)
	var st = SurfaceTool.new()
	st.begin(Mesh.PRIMITIVE_TRIANGLES)
	st.add_smooth_group(true)
	for p in [Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 1), Vector3(0, 1, 0)]:
		st.add_vertex(p)
	st.generate_normals()
	var arr = st.commit().surface_get_arrays(0)
	var n = []
	for v in arr[Mesh.ARRAY_NORMAL]:
		n.append(v3(v))
	print("smoothed over a shared edge = ", n)
