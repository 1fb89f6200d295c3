extends Node2D
# A character walks right along a floor, over a low step, up a 30-degree
# slope onto a ledge and into a wall; a stack of three boxes stands on the
# floor and a fourth box of two shapes falls through a zone onto it; a
# sensor on the character's path reports it. Positions are printed every 20
# physics frames and every signal as it comes; after 240 frames the game
# quits.

const SPEED = 120
const GRAVITY = 400
const FRAMES = 240

var frames = 0
var velocity = Vector2()

func _ready():
	for area in [$Zone, $Sensor]:
		var name = area.get_name()
		for signal_name in ["body_entered", "body_exited"]:
			area.connect(signal_name, self, "_on_body", [name, signal_name])
		for signal_name in ["body_shape_entered", "body_shape_exited"]:
			area.connect(signal_name, self, "_on_body_shape", [name, signal_name])
	for signal_name in ["body_entered", "body_exited"]:
		$Dropped.connect(signal_name, self, "_on_body", ["Dropped", signal_name])
	for signal_name in ["body_shape_entered", "body_shape_exited"]:
		$Dropped.connect(signal_name, self, "_on_body_shape", ["Dropped", signal_name])

func _on_body(body, who, what):
	print("frame ", frames, " ", who, " ", what, " ", body.get_name())

func _on_body_shape(body_id, body, body_shape, local_shape, who, what):
	print("frame ", frames, " ", who, " ", what, " ", body.get_name(), " ", body_shape, " ", local_shape)

func place(node):
	var p = node.get_position()
	return "%.2f %.2f %.3f" % [p.x, p.y, node.get_rotation()]

func _physics_process(delta):
	frames += 1
	velocity.x = SPEED
	velocity.y += GRAVITY * delta
	velocity = $Player.move_and_slide(velocity, Vector2(0, -1))
	if frames % 20 == 0:
		var state = ""
		if $Player.is_on_floor():
			state += " floor"
		if $Player.is_on_wall():
			state += " wall"
		print("frame ", frames, " player ", place($Player), state)
		for box in ["Box1", "Box2", "Box3", "Dropped"]:
			print("frame ", frames, " ", box, " ", place(get_node(box)))
	if frames == FRAMES:
		get_tree().quit()
