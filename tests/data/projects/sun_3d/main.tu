extends Spatial

# Two cubes on a floor under a directional light that casts no shadow;
# quits after the third frame.

var frames = 0

func _ready():
	$Camera.look_at_from_position(Vector3(0, 2.2, 4.2), Vector3(0, -0.4, 0), Vector3(0, 1, 0))

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
