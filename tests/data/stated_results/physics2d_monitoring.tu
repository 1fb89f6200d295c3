extends Node

# Areas and rigid bodies reporting what touches them, over physics steps.
# The script quits the tree itself.
var frame = 0
var world
var area
var body
var events = []
var rigid
var floor_body
var silent
var switch_off = false

func on(sig, obj, argc):
	var binds = [sig]
	obj.connect(sig, self, "h" + str(argc), binds)

func h1(_a, sig):
	events.append(sig)
	if switch_off and sig == "body_entered":
		area.monitoring = false

func h4(_a, _b, _c, _d, sig):
	events.append(sig)

func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func shape_child(parent, pos, extents):
	var cs = CollisionShape2D.new()
	cs.position = pos
	cs.shape = rect(extents)
	parent.add_child(cs)

func _ready():
	world = Node2D.new()
	add_child(world)
	area = Area2D.new()
	shape_child(area, Vector2(), Vector2(50, 50))
	world.add_child(area)
	for s in ["body_entered", "body_exited"]:
		on(s, area, 1)
	for s in ["body_shape_entered", "body_shape_exited"]:
		on(s, area, 4)
	body = KinematicBody2D.new()
	body.position = Vector2(500, 0)
	shape_child(body, Vector2(-5, 0), Vector2(4, 4))
	shape_child(body, Vector2(5, 0), Vector2(4, 4))
	world.add_child(body)
	floor_body = StaticBody2D.new()
	floor_body.position = Vector2(1000, 100)
	shape_child(floor_body, Vector2(), Vector2(200, 10))
	world.add_child(floor_body)
	rigid = RigidBody2D.new()
	rigid.position = Vector2(1000, 85)
	rigid.contact_monitor = true
	rigid.contacts_reported = 4
	shape_child(rigid, Vector2(), Vector2(5, 5))
	world.add_child(rigid)
	rigid.connect("body_entered", self, "h1", ["rigid body_entered"])
	rigid.connect("body_exited", self, "h1", ["rigid body_exited"])
	silent = RigidBody2D.new()
	silent.position = Vector2(1100, 85)
	silent.contact_monitor = true
	shape_child(silent, Vector2(), Vector2(5, 5))
	world.add_child(silent)
	silent.connect("body_entered", self, "h1", ["silent body_entered"])

func _physics_process(_delta):
	frame += 1
	if frame == 2:
		print("the rigid body on the floor = ", events)
		events.clear()
		body.position = Vector2(0, 0)
	if frame == 5:
		print("a body with two shapes moved in = ", events, " overlapping ", area.get_overlapping_bodies() == [body], " ", area.overlaps_body(body))
		events.clear()
		body.position = Vector2(500, 0)
	if frame == 8:
		print("moved out = ", events, " overlapping ", area.get_overlapping_bodies())
		events.clear()
		body.position = Vector2(0, 0)
	if frame == 11:
		events.clear()
		area.monitoring = false
		print("monitoring switched off = ", events)
		events.clear()
		print("overlapping while off = ", area.get_overlapping_bodies())
		switch_off = true
		area.monitoring = true
	if frame == 14:
		print("switched off from a handler = ", events, " ", area.monitoring)
		print("rigid contacts = ", rigid.get_colliding_bodies() == [floor_body], " silent ", silent.get_colliding_bodies())
		get_tree().quit()
