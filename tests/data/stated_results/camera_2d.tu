extends Node

# 2D cameras in viewports of 1024 x 600: which is current, and the canvas
# transforms they give, over a few frames.
# The script quits the tree itself.
var frame = 0
var vp
var vp2
var c1
var c2
var other
var limited
var lvp
var zoomed
var zvp

func viewport():
	var v = Viewport.new()
	v.size = Vector2(1024, 600)
	add_child(v)
	return v

func cam(v, current):
	var c = Camera2D.new()
	c.current = current
	v.add_child(c)
	return c

func _ready():
	vp = viewport()
	vp2 = viewport()
	c1 = cam(vp, true)
	c2 = cam(vp, true)
	other = cam(vp2, true)
	print("both current before entering = ", c1.is_current(), " ", c2.is_current())
	c1.make_current()
	print("make_current = ", c1.is_current(), " ", c2.is_current(), " the other viewport's ", other.is_current())
	var loose = Camera2D.new()
	loose.make_current()
	print("make_current outside the tree = ", loose.is_current(), " inside ", c1.is_current())
	loose.free()
	c1.set_limit(4, 0)
	print("limit 4 = ", c1.get_limit(4))
	c1.set_custom_viewport(null)
	lvp = viewport()
	limited = cam(lvp, true)
	limited.limit_left = 0
	limited.limit_top = 0
	zvp = viewport()
	zoomed = cam(zvp, true)
	zoomed.zoom = Vector2(2, 2)

func _process(_delta):
	frame += 1
	if frame == 3:
		print("a camera at (0, 0) = ", vp.canvas_transform, " centre ", c1.get_camera_screen_center())
		print("limits left and top 0 = ", lvp.canvas_transform.origin, " centre ", limited.get_camera_screen_center())
		print("zoom 2 = ", zvp.canvas_transform)
		c1.clear_current()
		print("cleared = ", c1.is_current(), " ", c2.is_current(), " transform kept ", vp.canvas_transform.origin)
		other.get_parent().remove_child(other)
		print("a current camera removed = ", vp2.canvas_transform)
		other.free()
		get_tree().quit()
