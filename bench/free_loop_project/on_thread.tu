extends SceneTree

# The same million makes and frees on a thread of the script's own, where no
# engine step runs around them.

const NODES = 1000000

func _make_and_free(_unused):
	for i in NODES:
		Node.new().free()

func _initialize():
	var thread = Thread.new()
	thread.start(self, "_make_and_free")
	thread.wait_to_finish()
	quit()
