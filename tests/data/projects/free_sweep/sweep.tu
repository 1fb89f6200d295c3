extends Node
# Frees, from a game's handler, each thing a signal's or a callback's
# emitter stands among (the emitter, its parent, its owner, the current
# scene, the viewport, the camera, the handler itself), then lets the
# engine run on with input, frames and physics steps. Each row is one
# emitter, one place (the root viewport or a viewport inside it) and one
# victim; the lines on the error output say which row runs, which fired and
# which ended:
#   row <n> <name> / hit <n> / missed <n> / done <n> / sweep end <rows>
# SWEEP_FROM starts at a row (after a row that ended the run), SWEEP_KIND
# keeps the emitters of one kind, SWEEP_LABEL is added to each row's name.
#
# Besides the signals and callbacks listed below, every notification a
# script of a Node, Node2D, Control or Spatial hears is an emitter, once for
# each way that sends it (NOTICE_WAYS): the run first tries each way on each
# class and writes down what it sends, then makes a row of each notification
# and way it saw, for each of NOTICE_VICTIMS.

const VICTIMS = ["emitter", "parent", "owner", "scene", "viewport", "camera", "self"]
# Inside a viewport of its own a row also frees the viewport's parent, or
# takes the viewport out of the tree; a tree's rows also free the item, and
# a menu button's popup the button's parent.
const SUB_VICTIMS = ["viewport's parent", "viewport out"]
const TREE_VICTIMS = ["item"]
const POPUP_VICTIMS = ["parent's parent"]
# An area's or a body's rows also free the other body of the contact.
const CONTACT_VICTIMS = ["other"]
const CONTACT_SIGNALS = ["body_entered", "body_exited", "area_entered", "area_exited", "body_shape_entered", "body_shape_exited", "area_shape_entered", "area_shape_exited"]
const PLACES = ["root", "sub"]
# Frames a row waits for its emitter, and frames the engine runs on after.
const FIRE_FRAMES = 20
# Sound ends on the mixer's clock, not the frames': its rows may wait longer.
const SOUND_FIRE_FRAMES = 600
const RUN_ON_FRAMES = 8

# The classes a game's script extends whose notifications are swept, the
# ways a node is sent them, and what their handler frees: the node itself
# (the emitter), its parent, its viewport and its owner.
const NOTICE_CLASSES = ["Node", "Node2D", "Control", "Spatial"]
const NOTICE_WAYS = ["added", "added, ready asked", "removed", "parent freed", "reparented", "freed", "moved", "renamed", "frames", "paused", "hidden", "shown", "made top level", "transformed", "drawn", "resized", "focused", "mouse", "theme changed", "removed under a layer with a custom viewport"]
const NOTICE_VICTIMS = ["emitter", "parent", "viewport", "owner"]
# Frames a notification row waits after its way (most send at once).
const NOTICE_FIRE_FRAMES = 4
const NOTICE_SOURCE = "extends %s\nfunc _notification(what):\n\tSweep.notice(self, what)\n"

const HANDLER = preload("res://handler.tu")
const CB_NODE2D = preload("res://cb_node2d.tu")
const CB_CONTROL = preload("res://cb_control.tu")
const CB_AREA2D = preload("res://cb_area2d.tu")
const CB_RIGID2D = preload("res://cb_rigid2d.tu")
const CB_AREA = preload("res://cb_area.tu")
const CB_RIGID = preload("res://cb_rigid.tu")

# id, kind, and what fires: a signal's name, "cb:" and a callback of the
# emitter's own script, or "call:" for an engine call of the handler.
const EMITTERS = [
	["button pressed", "gui", "pressed"],
	["button button_down", "gui", "button_down"],
	["button button_up", "gui", "button_up"],
	["checkbox toggled", "gui", "toggled"],
	["checkbutton toggled", "gui", "toggled"],
	["linkbutton pressed", "gui", "pressed"],
	["control gui_input", "gui", "gui_input"],
	["control mouse_entered", "gui", "mouse_entered"],
	["control mouse_exited", "gui", "mouse_exited"],
	["control resized", "gui", "resized"],
	["control visibility_changed", "gui", "visibility_changed"],
	["lineedit focus_entered", "gui", "focus_entered"],
	["lineedit focus_exited", "gui", "focus_exited"],
	["lineedit text_changed", "gui", "text_changed"],
	["lineedit text_entered", "gui", "text_entered"],
	["textedit text_changed", "gui", "text_changed"],
	["textedit cursor_changed", "gui", "cursor_changed"],
	["optionbutton item_selected", "gui", "item_selected"],
	["menubutton about_to_show", "gui", "about_to_show"],
	["menu popup id_pressed", "gui", "id_pressed"],
	["menu popup index_pressed", "gui", "index_pressed"],
	["menu popup popup_hide, click outside", "gui", "popup_hide"],
	["popupmenu id_pressed", "gui", "id_pressed"],
	["popuppanel popup_hide, click outside", "gui", "popup_hide"],
	["tree item_selected", "gui", "item_selected"],
	["tree cell_selected", "gui", "cell_selected"],
	["tree item_collapsed", "gui", "item_collapsed"],
	["tree item_activated", "gui", "item_activated"],
	["tree item_selected, key down", "gui", "item_selected"],
	["tree item_selected, typing", "gui", "item_selected"],
	["tree cell_selected, key down in multi", "gui", "cell_selected"],
	["tree item_activated, enter", "gui", "item_activated"],
	["tree item_collapsed, alt left", "gui", "item_collapsed"],
	["tree item_collapsed, arrow click", "gui", "item_collapsed"],
	["tree multi_selected, click", "gui", "multi_selected"],
	["tree multi_selected, shift click", "gui", "multi_selected"],
	["tree item_rmb_selected", "gui", "item_rmb_selected"],
	["tree empty_tree_rmb_selected", "gui", "empty_tree_rmb_selected"],
	["tree nothing_selected", "gui", "nothing_selected"],
	["tree item_edited, check", "gui", "item_edited"],
	["tree item_edited, typed text", "gui", "item_edited"],
	["tree item_rmb_edited, custom", "gui", "item_rmb_edited"],
	["tree custom_popup_edited", "gui", "custom_popup_edited"],
	["tree button_pressed", "gui", "button_pressed"],
	["tree column_title_pressed", "gui", "column_title_pressed"],
	["tree item_double_clicked", "gui", "item_double_clicked"],
	["tree custom draw", "gui", "call:"],
	["graphnode raise_request", "gui", "raise_request"],
	["graphedit node_selected", "gui", "node_selected"],
	["graphnode resize_request", "gui", "resize_request"],
	["graphnode dragged", "gui", "dragged"],
	["itemlist rmb_clicked", "gui", "rmb_clicked"],
	["tabcontainer tab_selected", "gui", "tab_selected"],
	["richtextlabel meta_clicked", "gui", "meta_clicked"],
	["itemlist item_selected", "gui", "item_selected"],
	["itemlist item_activated", "gui", "item_activated"],
	["tabcontainer tab_changed", "gui", "tab_changed"],
	["tabs tab_clicked", "gui", "tab_clicked"],
	["tabs tab_changed", "gui", "tab_changed"],
	["acceptdialog confirmed", "gui", "confirmed"],
	["acceptdialog popup_hide", "gui", "popup_hide"],
	["confirmationdialog cancel popup_hide", "gui", "popup_hide"],
	["spinbox value_changed", "gui", "value_changed"],
	["hslider value_changed", "gui", "value_changed"],
	["scrollbar scrolling", "gui", "scrolling"],
	["stylebox changed", "gui", "changed"],
	["control _gui_input", "gui", "cb:_gui_input"],
	["control get_drag_data", "gui", "cb:get_drag_data"],
	["control mouse enter notification", "gui", "cb:mouse enter notification"],
	["control focus notification", "gui", "cb:focus notification"],
	["control resized notification", "gui", "cb:resized notification"],
	["timer timeout", "2d", "timeout"],
	["tween tween_started", "2d", "tween_started"],
	["tween tween_step", "2d", "tween_step"],
	["tween tween_completed", "2d", "tween_completed"],
	["tween tween_all_completed", "2d", "tween_all_completed"],
	["animationplayer animation_started", "2d", "animation_started"],
	["animationplayer animation_finished", "2d", "animation_finished"],
	["animationplayer method track", "2d", "call:"],
	["animationtree method track", "2d", "call:"],
	["animatedsprite frame_changed", "2d", "frame_changed"],
	["animatedsprite animation_finished", "2d", "animation_finished"],
	["audiostreamplayer finished", "2d", "finished"],
	["audiostreamplayer2d finished", "2d", "finished"],
	["audiostreamplayer3d finished", "3d", "finished"],
	["area2d body_entered", "2d", "body_entered"],
	["area2d area_entered", "2d", "area_entered"],
	["area2d body_exited", "2d", "body_exited"],
	["area2d area_exited", "2d", "area_exited"],
	["area2d input_event", "2d", "input_event"],
	["area2d mouse_entered", "2d", "mouse_entered"],
	["area2d mouse_exited", "2d", "mouse_exited"],
	["rigidbody2d body_entered", "2d", "body_entered"],
	["area2d body_shape_entered", "2d", "body_shape_entered"],
	["area2d area_shape_entered", "2d", "area_shape_entered"],
	["area2d body_shape_exited", "2d", "body_shape_exited"],
	["area2d area_shape_exited", "2d", "area_shape_exited"],
	["rigidbody2d body_shape_entered", "2d", "body_shape_entered"],
	["rigidbody2d body_exited", "2d", "body_exited"],
	["rigidbody2d body_shape_exited", "2d", "body_shape_exited"],
	["area2d _input_event", "2d", "cb:_input_event"],
	["area2d _physics_process", "2d", "cb:area _physics_process"],
	["rigidbody2d _integrate_forces", "2d", "cb:_integrate_forces"],
	["visibilitynotifier2d screen_entered", "2d", "screen_entered"],
	["visibilitynotifier2d viewport_entered", "2d", "viewport_entered"],
	["visibilitynotifier2d screen_exited", "2d", "screen_exited"],
	["visibilitynotifier2d viewport_exited", "2d", "viewport_exited"],
	["visibilityenabler2d screen_entered", "2d", "screen_entered"],
	["area body_entered", "phys3d", "body_entered"],
	["area area_entered", "phys3d", "area_entered"],
	["area body_exited", "phys3d", "body_exited"],
	["area input_event", "phys3d", "input_event"],
	["area mouse_entered", "phys3d", "mouse_entered"],
	["area mouse_exited", "phys3d", "mouse_exited"],
	["rigidbody body_entered", "phys3d", "body_entered"],
	["area body_shape_entered", "phys3d", "body_shape_entered"],
	["area area_shape_entered", "phys3d", "area_shape_entered"],
	["area body_shape_exited", "phys3d", "body_shape_exited"],
	["area area_exited", "phys3d", "area_exited"],
	["area area_shape_exited", "phys3d", "area_shape_exited"],
	["rigidbody body_shape_entered", "phys3d", "body_shape_entered"],
	["rigidbody body_exited", "phys3d", "body_exited"],
	["rigidbody body_shape_exited", "phys3d", "body_shape_exited"],
	["area _input_event", "phys3d", "cb:_input_event 3D"],
	["rigidbody _integrate_forces", "phys3d", "cb:_integrate_forces 3D"],
	["visibilitynotifier camera_entered", "3d", "camera_entered"],
	["visibilitynotifier screen_entered", "3d", "screen_entered"],
	["visibilitynotifier camera_exited", "3d", "camera_exited"],
	["visibilitynotifier screen_exited", "3d", "screen_exited"],
	["visibilityenabler screen_entered", "3d", "screen_entered"],
	["node tree_entered", "node", "tree_entered"],
	["node ready", "node", "ready"],
	["node tree_exiting", "node", "tree_exiting"],
	["node tree_exited", "node", "tree_exited"],
	["node renamed", "node", "renamed"],
	["node2d visibility_changed", "node", "visibility_changed"],
	["node2d item_rect_changed", "node", "item_rect_changed"],
	["node2d draw", "node", "draw"],
	["node2d hide", "node", "hide"],
	["sprite texture_changed", "node", "texture_changed"],
	["ninepatchrect texture_changed", "gui", "texture_changed"],
	["control minimum_size_changed", "gui", "minimum_size_changed"],
	["control size_flags_changed", "gui", "size_flags_changed"],
	["viewport size_changed", "node", "size_changed"],
	["graphnode offset_changed", "gui", "offset_changed"],
	["tilemap settings_changed", "node", "settings_changed"],
	["scenetree node_added", "node", "node_added"],
	["scenetree node_removed", "node", "node_removed"],
	["scenetree idle_frame", "node", "idle_frame"],
	["scenetree physics_frame", "node", "physics_frame"],
	["node2d _process", "node", "cb:_process"],
	["node2d _physics_process", "node", "cb:_physics_process"],
	["node2d _input", "node", "cb:_input"],
	["node2d _unhandled_input", "node", "cb:_unhandled_input"],
	["node2d _unhandled_key_input", "node", "cb:_unhandled_key_input"],
	["node2d _draw", "node", "cb:_draw"],
	["node2d _enter_tree", "node", "cb:_enter_tree"],
	["node2d _exit_tree", "node", "cb:_exit_tree"],
	["node2d _ready", "node", "cb:_ready"],
	["node2d transform notification", "node", "cb:transform notification"],
	["node2d visibility notification", "node", "cb:visibility notification"],
	["node2d moved notification", "node", "cb:moved notification"],
	["loaded scene _init", "res", "cb:_init"],
	["loaded scene setter", "res", "cb:setter"],
	["loaded scene _ready", "res", "cb:loaded _ready"],
]

# The emitters: EMITTERS, then the notifications the probe saw.
var emitters = []
var rows = []
# A row runs from its build to its teardown; its scene may be gone before.
var running = false
var label = ""
var current = -1
var frame = 0
var on = 0
var fired = false
var hit_row = -1

# The row's scene and what its victims are picked from.
var scene = null
var part = null
var subject = null
var source = null
var handler = null
var view = null
var camera_2d = null
var camera_3d = null
var victim = null
var callback = ""
var made = []
var extra = null
var mouse_at = Vector2()

func _ready():
	label = OS.get_environment("SWEEP_LABEL")
	var kind = OS.get_environment("SWEEP_KIND")
	var from = OS.get_environment("SWEEP_FROM")
	emitters = EMITTERS.duplicate()
	for e in range(emitters.size()):
		if kind != "" and emitters[e][1] != kind:
			continue
		for p in PLACES:
			var victims = VICTIMS.duplicate()
			if p == "sub":
				victims += SUB_VICTIMS
			if emitters[e][0].begins_with("tree "):
				victims += TREE_VICTIMS
			if emitters[e][0].begins_with("menu popup "):
				victims += POPUP_VICTIMS
			if emitters[e][2] in CONTACT_SIGNALS:
				victims += CONTACT_VICTIMS
			for v in victims:
				rows.append([e, p, v])
	probing = kind == "" or kind == "notice"
	if from != "":
		current = int(from) - 1
	get_viewport().physics_object_picking = true
	# Pausing is one of the ways: the sweep runs on through it.
	pause_mode = PAUSE_MODE_PROCESS
	set_process(true)

func _process(delta):
	# Rows are built and torn down from the message queue, outside the
	# tree's walks, as a game's scene change would be.
	call_deferred("_tick")

func _tick():
	if probing:
		_probe_tick()
		return
	if not running:
		current += 1
		if current >= rows.size():
			printerr("sweep end ", rows.size())
			get_tree().quit()
			set_process(false)
			return
		_build()
		return
	frame += 1
	if not fired:
		var wait = FIRE_FRAMES
		if emitters[rows[current][0]][0].begins_with("audio"):
			wait = SOUND_FIRE_FRAMES
		elif emitters[rows[current][0]][1] == "notice":
			wait = NOTICE_FIRE_FRAMES
		if frame > wait:
			printerr("missed ", current)
			fired = true
			hit_row = current
		elif emitters[rows[current][0]][1] == "notice":
			d_notice(frame)
		elif is_instance_valid(subject):
			call("d_" + _id(), subject, frame)
		return
	on += 1
	if on == 1:
		motion(Vector2(80, 60))
	elif on == 2:
		click(Vector2(80, 60))
	elif on == 3:
		key(KEY_A, 97)
	elif on == 4:
		motion(Vector2(150, 110))
	elif on == 5:
		click(Vector2(150, 110))
	elif on == 6:
		key(KEY_ESCAPE, 0)
	elif on >= RUN_ON_FRAMES:
		_teardown()

func _id():
	return emitters[rows[current][0]][0].replace(" ", "_").replace(",", "").replace("-", "_")

func _name():
	var r = rows[current]
	return emitters[r[0]][0] + " in " + r[1] + ", frees " + r[2] + label

func _build():
	var r = rows[current]
	var emitter = emitters[r[0]]
	printerr("row ", current, " ", _name())
	running = true
	frame = 0
	on = 0
	fired = false
	hit_row = -1
	made = []
	extra = null
	source = null
	callback = ""
	scene = Node.new()
	scene.name = "Scene"
	get_tree().root.add_child(scene)
	get_tree().current_scene = scene
	var at = scene
	view = get_viewport()
	if r[1] == "sub":
		var box = ViewportContainer.new()
		box.name = "Box"
		box.stretch = true
		box.mouse_filter = Control.MOUSE_FILTER_IGNORE
		# The container hands on unhandled input (and so picking) only
		# when asked to.
		box.set_process_unhandled_input(true)
		box.rect_size = Vector2(160, 120)
		scene.add_child(box)
		view = Viewport.new()
		view.name = "View"
		view.size = Vector2(160, 120)
		view.physics_object_picking = true
		box.add_child(view)
		at = view
	camera_2d = Camera2D.new()
	camera_2d.name = "Camera2D"
	camera_2d.anchor_mode = Camera2D.ANCHOR_MODE_FIXED_TOP_LEFT
	at.add_child(camera_2d)
	camera_2d.current = true
	camera_3d = Camera.new()
	camera_3d.name = "Camera"
	camera_3d.translation = Vector3(0, 0, 5)
	at.add_child(camera_3d)
	camera_3d.current = true
	handler = Node.new()
	handler.name = "Handler"
	handler.set_script(HANDLER)
	scene.add_child(handler)
	part = Node.new()
	part.name = "Part"
	at.add_child(part)
	if emitter[1] == "notice":
		subject = b_notice(part, emitter[2])
	else:
		subject = call("b_" + _id(), part)
	if source == null:
		source = subject
	var fires = emitter[2]
	if emitter[1] == "notice":
		pass
	elif fires.begins_with("cb:"):
		callback = fires.substr(3, fires.length() - 3)
	elif not fires.begins_with("call:"):
		source.connect(fires, handler, "_on")
	victim = _victim(r[2], emitter[1])

func _victim(which, kind):
	if which == "emitter":
		return subject
	if which == "parent":
		return subject.get_parent()
	if which == "parent's parent":
		return subject.get_parent().get_parent()
	if which == "owner":
		if subject.owner != null:
			return subject.owner
		return part
	if which == "scene":
		return get_tree().current_scene
	if which == "viewport":
		if subject.is_inside_tree():
			return subject.get_viewport()
		return view
	if which == "camera":
		if kind == "3d" or kind == "phys3d":
			return camera_3d
		return camera_2d
	if which == "other":
		# The other body of an area's contact, or a falling body's floor.
		var parent = subject.get_parent()
		if parent.has_node("Other"):
			return parent.get_node("Other")
		return parent.get_node("Floor")
	if which == "viewport's parent" or which == "viewport out":
		if which == "viewport out":
			made.append(view)
			return view
		return view.get_parent()
	return null

# What the handler or the callback frees: null after the first time. "self"
# is the object the handler or callback runs on; a tree's item is the one
# the signal names, or else the selected one.
func take(caller, argument = null):
	if hit_row == current:
		return null
	hit_row = current
	fired = true
	printerr("hit ", current)
	if rows[current][2] == "self":
		return caller
	if rows[current][2] == "item":
		if argument is TreeItem:
			return argument
		if is_instance_valid(subject) and subject is Tree:
			return subject.get_selected()
		return null
	if victim != null and is_instance_valid(victim):
		return victim
	return null

# Whether the row takes its victim out of the tree rather than freeing it.
func removes():
	return rows[current][2] == "viewport out"

func calls(which):
	return running and callback != "" and callback == which

func _teardown():
	notice_armed = false
	get_tree().paused = false
	if is_instance_valid(scene):
		scene.free()
	for n in made:
		if is_instance_valid(n) and not n.is_inside_tree():
			n.free()
	if extra != null and is_instance_valid(extra) and extra is Node and not extra.is_inside_tree():
		extra.free()
	running = false
	scene = null
	subject = null
	source = null
	handler = null
	victim = null
	callback = ""
	printerr("done ", current)

# Input as the window gives it.
func button(position, pressed, double = false):
	var event = InputEventMouseButton.new()
	event.button_index = BUTTON_LEFT
	event.pressed = pressed
	event.doubleclick = double
	event.position = position
	event.global_position = position
	if pressed:
		event.button_mask = BUTTON_MASK_LEFT
	Input.parse_input_event(event)

# A press and release of the button index, with Shift held or not.
func press_button(position, index, shift = false):
	motion(position)
	for pressed in [true, false]:
		var event = InputEventMouseButton.new()
		event.button_index = index
		event.pressed = pressed
		event.position = position
		event.global_position = position
		event.shift = shift
		if pressed and index == BUTTON_LEFT:
			event.button_mask = BUTTON_MASK_LEFT
		elif pressed:
			event.button_mask = BUTTON_MASK_RIGHT
		Input.parse_input_event(event)

func motion(position, held = false):
	var event = InputEventMouseMotion.new()
	event.position = position
	event.global_position = position
	event.relative = position - mouse_at
	mouse_at = position
	if held:
		event.button_mask = BUTTON_MASK_LEFT
	Input.parse_input_event(event)

func click(position, double = false):
	motion(position)
	button(position, true, double)
	button(position, false)

func key(scancode, unicode, alt = false):
	var event = InputEventKey.new()
	event.scancode = scancode
	event.unicode = unicode
	event.alt = alt
	event.pressed = true
	Input.parse_input_event(event)
	var up = InputEventKey.new()
	up.scancode = scancode
	up.pressed = false
	Input.parse_input_event(up)

func middle(control):
	return control.rect_global_position + control.rect_size / 2

# Adds a node under p_parent, owned by the row's part.
func put(parent, node, name):
	node.name = name
	parent.add_child(node)
	node.owner = part
	made.append(node)
	return node

func gui_parent(at):
	var holder = Control.new()
	holder.rect_size = Vector2(160, 120)
	holder.mouse_filter = Control.MOUSE_FILTER_IGNORE
	return put(at, holder, "Parent")

func node2d_parent(at, position = Vector2(80, 60)):
	var holder = Node2D.new()
	holder.position = position
	return put(at, holder, "Parent")

func spatial_parent(at):
	return put(at, Spatial.new(), "Parent")

func control_at(at, node, position = Vector2(40, 40), size = Vector2(60, 24)):
	var c = put(gui_parent(at), node, "Emitter")
	c.rect_position = position
	c.rect_size = size
	return c

func scripted(node, script):
	node.set_script(script)
	return node

func circle(body, radius = 10.0):
	var shape = CollisionShape2D.new()
	shape.shape = CircleShape2D.new()
	shape.shape.radius = radius
	put(body, shape, "Shape")
	return body

func box(body, extents = Vector3(1, 1, 1)):
	var shape = CollisionShape.new()
	shape.shape = BoxShape.new()
	shape.shape.extents = extents
	put(body, shape, "Shape")
	return body

func two_frames(loop):
	var image = Image.new()
	image.create(4, 4, false, Image.FORMAT_RGBA8)
	var texture = ImageTexture.new()
	texture.create_from_image(image)
	var frames = SpriteFrames.new()
	frames.add_frame("default", texture)
	frames.add_frame("default", texture)
	frames.set_animation_speed("default", 20)
	frames.set_animation_loop("default", loop)
	return frames

func short_sound():
	var sample = AudioStreamSample.new()
	var data = PoolByteArray()
	data.resize(441)
	sample.data = data
	sample.format = AudioStreamSample.FORMAT_8_BITS
	sample.mix_rate = 44100
	return sample

# An animation of 0.1 s with a method track calling the handler's _on.
func short_animation(player_parent):
	var animation = Animation.new()
	animation.length = 0.1
	var track = animation.add_track(Animation.TYPE_METHOD)
	animation.track_set_path(track, player_parent.get_path_to(handler))
	animation.track_insert_key(track, 0.02, {"method": "_on", "args": []})
	return animation

# The builders, one per emitter: each makes its emitter under the part and
# returns it (the object the victims are picked around); "source" is set
# where the signal comes from another object. The drivers set it off, frame
# by frame.

# A graph node on its graph edit, picked by a click below the graph's bar.
func b_graphnode_raise_request(at):
	var g = put(gui_parent(at), GraphEdit.new(), "Graph")
	g.rect_size = Vector2(160, 120)
	var n = put(g, GraphNode.new(), "Emitter")
	n.offset = Vector2(20, 20)
	n.rect_size = Vector2(80, 80)
	return n

func d_graphnode_raise_request(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(40, 40))

func b_graphedit_node_selected(at):
	var n = b_graphnode_raise_request(at)
	source = n.get_parent()
	return n

func d_graphedit_node_selected(e, f):
	d_graphnode_raise_request(e, f)

func b_button_pressed(at):
	var b = Button.new()
	b.text = "Go"
	return control_at(at, b)

func d_button_pressed(e, f):
	if f == 2:
		click(middle(e))

func b_button_button_down(at):
	return b_button_pressed(at)

func d_button_button_down(e, f):
	if f == 2:
		motion(middle(e))
		button(middle(e), true)
	elif f == 3:
		button(middle(e), false)

func b_button_button_up(at):
	return b_button_pressed(at)

func d_button_button_up(e, f):
	d_button_button_down(e, f)

func b_checkbox_toggled(at):
	return control_at(at, CheckBox.new())

func d_checkbox_toggled(e, f):
	d_button_pressed(e, f)

func b_checkbutton_toggled(at):
	return control_at(at, CheckButton.new())

func d_checkbutton_toggled(e, f):
	d_button_pressed(e, f)

func b_linkbutton_pressed(at):
	var b = LinkButton.new()
	b.text = "Link"
	return control_at(at, b)

func d_linkbutton_pressed(e, f):
	d_button_pressed(e, f)

func b_control_gui_input(at):
	return control_at(at, Panel.new())

func d_control_gui_input(e, f):
	d_button_pressed(e, f)

func b_control_mouse_entered(at):
	return control_at(at, Panel.new())

func d_control_mouse_entered(e, f):
	if f == 2:
		motion(Vector2(2, 2))
	elif f == 3:
		motion(middle(e))

func b_control_mouse_exited(at):
	return control_at(at, Panel.new())

func d_control_mouse_exited(e, f):
	if f == 2:
		motion(middle(e))
	elif f == 4:
		motion(Vector2(2, 2))

func b_control_resized(at):
	return control_at(at, Panel.new())

func d_control_resized(e, f):
	if f == 2:
		e.rect_size = Vector2(30, 30)

func b_control_visibility_changed(at):
	return control_at(at, Panel.new())

func d_control_visibility_changed(e, f):
	if f == 2:
		e.hide()

func b_lineedit_focus_entered(at):
	return control_at(at, LineEdit.new())

func d_lineedit_focus_entered(e, f):
	d_button_pressed(e, f)

func b_lineedit_focus_exited(at):
	return control_at(at, LineEdit.new())

func d_lineedit_focus_exited(e, f):
	if f == 2:
		click(middle(e))
	elif f == 4:
		e.release_focus()

func b_lineedit_text_changed(at):
	return control_at(at, LineEdit.new())

func d_lineedit_text_changed(e, f):
	if f == 2:
		click(middle(e))
	elif f == 3:
		key(KEY_B, 98)

func b_lineedit_text_entered(at):
	return control_at(at, LineEdit.new())

func d_lineedit_text_entered(e, f):
	if f == 2:
		click(middle(e))
	elif f == 3:
		key(KEY_ENTER, 0)

func b_textedit_text_changed(at):
	return control_at(at, TextEdit.new(), Vector2(20, 20), Vector2(100, 60))

func d_textedit_text_changed(e, f):
	d_lineedit_text_changed(e, f)

func b_textedit_cursor_changed(at):
	var t = control_at(at, TextEdit.new(), Vector2(20, 20), Vector2(100, 60))
	t.text = "one\ntwo\nthree"
	return t

func d_textedit_cursor_changed(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(20, 30))
	elif f == 3:
		key(KEY_DOWN, 0)

func menu_items(popup):
	popup.add_item("First", 1)
	popup.add_item("Second", 2)

# The middle of an open popup's first item.
func first_item(popup):
	return popup.rect_global_position + Vector2(popup.rect_size.x / 2, popup.rect_size.y * 0.3)

func b_optionbutton_item_selected(at):
	var o = OptionButton.new()
	o.add_item("First", 1)
	o.add_item("Second", 2)
	o.select(1)
	return control_at(at, o)

func d_optionbutton_item_selected(e, f):
	if f == 2:
		click(middle(e))
	elif f == 4:
		var popup = e.get_popup()
		if popup.visible:
			motion(first_item(popup))
			click(first_item(popup))

func b_menubutton_about_to_show(at):
	var m = MenuButton.new()
	m.text = "Menu"
	menu_items(m.get_popup())
	return control_at(at, m)

func d_menubutton_about_to_show(e, f):
	if f == 2:
		click(middle(e))

# The emitter is the MenuButton's popup: its parent is the button.
func b_menu_popup_id_pressed(at):
	var m = b_menubutton_about_to_show(at)
	extra = m
	return m.get_popup()

func d_menu_popup_id_pressed(e, f):
	if f == 2:
		click(middle(e.get_parent()))
	elif f == 4 and e.visible:
		motion(first_item(e))
		click(first_item(e))

func b_menu_popup_index_pressed(at):
	return b_menu_popup_id_pressed(at)

func d_menu_popup_index_pressed(e, f):
	d_menu_popup_id_pressed(e, f)

func b_menu_popup_popup_hide_click_outside(at):
	return b_menu_popup_id_pressed(at)

func d_menu_popup_popup_hide_click_outside(e, f):
	if f == 2:
		click(middle(e.get_parent()))
	elif f == 4 and e.visible:
		click(Vector2(150, 110))

func b_popupmenu_id_pressed(at):
	var p = put(gui_parent(at), PopupMenu.new(), "Emitter")
	menu_items(p)
	return p

func d_popupmenu_id_pressed(e, f):
	if f == 2:
		e.popup(Rect2(20, 20, 80, 40))
	elif f == 4 and e.visible:
		motion(first_item(e))
		click(first_item(e))

func b_popuppanel_popup_hide_click_outside(at):
	return put(gui_parent(at), PopupPanel.new(), "Emitter")

func d_popuppanel_popup_hide_click_outside(e, f):
	if f == 2:
		e.popup(Rect2(20, 20, 60, 40))
	elif f == 4:
		click(Vector2(150, 110))

func b_tree_item_selected(at):
	var t = control_at(at, Tree.new(), Vector2(10, 10), Vector2(140, 100))
	var root = t.create_item()
	t.hide_root = true
	var first = t.create_item(root)
	first.set_text(0, "First")
	var second = t.create_item(root)
	second.set_text(0, "Second")
	var child = t.create_item(second)
	child.set_text(0, "Child")
	return t

func tree_item_middle(t, index):
	var item = t.get_root().get_children()
	for i in range(index):
		item = item.get_next()
	var rect = t.get_item_area_rect(item)
	return t.rect_global_position + rect.position + rect.size / 2

func d_tree_item_selected(e, f):
	if f == 2:
		click(tree_item_middle(e, 1))

func b_tree_cell_selected(at):
	return b_tree_item_selected(at)

func d_tree_cell_selected(e, f):
	d_tree_item_selected(e, f)

func b_tree_item_collapsed(at):
	return b_tree_item_selected(at)

func d_tree_item_collapsed(e, f):
	if f == 2:
		e.get_root().get_children().get_next().collapsed = true

func b_tree_item_activated(at):
	return b_tree_item_selected(at)

func d_tree_item_activated(e, f):
	if f == 2:
		click(tree_item_middle(e, 0))
	elif f == 3:
		click(tree_item_middle(e, 0), true)

# The tree of the rows above with its first row selected (before the
# handler listens), and the focus.
func selected_tree(at, mode = Tree.SELECT_SINGLE):
	var t = b_tree_item_selected(at)
	t.get_root().get_children().select(0)
	t.select_mode = mode
	return t

func d_focused_key(e, f, scancode, unicode = 0, alt = false):
	if f == 2:
		e.grab_focus()
	elif f == 3:
		key(scancode, unicode, alt)

func b_tree_item_selected_key_down(at):
	return selected_tree(at)

func d_tree_item_selected_key_down(e, f):
	d_focused_key(e, f, KEY_DOWN)

func b_tree_item_selected_typing(at):
	return selected_tree(at)

func d_tree_item_selected_typing(e, f):
	d_focused_key(e, f, KEY_S, 115)

func b_tree_cell_selected_key_down_in_multi(at):
	return selected_tree(at, Tree.SELECT_MULTI)

func d_tree_cell_selected_key_down_in_multi(e, f):
	d_focused_key(e, f, KEY_DOWN)

func b_tree_item_activated_enter(at):
	return selected_tree(at)

func d_tree_item_activated_enter(e, f):
	d_focused_key(e, f, KEY_ENTER)

# The second row, which has a child, is the cursor: Alt+Left folds it.
func b_tree_item_collapsed_alt_left(at):
	var t = b_tree_item_selected(at)
	t.get_root().get_children().get_next().select(0)
	return t

func d_tree_item_collapsed_alt_left(e, f):
	d_focused_key(e, f, KEY_LEFT, 0, true)

func b_tree_item_collapsed_arrow_click(at):
	return b_tree_item_selected(at)

# The fold arrow lies left of the row's text.
func d_tree_item_collapsed_arrow_click(e, f):
	if f == 2:
		click(Vector2(e.rect_global_position.x + 4, tree_item_middle(e, 1).y))

func b_tree_multi_selected_click(at):
	var t = b_tree_item_selected(at)
	t.select_mode = Tree.SELECT_MULTI
	return t

func d_tree_multi_selected_click(e, f):
	d_tree_item_selected(e, f)

func b_tree_multi_selected_shift_click(at):
	return selected_tree(at, Tree.SELECT_MULTI)

func d_tree_multi_selected_shift_click(e, f):
	if f == 2:
		press_button(tree_item_middle(e, 1), BUTTON_LEFT, true)

func b_tree_item_rmb_selected(at):
	var t = b_tree_item_selected(at)
	t.allow_rmb_select = true
	return t

func d_tree_item_rmb_selected(e, f):
	if f == 2:
		press_button(tree_item_middle(e, 0), BUTTON_RIGHT)

func b_tree_empty_tree_rmb_selected(at):
	var t = control_at(at, Tree.new(), Vector2(10, 10), Vector2(140, 100))
	t.allow_rmb_select = true
	return t

func d_tree_empty_tree_rmb_selected(e, f):
	if f == 2:
		press_button(middle(e), BUTTON_RIGHT)

func b_tree_nothing_selected(at):
	return b_tree_item_selected(at)

# Below the last row.
func d_tree_nothing_selected(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(70, 90))

# The first row with its cell in p_mode, editable.
func edit_tree(at, mode):
	var t = b_tree_item_selected(at)
	var first = t.get_root().get_children()
	first.set_cell_mode(0, mode)
	first.set_editable(0, true)
	return t

func b_tree_item_edited_check(at):
	return edit_tree(at, TreeItem.CELL_MODE_CHECK)

func d_tree_item_edited_check(e, f):
	if f == 2:
		click(tree_item_middle(e, 0))

# A press on the selected row's text opens its editor; typing and Enter
# write it back.
func b_tree_item_edited_typed_text(at):
	var t = edit_tree(at, TreeItem.CELL_MODE_STRING)
	t.get_root().get_children().select(0)
	return t

func d_tree_item_edited_typed_text(e, f):
	if f == 2:
		click(tree_item_middle(e, 0))
	elif f == 4:
		key(KEY_B, 98)
	elif f == 5:
		key(KEY_ENTER, 0)

func b_tree_item_rmb_edited_custom(at):
	var t = edit_tree(at, TreeItem.CELL_MODE_CUSTOM)
	t.allow_rmb_select = true
	return t

func d_tree_item_rmb_edited_custom(e, f):
	if f == 2:
		press_button(tree_item_middle(e, 0), BUTTON_RIGHT)

func b_tree_custom_popup_edited(at):
	return edit_tree(at, TreeItem.CELL_MODE_CUSTOM)

func d_tree_custom_popup_edited(e, f):
	d_tree_item_edited_check(e, f)

func b_tree_button_pressed(at):
	var t = b_tree_item_selected(at)
	var image = Image.new()
	image.create(8, 8, false, Image.FORMAT_RGBA8)
	var texture = ImageTexture.new()
	texture.create_from_image(image)
	t.get_root().get_children().add_button(0, texture, 7)
	return t

# The button sits at the right end of the row.
func d_tree_button_pressed(e, f):
	if f == 2:
		var at = tree_item_middle(e, 0)
		click(Vector2(e.rect_global_position.x + e.get_column_width(0) - 4, at.y))

func b_tree_column_title_pressed(at):
	var t = b_tree_item_selected(at)
	t.set_column_titles_visible(true)
	t.set_column_title(0, "Name")
	return t

func d_tree_column_title_pressed(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(30, 4))

# A press on the selected editable row let go over another row counts as
# a double click.
func b_tree_item_double_clicked(at):
	return b_tree_item_edited_typed_text(at)

func d_tree_item_double_clicked(e, f):
	if f == 2:
		motion(tree_item_middle(e, 0))
		button(tree_item_middle(e, 0), true)
		button(tree_item_middle(e, 1), false)

# The handler draws the first row's cell, as a game's custom drawer.
func b_tree_custom_draw(at):
	var t = b_tree_item_selected(at)
	var first = t.get_root().get_children()
	first.set_cell_mode(0, TreeItem.CELL_MODE_CUSTOM)
	first.set_text(0, "First")
	return t

func d_tree_custom_draw(e, f):
	if f == 2:
		e.get_root().get_children().set_custom_draw(0, handler, "_on")
		e.update()

func b_itemlist_item_selected(at):
	var l = control_at(at, ItemList.new(), Vector2(10, 10), Vector2(140, 100))
	l.add_item("First")
	l.add_item("Second")
	return l

func d_itemlist_item_selected(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(30, 10))

func b_itemlist_item_activated(at):
	return b_itemlist_item_selected(at)

func d_itemlist_item_activated(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(30, 10))
	elif f == 3:
		click(e.rect_global_position + Vector2(30, 10), true)

func b_tabcontainer_tab_changed(at):
	var t = control_at(at, TabContainer.new(), Vector2(10, 10), Vector2(140, 100))
	put(t, Control.new(), "One")
	put(t, Control.new(), "Two")
	return t

func d_tabcontainer_tab_changed(e, f):
	if f == 2:
		e.current_tab = 1

func b_tabs_tab_clicked(at):
	var t = control_at(at, Tabs.new(), Vector2(10, 10), Vector2(140, 30))
	t.add_tab("One")
	t.add_tab("Two")
	return t

func d_tabs_tab_clicked(e, f):
	if f == 2:
		var rect = e.get_tab_rect(1)
		click(e.rect_global_position + rect.position + rect.size / 2)

func b_tabs_tab_changed(at):
	return b_tabs_tab_clicked(at)

func d_tabs_tab_changed(e, f):
	d_tabs_tab_clicked(e, f)

func b_acceptdialog_confirmed(at):
	var d = put(gui_parent(at), AcceptDialog.new(), "Emitter")
	d.dialog_text = "Sure?"
	return d

func d_acceptdialog_confirmed(e, f):
	if f == 2:
		e.popup_centered(Vector2(120, 80))
	elif f == 4:
		click(middle(e.get_ok()))

func b_acceptdialog_popup_hide(at):
	return b_acceptdialog_confirmed(at)

func d_acceptdialog_popup_hide(e, f):
	d_acceptdialog_confirmed(e, f)

func b_confirmationdialog_cancel_popup_hide(at):
	return put(gui_parent(at), ConfirmationDialog.new(), "Emitter")

func d_confirmationdialog_cancel_popup_hide(e, f):
	if f == 2:
		e.popup_centered(Vector2(140, 80))
	elif f == 4:
		click(middle(e.get_cancel()))

func b_spinbox_value_changed(at):
	var s = control_at(at, SpinBox.new(), Vector2(20, 20), Vector2(80, 24))
	s.max_value = 10
	return s

func d_spinbox_value_changed(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(e.rect_size.x - 4, 5))

func b_hslider_value_changed(at):
	return control_at(at, HSlider.new(), Vector2(10, 40), Vector2(140, 16))

func d_hslider_value_changed(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(e.rect_size.x * 0.75, 8))

func b_scrollbar_scrolling(at):
	var s = control_at(at, VScrollBar.new(), Vector2(70, 10), Vector2(12, 100))
	s.max_value = 100
	s.page = 10
	return s

func d_scrollbar_scrolling(e, f):
	if f == 2:
		click(e.rect_global_position + Vector2(6, 80))

func b_stylebox_changed(at):
	var p = control_at(at, Panel.new())
	var style = StyleBoxFlat.new()
	p.add_stylebox_override("panel", style)
	source = style
	return p

func d_stylebox_changed(e, f):
	if f == 2:
		e.get_stylebox("panel").bg_color = Color(1, 0, 0)

func b_control__gui_input(at):
	return control_at(at, scripted(Control.new(), CB_CONTROL))

func d_control__gui_input(e, f):
	d_button_pressed(e, f)

func b_control_get_drag_data(at):
	return b_control__gui_input(at)

func d_control_get_drag_data(e, f):
	if f == 2:
		motion(middle(e))
		button(middle(e), true)
	elif f == 3:
		motion(middle(e) + Vector2(20, 10), true)
	elif f == 4:
		motion(middle(e) + Vector2(30, 20), true)
	elif f == 5:
		button(middle(e) + Vector2(30, 20), false)

func b_control_mouse_enter_notification(at):
	return b_control__gui_input(at)

func d_control_mouse_enter_notification(e, f):
	d_control_mouse_entered(e, f)

func b_control_focus_notification(at):
	var c = b_control__gui_input(at)
	c.focus_mode = Control.FOCUS_ALL
	return c

func d_control_focus_notification(e, f):
	d_button_pressed(e, f)

func b_control_resized_notification(at):
	return b_control__gui_input(at)

func d_control_resized_notification(e, f):
	d_control_resized(e, f)

func b_timer_timeout(at):
	var t = put(node2d_parent(at), Timer.new(), "Emitter")
	t.wait_time = 0.05
	t.one_shot = true
	t.start()
	return t

func d_timer_timeout(e, f):
	pass

func tween_on(at):
	var p = node2d_parent(at)
	var t = put(p, Tween.new(), "Emitter")
	t.interpolate_property(p, "position", Vector2(80, 60), Vector2(90, 70), 0.1, Tween.TRANS_LINEAR, Tween.EASE_IN)
	t.start()
	return t

func b_tween_tween_started(at):
	return tween_on(at)

func d_tween_tween_started(e, f):
	pass

func b_tween_tween_step(at):
	return tween_on(at)

func d_tween_tween_step(e, f):
	pass

func b_tween_tween_completed(at):
	return tween_on(at)

func d_tween_tween_completed(e, f):
	pass

func b_tween_tween_all_completed(at):
	return tween_on(at)

func d_tween_tween_all_completed(e, f):
	pass

func player_on(at):
	var p = node2d_parent(at)
	var a = put(p, AnimationPlayer.new(), "Emitter")
	a.add_animation("a", short_animation(p))
	return a

func b_animationplayer_animation_started(at):
	return player_on(at)

func d_animationplayer_animation_started(e, f):
	if f == 2:
		e.play("a")

func b_animationplayer_animation_finished(at):
	return player_on(at)

func d_animationplayer_animation_finished(e, f):
	if f == 2:
		e.play("a")

func b_animationplayer_method_track(at):
	return player_on(at)

func d_animationplayer_method_track(e, f):
	if f == 2:
		e.play("a")

func b_animationtree_method_track(at):
	var a = player_on(at)
	var t = put(a.get_parent(), AnimationTree.new(), "Tree")
	var node = AnimationNodeAnimation.new()
	node.animation = "a"
	t.tree_root = node
	t.anim_player = t.get_path_to(a)
	extra = a
	return t

func d_animationtree_method_track(e, f):
	if f == 2:
		e.active = true

func b_animatedsprite_frame_changed(at):
	var s = put(node2d_parent(at), AnimatedSprite.new(), "Emitter")
	s.frames = two_frames(false)
	s.play()
	return s

func d_animatedsprite_frame_changed(e, f):
	pass

func b_animatedsprite_animation_finished(at):
	return b_animatedsprite_frame_changed(at)

func d_animatedsprite_animation_finished(e, f):
	pass

func b_audiostreamplayer_finished(at):
	var a = put(node2d_parent(at), AudioStreamPlayer.new(), "Emitter")
	a.stream = short_sound()
	return a

func d_audiostreamplayer_finished(e, f):
	if f == 2:
		e.play()

func b_audiostreamplayer2d_finished(at):
	var a = put(node2d_parent(at), AudioStreamPlayer2D.new(), "Emitter")
	a.stream = short_sound()
	return a

func d_audiostreamplayer2d_finished(e, f):
	d_audiostreamplayer_finished(e, f)

func b_audiostreamplayer3d_finished(at):
	var a = put(spatial_parent(at), AudioStreamPlayer3D.new(), "Emitter")
	a.stream = short_sound()
	return a

func d_audiostreamplayer3d_finished(e, f):
	d_audiostreamplayer_finished(e, f)

func area2d_with(at, other):
	var p = node2d_parent(at)
	var a = circle(put(p, Area2D.new(), "Emitter"))
	if other != null:
		circle(put(p, other, "Other"))
	return a

func b_area2d_body_entered(at):
	return area2d_with(at, StaticBody2D.new())

func d_area2d_body_entered(e, f):
	pass

func b_area2d_area_entered(at):
	return area2d_with(at, Area2D.new())

func d_area2d_area_entered(e, f):
	pass

func b_area2d_body_exited(at):
	return area2d_with(at, StaticBody2D.new())

func d_area2d_body_exited(e, f):
	if f == 4:
		e.get_parent().get_node("Other").position = Vector2(1000, 1000)

func b_area2d_area_exited(at):
	return area2d_with(at, Area2D.new())

func d_area2d_area_exited(e, f):
	d_area2d_body_exited(e, f)

func b_area2d_input_event(at):
	return area2d_with(at, null)

func d_area2d_input_event(e, f):
	if f == 2:
		motion(Vector2(75, 55))
	elif f == 3:
		click(Vector2(80, 60))

func b_area2d_mouse_entered(at):
	return area2d_with(at, null)

func d_area2d_mouse_entered(e, f):
	if f == 2:
		motion(Vector2(2, 2))
	elif f == 3:
		motion(Vector2(80, 60))

func b_area2d_mouse_exited(at):
	return area2d_with(at, null)

func d_area2d_mouse_exited(e, f):
	if f == 2:
		motion(Vector2(80, 60))
	elif f == 4:
		motion(Vector2(2, 2))

func falling_2d(at, body):
	var p = node2d_parent(at)
	var floor_body = put(p, StaticBody2D.new(), "Floor")
	var shape = CollisionShape2D.new()
	shape.shape = RectangleShape2D.new()
	shape.shape.extents = Vector2(60, 5)
	put(floor_body, shape, "Shape")
	var b = circle(put(p, body, "Emitter"), 5.0)
	b.position = Vector2(0, -20)
	b.contact_monitor = true
	b.contacts_reported = 4
	b.linear_velocity = Vector2(0, 400)
	return b

func b_rigidbody2d_body_entered(at):
	return falling_2d(at, RigidBody2D.new())

func d_rigidbody2d_body_entered(e, f):
	pass

func b_area2d_body_shape_entered(at):
	return b_area2d_body_entered(at)

func d_area2d_body_shape_entered(e, f):
	pass

func b_area2d_area_shape_entered(at):
	return b_area2d_area_entered(at)

func d_area2d_area_shape_entered(e, f):
	pass

func b_area2d_body_shape_exited(at):
	return b_area2d_body_exited(at)

func d_area2d_body_shape_exited(e, f):
	d_area2d_body_exited(e, f)

func b_area2d_area_shape_exited(at):
	return b_area2d_area_exited(at)

func d_area2d_area_shape_exited(e, f):
	d_area2d_body_exited(e, f)

func b_rigidbody2d_body_shape_entered(at):
	return b_rigidbody2d_body_entered(at)

func d_rigidbody2d_body_shape_entered(e, f):
	pass

# The floor goes from under the body once it has landed.
func b_rigidbody2d_body_exited(at):
	return b_rigidbody2d_body_entered(at)

func d_rigidbody2d_body_exited(e, f):
	if f == 6:
		e.get_parent().get_node("Floor").position = Vector2(1000, 1000)

func b_rigidbody2d_body_shape_exited(at):
	return b_rigidbody2d_body_entered(at)

func d_rigidbody2d_body_shape_exited(e, f):
	d_rigidbody2d_body_exited(e, f)

func b_area2d__input_event(at):
	var p = node2d_parent(at)
	return circle(put(p, scripted(Area2D.new(), CB_AREA2D), "Emitter"))

func d_area2d__input_event(e, f):
	d_area2d_input_event(e, f)

func b_area2d__physics_process(at):
	return b_area2d__input_event(at)

func d_area2d__physics_process(e, f):
	pass

func b_rigidbody2d__integrate_forces(at):
	return falling_2d(at, scripted(RigidBody2D.new(), CB_RIGID2D))

func d_rigidbody2d__integrate_forces(e, f):
	pass

func notifier_2d(at, node):
	return put(node2d_parent(at), node, "Emitter")

func b_visibilitynotifier2d_screen_entered(at):
	return notifier_2d(at, VisibilityNotifier2D.new())

func d_visibilitynotifier2d_screen_entered(e, f):
	pass

func b_visibilitynotifier2d_viewport_entered(at):
	return notifier_2d(at, VisibilityNotifier2D.new())

func d_visibilitynotifier2d_viewport_entered(e, f):
	pass

func b_visibilitynotifier2d_screen_exited(at):
	return notifier_2d(at, VisibilityNotifier2D.new())

func d_visibilitynotifier2d_screen_exited(e, f):
	if f == 4:
		e.get_parent().position = Vector2(5000, 5000)

func b_visibilitynotifier2d_viewport_exited(at):
	return notifier_2d(at, VisibilityNotifier2D.new())

func d_visibilitynotifier2d_viewport_exited(e, f):
	d_visibilitynotifier2d_screen_exited(e, f)

func b_visibilityenabler2d_screen_entered(at):
	return notifier_2d(at, VisibilityEnabler2D.new())

func d_visibilityenabler2d_screen_entered(e, f):
	pass

func area_with(at, other):
	var p = spatial_parent(at)
	var a = box(put(p, Area.new(), "Emitter"))
	if other != null:
		box(put(p, other, "Other"))
	return a

func b_area_body_entered(at):
	return area_with(at, StaticBody.new())

func d_area_body_entered(e, f):
	pass

func b_area_area_entered(at):
	return area_with(at, Area.new())

func d_area_area_entered(e, f):
	pass

func b_area_body_exited(at):
	return area_with(at, StaticBody.new())

func d_area_body_exited(e, f):
	if f == 4:
		e.get_parent().get_node("Other").translation = Vector3(100, 100, 100)

func b_area_input_event(at):
	return area_with(at, null)

# The middle of the row's viewport, where the camera looks at the area.
func view_middle():
	return view.get_visible_rect().size / 2

func d_area_input_event(e, f):
	if f == 2:
		motion(view_middle() + Vector2(4, 4))
	elif f == 3:
		click(view_middle())

func b_area_mouse_entered(at):
	return area_with(at, null)

func d_area_mouse_entered(e, f):
	if f == 2:
		motion(Vector2(2, 2))
	elif f == 3:
		motion(view_middle())

func b_area_mouse_exited(at):
	return area_with(at, null)

func d_area_mouse_exited(e, f):
	if f == 2:
		motion(view_middle())
	elif f == 4:
		motion(Vector2(2, 2))

func falling_3d(at, body):
	var p = spatial_parent(at)
	box(put(p, StaticBody.new(), "Floor"), Vector3(3, 0.2, 3))
	var b = box(put(p, body, "Emitter"), Vector3(0.3, 0.3, 0.3))
	b.translation = Vector3(0, 1, 0)
	b.contact_monitor = true
	b.contacts_reported = 4
	b.linear_velocity = Vector3(0, -10, 0)
	return b

func b_rigidbody_body_entered(at):
	return falling_3d(at, RigidBody.new())

func d_rigidbody_body_entered(e, f):
	pass

func b_area_body_shape_entered(at):
	return b_area_body_entered(at)

func d_area_body_shape_entered(e, f):
	pass

func b_area_area_shape_entered(at):
	return b_area_area_entered(at)

func d_area_area_shape_entered(e, f):
	pass

func b_area_body_shape_exited(at):
	return b_area_body_exited(at)

func d_area_body_shape_exited(e, f):
	d_area_body_exited(e, f)

func b_area_area_exited(at):
	return area_with(at, Area.new())

func d_area_area_exited(e, f):
	d_area_body_exited(e, f)

func b_area_area_shape_exited(at):
	return b_area_area_exited(at)

func d_area_area_shape_exited(e, f):
	d_area_body_exited(e, f)

func b_rigidbody_body_shape_entered(at):
	return b_rigidbody_body_entered(at)

func d_rigidbody_body_shape_entered(e, f):
	pass

func b_rigidbody_body_exited(at):
	return b_rigidbody_body_entered(at)

func d_rigidbody_body_exited(e, f):
	if f == 6:
		e.get_parent().get_node("Floor").translation = Vector3(100, 100, 100)

func b_rigidbody_body_shape_exited(at):
	return b_rigidbody_body_entered(at)

func d_rigidbody_body_shape_exited(e, f):
	d_rigidbody_body_exited(e, f)

func b_area__input_event(at):
	return box(put(spatial_parent(at), scripted(Area.new(), CB_AREA), "Emitter"))

func d_area__input_event(e, f):
	d_area_input_event(e, f)

func b_rigidbody__integrate_forces(at):
	return falling_3d(at, scripted(RigidBody.new(), CB_RIGID))

func d_rigidbody__integrate_forces(e, f):
	pass

func b_visibilitynotifier_camera_entered(at):
	return put(spatial_parent(at), VisibilityNotifier.new(), "Emitter")

func d_visibilitynotifier_camera_entered(e, f):
	pass

func b_visibilitynotifier_screen_entered(at):
	return b_visibilitynotifier_camera_entered(at)

func d_visibilitynotifier_screen_entered(e, f):
	pass

func b_visibilitynotifier_camera_exited(at):
	return b_visibilitynotifier_camera_entered(at)

func d_visibilitynotifier_camera_exited(e, f):
	if f == 4:
		e.get_parent().translation = Vector3(0, 0, 100)

func b_visibilitynotifier_screen_exited(at):
	return b_visibilitynotifier_camera_entered(at)

func d_visibilitynotifier_screen_exited(e, f):
	d_visibilitynotifier_camera_exited(e, f)

func b_visibilityenabler_screen_entered(at):
	return put(spatial_parent(at), VisibilityEnabler.new(), "Emitter")

func d_visibilityenabler_screen_entered(e, f):
	pass

func plain_node(at, node = null):
	if node == null:
		node = Node2D.new()
	return put(node2d_parent(at), node, "Emitter")

# Takes the node out of its parent and puts it back.
func readd(e, ready = false):
	var p = e.get_parent()
	p.remove_child(e)
	if ready:
		e.request_ready()
	if is_instance_valid(p) and is_instance_valid(e):
		p.add_child(e)

func b_node_tree_entered(at):
	return plain_node(at)

func d_node_tree_entered(e, f):
	if f == 2:
		readd(e)

func b_node_ready(at):
	return plain_node(at)

func d_node_ready(e, f):
	if f == 2:
		readd(e, true)

func b_node_tree_exiting(at):
	return plain_node(at)

func d_node_tree_exiting(e, f):
	if f == 2:
		e.get_parent().remove_child(e)

func b_node_tree_exited(at):
	return plain_node(at)

func d_node_tree_exited(e, f):
	d_node_tree_exiting(e, f)

func b_node_renamed(at):
	return plain_node(at)

func d_node_renamed(e, f):
	if f == 2:
		e.name = "Renamed"

func b_node2d_visibility_changed(at):
	return plain_node(at)

func d_node2d_visibility_changed(e, f):
	if f == 2:
		e.hide()

func b_node2d_item_rect_changed(at):
	var s = Sprite.new()
	s.texture = two_frames(false).get_frame("default", 0)
	return plain_node(at, s)

func d_node2d_item_rect_changed(e, f):
	if f == 2:
		e.centered = false

func b_scenetree_node_added(at):
	var n = plain_node(at)
	source = get_tree()
	return n

func d_scenetree_node_added(e, f):
	d_node_tree_entered(e, f)

func b_scenetree_node_removed(at):
	return b_scenetree_node_added(at)

func d_scenetree_node_removed(e, f):
	d_node_tree_exiting(e, f)

func b_scenetree_idle_frame(at):
	return b_scenetree_node_added(at)

func d_scenetree_idle_frame(e, f):
	pass

func b_scenetree_physics_frame(at):
	return b_scenetree_node_added(at)

func d_scenetree_physics_frame(e, f):
	pass

func cb_node(at):
	return plain_node(at, scripted(Node2D.new(), CB_NODE2D))

func b_node2d__process(at):
	return cb_node(at)

func d_node2d__process(e, f):
	pass

func b_node2d__physics_process(at):
	return cb_node(at)

func d_node2d__physics_process(e, f):
	pass

func b_node2d__input(at):
	return cb_node(at)

func d_node2d__input(e, f):
	if f == 2:
		motion(Vector2(10, 10))

func b_node2d__unhandled_input(at):
	return cb_node(at)

func d_node2d__unhandled_input(e, f):
	d_node2d__input(e, f)

func b_node2d__unhandled_key_input(at):
	return cb_node(at)

func d_node2d__unhandled_key_input(e, f):
	if f == 2:
		key(KEY_C, 99)

func b_node2d__draw(at):
	return cb_node(at)

func d_node2d__draw(e, f):
	if f == 2:
		e.update()

func b_node2d__enter_tree(at):
	return cb_node(at)

func d_node2d__enter_tree(e, f):
	d_node_tree_entered(e, f)

func b_node2d__exit_tree(at):
	return cb_node(at)

func d_node2d__exit_tree(e, f):
	d_node_tree_entered(e, f)

func b_node2d__ready(at):
	return cb_node(at)

func d_node2d__ready(e, f):
	d_node_ready(e, f)

func b_node2d_transform_notification(at):
	var n = cb_node(at)
	n.set_notify_transform(true)
	return n

func d_node2d_transform_notification(e, f):
	if f == 2:
		e.get_parent().position = Vector2(70, 50)

func b_node2d_visibility_notification(at):
	return cb_node(at)

func d_node2d_visibility_notification(e, f):
	d_node2d_visibility_changed(e, f)

func b_node2d_moved_notification(at):
	var n = cb_node(at)
	put(n.get_parent(), Node2D.new(), "Sibling")
	return n

func d_node2d_moved_notification(e, f):
	if f == 2:
		e.get_parent().move_child(e, 1)

func b_loaded_scene__init(at):
	return plain_node(at)

# The scene loads and is made under the emitter as a game's spawner does.
func d_loaded_scene__init(e, f):
	if f == 2:
		var scene_file = load("res://loaded.tscn")
		var node = scene_file.instance()
		if node != null and is_instance_valid(node):
			made.append(node)
			if is_instance_valid(e):
				e.add_child(node)

func b_loaded_scene_setter(at):
	return plain_node(at)

func d_loaded_scene_setter(e, f):
	d_loaded_scene__init(e, f)

func b_loaded_scene__ready(at):
	return plain_node(at)

func d_loaded_scene__ready(e, f):
	d_loaded_scene__init(e, f)

# Notifications as emitters. A row's node hears them through a script of
# its class compiled here; only once its way starts (armed) does the one
# the row names free the victim, the first time it comes.

var probing = false
# The probe's place in NOTICE_CLASSES x NOTICE_WAYS, its frame, and what
# each class and way was seen to send: "class:way" -> {what: true}.
var probe_at = -1
var probe_frame = 0
var probe_seen = {}
var notice_scripts = {}
var notice_armed = false
var notice_what = -1
var notice_way = ""
var notice_names = {}

func notice_script(kind):
	if not notice_scripts.has(kind):
		var s = ROVozazu.new()
		s.source_code = NOTICE_SOURCE % kind
		s.reload()
		notice_scripts[kind] = s
	return notice_scripts[kind]

func notice(node, what):
	if not notice_armed or node != subject:
		return
	if probing:
		probe_seen[probe_key()][what] = true
		return
	if what != notice_what:
		return
	var v = take(node)
	if v == null:
		return
	v.free()

func probe_key():
	var n = NOTICE_WAYS.size()
	return NOTICE_CLASSES[probe_at / n] + ":" + NOTICE_WAYS[probe_at % n]

# One class and way a frame at a time, torn down as a row is; then the rows.
func _probe_tick():
	if probe_at >= 0:
		probe_frame += 1
		if probe_frame <= NOTICE_FIRE_FRAMES + 1:
			d_notice(probe_frame)
			return
		notice_armed = false
		get_tree().paused = false
		if is_instance_valid(scene):
			scene.free()
		for n in made:
			if is_instance_valid(n) and not n.is_inside_tree():
				n.free()
		subject = null
	probe_at += 1
	if probe_at >= NOTICE_CLASSES.size() * NOTICE_WAYS.size():
		probing = false
		_notice_rows()
		return
	probe_seen[probe_key()] = {}
	probe_frame = 0
	made = []
	scene = Node.new()
	scene.name = "Scene"
	get_tree().root.add_child(scene)
	part = _sub_view(scene)
	var n = NOTICE_WAYS.size()
	subject = b_notice(part, "notice:" + NOTICE_CLASSES[probe_at / n] + ":-1:" + NOTICE_WAYS[probe_at % n])

func _notice_rows():
	for kind in NOTICE_CLASSES:
		# Each class's own names: classes apart reuse numbers.
		notice_names = {}
		for name in ClassDB.class_get_integer_constant_list(kind):
			if name.begins_with("NOTIFICATION_"):
				notice_names[ClassDB.class_get_integer_constant(kind, name)] = name
		for way in NOTICE_WAYS:
			var seen = probe_seen[kind + ":" + way].keys()
			seen.sort()
			for what in seen:
				var what_name = str(what)
				if notice_names.has(what):
					what_name = notice_names[what]
				emitters.append(["notice " + kind + " " + what_name + " by " + way, "notice", "notice:" + kind + ":" + str(what) + ":" + way])
				for v in NOTICE_VICTIMS:
					rows.append([emitters.size() - 1, "sub", v])

# A viewport of its own under p_at, as the rows' "sub" place has.
func _sub_view(at):
	var box = ViewportContainer.new()
	box.name = "Box"
	box.stretch = true
	box.mouse_filter = Control.MOUSE_FILTER_IGNORE
	box.set_process_unhandled_input(true)
	box.rect_size = Vector2(160, 120)
	at.add_child(box)
	var v = Viewport.new()
	v.name = "View"
	v.size = Vector2(160, 120)
	box.add_child(v)
	var p = Node.new()
	p.name = "Part"
	v.add_child(p)
	return p

# The node of a notification row (or a probe): a node of the class with
# the notice script, under a parent of its kind, beside a sibling, with a
# second parent for the reparent; under a canvas layer drawn in a viewport
# of its own for that way.
func b_notice(at, fires):
	var f = fires.split(":")
	var kind = f[1]
	notice_what = int(f[2])
	notice_way = f[3]
	var above = at
	if notice_way == "removed under a layer with a custom viewport":
		var custom = Viewport.new()
		custom.size = Vector2(160, 120)
		put(at, custom, "Custom")
		var layer = CanvasLayer.new()
		layer.custom_viewport = custom
		above = put(at, layer, "Layer")
	var parent = put(above, ClassDB.instance(kind), "Parent")
	put(above, ClassDB.instance(kind), "Other")
	var node = ClassDB.instance(kind)
	node.set_script(notice_script(kind))
	if node is Control:
		node.rect_size = Vector2(60, 40)
		node.focus_mode = Control.FOCUS_ALL
	put(parent, node, "Emitter")
	put(parent, ClassDB.instance(kind), "Sibling")
	if node is Node2D or node is Spatial:
		node.set_notify_transform(true)
		node.set_notify_local_transform(true)
	return node

# Sets the row's way off at frame 2 (its undoing first, unarmed, where it
# needs one); the frames after let what it queued arrive.
func d_notice(f):
	var e = subject
	if f != 2 or not is_instance_valid(e):
		return
	var p = e.get_parent()
	var way = notice_way
	if way == "added" or way == "added, ready asked":
		p.remove_child(e)
		if way == "added, ready asked":
			e.request_ready()
		notice_armed = true
		p.add_child(e)
		return
	if way == "shown" and (e is CanvasItem or e is Spatial):
		e.hide()
	if way == "theme changed" and e is Control:
		e.theme = Theme.new()
	notice_armed = true
	if way == "removed" or way == "removed under a layer with a custom viewport":
		made.append(e)
		p.remove_child(e)
	elif way == "parent freed":
		p.free()
	elif way == "reparented":
		var other = p.get_parent().get_node("Other")
		p.remove_child(e)
		if is_instance_valid(e) and is_instance_valid(other):
			other.add_child(e)
		elif is_instance_valid(e):
			made.append(e)
	elif way == "freed":
		e.free()
	elif way == "moved":
		p.move_child(e, 1)
	elif way == "renamed":
		e.name = "Renamed"
	elif way == "frames":
		e.set_process(true)
		e.set_physics_process(true)
		e.set_process_internal(true)
		e.set_physics_process_internal(true)
	elif way == "paused":
		get_tree().paused = true
		get_tree().paused = false
	elif way == "hidden" and (e is CanvasItem or e is Spatial):
		e.hide()
	elif way == "shown" and (e is CanvasItem or e is Spatial):
		e.show()
	elif way == "made top level" and (e is CanvasItem or e is Spatial):
		e.set_as_toplevel(true)
	elif way == "transformed":
		if e is Node2D:
			e.position = Vector2(30, 20)
		elif e is Spatial:
			e.translation = Vector3(1, 2, 3)
		elif e is Control:
			e.rect_position = Vector2(30, 20)
	elif way == "drawn" and e is CanvasItem:
		e.update()
	elif way == "resized" and e is Control:
		e.rect_size = Vector2(80, 50)
	elif way == "focused" and e is Control:
		e.grab_focus()
		if is_instance_valid(e):
			e.release_focus()
	elif way == "mouse" and e is Control:
		motion(Vector2(5, 5))
		motion(Vector2(20, 20))
		motion(Vector2(150, 110))
	elif way == "theme changed" and e is Control:
		e.theme = null

# Signals a setter of the emitter sends.

func b_node2d_draw(at):
	return plain_node(at)

func d_node2d_draw(e, f):
	if f == 2:
		e.update()

func b_node2d_hide(at):
	return plain_node(at)

func d_node2d_hide(e, f):
	if f == 2:
		e.hide()

func b_sprite_texture_changed(at):
	return plain_node(at, Sprite.new())

func d_sprite_texture_changed(e, f):
	if f == 2:
		e.texture = two_frames(false).get_frame("default", 0)

func b_ninepatchrect_texture_changed(at):
	return control_at(at, NinePatchRect.new())

func d_ninepatchrect_texture_changed(e, f):
	if f == 2:
		e.texture = two_frames(false).get_frame("default", 0)

func b_control_minimum_size_changed(at):
	return control_at(at, Panel.new())

func d_control_minimum_size_changed(e, f):
	if f == 2:
		e.rect_min_size = Vector2(70, 30)

func b_control_size_flags_changed(at):
	return control_at(at, Panel.new())

func d_control_size_flags_changed(e, f):
	if f == 2:
		e.size_flags_horizontal = Control.SIZE_EXPAND_FILL

func b_viewport_size_changed(at):
	var v = Viewport.new()
	v.size = Vector2(40, 30)
	return put(node2d_parent(at), v, "Emitter")

func d_viewport_size_changed(e, f):
	if f == 2:
		e.size = Vector2(50, 40)

func b_graphnode_offset_changed(at):
	return b_graphnode_raise_request(at)

func d_graphnode_offset_changed(e, f):
	if f == 2:
		e.offset = Vector2(30, 30)

func b_tilemap_settings_changed(at):
	return plain_node(at, TileMap.new())

func d_tilemap_settings_changed(e, f):
	if f == 2:
		e.cell_size = Vector2(8, 8)

# Signals of presses and drags.

func drag(from, to):
	motion(from)
	button(from, true)
	motion(from + (to - from) / 2, true)
	motion(to, true)
	button(to, false)

func b_graphnode_resize_request(at):
	var n = b_graphnode_raise_request(at)
	n.resizable = true
	return n

func d_graphnode_resize_request(e, f):
	if f == 2:
		var corner = e.rect_global_position + e.rect_size - Vector2(3, 3)
		drag(corner, corner + Vector2(10, 10))

func b_graphnode_dragged(at):
	return b_graphnode_raise_request(at)

func d_graphnode_dragged(e, f):
	if f == 2:
		var at = e.rect_global_position + Vector2(40, 40)
		drag(at, at + Vector2(12, 8))

func b_itemlist_rmb_clicked(at):
	var l = ItemList.new()
	l.allow_rmb_select = true
	l.add_item("one")
	return control_at(at, l, Vector2(20, 20), Vector2(100, 80))

func d_itemlist_rmb_clicked(e, f):
	if f == 2:
		press_button(e.rect_global_position + Vector2(50, 70), BUTTON_RIGHT)

func b_tabcontainer_tab_selected(at):
	var t = TabContainer.new()
	for name in ["A", "B"]:
		var page = Control.new()
		page.name = name
		t.add_child(page)
	return control_at(at, t, Vector2(10, 10), Vector2(120, 80))

func d_tabcontainer_tab_selected(e, f):
	if f == 2:
		e.current_tab = 1

func b_richtextlabel_meta_clicked(at):
	var r = RichTextLabel.new()
	r.bbcode_enabled = true
	r.bbcode_text = "[url=x]link link link[/url]"
	return control_at(at, r, Vector2(10, 10), Vector2(140, 60))

func d_richtextlabel_meta_clicked(e, f):
	if f >= 2 and f <= 4:
		click(e.rect_global_position + Vector2(8 + 10 * f, 6))
