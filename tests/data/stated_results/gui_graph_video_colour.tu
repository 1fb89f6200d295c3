extends Node

# Graph edit zoom and scrolling, graph node slots, the video player's
# volume and bus, and the colour picker button, as a script uses them.
var events = []

func _changed(c): events.append(c)

func _ready():
	var ge = GraphEdit.new()
	add_child(ge)
	ge.zoom = 10.0
	print("zoom past the top = ", ge.zoom)
	ge.zoom = 0.1
	print("zoom past the bottom = ", ge.zoom)
	ge.zoom = 1.0

	var gn = GraphNode.new()
	for i in 3:
		var row = Control.new()
		row.rect_min_size = Vector2(10, 10)
		gn.add_child(row)
	gn.set("slot/0/left_enabled", true)
	print("one slot by its property = ", gn.is_slot_enabled_left(0), " ", gn.get_connection_input_count(), " ", gn.get_slot_type_left(0), " ", gn.get_slot_color_left(0))
	gn.set("slot/0/left_enabled", false)
	print("and off again = ", gn.is_slot_enabled_left(0), " ", gn.get_connection_input_count())
	gn.set_slot(0, true, 0, Color(1, 1, 1), true, 0, Color(1, 1, 1))
	gn.set_slot(2, true, 3, Color(1, 0, 0), false, 0, Color(1, 1, 1))
	print("ports of slots 0 and 2 = ", gn.get_connection_input_count(), " ", gn.get_connection_output_count(), " ", gn.get_connection_input_type(1), " ", gn.get_connection_input_color(1))
	gn.get_connection_input_type(5)
	gn.set_slot(7, true, 1, Color(1, 1, 1), false, 0, Color(1, 1, 1))
	var listed = false
	for p in gn.get_property_list():
		if p.name.begins_with("slot/7/"):
			listed = true
	print("a slot past the rows = ", gn.is_slot_enabled_left(7), " ", listed, " ", gn.get_connection_input_count())
	gn.free()

	var vp = VideoPlayer.new()
	print("new video player = ", vp.volume_db, " ", vp.bus, " ", vp.is_playing(), " ", vp.autoplay, " ", vp.buffering_msec)
	vp.play()
	add_child(vp)
	vp.play()
	print("play without a stream = ", vp.is_playing())
	vp.volume_db = -79.0
	print("volume -79 = ", vp.volume > 0.0001 and vp.volume < 0.00012)
	vp.volume_db = -79.5
	print("volume -79.5 = ", vp.volume, " ", vp.volume_db)
	vp.bus = "Nowhere"
	print("a bus that does not exist = ", vp.bus)

	var cpb = ColorPickerButton.new()
	print("new colour picker button = ", cpb.color, " ", cpb.edit_alpha)
	add_child(cpb)
	var picker = cpb.get_picker()
	print("its picker = ", picker.get_class(), " ", picker == cpb.get_picker(), " ", picker.get_parent().get_parent() == cpb, " ", cpb.get_popup().visible)
	cpb.connect("color_changed", self, "_changed")
	cpb.color = Color(1, 0, 0)
	print("set_pick_color emits nothing = ", events)
	picker.emit_signal("color_changed", Color(0, 1, 0))
	print("the picker's change = ", events)
	cpb.edit_alpha = false
	print("alpha editing off reaches the picker = ", picker.edit_alpha)
