extends Node

# 2D cameras following their node: drag margins, offsets inside them,
# smoothing and limits narrower than the view, in viewports of 1024 x 600.
# The script quits the tree itself.
var frame = 0
var drag
var fixed
var wide
var shifted
var smooth
var over
var flying
var top_left
var moved = []

func viewport():
	var v = Viewport.new()
	v.size = Vector2(1024, 600)
	add_child(v)
	return v

func cam(current = true):
	var c = Camera2D.new()
	c.current = current
	viewport().add_child(c)
	return c

func _camera_moved(p_transform, p_offset):
	moved.append(p_offset)

func _ready():
	drag = cam()
	drag.drag_margin_h_enabled = true
	drag.drag_margin_left = 0.2
	drag.drag_margin_right = 0.2
	fixed = cam()
	fixed.drag_margin_h_enabled = false
	fixed.offset_h = -1
	fixed.drag_margin_right = 0.2
	fixed.drag_margin_v_enabled = false
	fixed.offset_v = 0.5
	fixed.drag_margin_bottom = 0.1
	wide = cam()
	wide.limit_left = 0
	wide.limit_right = 500
	shifted = cam()
	shifted.limit_left = 0
	shifted.limit_right = 500
	shifted.offset = Vector2(3, 0)
	smooth = cam()
	smooth.smoothing_enabled = true
	smooth.smoothing_speed = 15
	smooth.drag_margin_h_enabled = false
	smooth.drag_margin_v_enabled = false
	over = cam()
	over.smoothing_enabled = true
	over.smoothing_speed = 75
	over.drag_margin_h_enabled = false
	flying = cam()
	flying.smoothing_enabled = true
	flying.smoothing_speed = 150
	flying.drag_margin_h_enabled = false
	top_left = cam()
	top_left.anchor_mode = Camera2D.ANCHOR_MODE_FIXED_TOP_LEFT
	top_left.position = Vector2(7, 9)
	print("defaults = ", [drag.drag_margin_h_enabled, drag.drag_margin_v_enabled, drag.anchor_mode, drag.offset, drag.zoom, drag.rotating, drag.smoothing_enabled, drag.smoothing_speed, drag.drag_margin_left, drag.drag_margin_top, drag.limit_left, drag.limit_right, drag.limit_smoothed, drag.process_mode])
	print("follow smoothing 15 = ", smooth.is_processing_internal())

func _process(_delta):
	frame += 1
	if frame == 2:
		drag.position = Vector2(200, 0)
		fixed.position = Vector2(300, 100)
		smooth.position = Vector2(100, 0)
		over.position = Vector2(100, 0)
		flying.position = Vector2(100, 0)
		for c in [drag, fixed, smooth, over, flying]:
			c.force_update_scroll()
		print("dragged to 200 = ", drag.get_camera_position().x, " offsets inside the margins = ", fixed.get_camera_position().snapped(Vector2(0.01, 0.01)), " smoothed a quarter of the way = ", smooth.get_camera_screen_center().snapped(Vector2(0.01, 0.01)))
		print("smoothing 75 overshoots by a quarter = ", over.get_camera_screen_center().snapped(Vector2(0.01, 0.01)), " a step past twice the way goes the whole way = ", flying.get_camera_screen_center().snapped(Vector2(0.01, 0.01)))
		print("limits narrower than the view = ", -wide.get_viewport().canvas_transform.origin.x, " with an offset = ", -shifted.get_viewport().canvas_transform.origin.x, " centres ", wide.get_camera_screen_center(), " ", shifted.get_camera_screen_center())
		print("top left = ", top_left.get_viewport().canvas_transform.origin, " centre ", top_left.get_camera_screen_center())
		top_left.add_to_group("__cameras_" + str(top_left.get_viewport().get_viewport_rid().get_id()))
		add_to_group("__cameras_" + str(drag.get_viewport().get_viewport_rid().get_id()))
		drag.force_update_scroll()
		print("camera moved offset, drag centre = ", moved)
		smooth.set_follow_smoothing(0)
		print("follow smoothing 0 = ", smooth.is_processing_internal())
		get_tree().quit()
