extends Node

# Direct space and body states and the query objects, as a script asks a
# small 2D world after its first physics steps.
# The script quits the tree itself.
var frame = 0
var world
var wall
var mover
var rigid

func rect_shape(extents):
	var s = RectangleShape2D.new()
	s.extents = extents
	return s

func circle(radius):
	var s = CircleShape2D.new()
	s.radius = radius
	return s

func _ready():
	world = Node2D.new()
	add_child(world)
	wall = StaticBody2D.new()
	wall.position = Vector2(100, 0)
	var cs = CollisionShape2D.new()
	cs.shape = rect_shape(Vector2(10, 10))
	wall.add_child(cs)
	world.add_child(wall)
	mover = KinematicBody2D.new()
	mover.position = Vector2(0, 300)
	var ms = CollisionShape2D.new()
	ms.shape = circle(5)
	mover.add_child(ms)
	world.add_child(mover)
	rigid = RigidBody2D.new()
	rigid.position = Vector2(500, 500)
	var rs = CollisionShape2D.new()
	rs.shape = circle(3)
	rigid.add_child(rs)
	world.add_child(rigid)
	var q = Physics2DShapeQueryParameters.new()
	print("query defaults = ", q.collision_layer, " ", q.exclude, " ", q.margin, " ", q.motion, " ", q.shape_rid.get_id(), " ", q.transform, " ", q.collide_with_bodies, " ", q.collide_with_areas)
	q.set_shape(null)
	q.exclude = [wall.get_rid(), wall.get_rid()]
	print("exclude with a duplicate = ", q.exclude.size())
	q.collision_layer = -1
	print("collision layer -1 = ", q.collision_layer)
	var tm = Physics2DTestMotionResult.new()
	print("a new motion result = ", tm.motion, " ", tm.motion_remainder, " ", tm.collision_point, " ", tm.collision_normal, " ", tm.collider_velocity, " ", tm.collider_id, " ", tm.collider_rid.get_id(), " ", tm.collider, " ", tm.collider_shape)

func _physics_process(_delta):
	frame += 1
	if frame != 3:
		return
	var space = world.get_world_2d().direct_space_state
	var hit = space.intersect_ray(Vector2(0, 0), Vector2(200, 0))
	print("ray = ", hit.keys(), " ", hit.position, " ", hit.normal, " ", hit.collider == wall, " ", hit.shape, " ", hit.rid == wall.get_rid(), " ", hit.collider_id == wall.get_instance_id())
	print("a ray of no length = ", space.intersect_ray(Vector2(95, 0), Vector2(95, 0)))
	print("a ray that misses = ", space.intersect_ray(Vector2(0, 50), Vector2(200, 50)))
	print("excluded twice = ", space.intersect_ray(Vector2(0, 0), Vector2(200, 0), [wall.get_rid(), wall.get_rid()]))
	print("another layer = ", space.intersect_ray(Vector2(0, 0), Vector2(200, 0), [], 2))
	var at = space.intersect_point(Vector2(100, 0))
	print("point = ", at.size(), " ", at[0].keys(), " ", at[0].collider == wall)
	print("point, 0 results = ", space.intersect_point(Vector2(100, 0), 0), " areas only ", space.intersect_point(Vector2(100, 0), 32, [], 2147483647, false, true))
	print("point on another canvas = ", space.intersect_point_on_canvas(Vector2(100, 0), 12345))
	var q = Physics2DShapeQueryParameters.new()
	# The query holds the shape's RID only: the resource must stay alive.
	var probe = circle(5)
	q.set_shape(probe)
	q.transform = Transform2D(0, Vector2(100, 0))
	var over = space.intersect_shape(q)
	print("shape = ", over.size(), " ", over[0].keys(), " ", over[0].collider == wall)
	print("starting overlapped, cast = ", space.cast_motion(q))
	var pairs = space.collide_shape(q)
	print("collide = ", pairs.size() > 0 and pairs.size() % 2 == 0)
	var rest = space.get_rest_info(q)
	print("rest info = ", rest.keys(), " ", rest.rid == wall.get_rid())
	q.transform = Transform2D(0, Vector2(0, 0))
	q.motion = Vector2(200, 0)
	var cast = space.cast_motion(q)
	print("cast along = ", cast.size(), " ", cast[1] - cast[0] == 1.0 / 256, " safe ", stepify(cast[0] * 200, 1))
	q.transform = Transform2D(0, Vector2(0, 200))
	print("cast with nothing in reach = ", space.cast_motion(q))
	q.transform = Transform2D(0, Vector2(100, 0))
	q.motion = Vector2()
	print("collide with room for no pairs = ", space.collide_shape(q, 0))
	q.transform = Transform2D(0, Vector2(0, 0))
	q.motion = Vector2()
	print("nothing at rest = ", space.get_rest_info(q), " ", space.intersect_shape(q), " ", space.collide_shape(q))
	print("no query = ", space.intersect_shape(null), " ", space.cast_motion(null), " ", space.collide_shape(null), " ", space.get_rest_info(null))
	var tm = Physics2DTestMotionResult.new()
	var from = Transform2D(0, Vector2(50, 0))
	var collides = Physics2DServer.body_test_motion(mover.get_rid(), from, Vector2(100, 0), true, 0.08, tm)
	print("test motion = ", collides, " ", tm.collider == wall, " ", tm.collider_rid == wall.get_rid(), " ", tm.collider_id == wall.get_instance_id(), " ", tm.collider_shape, " normal ", tm.collision_normal, " motion ", stepify(tm.motion.x, 0.1), " + ", stepify(tm.motion_remainder.x, 0.1), " = ", stepify(tm.motion.x + tm.motion_remainder.x, 0.001))
	var state = Physics2DServer.body_get_direct_state(rigid.get_rid())
	print("body state = ", abs(state.step - 1.0 / 60) < 0.000001, " mass ", state.inverse_mass, " inertia ", state.inverse_inertia > 0, " gravity ", state.total_gravity, " damp ", stepify(state.total_linear_damp, 0.001), " ", stepify(state.total_angular_damp, 0.001), " contacts ", state.get_contact_count())
	var v = state.linear_velocity
	state.linear_velocity = Vector2(0, 0)
	state.angular_velocity = 2.0
	state.integrate_forces()
	var expected = state.total_gravity * state.step * (1 - state.total_linear_damp * state.step)
	print("integrate_forces = ", state.linear_velocity.distance_to(expected) < 0.00001, " ", abs(state.angular_velocity - 2.0 * (1 - state.total_angular_damp * state.step)) < 0.00001)
	state.transform = Transform2D(0, Vector2(7, 8))
	state.sleeping = true
	print("state set = ", state.transform.origin, " ", state.sleeping, " ", state.is_sleeping(), " space ", state.get_space_state() == space)
	get_tree().quit()
