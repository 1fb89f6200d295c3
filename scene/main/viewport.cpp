#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			add_to_group("_viewports");
			break;
		case NOTIFICATION_EXIT_TREE:
			remove_from_group("_viewports");
			break;
	}
}

void Viewport::set_world(const Ref<World> &p_world) {
	world = p_world;
}

Ref<World> Viewport::get_world() const {
	return world;
}

void Viewport::set_size(const Size2 &p_size) {
	size = Size2(Math::floor(p_size.x), Math::floor(p_size.y));
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	size_override = p_enable;
	if (p_size.x >= 0 || p_size.y >= 0) {
		size_override_size = p_size;
	}
	size_override_margin = p_margin;
}

void Viewport::set_msaa(MSAA p_msaa) {
	FAIL_INDEX(p_msaa, 5);
	msaa = p_msaa;
}

void Viewport::input(const Ref<InputEvent> &p_event) {
	FAIL_IF(!is_inside_tree());
	get_tree()->_call_input_pause(input_group, "_input", p_event);
}

void Viewport::unhandled_input(const Ref<InputEvent> &p_event) {
	FAIL_IF(!is_inside_tree());
	get_tree()->_call_input_pause(unhandled_input_group, "_unhandled_input", p_event);
	if (!get_tree()->is_input_handled() && Object::cast_to<InputEventKey>(p_event.ptr())) {
		get_tree()->_call_input_pause(unhandled_key_input_group, "_unhandled_key_input", p_event);
	}
}

void Viewport::_vp_input(const Ref<InputEvent> &p_event) {
	input(p_event);
}

void Viewport::_vp_unhandled_input(const Ref<InputEvent> &p_event) {
	unhandled_input(p_event);
}

void Viewport::_vp_input_text(const String &p_text) {
	// Typed text goes to the focused control; there is no GUI yet.
}

void Viewport::_bind_methods() {
	ClassDB::bind_method("set_world", &Viewport::set_world);
	ClassDB::bind_method("get_world", &Viewport::get_world);
	ClassDB::bind_method("set_size", &Viewport::set_size);
	ClassDB::bind_method("get_size", &Viewport::get_size);
	ClassDB::bind_method("set_hdr", &Viewport::set_hdr);
	ClassDB::bind_method("get_hdr", &Viewport::get_hdr);
	ClassDB::bind_method("set_msaa", &Viewport::set_msaa);
	ClassDB::bind_method("get_msaa", &Viewport::get_msaa);
	ClassDB::bind_method("input", &Viewport::input);
	ClassDB::bind_method("unhandled_input", &Viewport::unhandled_input);
	ClassDB::bind_method("update_worlds", &Viewport::update_worlds);
	ClassDB::bind_method("_vp_input", &Viewport::_vp_input);
	ClassDB::bind_method("_vp_input_text", &Viewport::_vp_input_text);
	ClassDB::bind_method("_vp_unhandled_input", &Viewport::_vp_unhandled_input);

	BIND_CONSTANT(MSAA_DISABLED);
	BIND_CONSTANT(MSAA_2X);
	BIND_CONSTANT(MSAA_4X);
	BIND_CONSTANT(MSAA_8X);
	BIND_CONSTANT(MSAA_16X);
}

Viewport::Viewport() {
	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
}

Viewport::~Viewport() {
}
