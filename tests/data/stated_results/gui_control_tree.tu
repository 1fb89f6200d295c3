extends Node

# Controls entering and leaving the tree: the parent they follow, the
# rectangle they anchor to, and the notifications that become signals.
var events = []

func note(what):
	events.append(what)

func _ready():
	var vp = Viewport.new()
	vp.size = Vector2(200, 100)
	add_child(vp)
	var root = Control.new()
	root.anchor_right = 1
	root.anchor_bottom = 1
	root.connect("resized", self, "note", ["root resized"])
	vp.add_child(root)
	print("a control under a viewport = ", root.rect_size, " parent control ", root.get_parent_control(), " events ", events)
	events.clear()
	vp.size = Vector2(300, 120)
	print("the viewport resized = ", root.rect_size, " events ", events)
	events.clear()
	var child = Control.new()
	child.connect("resized", self, "note", ["child resized"])
	child.rect_size = Vector2(10, 10)
	print("resized outside the tree = ", events)
	child.anchor_right = 0.5
	root.add_child(child)
	print("a child control = ", child.rect_size, " parent control ", child.get_parent_control() == root, " events ", events)
	events.clear()
	root.rect_position = Vector2(7, 8)
	print("the parent moved = ", child.rect_position, " ", child.rect_global_position, " events ", events)
	var holder = Node2D.new()
	root.add_child(holder)
	var under = Control.new()
	holder.add_child(under)
	print("a control under a 2D node under a control = ", under.get_parent_control())
	var layer = CanvasLayer.new()
	vp.add_child(layer)
	var in_layer = Control.new()
	in_layer.anchor_right = 1
	in_layer.anchor_bottom = 1
	layer.add_child(in_layer)
	print("a control under a canvas layer = ", in_layer.rect_size, " parent control ", in_layer.get_parent_control())
	var top = Control.new()
	top.set_as_toplevel(true)
	top.anchor_right = 1
	root.add_child(top)
	print("a top-level control = ", top.get_parent_control() == root, " ", top.rect_size)
	events.clear()
	for s in ["mouse_entered", "mouse_exited", "focus_entered", "focus_exited", "modal_closed"]:
		child.connect(s, self, "note", [s])
	child.notification(Control.NOTIFICATION_MOUSE_ENTER)
	child.notification(Control.NOTIFICATION_MOUSE_EXIT)
	child.notification(Control.NOTIFICATION_FOCUS_ENTER)
	child.notification(Control.NOTIFICATION_FOCUS_EXIT)
	child.notification(Control.NOTIFICATION_MODAL_CLOSE)
	child.notification(Control.NOTIFICATION_RESIZED)
	child.notification(Control.NOTIFICATION_THEME_CHANGED)
	child.notification(Control.NOTIFICATION_SCROLL_BEGIN)
	print("notifications turned into signals = ", events)
	events.clear()
	var focused = Button.new()
	focused.focus_mode = Control.FOCUS_ALL
	root.add_child(focused)
	focused.grab_focus()
	var had = focused.has_focus()
	focused.hide()
	print("hiding the focus owner = ", had, " ", focused.has_focus(), " owner ", root.get_focus_owner())
	focused.rect_min_size = Vector2(30, 40)
	focused.show()
	print("shown again = ", focused.rect_size.x >= 30 and focused.rect_size.y >= 40)
	root.remove_child(child)
	print("out of the tree = ", child.get_parent_control(), " events ", events)
	vp.size = Vector2(50, 50)
	print("no longer follows = ", events, " root ", root.rect_size)
	child.free()
	print("notification values = ", Control.NOTIFICATION_RESIZED, " ", Control.NOTIFICATION_MOUSE_ENTER, " ", Control.NOTIFICATION_MOUSE_EXIT, " ", Control.NOTIFICATION_FOCUS_ENTER, " ", Control.NOTIFICATION_FOCUS_EXIT, " ", Control.NOTIFICATION_THEME_CHANGED, " ", Control.NOTIFICATION_MODAL_CLOSE, " ", Control.NOTIFICATION_SCROLL_BEGIN, " ", Control.NOTIFICATION_SCROLL_END)
