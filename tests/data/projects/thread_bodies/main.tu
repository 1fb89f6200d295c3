extends Node
# Threads make 2D bodies and areas with a shape: freed on the thread, or
# handed over and freed here; then three threads hand over 40 each at once.

const ROUNDS = 200
var round_no = 0
var taken = []
var handed = 0

func make(kind):
	var b = ClassDB.instance(kind)
	var shape = CollisionShape2D.new()
	shape.shape = RectangleShape2D.new()
	b.add_child(shape)
	return b

func made_and_freed(kind):
	make(kind).free()
	return true

func handed_over(kind):
	call_deferred("take", make(kind))
	return true

func many(kind):
	for i in range(40):
		call_deferred("take", make(kind))
	return true

func take(b):
	add_child(b)
	handed += 1
	taken.append(b)

func _physics_process(_delta):
	for b in taken:
		b.queue_free()
	taken = []
	if round_no < ROUNDS:
		var kind = "RigidBody2D" if round_no % 2 == 0 else "Area2D"
		var t = Thread.new()
		t.start(self, "made_and_freed" if round_no % 4 < 2 else "handed_over", kind)
		t.wait_to_finish()
		round_no += 1
	elif round_no == ROUNDS:
		var threads = []
		for i in range(3):
			var t = Thread.new()
			t.start(self, "many", "RigidBody2D" if i != 1 else "Area2D")
			threads.append(t)
		for t in threads:
			t.wait_to_finish()
		round_no += 1
	elif round_no < ROUNDS + 10:
		round_no += 1
	else:
		print("handed ", handed)
		get_tree().quit()
