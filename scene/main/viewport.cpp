#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/2d/canvas_item.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

#include <cmath>

// The scene may run without a rendering server (tools, tests): calls are
// then dropped.
#define VS_SEND(m_call)                                             \
	do {                                                            \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) {    \
			vs_->m_call;                                            \
		}                                                           \
	} while (0)

// Notification numbers of the 3D nodes, which the world switch announces.
static const int NOTIFICATION_SPATIAL_ENTER_WORLD = 41;
static const int NOTIFICATION_SPATIAL_EXIT_WORLD = 42;

static RID _scenario_of(const Ref<World> &p_world) {
	return p_world.is_valid() ? p_world->get_scenario() : RID();
}

static RID _canvas_of(const Ref<World2D> &p_world) {
	return p_world.is_valid() ? p_world->get_canvas() : RID();
}

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (get_parent()) {
				parent_viewport = get_parent()->get_viewport();
				if (parent_viewport) {
					VS_SEND(viewport_set_parent_viewport(viewport_rid, parent_viewport->get_viewport_rid()));
				}
			} else {
				parent_viewport = nullptr;
			}
			attached_canvas = _canvas_of(find_world_2d());
			// With no 3D world resolved the empty scenario is sent.
			VS_SEND(viewport_set_scenario(viewport_rid, _scenario_of(find_world())));
			VS_SEND(viewport_attach_canvas(viewport_rid, attached_canvas));
			if (find_world_2d().is_valid()) {
				find_world_2d()->_register_viewport(this, Rect2());
			}
			add_to_group("_viewports");
			VS_SEND(viewport_set_active(viewport_rid, true));
		} break;
		case NOTIFICATION_READY: {
			set_process_internal(true);
			set_physics_process_internal(true);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (world_2d.is_valid()) {
				world_2d->_remove_viewport(this);
			}
			VS_SEND(viewport_set_scenario(viewport_rid, RID()));
			VS_SEND(viewport_remove_canvas(viewport_rid, attached_canvas));
			remove_from_group("_viewports");
			VS_SEND(viewport_set_active(viewport_rid, false));
		} break;
	}
}

/* Worlds */

Ref<World> Viewport::get_world() const {
	return world;
}

Ref<World> Viewport::find_world() const {
	if (own_world.is_valid()) {
		return own_world;
	}
	if (world.is_valid()) {
		return world;
	}
	if (parent_viewport) {
		return parent_viewport->find_world();
	}
	return Ref<World>();
}

void Viewport::_propagate_world_notification(Node *p_node, int p_what) {
	if (p_node != this) {
		if (!p_node->is_inside_tree()) {
			return;
		}
		if (p_node->is_class("Spatial") || p_node->is_class("WorldEnvironment")) {
			p_node->notification(p_what);
		} else {
			Viewport *v = Object::cast_to<Viewport>(p_node);
			if (v && v->world.is_valid()) {
				return;
			}
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_propagate_world_notification(p_node->get_child(i), p_what);
	}
}

void Viewport::_propagate_enter_world(Node *p_node) {
	_propagate_world_notification(p_node, NOTIFICATION_SPATIAL_ENTER_WORLD);
}

void Viewport::_propagate_exit_world(Node *p_node) {
	_propagate_world_notification(p_node, NOTIFICATION_SPATIAL_EXIT_WORLD);
}

// The shared steps of assigning a 3D world and switching the private one;
// the current camera's notifications join with the cameras.
void Viewport::_change_world(const Ref<World> *p_world, bool p_own) {
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	if (p_own) {
		own_world = p_world ? *p_world : Ref<World>();
	} else {
		world = *p_world;
	}
	if (is_inside_tree()) {
		_propagate_enter_world(this);
		VS_SEND(viewport_set_scenario(viewport_rid, _scenario_of(find_world())));
	}
}

void Viewport::set_world(const Ref<World> &p_world) {
	if (world == p_world) {
		return;
	}
	_change_world(&p_world, false);
}

void Viewport::set_use_own_world(bool p_enable) {
	if (p_enable == is_using_own_world()) {
		return;
	}
	Ref<World> w;
	if (p_enable) {
		w.instance();
	}
	_change_world(&w, true);
}

Ref<World2D> Viewport::get_world_2d() const {
	return world_2d;
}

Ref<World2D> Viewport::find_world_2d() const {
	if (world_2d.is_valid()) {
		return world_2d;
	}
	if (parent_viewport) {
		return parent_viewport->find_world_2d();
	}
	return Ref<World2D>();
}

void Viewport::set_world_2d(const Ref<World2D> &p_world_2d) {
	if (world_2d == p_world_2d) {
		return;
	}
	if (parent_viewport && parent_viewport->find_world_2d() == p_world_2d) {
		REPORT_WARNING("Unable to use parent world as world_2d");
		return;
	}
	if (is_inside_tree()) {
		find_world_2d()->_remove_viewport(this);
		VS_SEND(viewport_remove_canvas(viewport_rid, attached_canvas));
	}
	if (p_world_2d.is_valid()) {
		world_2d = p_world_2d;
	} else {
		REPORT_WARNING("Invalid world");
		world_2d.instance();
	}
	if (is_inside_tree()) {
		attached_canvas = find_world_2d()->get_canvas();
		VS_SEND(viewport_attach_canvas(viewport_rid, attached_canvas));
		find_world_2d()->_register_viewport(this, Rect2());
	}
}

void Viewport::update_worlds() {
	if (!is_inside_tree()) {
		return;
	}
	Rect2 abstracted_rect = Rect2(Vector2(), get_visible_rect().size);
	Rect2 xformed_rect = (global_canvas_transform * canvas_transform).affine_inverse().xform(abstracted_rect);
	find_world_2d()->_update_viewport(this, xformed_rect);
	find_world_2d()->_update();
	Ref<World> w = find_world();
	if (w.is_valid()) {
		w->_update(get_tree()->get_frame());
	}
}

/* Size, stretch and transforms */

void Viewport::set_size(const Size2 &p_size) {
	Size2 floored = p_size.floor();
	if (size == floored) {
		return;
	}
	size = floored;
	VS_SEND(viewport_set_size(viewport_rid, int(size.x), int(size.y)));
	_update_stretch_transform();
	emit_signal("size_changed");
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	if (size_override == p_enable && p_size == size_override_size) {
		return;
	}
	size_override = p_enable;
	if (p_size.x >= 0 || p_size.y >= 0) {
		size_override_size = p_size;
	}
	size_override_margin = p_margin;
	_update_stretch_transform();
	emit_signal("size_changed");
}

void Viewport::set_size_override_stretch(bool p_enable) {
	if (p_enable == size_override_stretch) {
		return;
	}
	size_override_stretch = p_enable;
	_update_stretch_transform();
}

void Viewport::_update_stretch_transform() {
	stretch_transform = Transform2D();
	if (size_override_stretch && size_override) {
		const Size2 stretched = size_override_size + size_override_margin * 2;
		// A zero (or non-finite) stretched size would send non-finite
		// transforms to the server and to input: keep the identity.
		if (stretched.x == 0 || stretched.y == 0 || !std::isfinite(stretched.x) || !std::isfinite(stretched.y)) {
			REPORT_ERROR("The size override with its margins is zero on an axis; the content is not stretched.");
		} else {
			const Size2 scale = size / stretched;
			stretch_transform.scale(scale);
			stretch_transform.set_origin(size_override_margin * scale);
		}
	}
	_push_global_canvas_transform();
}

void Viewport::_push_global_canvas_transform() {
	VS_SEND(viewport_set_global_canvas_transform(viewport_rid, stretch_transform * global_canvas_transform));
}

void Viewport::set_attach_to_screen_rect(const Rect2 &p_rect) {
	VS_SEND(viewport_attach_to_screen(viewport_rid, p_rect, 0));
	to_screen_rect = p_rect;
}

void Viewport::set_canvas_transform(const Transform2D &p_transform) {
	canvas_transform = p_transform;
	VS_SEND(viewport_set_canvas_transform(viewport_rid, _canvas_of(find_world_2d()), canvas_transform));
}

void Viewport::set_global_canvas_transform(const Transform2D &p_transform) {
	global_canvas_transform = p_transform;
	_push_global_canvas_transform();
}

Transform2D Viewport::get_final_transform() const {
	return stretch_transform * global_canvas_transform;
}

Rect2 Viewport::get_visible_rect() const {
	Size2 visible = size;
	if (visible == Size2() && OS::get_singleton()) {
		visible = OS::get_singleton()->get_window_size();
	}
	if (size_override) {
		visible = size_override_size;
	}
	return Rect2(Point2(), visible);
}

Transform2D Viewport::_get_input_pre_xform() const {
	Transform2D pre_xf;
	if (to_screen_rect.size.x != 0 && to_screen_rect.size.y != 0) {
		pre_xf.set_origin(-to_screen_rect.position);
		pre_xf.scale(size / to_screen_rect.size);
	}
	return pre_xf;
}

Transform2D Viewport::_get_local_transform() const {
	return get_final_transform().affine_inverse() * _get_input_pre_xform();
}

Vector2 Viewport::get_mouse_position() const {
	const Vector2 mouse = Input::get_singleton() ? Input::get_singleton()->get_mouse_position() : Vector2();
	return _get_local_transform().xform(mouse - _get_window_offset());
}

Vector2 Viewport::get_camera_coords(const Vector2 &p_viewport_coords) const {
	return get_final_transform().xform(p_viewport_coords);
}

void Viewport::set_hdr(bool p_hdr) {
	hdr = p_hdr;
	VS_SEND(viewport_set_hdr(viewport_rid, hdr));
}

void Viewport::set_msaa(MSAA p_msaa) {
	FAIL_INDEX(p_msaa, 5); // the five modes
	msaa = p_msaa;
	VS_SEND(viewport_set_msaa(viewport_rid, DodazoRuzudu::ViewportMSAA(p_msaa)));
}

/* Canvas layers and canvas items */

void Viewport::_canvas_layer_add(CanvasLayer *p_layer) {
	canvas_layers.insert(p_layer);
}

void Viewport::_canvas_layer_remove(CanvasLayer *p_layer) {
	canvas_layers.erase(p_layer);
}

void Viewport::update_canvas_items() {
	if (!is_inside_tree()) {
		return;
	}
	_update_canvas_items(this);
}

void Viewport::_update_canvas_items(Node *p_node) {
	if (p_node != this && Object::cast_to<Viewport>(p_node)) {
		return;
	}
	if (CanvasItem *ci = Object::cast_to<CanvasItem>(p_node)) {
		ci->update();
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_update_canvas_items(p_node->get_child(i));
	}
}

void Viewport::_propagate_viewport_notification(Node *p_node, int p_what) {
	p_node->notification(p_what);
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		if (Object::cast_to<Viewport>(child)) {
			continue;
		}
		_propagate_viewport_notification(child, p_what);
	}
}

Vector2 Viewport::_get_window_offset() const {
	if (get_parent() && get_parent()->has_method("get_global_position")) {
		return get_parent()->call("get_global_position");
	}
	return Vector2();
}

/* Input */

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
	ClassDB::bind_method("set_use_own_world", &Viewport::set_use_own_world);
	ClassDB::bind_method("is_using_own_world", &Viewport::is_using_own_world);
	ClassDB::bind_method("set_world", &Viewport::set_world);
	ClassDB::bind_method("get_world", &Viewport::get_world);
	ClassDB::bind_method("find_world", &Viewport::find_world);
	ClassDB::bind_method("set_world_2d", &Viewport::set_world_2d);
	ClassDB::bind_method("get_world_2d", &Viewport::get_world_2d);
	ClassDB::bind_method("find_world_2d", &Viewport::find_world_2d);
	ClassDB::bind_method("set_size", &Viewport::set_size);
	ClassDB::bind_method("get_size", &Viewport::get_size);
	ClassDB::bind_method("set_size_override", &Viewport::set_size_override, Size2(-1, -1), Vector2());
	ClassDB::bind_method("get_size_override", &Viewport::get_size_override);
	ClassDB::bind_method("is_size_override_enabled", &Viewport::is_size_override_enabled);
	ClassDB::bind_method("set_size_override_stretch", &Viewport::set_size_override_stretch);
	ClassDB::bind_method("is_size_override_stretch_enabled", &Viewport::is_size_override_stretch_enabled);
	ClassDB::bind_method("set_attach_to_screen_rect", &Viewport::set_attach_to_screen_rect);
	ClassDB::bind_method("set_canvas_transform", &Viewport::set_canvas_transform);
	ClassDB::bind_method("get_canvas_transform", &Viewport::get_canvas_transform);
	ClassDB::bind_method("set_global_canvas_transform", &Viewport::set_global_canvas_transform);
	ClassDB::bind_method("get_global_canvas_transform", &Viewport::get_global_canvas_transform);
	ClassDB::bind_method("get_final_transform", &Viewport::get_final_transform);
	ClassDB::bind_method("get_visible_rect", &Viewport::get_visible_rect);
	ClassDB::bind_method("get_viewport_rid", &Viewport::get_viewport_rid);
	ClassDB::bind_method("get_mouse_position", &Viewport::get_mouse_position);
	ClassDB::bind_method("update_worlds", &Viewport::update_worlds);
	ClassDB::bind_method("set_snap_controls_to_pixels", &Viewport::set_snap_controls_to_pixels);
	ClassDB::bind_method("is_snap_controls_to_pixels_enabled", &Viewport::is_snap_controls_to_pixels_enabled);
	ClassDB::bind_method("set_as_audio_listener", &Viewport::set_as_audio_listener);
	ClassDB::bind_method("is_audio_listener", &Viewport::is_audio_listener);
	ClassDB::bind_method("set_as_audio_listener_2d", &Viewport::set_as_audio_listener_2d);
	ClassDB::bind_method("is_audio_listener_2d", &Viewport::is_audio_listener_2d);
	ClassDB::bind_method("set_hdr", &Viewport::set_hdr);
	ClassDB::bind_method("get_hdr", &Viewport::get_hdr);
	ClassDB::bind_method("set_msaa", &Viewport::set_msaa);
	ClassDB::bind_method("get_msaa", &Viewport::get_msaa);
	ClassDB::bind_method("set_physics_object_picking", &Viewport::set_physics_object_picking);
	ClassDB::bind_method("get_physics_object_picking", &Viewport::get_physics_object_picking);
	ClassDB::bind_method("input", &Viewport::input);
	ClassDB::bind_method("unhandled_input", &Viewport::unhandled_input);
	ClassDB::bind_method("_vp_input", &Viewport::_vp_input);
	ClassDB::bind_method("_vp_input_text", &Viewport::_vp_input_text);
	ClassDB::bind_method("_vp_unhandled_input", &Viewport::_vp_unhandled_input);

	ADD_SIGNAL(MethodInfo("size_changed"));

	BIND_CONSTANT(MSAA_DISABLED);
	BIND_CONSTANT(MSAA_2X);
	BIND_CONSTANT(MSAA_4X);
	BIND_CONSTANT(MSAA_8X);
	BIND_CONSTANT(MSAA_16X);
}

Viewport::Viewport() {
	world_2d.instance();
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		viewport_rid = vs->viewport_create();
		// The server's defaults match the node's; only the shadow atlas
		// quadrants differ and are sent.
		const int subdivisions[4] = { 4, 4, 16, 64 };
		for (int i = 0; i < 4; i++) {
			vs->viewport_set_shadow_atlas_quadrant_subdivision(viewport_rid, i, subdivisions[i]);
		}
	}
	canvas_layers.insert(nullptr);

	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
}

Viewport::~Viewport() {
	if (viewport_rid.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(viewport_rid);
	}
}
