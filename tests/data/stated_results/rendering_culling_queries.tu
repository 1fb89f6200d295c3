extends Node

# Which objects the rendering server finds in a box, along a ray or in a
# convex volume, and what freeing a scenario leaves of its instances.

func _ready():
	var mesh = CubeMesh.new()
	var sc = DodazoRuzudu.scenario_create()
	var insts = []
	for i in 3:
		var inst = DodazoRuzudu.instance_create2(mesh.get_rid(), sc)
		DodazoRuzudu.instance_set_transform(inst, Transform(Basis(), Vector3(i * 5, 0, 0)))
		if i != 2:
			DodazoRuzudu.instance_attach_object_instance_id(inst, 100 + i)
		insts.append(inst)
	DodazoRuzudu.instance_set_visible(insts[1], false)
	print("a box over all three, one hidden, one without an id = ", DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-10, -10, -10), Vector3(30, 20, 20)), sc))
	print("a box over the first = ", DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-2, -2, -2), Vector3(1.5, 4, 4)), sc))
	print("a ray 0.001 long reaching 10 units = ", DodazoRuzudu.instances_cull_ray(Vector3(-5, 0, 0), Vector3(0.001, 0, 0), sc))
	print("a ray 0.0003 long reaching 3 units = ", DodazoRuzudu.instances_cull_ray(Vector3(-5, 0, 0), Vector3(0.0003, 0, 0), sc))
	print("a ray pointing away = ", DodazoRuzudu.instances_cull_ray(Vector3(-5, 0, 0), Vector3(-1, 0, 0), sc))
	print("a slab around the first = ", DodazoRuzudu.instances_cull_convex([Plane(1, 0, 0, 2), Plane(-1, 0, 0, 2), Plane(0, 1, 0, 10), Plane(0, -1, 0, 10), Plane(0, 0, 1, 10), Plane(0, 0, -1, 10)], sc))
	print("a null scenario = ", DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-10, -10, -10), Vector3(30, 20, 20))))
	var many = []
	for i in 2000:
		var inst = DodazoRuzudu.instance_create2(mesh.get_rid(), sc)
		DodazoRuzudu.instance_attach_object_instance_id(inst, 1000 + i)
		many.append(inst)
	print("2000 cubes in one box = ", DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), sc).size())
	for i in many:
		DodazoRuzudu.free_rid(i)
	var none = DodazoRuzudu.instance_create()
	DodazoRuzudu.instance_set_scenario(none, sc)
	DodazoRuzudu.instance_attach_object_instance_id(none, 7)
	print("an instance without a base = ", 7 in DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-100, -100, -100), Vector3(200, 200, 200)), sc))
	DodazoRuzudu.instance_set_extra_visibility_margin(none, 1)
	print("without a base, with a margin of 1 = ", 7 in DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-100, -100, -100), Vector3(200, 200, 200)), sc))
	DodazoRuzudu.free_rid(sc)
	DodazoRuzudu.free_rid(none)
	var sc2 = DodazoRuzudu.scenario_create()
	DodazoRuzudu.instance_set_scenario(insts[0], sc2)
	print("an instance moved to another scenario = ", DodazoRuzudu.instances_cull_aabb(AABB(Vector3(-10, -10, -10), Vector3(30, 20, 20)), sc2))
	DodazoRuzudu.free_rid(sc2)
	for i in insts:
		DodazoRuzudu.free_rid(i)
	print("the instances outlive their scenario = done")
