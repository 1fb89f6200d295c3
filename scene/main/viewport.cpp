/*
 * Ties a subtree of nodes to one viewport of the rendering server: it resolves the worlds shown,
 * maps window coordinates to the content, routes input and tracks the current camera and listener.
 * Setters store their value and forward it under viewport_rid, so state is kept without a server
 * too. Worlds climb through parent_viewport, which ENTER_TREE sets first. Input enters at
 * _vp_input() and _vp_unhandled_input(), is made local and goes on to handlers, GUI and picking.
 * Handlers can free nodes, so the input and notification passes hold a CallOutScope and test again
 * before going on.
 */
#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/2d/canvas_item.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/gui/control.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport_texture.h"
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

// No world gives an empty RID, here and in _canvas_of(), so callers can send the result without a
// branch for the missing world.
static RID _scenario_of(const Ref<World> &p_world) {
	return p_world.is_valid() ? p_world->get_scenario() : RID();
}

static RID _canvas_of(const Ref<World2D> &p_world) {
	return p_world.is_valid() ? p_world->get_canvas() : RID();
}

static bool _is_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

static bool _is_finite(const Transform2D &p_transform) {
	return is_finite(p_transform);
}

// Textures that outlive the viewport answer as unbound.
void Viewport::_unbind_textures() {
	for (Set<ViewportTexture *>::Element *E = viewport_textures.front(); E; E = E->next()) {
		E->get()->source_viewport = nullptr;
	}
	// Emptied so that a second run finds nothing to do: PREDELETE calls this first and the
	// destructor calls it again.
	viewport_textures.clear();
}

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PREDELETE: {
			// A free inside a handler keeps the memory until the step ends:
			// its textures let go of it as the free starts.
			_unbind_textures();
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (get_parent()) {
				// Must be stored before the lookups below, because find_world() and
				// find_world_2d() climb through parent_viewport when this viewport has no world of
				// its own.
				parent_viewport = get_parent()->get_viewport();
				if (parent_viewport) {
					VS_SEND(viewport_set_parent_viewport(viewport_rid, parent_viewport->get_viewport_rid()));
				}
			} else {
				parent_viewport = nullptr;
			}
			// Remembered, so that EXIT_TREE and set_world_2d() detach the very canvas attached
			// here, whatever a new lookup would give by then.
			attached_canvas = _canvas_of(find_world_2d());
			// With no 3D world resolved the empty scenario is sent.
			VS_SEND(viewport_set_scenario(viewport_rid, _scenario_of(find_world())));
			VS_SEND(viewport_attach_canvas(viewport_rid, attached_canvas));
			if (find_world_2d().is_valid()) {
				find_world_2d()->_register_viewport(this, Rect2());
			}
			add_to_group("_viewports");
			// Sent last, so the scenario and the canvas are already attached when the server
			// starts to treat this viewport as active.
			VS_SEND(viewport_set_active(viewport_rid, true));
		} break;
		case NOTIFICATION_READY: {
			// The only place where tree order picks: the earliest listener
			// and camera become current when none is.
			if (!listeners.empty() && !listener) {
				Listener *first = nullptr;
				for (Set<Listener *>::Element *E = listeners.front(); E; E = E->next()) {
					// The set is not kept in tree order, so the loop compares all its members;
					// first is replaced whenever it stands later in the tree than the candidate.
					if (!first || first->is_greater_than(E->get())) {
						first = E->get();
					}
				}
				first->make_current();
			}
			if (!cameras.empty() && !camera) {
				Camera *first = nullptr;
				for (Set<Camera *>::Element *E = cameras.front(); E; E = E->next()) {
					if (!first || first->is_greater_than(E->get())) {
						first = E->get();
					}
				}
				first->make_current();
			}
			// Turns on the two internal steps handled below: the idle one advances the tooltip
			// delay, the physics one runs the picking that unhandled_input() has queued.
			set_process_internal(true);
			set_physics_process_internal(true);
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			_gui_process_tooltip(get_process_delta_time());
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (physics_object_picking) {
				_process_picking();
			}
		} break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT: {
			if (gui.mouse_focus) {
				_drop_mouse_focus();
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (world_2d.is_valid()) {
				world_2d->_remove_viewport(this);
			}
			VS_SEND(viewport_set_scenario(viewport_rid, RID()));
			VS_SEND(viewport_remove_canvas(viewport_rid, attached_canvas));
			remove_from_group("_viewports");
			VS_SEND(viewport_set_active(viewport_rid, false));
			_gui_cancel_tooltip();
		} break;
	}
}

/* Worlds */

Ref<World> Viewport::get_world() const {
	return world;
}

Ref<World> Viewport::find_world() const {
	// The private world wins over the assigned one, and both win over whatever the parent viewport
	// resolves. Null is an ordinary answer, given when no viewport up the chain has a 3D world, so
	// callers test the result before using it.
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

// Walks down from p_node and sends p_what to Spatial and WorldEnvironment nodes. The viewport that
// starts the walk is not notified itself. A nested viewport with an assigned world ends its
// branch: what lies below it resolves that world, which a change further up does not touch.
void Viewport::_propagate_world_notification(Node *p_node, int p_what) {
	// A handler may free the node: the free waits until its walk is done.
	const CallOutScope call_out(p_node);
	if (p_node != this) {
		// A handler that ran earlier in the walk may have taken this node out of the tree, and
		// then its whole branch is skipped.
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
	// The list is fetched once, so a handler that moves or removes a sibling cannot shift the
	// index under the loop. The parent test then passes over a child that no longer belongs to
	// p_node, and a child added meanwhile is not visited by this walk.
	const Vector<Node *> children = p_node->get_children_now();
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		if (children[i]->get_parent() == p_node) {
			_propagate_world_notification(children[i], p_what);
		}
	}
}

void Viewport::_propagate_enter_world(Node *p_node) {
	_propagate_world_notification(p_node, NOTIFICATION_SPATIAL_ENTER_WORLD);
}

void Viewport::_propagate_exit_world(Node *p_node) {
	_propagate_world_notification(p_node, NOTIFICATION_SPATIAL_EXIT_WORLD);
}

// The shared steps of assigning a 3D world and switching the private one.
void Viewport::_change_world(const Ref<World> *p_world, bool p_own) {
	// The exit walk has to run before the members change, so that nodes leave the world they are
	// still in. The enter walk further down runs after the change, so that a lookup made by a
	// handler finds the new world.
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	// A camera below leaves and re-enters with the world and hears about it
	// then; only a current camera that stayed is told here, so no camera
	// registers with a world twice.
	Camera *stayed = camera;
	if (find_world().is_valid() && stayed) {
		stayed->notification(Camera::NOTIFICATION_LOST_CURRENT);
	}
	// One path serves both members: p_own chooses whether own_world or world is replaced. A null
	// Ref clears the chosen one, and find_world() then falls through to the next source.
	if (p_own) {
		own_world = p_world ? *p_world : Ref<World>();
	} else {
		world = *p_world;
	}
	if (is_inside_tree()) {
		_propagate_enter_world(this);
	}
	// If the exit walk made the old camera leave, stayed is null. A camera made current during the
	// enter walk then differs from stayed and is skipped, because _camera_set() has already
	// notified it.
	if (find_world().is_valid() && camera && camera == stayed) {
		camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	}
	// Tested again because handlers of the two walks can take this viewport out of the tree. In
	// that case nothing is sent, and ENTER_TREE sends the scenario when the viewport comes back.
	if (is_inside_tree()) {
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
	// Stays null when the private world is switched off; assigning it drops own_world, and the
	// viewport goes back to the assigned or inherited world.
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
		// Has to come before world_2d is replaced: find_world_2d() reads that member, and
		// afterwards it would name the new world, leaving this viewport registered with the old
		// one.
		find_world_2d()->_remove_viewport(this);
		VS_SEND(viewport_remove_canvas(viewport_rid, attached_canvas));
	}
	if (p_world_2d.is_valid()) {
		world_2d = p_world_2d;
	} else {
		REPORT_WARNING("Invalid world");
		// Null does not clear the 2D world: a new, empty one takes its place. No method here
		// leaves world_2d null, which is why find_world_2d() is dereferenced without a test in
		// this method and in update_worlds().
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
	// Takes the view back through both canvas transforms to find the part of the 2D world on show.
	// With a view of 800 by 600, no global transform and a canvas scaled by 2, the inverse gives a
	// rectangle of 400 by 300.
	Rect2 xformed_rect = (global_canvas_transform * canvas_transform).affine_inverse().xform(abstracted_rect);
	find_world_2d()->_update_viewport(this, xformed_rect);
	const CallOutScope call_out(this);
	find_world_2d()->_update();
	// The notifiers' handlers may have freed this viewport or taken it out.
	if (!is_inside_tree()) {
		return;
	}
	Ref<World> w = find_world();
	if (w.is_valid()) {
		w->_update(get_tree()->get_frame());
	}
}

/* Size, stretch and transforms */

void Viewport::set_size(const Size2 &p_size) {
	// Written so that a side that is no number fails too.
	const bool in_range = p_size.x >= 0 && p_size.y >= 0 && p_size.x <= MAX_SIZE && p_size.y <= MAX_SIZE;
	if (!in_range) {
		REPORT_ERROR("Viewport size (" + String(p_size) + ") is refused: each side must be a number from 0 to " + itos(MAX_SIZE) + ".");
		return;
	}
	// Sizes are whole pixels, and the comparison uses the floored value. After a size of 640 by
	// 480, a call with 640.9 by 480.2 floors to the same size and returns without a server call or
	// a "size_changed" signal.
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
	// The visible rectangle, which every control anchored here reads.
	FAIL_IF(!_is_finite(p_size) || !_is_finite(p_margin));
	if (size_override == p_enable && p_size == size_override_size) {
		return;
	}
	size_override = p_enable;
	// The default size of (-1, -1) means that the caller gives none: the stored size is kept, so
	// the override can be switched off and on again without repeating it.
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
	// Starts from the identity, so turning off the override or its stretch removes the earlier
	// scale, and the error branch below leaves the content unscaled.
	stretch_transform = Transform2D();
	if (size_override_stretch && size_override) {
		const Size2 stretched = size_override_size + size_override_margin * 2;
		// A zero (or non-finite) stretched size would send non-finite
		// transforms to the server and to input: keep the identity.
		if (stretched.x == 0 || stretched.y == 0 || !is_finite(stretched)) {
			REPORT_ERROR("The size override with its margins is zero on an axis; the content is not stretched.");
		} else {
			// The override plus a margin on both sides fills the real size. With size 1024 by 600,
			// an override of 492 by 280 and a margin of 10 by 10, stretched is 512 by 300 and the
			// scale is 2 on both axes. The origin becomes (20, 20), so the content starts just
			// inside the scaled margin.
			const Size2 scale = size / stretched;
			stretch_transform.scale(scale);
			stretch_transform.set_origin(size_override_margin * scale);
		}
	}
	_push_global_canvas_transform();
}

void Viewport::_push_global_canvas_transform() {
	// The server gets the same product that get_final_transform() returns. Input is mapped through
	// the inverse of that product, so what is drawn and what the mouse hits stay aligned as long
	// as both use the same order of factors.
	VS_SEND(viewport_set_global_canvas_transform(viewport_rid, stretch_transform * global_canvas_transform));
}

void Viewport::set_attach_to_screen_rect(const Rect2 &p_rect) {
	// Input is mapped through this rectangle: one that is no number would
	// give every event and the mouse position no number either.
	if (!is_finite(p_rect)) {
		REPORT_ERROR("Screen rectangle (" + String(p_rect) + ") is refused: it must be finite.");
		return;
	}
	VS_SEND(viewport_attach_to_screen(viewport_rid, p_rect, 0));
	to_screen_rect = p_rect;
}

void Viewport::set_canvas_transform(const Transform2D &p_transform) {
	canvas_transform = p_transform;
	VS_SEND(viewport_set_canvas_transform(viewport_rid, _canvas_of(find_world_2d()), canvas_transform));
}

void Viewport::set_global_canvas_transform(const Transform2D &p_transform) {
	// Every input event is mapped through it.
	FAIL_IF(!_is_finite(p_transform));
	global_canvas_transform = p_transform;
	_push_global_canvas_transform();
}

Transform2D Viewport::get_final_transform() const {
	return stretch_transform * global_canvas_transform;
}

Rect2 Viewport::get_visible_rect() const {
	// Three sources, the later one winning: the viewport's own size, the window's size if the own
	// size is zero on both axes, and the override if enabled. A size of 0 by 0 in a window of 1280
	// by 720 gives 1280 by 720; with an override of 640 by 360 it gives 640 by 360.
	Size2 visible = size;
	if (visible == Size2() && OS::get_singleton()) {
		visible = OS::get_singleton()->get_window_size();
	}
	if (size_override) {
		visible = size_override_size;
	}
	return Rect2(Point2(), visible);
}

Transform2D Viewport::_get_input_pre_xform(bool p_in_window) const {
	// The window rectangle is taken only for a position in window coordinates and only if neither
	// of its sides is zero; otherwise the screen rectangle serves. If the chosen rectangle has a
	// zero side, the test below avoids the division and the transform stays the identity.
	const Rect2 &rect = p_in_window && to_window_rect.size.x != 0 && to_window_rect.size.y != 0 ? to_window_rect : to_screen_rect;
	Transform2D pre_xf;
	if (rect.size.x != 0 && rect.size.y != 0) {
		pre_xf.set_origin(-rect.position);
		// Scaling after the origin is set scales the origin too, so a point is first moved and
		// then scaled. With a rectangle at (100, 0) of 800 by 600 and a viewport of 400 by 300,
		// the point (500, 300) becomes (400, 300) and then (200, 150).
		pre_xf.scale(size / rect.size);
	}
	return pre_xf;
}

Transform2D Viewport::_get_local_transform(bool p_in_window) const {
	// Read from right to left: the point goes from the window to the viewport's pixels, then back
	// through the stretch and the global canvas transform to the content. With a final transform
	// of scale 2 and origin 20, pixel 220 on an axis becomes (220 - 20) / 2 = 100.
	return get_final_transform().affine_inverse() * _get_input_pre_xform(p_in_window);
}

Vector2 Viewport::get_mouse_position() const {
	const Input *input = Input::get_singleton();
	const Vector2 mouse = input ? input->get_mouse_position() : Vector2();
	// Uses the same offset and the same transform as _make_input_local(). A change to one has to
	// be made in the other, or the polled mouse position and the positions in events would
	// disagree.
	return _get_local_transform(input && input->is_mouse_position_in_window_coordinates()).xform(mouse - _get_window_offset());
}

Vector2 Viewport::get_camera_coords(const Vector2 &p_viewport_coords) const {
	return get_final_transform().xform(p_viewport_coords);
}

void Viewport::set_use_arvr(bool p_use_arvr) {
	arvr = p_use_arvr;
	VS_SEND(viewport_set_use_arvr(viewport_rid, arvr));
}

void Viewport::set_transparent_background(bool p_enable) {
	transparent_bg = p_enable;
	VS_SEND(viewport_set_transparent_background(viewport_rid, p_enable));
}

void Viewport::set_vflip(bool p_enable) {
	vflip = p_enable;
	VS_SEND(viewport_set_vflip(viewport_rid, p_enable));
}

// A script or a scene file may give any number for the modes below; the
// server knows only these.
// The render-target modes store any value and send it: the server reads a
// value no constant names as the default case of its tests.
void Viewport::set_clear_mode(ClearMode p_mode) {
	clear_mode = p_mode;
	VS_SEND(viewport_set_clear_mode(viewport_rid, DodazoRuzudu::ViewportClearMode(p_mode)));
}

void Viewport::set_update_mode(UpdateMode p_mode) {
	update_mode = p_mode;
	VS_SEND(viewport_set_update_mode(viewport_rid, DodazoRuzudu::ViewportUpdateMode(p_mode)));
}

void Viewport::set_disable_3d(bool p_disable) {
	disable_3d = p_disable;
	VS_SEND(viewport_set_disable_3d(viewport_rid, p_disable));
}

void Viewport::set_keep_3d_linear(bool p_keep) {
	keep_3d_linear = p_keep;
	VS_SEND(viewport_set_keep_3d_linear(viewport_rid, p_keep));
}

void Viewport::set_usage(Usage p_usage) {
	// A project setting or a script may give any number; the server sets
	// render target flags for the four it knows and leaves them for others.
	usage = p_usage;
	VS_SEND(viewport_set_usage(viewport_rid, DodazoRuzudu::ViewportUsage(p_usage)));
}

void Viewport::set_debug_draw(DebugDraw p_debug_draw) {
	debug_draw = p_debug_draw;
	VS_SEND(viewport_set_debug_draw(viewport_rid, DodazoRuzudu::ViewportDebugDraw(p_debug_draw)));
}

int Viewport::get_render_info(RenderInfo p_info) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Without a rendering server no counter exists, and the answer is 0.
	return vs ? vs->viewport_get_render_info(viewport_rid, DodazoRuzudu::ViewportRenderInfo(p_info)) : 0;
}

void Viewport::set_hdr(bool p_hdr) {
	if (hdr == p_hdr) {
		return;
	}
	hdr = p_hdr;
	VS_SEND(viewport_set_hdr(viewport_rid, hdr));
}

void Viewport::set_msaa(MSAA p_msaa) {
	FAIL_INDEX(p_msaa, 5); // the five modes
	if (msaa == p_msaa) {
		return;
	}
	msaa = p_msaa;
	VS_SEND(viewport_set_msaa(viewport_rid, DodazoRuzudu::ViewportMSAA(p_msaa)));
}

void Viewport::set_shadow_atlas_size(int p_size) {
	// The server refuses it too; kept here so the property says what the
	// atlas has.
	FAIL_IF(p_size < 0);
	if (shadow_atlas_size == p_size) {
		return;
	}
	shadow_atlas_size = p_size;
	VS_SEND(viewport_set_shadow_atlas_size(viewport_rid, p_size));
}

void Viewport::set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv) {
	FAIL_INDEX(p_quadrant, 4);
	// This also refuses SHADOW_ATLAS_QUADRANT_SUBDIV_MAX, which the constructor stores as a mark
	// for a quadrant not yet sent. No accepted argument can equal that mark, so the first call for
	// a quadrant gets past the comparison below.
	FAIL_INDEX(p_subdiv, SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	if (shadow_atlas_quadrant_subdiv[p_quadrant] == p_subdiv) {
		return;
	}
	shadow_atlas_quadrant_subdiv[p_quadrant] = p_subdiv;
	// Turns the enum value into the number of shadows the server expects. The order must match the
	// enum and the hint string in _bind_methods(): index 3 gives 16, listed there as "16 Shadows".
	static const int shadows[SHADOW_ATLAS_QUADRANT_SUBDIV_MAX] = { 0, 1, 4, 16, 64, 256, 1024 };
	VS_SEND(viewport_set_shadow_atlas_quadrant_subdivision(viewport_rid, p_quadrant, shadows[p_subdiv]));
}

Viewport::ShadowAtlasQuadrantSubdiv Viewport::get_shadow_atlas_quadrant_subdiv(int p_quadrant) const {
	FAIL_INDEX_V(p_quadrant, 4, SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	return shadow_atlas_quadrant_subdiv[p_quadrant];
}

Ref<ViewportTexture> Viewport::get_texture() const {
	return default_texture;
}

void Viewport::_validate_property(PropertyInfo &r_property) const {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The low-end back end renders without HDR: stored, not shown.
	if (vs && vs->is_low_end() && r_property.name == "hdr") {
		r_property.usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	}
}

/* Cameras and listeners */

bool Viewport::_camera_add(Camera *p_camera) {
	cameras.insert(p_camera);
	// The camera is registered but not made current here. The answer is true when it is alone in
	// the set, so the caller can decide whether it should take the view.
	return cameras.size() == 1;
}

void Viewport::_camera_remove(Camera *p_camera) {
	// Removing the current camera leaves the viewport with none. No successor is chosen here; that
	// is the work of _camera_make_next_current(). The notification goes out while camera still
	// points to the one leaving, and the pointer is cleared afterwards so that it cannot outlast
	// the camera.
	cameras.erase(p_camera);
	if (camera == p_camera) {
		if (find_world().is_valid()) {
			camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
		}
		camera = nullptr;
	}
}

void Viewport::_camera_set(Camera *p_camera) {
	if (camera == p_camera) {
		return;
	}
	// The old camera is notified before the pointer changes and the new one after it, so during
	// either handler camera is the one being notified. Without a 3D world neither is told. A null
	// p_camera is allowed: it detaches the view by sending an empty RID.
	if (camera && find_world().is_valid()) {
		camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
	}
	camera = p_camera;
	VS_SEND(viewport_attach_camera(viewport_rid, camera ? camera->get_camera() : RID()));
	if (camera && find_world().is_valid()) {
		camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	}
}

void Viewport::_camera_make_next_current(Camera *p_exclude) {
	for (Set<Camera *>::Element *E = cameras.front(); E; E = E->next()) {
		// Passes over the camera that is leaving and those outside the tree. The others are asked
		// in turn until one has become current, which the test below notices on the next
		// candidate. If none takes over, the viewport stays without a camera.
		if (E->get() == p_exclude || !E->get()->is_inside_tree()) {
			continue;
		}
		if (camera) {
			return;
		}
		E->get()->make_current();
	}
}

bool Viewport::_listener_add(Listener *p_listener) {
	listeners.insert(p_listener);
	return listeners.size() == 1;
}

void Viewport::_listener_remove(Listener *p_listener) {
	listeners.erase(p_listener);
	// Unlike a camera, a listener gets no notification when it stops being current, and the server
	// is not told; only the pointer is cleared.
	if (listener == p_listener) {
		listener = nullptr;
	}
}

void Viewport::_listener_set(Listener *p_listener) {
	// Only one of this viewport's world: one made current in the last steps
	// of its exit, after it left the set, would be held after it is freed.
	if (p_listener && !listeners.has(p_listener)) {
		return;
	}
	// A null passes the membership test above on purpose of its first condition, so it can be used
	// to clear the current listener.
	listener = p_listener;
}

void Viewport::_listener_make_next_current(Listener *p_exclude) {
	for (Set<Listener *>::Element *E = listeners.front(); E; E = E->next()) {
		if (E->get() == p_exclude || !E->get()->is_inside_tree()) {
			continue;
		}
		if (listener) {
			return;
		}
		E->get()->make_current();
	}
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
	// A nested viewport ends the walk, because its canvas items belong to it and not to this one.
	// The comparison with this lets the walk start, as the first node visited is a viewport
	// itself.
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
	// A handler may free the node: the free waits until its walk is done.
	const CallOutScope call_out(p_node);
	p_node->notification(p_what);
	// A child freed on the way has left: passed over. This node freed: the
	// walk ends.
	const Vector<Node *> children = p_node->get_children_now();
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		Node *child = children[i];
		// Nested viewports are not entered, so p_what stays among the nodes of this viewport. The
		// parent test comes first: a child that a handler has moved elsewhere is left out.
		if (child->get_parent() == p_node && !Object::cast_to<Viewport>(child)) {
			_propagate_viewport_notification(child, p_what);
		}
	}
}

Vector2 Viewport::_get_window_offset() const {
	// The parent is asked by method name because it can be of any node class. With no parent, or
	// one without that method, the offset is zero and positions are left as they are.
	if (get_parent() && get_parent()->has_method("get_global_position")) {
		return get_parent()->call("get_global_position");
	}
	return Vector2();
}

/* Input */

static bool _is_input_finite(const Ref<InputEvent> &p_event) {
	const InputEvent *e = p_event.ptr();
	// The tests for the mouse and gesture base classes return only on failure, so an event of a
	// derived class goes on to the test of its own fields below. An event with no position or
	// motion, such as a key, falls through all of them and counts as finite.
	if (const InputEventMouse *m = Object::cast_to<InputEventMouse>(e)) {
		if (!_is_finite(m->get_position()) || !_is_finite(m->get_global_position())) {
			return false;
		}
	}
	if (const InputEventMouseButton *b = Object::cast_to<InputEventMouseButton>(e)) {
		return std::isfinite(b->get_factor());
	}
	if (const InputEventMouseMotion *m = Object::cast_to<InputEventMouseMotion>(e)) {
		return _is_finite(m->get_relative()) && _is_finite(m->get_speed());
	}
	if (const InputEventScreenTouch *t = Object::cast_to<InputEventScreenTouch>(e)) {
		return _is_finite(t->get_position());
	}
	if (const InputEventScreenDrag *d = Object::cast_to<InputEventScreenDrag>(e)) {
		return _is_finite(d->get_position()) && _is_finite(d->get_relative()) && _is_finite(d->get_speed());
	}
	if (const InputEventGesture *g = Object::cast_to<InputEventGesture>(e)) {
		if (!_is_finite(g->get_position())) {
			return false;
		}
	}
	if (const InputEventMagnifyGesture *g = Object::cast_to<InputEventMagnifyGesture>(e)) {
		return std::isfinite(g->get_factor());
	}
	if (const InputEventPanGesture *g = Object::cast_to<InputEventPanGesture>(e)) {
		return _is_finite(g->get_delta());
	}
	return true;
}

bool Viewport::_refuse_input_not_finite(const Ref<InputEvent> &p_event) {
	// The answer true means that the event has been reported and the caller must drop it.
	if (_is_input_finite(p_event)) {
		return false;
	}
	REPORT_ERROR("An input event whose position or motion is no finite number is dropped.");
	return true;
}

Ref<InputEvent> Viewport::_make_input_local(const Ref<InputEvent> &p_event) {
	return p_event->xformed_by(_get_local_transform(p_event->is_in_window_coordinates()), -_get_window_offset());
}

// The input passes run handlers that may free this viewport or take it out
// of the tree: after each, the pass goes on only while the viewport is in
// the tree (a freed one is detached, out of it, until the scope ends).
void Viewport::input(const Ref<InputEvent> &p_event) {
	FAIL_IF(!is_inside_tree());
	if (_refuse_input_not_finite(p_event)) {
		return;
	}
	const CallOutScope call_out(this);
	// Cleared for each event. With handle_input_locally on, is_input_handled() answers from this
	// flag, and a true left over from the previous event would keep the new one from every handler
	// and from the GUI.
	local_input_handled = false;
	if (!is_input_handled()) {
		get_tree()->_call_input_pause(input_group, "_input", p_event);
	}
	// The GUI comes second and sees only what the "_input" handlers left unhandled. Those handlers
	// may also have taken the viewport out of the tree, hence the first test.
	if (is_inside_tree() && !is_input_handled()) {
		_gui_input_event(p_event);
	}
}

void Viewport::unhandled_input(const Ref<InputEvent> &p_event) {
	FAIL_IF(!is_inside_tree());
	if (_refuse_input_not_finite(p_event)) {
		return;
	}
	const CallOutScope call_out(this);
	get_tree()->_call_input_pause(unhandled_input_group, "_unhandled_input", p_event);
	if (!is_inside_tree()) {
		return;
	}
	// The key handlers are a second round for key events alone, and they run only if the
	// "_unhandled_input" round has not marked the event as handled.
	if (!get_tree()->is_input_handled() && Object::cast_to<InputEventKey>(p_event.ptr())) {
		get_tree()->_call_input_pause(unhandled_key_input_group, "_unhandled_key_input", p_event);
		if (!is_inside_tree()) {
			return;
		}
	}
	// The event is only queued here. _process_picking() runs in the physics step, and only while
	// physics_object_picking is on.
	_picking_queue(p_event);
}

void Viewport::_vp_input(const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	// A viewport with input disabled, or whose screen rectangle is empty, takes no events through
	// this entry or through _vp_unhandled_input(). The tests belong to these two entries: input()
	// and unhandled_input() called directly do not make them.
	if (disable_input || to_screen_rect == Rect2()) {
		return;
	}
	input(_make_input_local(p_event));
}

void Viewport::_vp_unhandled_input(const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	if (disable_input || to_screen_rect == Rect2()) {
		return;
	}
	unhandled_input(_make_input_local(p_event));
}

void Viewport::set_input_as_handled() {
	// The mark goes to one of two places: this viewport's own flag, or the tree's flag, which
	// other viewports share. is_input_handled() chooses by the same setting, so the two methods
	// must stay in step. Outside a tree the shared mark has nowhere to go and the call does
	// nothing.
	if (handle_input_locally) {
		local_input_handled = true;
	} else if (is_inside_tree()) {
		get_tree()->set_input_as_handled();
	}
}

bool Viewport::is_input_handled() const {
	if (handle_input_locally) {
		return local_input_handled;
	}
	return is_inside_tree() && get_tree()->is_input_handled();
}

void Viewport::warp_mouse(const Vector2 &p_position) {
	FAIL_IF(!_is_finite(p_position));
	if (Input::get_singleton()) {
		// Goes the other way from get_mouse_position(), from the content to the screen rectangle's
		// coordinates. Where the local transform halves a position, the point (100, 50) becomes
		// (200, 100).
		const Vector2 to = _get_local_transform().affine_inverse().xform(p_position);
		// A stretch that collapses an axis maps every point to no number.
		FAIL_IF(!_is_finite(to));
		Input::get_singleton()->warp_mouse_position(to);
	}
}

void Viewport::_vp_input_text(const String &p_text) {
	// The text goes to the control that has the keyboard focus and replaces its text through a
	// call by name. With no focused control it is dropped.
	if (gui.focus_owner) {
		gui.focus_owner->call("set_text", p_text);
	}
}

void Viewport::_bind_methods() {
	ClassDB::bind_method("set_use_arvr", &Viewport::set_use_arvr);
	ClassDB::bind_method("use_arvr", &Viewport::use_arvr);
	ClassDB::bind_method("set_size", &Viewport::set_size);
	ClassDB::bind_method("get_size", &Viewport::get_size);
	ClassDB::bind_method("set_world_2d", &Viewport::set_world_2d);
	ClassDB::bind_method("get_world_2d", &Viewport::get_world_2d);
	ClassDB::bind_method("find_world_2d", &Viewport::find_world_2d);
	ClassDB::bind_method("set_world", &Viewport::set_world);
	ClassDB::bind_method("get_world", &Viewport::get_world);
	ClassDB::bind_method("find_world", &Viewport::find_world);
	ClassDB::bind_method("set_canvas_transform", &Viewport::set_canvas_transform);
	ClassDB::bind_method("get_canvas_transform", &Viewport::get_canvas_transform);
	ClassDB::bind_method("set_global_canvas_transform", &Viewport::set_global_canvas_transform);
	ClassDB::bind_method("get_global_canvas_transform", &Viewport::get_global_canvas_transform);
	ClassDB::bind_method("get_final_transform", &Viewport::get_final_transform);
	ClassDB::bind_method("get_visible_rect", &Viewport::get_visible_rect);
	ClassDB::bind_method("set_transparent_background", &Viewport::set_transparent_background);
	ClassDB::bind_method("has_transparent_background", &Viewport::has_transparent_background);
	ClassDB::bind_method("_vp_input", &Viewport::_vp_input);
	ClassDB::bind_method("_vp_input_text", &Viewport::_vp_input_text);
	ClassDB::bind_method("_vp_unhandled_input", &Viewport::_vp_unhandled_input);
	// The defaults let a script pass the flag alone; (-1, -1) is the value that
	// set_size_override() takes as no size given.
	ClassDB::bind_method("set_size_override", &Viewport::set_size_override, Size2(-1, -1), Vector2());
	ClassDB::bind_method("get_size_override", &Viewport::get_size_override);
	ClassDB::bind_method("is_size_override_enabled", &Viewport::is_size_override_enabled);
	ClassDB::bind_method("set_size_override_stretch", &Viewport::set_size_override_stretch);
	ClassDB::bind_method("is_size_override_stretch_enabled", &Viewport::is_size_override_stretch_enabled);
	ClassDB::bind_method("set_vflip", &Viewport::set_vflip);
	ClassDB::bind_method("get_vflip", &Viewport::get_vflip);
	ClassDB::bind_method("set_clear_mode", &Viewport::set_clear_mode);
	ClassDB::bind_method("get_clear_mode", &Viewport::get_clear_mode);
	ClassDB::bind_method("set_update_mode", &Viewport::set_update_mode);
	ClassDB::bind_method("get_update_mode", &Viewport::get_update_mode);
	ClassDB::bind_method("set_msaa", &Viewport::set_msaa);
	ClassDB::bind_method("get_msaa", &Viewport::get_msaa);
	ClassDB::bind_method("set_hdr", &Viewport::set_hdr);
	ClassDB::bind_method("get_hdr", &Viewport::get_hdr);
	ClassDB::bind_method("set_usage", &Viewport::set_usage);
	ClassDB::bind_method("get_usage", &Viewport::get_usage);
	ClassDB::bind_method("set_debug_draw", &Viewport::set_debug_draw);
	ClassDB::bind_method("get_debug_draw", &Viewport::get_debug_draw);
	ClassDB::bind_method("get_render_info", &Viewport::get_render_info);
	ClassDB::bind_method("get_texture", &Viewport::get_texture);
	ClassDB::bind_method("set_physics_object_picking", &Viewport::set_physics_object_picking);
	ClassDB::bind_method("get_physics_object_picking", &Viewport::get_physics_object_picking);
	ClassDB::bind_method("get_viewport_rid", &Viewport::get_viewport_rid);
	ClassDB::bind_method("input", &Viewport::input);
	ClassDB::bind_method("unhandled_input", &Viewport::unhandled_input);
	ClassDB::bind_method("update_worlds", &Viewport::update_worlds);
	ClassDB::bind_method("set_use_own_world", &Viewport::set_use_own_world);
	ClassDB::bind_method("is_using_own_world", &Viewport::is_using_own_world);
	ClassDB::bind_method("get_camera", &Viewport::get_camera);
	ClassDB::bind_method("set_as_audio_listener", &Viewport::set_as_audio_listener);
	ClassDB::bind_method("is_audio_listener", &Viewport::is_audio_listener);
	ClassDB::bind_method("set_as_audio_listener_2d", &Viewport::set_as_audio_listener_2d);
	ClassDB::bind_method("is_audio_listener_2d", &Viewport::is_audio_listener_2d);
	ClassDB::bind_method("set_attach_to_screen_rect", &Viewport::set_attach_to_screen_rect);
	ClassDB::bind_method("get_mouse_position", &Viewport::get_mouse_position);
	ClassDB::bind_method("warp_mouse", &Viewport::warp_mouse);
	ClassDB::bind_method("set_disable_input", &Viewport::set_disable_input);
	ClassDB::bind_method("is_input_disabled", &Viewport::is_input_disabled);
	ClassDB::bind_method("set_disable_3d", &Viewport::set_disable_3d);
	ClassDB::bind_method("is_3d_disabled", &Viewport::is_3d_disabled);
	ClassDB::bind_method("set_keep_3d_linear", &Viewport::set_keep_3d_linear);
	ClassDB::bind_method("get_keep_3d_linear", &Viewport::get_keep_3d_linear);
	ClassDB::bind_method("set_shadow_atlas_size", &Viewport::set_shadow_atlas_size);
	ClassDB::bind_method("get_shadow_atlas_size", &Viewport::get_shadow_atlas_size);
	ClassDB::bind_method("set_snap_controls_to_pixels", &Viewport::set_snap_controls_to_pixels);
	ClassDB::bind_method("is_snap_controls_to_pixels_enabled", &Viewport::is_snap_controls_to_pixels_enabled);
	ClassDB::bind_method("set_shadow_atlas_quadrant_subdiv", &Viewport::set_shadow_atlas_quadrant_subdiv);
	ClassDB::bind_method("get_shadow_atlas_quadrant_subdiv", &Viewport::get_shadow_atlas_quadrant_subdiv);
	ClassDB::bind_method("set_input_as_handled", &Viewport::set_input_as_handled);
	ClassDB::bind_method("is_input_handled", &Viewport::is_input_handled);
	ClassDB::bind_method("set_handle_input_locally", &Viewport::set_handle_input_locally);
	ClassDB::bind_method("_gui_show_tooltip", &Viewport::_gui_show_tooltip);
	ClassDB::bind_method("_gui_remove_focus", &Viewport::_gui_remove_focus);
	ClassDB::bind_method("_post_gui_grab_click_focus", &Viewport::_post_gui_grab_click_focus);
	ClassDB::bind_method("_subwindow_visibility_changed", &Viewport::_subwindow_visibility_changed);
	ClassDB::bind_method("gui_has_modal_stack", &Viewport::gui_has_modal_stack);
	ClassDB::bind_method("gui_get_drag_data", &Viewport::gui_get_drag_data);
	ClassDB::bind_method("gui_is_dragging", &Viewport::gui_is_dragging);
	ClassDB::bind_method("get_modal_stack_top", &Viewport::get_modal_stack_top);
	ClassDB::bind_method("is_handling_input_locally", &Viewport::is_handling_input_locally);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "arvr"), "set_use_arvr", "use_arvr");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "own_world"), "set_use_own_world", "is_using_own_world");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "world", PROPERTY_HINT_RESOURCE_TYPE, "World"), "set_world", "get_world");
	// A usage of 0 sets no flag, so world_2d is neither stored in a scene nor shown in the editor,
	// though scripts can still use it. The two canvas transforms further down are declared the
	// same way.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "world_2d", PROPERTY_HINT_RESOURCE_TYPE, "World2D", 0), "set_world_2d", "get_world_2d");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "transparent_bg"), "set_transparent_background", "has_transparent_background");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "handle_input_locally"), "set_handle_input_locally", "is_handling_input_locally");
	ADD_GROUP("Rendering", "");
	// The names in an enum hint are matched to values by position, so a mode added to the enum
	// needs its name at the same place in the string. The same goes for the other enum hints
	// below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x"), "set_msaa", "get_msaa");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hdr"), "set_hdr", "get_hdr");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_3d"), "set_disable_3d", "is_3d_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "keep_3d_linear"), "set_keep_3d_linear", "get_keep_3d_linear");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "usage", PROPERTY_HINT_ENUM, "2D,2D No-Sampling,3D,3D No-Effects"), "set_usage", "get_usage");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "debug_draw", PROPERTY_HINT_ENUM, "Disabled,Unshaded,Overdraw,Wireframe"), "set_debug_draw", "get_debug_draw");
	ADD_GROUP("Render Target", "render_target_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_target_v_flip"), "set_vflip", "get_vflip");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_clear_mode", PROPERTY_HINT_ENUM, "Always,Never,Next Frame"), "set_clear_mode", "get_clear_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_update_mode", PROPERTY_HINT_ENUM, "Disabled,Once,When Visible,Always"), "set_update_mode", "get_update_mode");
	ADD_GROUP("Audio Listener", "audio_listener_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_2d"), "set_as_audio_listener_2d", "is_audio_listener_2d");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_3d"), "set_as_audio_listener", "is_audio_listener");
	ADD_GROUP("Physics", "physics_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "physics_object_picking"), "set_physics_object_picking", "get_physics_object_picking");
	ADD_GROUP("GUI", "gui_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_disable_input"), "set_disable_input", "is_input_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_snap_controls_to_pixels"), "set_snap_controls_to_pixels", "is_snap_controls_to_pixels_enabled");
	ADD_GROUP("Shadow Atlas", "shadow_atlas_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_atlas_size"), "set_shadow_atlas_size", "get_shadow_atlas_size");
	const char *quadrant_hint = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";
	// The last argument is passed to the setter and the getter as the quadrant, so these four
	// properties share one pair of methods. The indices must stay within the 0 to 3 that those
	// methods accept.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "shadow_atlas_quad_0", PROPERTY_HINT_ENUM, quadrant_hint), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", 0);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "shadow_atlas_quad_1", PROPERTY_HINT_ENUM, quadrant_hint), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", 1);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "shadow_atlas_quad_2", PROPERTY_HINT_ENUM, quadrant_hint), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", 2);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "shadow_atlas_quad_3", PROPERTY_HINT_ENUM, quadrant_hint), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", 3);
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_canvas_transform", "get_canvas_transform");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_global_canvas_transform", "get_global_canvas_transform");

	ADD_SIGNAL(MethodInfo("size_changed"));

	BIND_CONSTANT(UPDATE_DISABLED);
	BIND_CONSTANT(UPDATE_ONCE);
	BIND_CONSTANT(UPDATE_WHEN_VISIBLE);
	BIND_CONSTANT(UPDATE_ALWAYS);

	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_64);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1024);
	// A count and not a mode: set_shadow_atlas_quadrant_subdiv() refuses it.
	BIND_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);

	BIND_CONSTANT(RENDER_INFO_OBJECTS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_VERTICES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_MATERIAL_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_SHADER_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_SURFACE_CHANGES_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(RENDER_INFO_MAX);

	BIND_CONSTANT(DEBUG_DRAW_DISABLED);
	BIND_CONSTANT(DEBUG_DRAW_UNSHADED);
	BIND_CONSTANT(DEBUG_DRAW_OVERDRAW);
	BIND_CONSTANT(DEBUG_DRAW_WIREFRAME);

	BIND_CONSTANT(MSAA_DISABLED);
	BIND_CONSTANT(MSAA_2X);
	BIND_CONSTANT(MSAA_4X);
	BIND_CONSTANT(MSAA_8X);
	BIND_CONSTANT(MSAA_16X);

	BIND_CONSTANT(USAGE_2D);
	BIND_CONSTANT(USAGE_2D_NO_SAMPLING);
	BIND_CONSTANT(USAGE_3D);
	BIND_CONSTANT(USAGE_3D_NO_EFFECTS);

	BIND_CONSTANT(CLEAR_MODE_ALWAYS);
	BIND_CONSTANT(CLEAR_MODE_NEVER);
	BIND_CONSTANT(CLEAR_MODE_ONLY_NEXT_FRAME);
}

Viewport::Viewport() {
	_picking_init();
	// Each viewport starts with a 2D world of its own, so find_world_2d() has an answer even
	// before the node enters a tree. A 3D world is not created here and has to be assigned,
	// switched on or inherited.
	world_2d.instance();
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		// This object owns the server's viewport and frees it in the destructor. Without a server
		// both RIDs stay empty.
		viewport_rid = vs->viewport_create();
		viewport_texture_rid = vs->viewport_get_texture(viewport_rid);
	}
	default_texture.instance();
	// A plain pointer back to this viewport, while others may hold a reference to the texture for
	// longer. Registering the texture in viewport_textures on the next line is what lets
	// _unbind_textures() clear that pointer in time.
	default_texture->source_viewport = this;
	viewport_textures.insert(default_texture.ptr());
	VS_SEND(texture_set_proxy(default_texture->proxy, viewport_texture_rid));

	// The set holds this null entry before any real layer is added, so code that walks
	// canvas_layers must expect a null and must not dereference it blindly.
	canvas_layers.insert(nullptr);

	// The server's defaults match the node's except for the shadow atlas
	// quadrants: starting out of range makes the setters send them.
	const ShadowAtlasQuadrantSubdiv quadrants[4] = { SHADOW_ATLAS_QUADRANT_SUBDIV_4, SHADOW_ATLAS_QUADRANT_SUBDIV_4, SHADOW_ATLAS_QUADRANT_SUBDIV_16, SHADOW_ATLAS_QUADRANT_SUBDIV_64 };
	for (int i = 0; i < 4; i++) {
		shadow_atlas_quadrant_subdiv[i] = SHADOW_ATLAS_QUADRANT_SUBDIV_MAX;
		set_shadow_atlas_quadrant_subdiv(i, quadrants[i]);
	}

	// The delay is in seconds, with 0.7 as the default for a project that sets none. The value is
	// copied while the viewport is built, so changing the setting later does not reach this copy
	// by itself.
	gui.tooltip_delay = GLOBAL_DEF("gui/timers/tooltip_delay_sec", 0.7);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("gui/timers/tooltip_delay_sec", PropertyInfo(Variant::REAL, "gui/timers/tooltip_delay_sec", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}

	// The instance id makes the group names differ between viewports, so a group call from input()
	// reaches only the nodes listening to this one. An id of 1234 gives the group "_vp_input1234".
	// Nodes that join these groups must use the same names.
	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
}

Viewport::~Viewport() {
	_picking_finish();
	_unbind_textures();
	// Both tests are needed: the RID is empty if there was no server when the viewport was built,
	// and a server that existed then may be gone by now.
	if (viewport_rid.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(viewport_rid);
	}
}
