/*
 * Keeps one heap-allocated table of names that scene code reaches through get_singleton().
 * create() builds it and the constructor does the whole fill: the initialiser list turns literals
 * into StringNames, then the body adds the numbered material names and the parent path. free()
 * deletes the table and clears the pointer, after which create() may build a fresh one. Nothing
 * here locks the pointer, so create() and free() must not overlap with each other or with readers.
 */
#include "scene/scene_string_names.h"

#include "core/os/memory.h"

// Null before create() and again after free(). get_singleton() returns it unchecked, so code that
// may run outside that span has to test it before reading a name.
SceneStringNames *SceneStringNames::singleton = nullptr;

// A repeated call without free() in between leaves the table at the same address, so pointers and
// references already taken to its members stay valid.
void SceneStringNames::create() {
	// Registering the scene types again in one process keeps the table it
	// has rather than leaking it under a new one.
	if (singleton) {
		return;
	}
	singleton = memnew(SceneStringNames);
}

// Harmless when called twice or with no create() before it. Deleting runs the members'
// destructors, which give up this table's hold on the names; a StringName copied elsewhere keeps
// its own reference.
void SceneStringNames::free() {
	if (singleton) {
		memdelete(singleton);
	}
	// Without this reset a later create() would see a non-null pointer, return early and leave
	// callers reading freed memory.
	singleton = nullptr;
}

// Members are initialised in the order the header declares them, whatever the order here, so keep
// the two in step when adding a name. StaticCString tells StringName that the text outlives it, so
// it suits string literals and not temporary buffers. The text differs from the member where an
// identifier can't spell it, as with playback_speed for "playback/speed" or default_name for the
// keyword "default". A leading underscore counts: _baked_light_changed and baked_light_changed are
// separate names.
SceneStringNames::SceneStringNames() :
		resized(StaticCString::create("resized")),
		draw(StaticCString::create("draw")),
		hide(StaticCString::create("hide")),
		visibility_changed(StaticCString::create("visibility_changed")),
		input_event(StaticCString::create("input_event")),
		tree_entered(StaticCString::create("tree_entered")),
		tree_exiting(StaticCString::create("tree_exiting")),
		tree_exited(StaticCString::create("tree_exited")),
		ready(StaticCString::create("ready")),
		item_rect_changed(StaticCString::create("item_rect_changed")),
		size_flags_changed(StaticCString::create("size_flags_changed")),
		minimum_size_changed(StaticCString::create("minimum_size_changed")),
		sleeping_state_changed(StaticCString::create("sleeping_state_changed")),
		finished(StaticCString::create("finished")),
		animation_finished(StaticCString::create("animation_finished")),
		animation_changed(StaticCString::create("animation_changed")),
		animation_started(StaticCString::create("animation_started")),
		mouse_entered(StaticCString::create("mouse_entered")),
		mouse_exited(StaticCString::create("mouse_exited")),
		focus_entered(StaticCString::create("focus_entered")),
		focus_exited(StaticCString::create("focus_exited")),
		sort_children(StaticCString::create("sort_children")),
		body_shape_entered(StaticCString::create("body_shape_entered")),
		body_entered(StaticCString::create("body_entered")),
		body_shape_exited(StaticCString::create("body_shape_exited")),
		body_exited(StaticCString::create("body_exited")),
		area_shape_entered(StaticCString::create("area_shape_entered")),
		area_shape_exited(StaticCString::create("area_shape_exited")),
		area_entered(StaticCString::create("area_entered")),
		area_exited(StaticCString::create("area_exited")),
		screen_entered(StaticCString::create("screen_entered")),
		screen_exited(StaticCString::create("screen_exited")),
		viewport_entered(StaticCString::create("viewport_entered")),
		viewport_exited(StaticCString::create("viewport_exited")),
		camera_entered(StaticCString::create("camera_entered")),
		camera_exited(StaticCString::create("camera_exited")),
		gui_input(StaticCString::create("gui_input")),
		changed(StaticCString::create("changed")),
		frame_changed(StaticCString::create("frame_changed")),
		node_configuration_warning_changed(StaticCString::create("node_configuration_warning_changed")),
		tracks_changed(StaticCString::create("tracks_changed")),
		_estimate_cost(StaticCString::create("_estimate_cost")),
		_compute_cost(StaticCString::create("_compute_cost")),
		_draw(StaticCString::create("_draw")),
		_update_callback(StaticCString::create("_update_callback")),
		_body_inout(StaticCString::create("_body_inout")),
		_area_inout(StaticCString::create("_area_inout")),
		_get_gizmo_geometry(StaticCString::create("_get_gizmo_geometry")),
		_can_gizmo_scale(StaticCString::create("_can_gizmo_scale")),
		_physics_process(StaticCString::create("_physics_process")),
		_process(StaticCString::create("_process")),
		_enter_tree(StaticCString::create("_enter_tree")),
		_exit_tree(StaticCString::create("_exit_tree")),
		_enter_world(StaticCString::create("_enter_world")),
		_exit_world(StaticCString::create("_exit_world")),
		_ready(StaticCString::create("_ready")),
		_update_scroll(StaticCString::create("_update_scroll")),
		_update_xform(StaticCString::create("_update_xform")),
		_clips_input(StaticCString::create("_clips_input")),
		_proxgroup_add(StaticCString::create("_proxgroup_add")),
		_proxgroup_remove(StaticCString::create("_proxgroup_remove")),
		_body_enter_tree(StaticCString::create("_body_enter_tree")),
		_body_exit_tree(StaticCString::create("_body_exit_tree")),
		_area_enter_tree(StaticCString::create("_area_enter_tree")),
		_area_exit_tree(StaticCString::create("_area_exit_tree")),
		_input(StaticCString::create("_input")),
		_input_event(StaticCString::create("_input_event")),
		_gui_input(StaticCString::create("_gui_input")),
		_unhandled_input(StaticCString::create("_unhandled_input")),
		_unhandled_key_input(StaticCString::create("_unhandled_key_input")),
		_shader_changed(StaticCString::create("_shader_changed")),
		_spatial_editor_group(StaticCString::create("_spatial_editor_group")),
		_request_gizmo(StaticCString::create("_request_gizmo")),
		_update_remote(StaticCString::create("_update_remote")),
		_update_pairs(StaticCString::create("_update_pairs")),
		_get_minimum_size(StaticCString::create("_get_minimum_size")),
		_im_update(StaticCString::create("_im_update")),
		_queue_update(StaticCString::create("_queue_update")),
		_baked_light_changed(StaticCString::create("_baked_light_changed")),
		_mouse_enter(StaticCString::create("_mouse_enter")),
		_mouse_exit(StaticCString::create("_mouse_exit")),
		_pressed(StaticCString::create("_pressed")),
		_toggled(StaticCString::create("_toggled")),
		_mesh_changed(StaticCString::create("_mesh_changed")),
		has_point(StaticCString::create("has_point")),
		get_drag_data(StaticCString::create("get_drag_data")),
		drop_data(StaticCString::create("drop_data")),
		can_drop_data(StaticCString::create("can_drop_data")),
		idle(StaticCString::create("idle")),
		iteration(StaticCString::create("iteration")),
		update(StaticCString::create("update")),
		shader(StaticCString::create("shader")),
		shader_unshaded(StaticCString::create("shader/unshaded")),
		shader_shading_mode(StaticCString::create("shader/shading_mode")),
		offset(StaticCString::create("offset")),
		unit_offset(StaticCString::create("unit_offset")),
		rotation_mode(StaticCString::create("rotation_mode")),
		rotate(StaticCString::create("rotate")),
		h_offset(StaticCString::create("h_offset")),
		v_offset(StaticCString::create("v_offset")),
		position(StaticCString::create("position")),
		rotation_degrees(StaticCString::create("rotation_degrees")),
		scale(StaticCString::create("scale")),
		line_separation(StaticCString::create("line_separation")),
		playback_speed(StaticCString::create("playback/speed")),
		playback_active(StaticCString::create("playback/active")),
		autoplay(StaticCString::create("autoplay")),
		blend_times(StaticCString::create("blend_times")),
		speed(StaticCString::create("speed")),
		dot_name(StaticCString::create(".")),
		dotdot_name(StaticCString::create("..")),
		parameters_prefix(StaticCString::create("parameters/")),
		emission_finished(StaticCString::create("emission_finished")),
		baked_light_changed(StaticCString::create("baked_light_changed")),
		updated(StaticCString::create("updated")),
		grouped(StaticCString::create("grouped")),
		ungrouped(StaticCString::create("ungrouped")),
		output(StaticCString::create("output")),
		default_name(StaticCString::create("default")) {
	// Fills the whole array: i = 0 gives "material/0" and i = 31 gives "material/31". Check an
	// index from elsewhere against MATERIAL_SLOTS before using it, since entry 32 would lie past
	// the end.
	for (int i = 0; i < MATERIAL_SLOTS; i++) {
		// This text is put together at run time in a temporary String, so it takes StringName's
		// ordinary constructor; StaticCString would be left pointing at freed characters.
		material_names[i] = StringName("material/" + itos(i));
	}
	// Same text as dotdot_name but another type: a NodePath is already parsed, so a node lookup
	// can take it without building a path from text each time.
	parent_path = NodePath("..");
}
