/*
 * Hands the node's copy mode and rectangle to the DodazoRuzudu singleton as one canvas item
 * setting, sent again by the constructor and after each change through the two setters.
 */
#include "scene/2d/back_buffer_copy.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

void BackBufferCopy::_update_copy_mode() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Without a server the fields still keep their values, and the next setter call sends them.
	if (!vs) {
		return;
	}
	switch (copy_mode) {
		case COPY_MODE_DISABLED:
			vs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), false, Rect2());
			break;
		case COPY_MODE_RECT:
			// An empty rect set in this mode is sent just as the viewport mode sends it, so it too
			// asks for the whole viewport.
			vs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, rect);
			break;
		case COPY_MODE_VIEWPORT:
			// An empty rectangle stands for the whole viewport.
			vs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, Rect2());
			break;
	}
}

void BackBufferCopy::set_rect(const Rect2 &p_rect) {
	// Kept in the other modes as well, where it takes effect once the mode becomes COPY_MODE_RECT.
	rect = p_rect;
	_update_copy_mode();
}

void BackBufferCopy::set_copy_mode(CopyMode p_mode) {
	copy_mode = p_mode;
	_update_copy_mode();
}

void BackBufferCopy::_bind_methods() {
	ClassDB::bind_method("set_rect", &BackBufferCopy::set_rect);
	ClassDB::bind_method("get_rect", &BackBufferCopy::get_rect);
	ClassDB::bind_method("set_copy_mode", &BackBufferCopy::set_copy_mode);
	ClassDB::bind_method("get_copy_mode", &BackBufferCopy::get_copy_mode);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "copy_mode", PROPERTY_HINT_ENUM, "Disabled,Rect,Viewport"), "set_copy_mode", "get_copy_mode");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");

	BIND_CONSTANT(COPY_MODE_DISABLED);
	BIND_CONSTANT(COPY_MODE_RECT);
	BIND_CONSTANT(COPY_MODE_VIEWPORT);
}

BackBufferCopy::BackBufferCopy() {
	// Sends the defaults of the fields, so a new node copies its 200 by 200 rectangle without any
	// setter call.
	_update_copy_mode();
}
