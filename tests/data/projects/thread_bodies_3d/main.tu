extends Node
# Threads make 3D bodies and areas with a shape, freed on the thread or
# handed over and freed here; then three threads hand over 20 each at once,
# and a thread asks for a direct body state, which only the main thread gets.

const ROUNDS = 100
var round_no = 0
var taken = []
var handed = 0
var body

func make(kind):
	var b = ClassDB.instance(kind)
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	b.add_child(shape)
	return b

func made_and_freed(kind):
	make(kind).free()
	return true

func handed_over(kind):
	call_deferred("take", make(kind))
	return true

func many(kind):
	for i in range(20):
		call_deferred("take", make(kind))
	return true

func direct_state(rid):
	return PhysicsServer.body_get_direct_state(rid) == null

func take(b):
	add_child(b)
	handed += 1
	taken.append(b)

func _physics_process(_delta):
	for b in taken:
		b.queue_free()
	taken = []
	if round_no < ROUNDS:
		var kinds = ["RigidBody", "Area", "StaticBody", "KinematicBody"]
		var t = Thread.new()
		t.start(self, "made_and_freed" if round_no % 2 == 0 else "handed_over", kinds[(round_no / 2) % 4])
		t.wait_to_finish()
		round_no += 1
	elif round_no == ROUNDS:
		var threads = []
		for i in range(3):
			var t = Thread.new()
			t.start(self, "many", "RigidBody" if i != 1 else "Area")
			threads.append(t)
		for t in threads:
			t.wait_to_finish()
		body = make("RigidBody")
		add_child(body)
		round_no += 1
	elif round_no < ROUNDS + 10:
		round_no += 1
	else:
		var t = Thread.new()
		t.start(self, "direct_state", body.get_rid())
		print("direct state off the main thread refused ", t.wait_to_finish())
		print("direct state on the main thread ", PhysicsServer.body_get_direct_state(body.get_rid()) != null)
		print("handed ", handed)
		get_tree().quit()
