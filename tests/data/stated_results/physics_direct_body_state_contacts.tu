extends Node
# The script quits the tree itself.

# A rigid body's direct state as its own force integration reads it, on the
# built-in 3D server: contacts, their shapes and impulses, and the step.
var frames = 0
var body
var done = false

class Watcher extends RigidBody:
	var report = []
	func _integrate_forces(state):
		if report.empty() and state.get_contact_count() > 0:
			var n = state.get_contact_count()
			report.append(n)
			report.append(state.get_contact_local_shape(n - 1))
			report.append(state.get_contact_local_shape(n))
			report.append(state.get_contact_impulse(7))
			state.set("step", 5.0)
			report.append(state.step > 0.0 and state.step < 1.0)

func _ready():
	var floor_body = StaticBody.new()
	var cs = CollisionShape.new()
	var box = BoxShape.new()
	box.extents = Vector3(10, 1, 10)
	cs.shape = box
	floor_body.add_child(cs)
	add_child(floor_body)
	body = Watcher.new()
	body.contact_monitor = true
	body.contacts_reported = 4
	var bcs = CollisionShape.new()
	var s = SphereShape.new()
	s.radius = 0.5
	bcs.shape = s
	body.add_child(bcs)
	body.translation = Vector3(0, 1.45, 0)
	add_child(body)

func _physics_process(delta):
	frames += 1
	if body.report.size() or frames > 120:
		print("contacts seen = ", body.report)
		get_tree().quit()
