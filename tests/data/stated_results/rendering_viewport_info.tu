extends Node

# Viewport render information and canvas item z indices as the rendering
# server answers a script.
const RS = DodazoRuzudu

func _ready():
	var vp = RS.viewport_create()
	print("render info 6 = ", RS.viewport_get_render_info(vp, 6))
	print("render info 0 = ", RS.viewport_get_render_info(vp, 0))
	RS.viewport_set_size(vp, -1, 10)
	RS.free_rid(vp)
	print("render info freed = ", RS.viewport_get_render_info(vp, 0))
	RS.canvas_item_set_z_index(RID(), 5000)
	RS.canvas_item_set_z_index(RID(), 5)
