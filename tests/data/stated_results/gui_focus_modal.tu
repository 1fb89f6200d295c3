extends Node

# Keyboard focus across viewports and the return of focus when modal
# popups close, as a script drives them.
var events = []

func note(what):
	events.append(what)

func _ready():
	var vp1 = Viewport.new()
	var vp2 = Viewport.new()
	add_child(vp1)
	add_child(vp2)
	var a = Button.new()
	var b = Button.new()
	vp1.add_child(a)
	vp2.add_child(b)
	a.connect("focus_entered", self, "note", ["a in"])
	a.connect("focus_exited", self, "note", ["a out"])
	b.connect("focus_entered", self, "note", ["b in"])
	a.grab_focus()
	b.grab_focus()
	print("focus moves across viewports = ", events, " ", a.has_focus(), " ", b.has_focus())
	events = []
	b.grab_focus()
	print("grabbing focus again = ", events)
	var none = Control.new()
	none.focus_mode = Control.FOCUS_NONE
	vp2.add_child(none)
	none.grab_focus()
	print("a control that takes no focus = ", none.has_focus(), " ", b.has_focus())

	var f = Button.new()
	vp2.add_child(f)
	f.grab_focus()
	var pa = Popup.new()
	var pb = Popup.new()
	vp2.add_child(pa)
	vp2.add_child(pb)
	pa.popup()
	var inside_a = Button.new()
	pa.add_child(inside_a)
	inside_a.grab_focus()
	pb.popup()
	var inside_b = Button.new()
	pb.add_child(inside_b)
	inside_b.grab_focus()
	pa.hide()
	print("closing the lower popup first = ", f.has_focus(), " ", inside_b.has_focus())
	pb.hide()
	print("closing the last popup gives focus back = ", f.has_focus())
