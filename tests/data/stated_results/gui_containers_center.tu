extends Node

# The container base's batched sorts and child placing, and the centre
# container and colour rectangle, as a script lays them out.
var sorts = 0
var box
var center
var hidden_child

func sorted():
	sorts += 1

func child(parent, min_size, h = Control.SIZE_FILL, v = Control.SIZE_FILL):
	var c = Control.new()
	c.rect_min_size = min_size
	c.size_flags_horizontal = h
	c.size_flags_vertical = v
	parent.add_child(c)
	return c

func _ready():
	print("sort notification = ", Container.NOTIFICATION_SORT_CHILDREN)
	box = Container.new()
	box.connect("sort_children", self, "sorted")
	box.queue_sort()
	add_child(box)
	box.rect_size = Vector2(100, 100)
	box.rect_size = Vector2(120, 100)
	box.rect_size = Vector2(140, 100)
	child(box, Vector2(10, 10))
	child(box, Vector2(10, 10))
	var f = child(box, Vector2(50, 10), Control.SIZE_SHRINK_CENTER | Control.SIZE_SHRINK_END, Control.SIZE_FILL | Control.SIZE_SHRINK_END)
	box.fit_child_in_rect(f, Rect2(10, 20, 100, 30))
	print("centre and end flags = ", f.rect_position, " ", f.rect_size)
	f.size_flags_horizontal = Control.SIZE_SHRINK_CENTER
	box.fit_child_in_rect(f, Rect2(10, 20, 101, 30))
	print("centred in 101 at 10 = ", f.rect_position, " ", f.rect_size)
	f.rect_min_size = Vector2(51, 10)
	box.fit_child_in_rect(f, Rect2(10, 20, 50, 30))
	print("centred 51 in 50 = ", f.rect_position, " ", f.rect_size)
	f.size_flags_horizontal = 0
	box.fit_child_in_rect(f, Rect2(10, 20, 80, 30))
	print("no flags (begin) = ", f.rect_position, " ", f.rect_size)
	f.size_flags_horizontal = Control.SIZE_EXPAND
	box.fit_child_in_rect(f, Rect2(10, 20, 80, 30))
	print("expand alone = ", f.rect_position, " ", f.rect_size)
	f.rect_rotation = 30
	f.rect_scale = Vector2(2, 3)
	f.anchor_right = 0.5
	f.anchor_bottom = 1
	box.fit_child_in_rect(f, Rect2(1, 2, 60, 4))
	print("rotated and scaled = ", f.rect_rotation, " ", f.rect_scale, " anchors ", f.anchor_left, f.anchor_top, f.anchor_right, f.anchor_bottom, " margins ", f.margin_left, " ", f.margin_top, " ", f.margin_right, " ", f.margin_bottom)
	box.fit_child_in_rect(null, Rect2())
	var stranger = Control.new()
	box.fit_child_in_rect(stranger, Rect2(0, 0, 5, 5))
	print("a stranger left alone = ", stranger.rect_size)
	stranger.free()
	print("sorts before the flush = ", sorts)
	call_deferred("after_first")

func after_first():
	print("sorts after three resizes and children added = ", sorts)
	# The minimum size the last fit raised sorts once more, queued after this.
	call_deferred("settled")

func settled():
	sorts = 0
	box.add_child(Node2D.new())
	call_deferred("after_plain_node")

func after_plain_node():
	print("a plain node added sorts = ", sorts)
	box.move_child(box.get_child(0), 2)
	call_deferred("after_move")

func after_move():
	print("a child moved sorts = ", sorts)
	box.get_child(0).hide()
	call_deferred("after_hide")

func after_hide():
	print("a child hidden sorts = ", sorts)
	center = CenterContainer.new()
	add_child(center)
	center.rect_size = Vector2(101, 50)
	child(center, Vector2(50, 20))
	child(center, Vector2(20, 30), Control.SIZE_SHRINK_CENTER, Control.SIZE_SHRINK_CENTER)
	hidden_child = child(center, Vector2(60, 5))
	hidden_child.hide()
	var top = child(center, Vector2(300, 300))
	top.set_as_toplevel(true)
	call_deferred("after_center")

func after_center():
	var kids = center.get_children()
	print("centred = ", kids[0].rect_position, " ", kids[0].rect_size, ", ", kids[1].rect_position, " ", kids[1].rect_size)
	print("the hidden child placed = ", hidden_child.rect_position, " ", hidden_child.rect_size, " top-level left ", kids[3].rect_position)
	print("minimum from visible children = ", center.get_combined_minimum_size(), " use_top_left ", center.use_top_left)
	kids[0].rect_min_size = Vector2(51, 21)
	center.use_top_left = true
	call_deferred("after_top_left")

func after_top_left():
	var kids = center.get_children()
	print("use_top_left = ", kids[0].rect_position, " ", kids[0].rect_size, " minimum ", center.get_combined_minimum_size())
	var rect = ColorRect.new()
	print("colour rectangle = ", rect.color)
	rect.color = Color(1, 0, 0, 0.5)
	print("colour set = ", rect.color, " ", rect.get_frame_color())
	rect.free()
