extends Spatial

# The cube and the slab share the unit cube mesh stored in the scene, lit
# by the directional light with its shadow and the orange omni light; quits
# after the third frame.

var frames = 0

func _ready():
	$Camera.look_at_from_position(Vector3(0, 2.4, 3.4), Vector3(0, -0.5, 0), Vector3(0, 1, 0))

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
