#pragma once

#include "core/node_path.h"
#include "core/string_name.h"

// The fixed names of the scene layer, interned once so that emitting a signal
// or calling a callback by name costs no lookup in the name table. Lives from
// the start of scene-class registration to the end of its unregistration;
// the members never change in between.
class SceneStringNames {
	static SceneStringNames *singleton;

	SceneStringNames();

public:
	// Called by the scene-class registration only: first of all, and last of all.
	static void create();
	static void free();
	static SceneStringNames *get_singleton() { return singleton; }

	enum {
		MATERIAL_SLOTS = 32,
	};

	// Signals.
	StringName resized;
	StringName draw;
	StringName hide;
	StringName visibility_changed;
	StringName input_event;
	StringName tree_entered;
	StringName tree_exiting;
	StringName tree_exited;
	StringName ready;
	StringName item_rect_changed;
	StringName size_flags_changed;
	StringName minimum_size_changed;
	StringName sleeping_state_changed;
	StringName finished;
	StringName animation_finished;
	StringName animation_changed;
	StringName animation_started;
	StringName caches_cleared;
	StringName tween_started;
	StringName tween_step;
	StringName tween_completed;
	StringName tween_all_completed;
	StringName mouse_entered;
	StringName mouse_exited;
	StringName focus_entered;
	StringName focus_exited;
	StringName sort_children;
	StringName body_shape_entered;
	StringName body_entered;
	StringName body_shape_exited;
	StringName body_exited;
	StringName area_shape_entered;
	StringName area_shape_exited;
	StringName area_entered;
	StringName area_exited;
	StringName screen_entered;
	StringName screen_exited;
	StringName viewport_entered;
	StringName viewport_exited;
	StringName camera_entered;
	StringName camera_exited;
	StringName gui_input;
	StringName changed;
	StringName frame_changed;
	StringName node_configuration_warning_changed;
	StringName tracks_changed;

	// Script callbacks and internal methods.
	StringName _estimate_cost;
	StringName _compute_cost;
	StringName _draw;
	StringName _update_callback;
	StringName _send_disabled_shapes;
	StringName _body_inout;
	StringName _area_inout;
	StringName _get_gizmo_geometry;
	StringName _can_gizmo_scale;
	StringName _physics_process;
	StringName _process;
	StringName _enter_tree;
	StringName _exit_tree;
	StringName _enter_world;
	StringName _exit_world;
	StringName _ready;
	StringName _update_scroll;
	StringName _update_xform;
	StringName _clips_input;
	StringName _proxgroup_add;
	StringName _proxgroup_remove;
	StringName _body_enter_tree;
	StringName _body_exit_tree;
	StringName _area_enter_tree;
	StringName _area_exit_tree;
	StringName _input;
	StringName _input_event;
	StringName _gui_input;
	StringName _unhandled_input;
	StringName _unhandled_key_input;
	StringName _shader_changed;
	StringName _spatial_editor_group;
	StringName _request_gizmo;
	StringName _update_remote;
	StringName _update_pairs;
	StringName _get_minimum_size;
	StringName _im_update;
	StringName _queue_update;
	StringName _baked_light_changed;
	StringName _mouse_enter;
	StringName _mouse_exit;
	StringName _pressed;
	StringName _toggled;
	StringName _mesh_changed;

	// Other methods.
	StringName has_point;
	StringName get_drag_data;
	StringName drop_data;
	StringName can_drop_data;
	StringName idle;
	StringName iteration;
	StringName update;

	// Properties and parameters.
	StringName shader;
	StringName shader_unshaded;
	StringName shader_shading_mode;
	StringName offset;
	StringName unit_offset;
	StringName rotation_mode;
	StringName rotate;
	StringName h_offset;
	StringName v_offset;
	StringName position;
	StringName rotation_degrees;
	StringName scale;
	StringName line_separation;
	StringName playback_speed;
	StringName playback_active;
	StringName autoplay;
	StringName blend_times;
	StringName speed;

	// Path and prefix texts.
	StringName dot_name;
	StringName dotdot_name;
	StringName parameters_prefix;

	// Further names.
	StringName emission_finished;
	StringName baked_light_changed;
	StringName updated;
	StringName grouped;
	StringName ungrouped;
	StringName output;
	StringName default_name;

	// Entry i is "material/" and i: the material slots of a mesh instance.
	StringName material_names[MATERIAL_SLOTS];
	// "..": the path of a node's parent.
	NodePath parent_path;
};
