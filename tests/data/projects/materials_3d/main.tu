extends Spatial

# Three spheres under a directional light, each with a saved material: a
# standard one with a gradient albedo texture, a metallic and rough one, and
# a material over a user shader; the world has a procedural sky, fog and
# glow. Quits after the third frame.

var frames = 0

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
