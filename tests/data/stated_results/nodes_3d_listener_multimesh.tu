extends Node

# Listeners of a viewport, multimesh instances and position markers, and
# the lightmap unwrap of an array mesh, as a script sets them up.
func _ready():
	var vp = Viewport.new()
	vp.own_world = true
	add_child(vp)
	var l1 = Listener.new()
	var l2 = Listener.new()
	vp.add_child(l1)
	vp.add_child(l2)
	print("listeners = ", l1.is_current(), " ", l2.is_current())
	l2.make_current()
	print("the second made current = ", l1.is_current(), " ", l2.is_current())
	vp.remove_child(l2)
	print("the current one removed = ", l1.is_current())
	vp.add_child(l2)
	print("added back = ", l2.is_current(), " ", l1.is_current())
	l2.scale = Vector3(3, 3, 3)
	var b = l2.get_listener_transform().basis
	print("listener basis of a scaled node = ", stepify(b.x.length(), 0.001), " ", stepify(b.y.length(), 0.001), " ", stepify(b.z.length(), 0.001))
	var mmi = MultiMeshInstance.new()
	print("a multimesh instance = ", mmi.multimesh, " ", mmi.get_aabb())
	var mm = MultiMesh.new()
	mmi.multimesh = mm
	mmi.multimesh = null
	print("set and cleared = ", mmi.multimesh)
	mmi.free()
	var p3 = Position3D.new()
	add_child(p3)
	p3.translation = Vector3(1, 2, 3)
	print("a position marker = ", p3.global_transform.origin, " ", p3.visible)
	var am = ArrayMesh.new()
	var arr = []
	arr.resize(Mesh.ARRAY_MAX)
	arr[Mesh.ARRAY_VERTEX] = PoolVector3Array([Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)])
	arr[Mesh.ARRAY_NORMAL] = PoolVector3Array([Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)])
	am.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arr)
	print("lightmap unwrap = ", am.lightmap_unwrap(Transform(), 0.05))
	var shaped = ArrayMesh.new()
	shaped.add_blend_shape("b")
	print("lightmap unwrap with a blend shape = ", shaped.lightmap_unwrap(Transform(), 0.05))
