extends ColorRect

# Dragged: the card offers itself, with a copy of its face under the pointer.
func get_drag_data(_position):
	var preview = ColorRect.new()
	preview.color = color
	preview.rect_size = rect_size
	set_drag_preview(preview)
	return self
