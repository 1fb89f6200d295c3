extends Spatial

# A one-shot burst of 16 flat particles in front of an orthographic camera.
# The seed is fixed before the burst's first frame, so the particles land
# where the test's own table of the emission puts them, run after run.

func _ready():
	seed(7)
