extends SceneTree

# A million nodes made and freed in one call, as a tool's or a server's
# script loops in its _initialize: under the main loop's step.

const NODES = 1000000

func _initialize():
	for i in NODES:
		Node.new().free()
	quit()
