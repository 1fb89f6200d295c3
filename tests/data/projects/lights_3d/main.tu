extends Spatial

# Two cubes on a floor, the left one under an orange omni light and the
# right one under a blue spot light, both casting shadows into the
# viewport's shadow atlas; quits after the third frame.

var frames = 0

func _ready():
	get_viewport().shadow_atlas_size = 1024
	$Camera.look_at_from_position(Vector3(0, 2.2, 4.2), Vector3(0, -0.4, 0), Vector3(0, 1, 0))
	$Spot.look_at_from_position(Vector3(2.4, 2.6, 0.4), Vector3(1.2, -0.6, 0), Vector3(0, 1, 0))

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
