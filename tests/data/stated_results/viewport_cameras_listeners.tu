extends Node

# Cameras and listeners a viewport keeps, as a script adds them.
func _ready():
	var vp = Viewport.new()
	add_child(vp)
	var first = Camera.new()
	vp.add_child(first)
	print("the first camera becomes current = ", first.current, " ", vp.get_camera() == first)
	var second = Camera.new()
	vp.add_child(second)
	print("a second camera does not = ", second.current, " ", vp.get_camera() == first)
	second.make_current()
	print("made current = ", second.current, " ", first.current, " ", vp.get_camera() == second)
	second.clear_current()
	print("cleared = ", vp.get_camera() == first, " ", first.current)
	first.queue_free()
	second.queue_free()
	var lone = Viewport.new()
	add_child(lone)
	var only = Camera.new()
	lone.add_child(only)
	only.clear_current(false)
	print("clearing the only camera = ", lone.get_camera())
	var listener = Listener.new()
	vp.add_child(listener)
	print("the only listener becomes current = ", listener.is_current())
	listener.make_current()
	print("made current = ", listener.is_current())
	vp.audio_listener_enable_3d = true
	vp.audio_listener_enable_3d = true
	print("listener flag = ", vp.audio_listener_enable_3d)
