#pragma once

#include "core/math/rect2.h"
#include "scene/main/node.h"

class InputEvent;
class World;

// The node that shows a world; the root of every scene tree is one.
//
// Least form: what the scene tree asks of its root and of every viewport.
// A viewport joins the group "_viewports" inside a tree and answers the
// tree's calls on it ("_vp_input", "_vp_unhandled_input", "_vp_input_text",
// "update_worlds"), delivering input to its nodes through the tree's
// pause-aware input call. It keeps its world, its size and override, the
// window rectangle it is drawn into and its rendering switches; handing them
// to the rendering server, the GUI, cameras, listeners and picking join with
// the viewport itself.
class Viewport : public Node {
	TDCLASS(Viewport, Node);

public:
	enum MSAA {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
	};

private:
	Ref<World> world;

	Size2 size;
	bool size_override = false;
	bool size_override_stretch = false;
	Size2 size_override_size;
	Size2 size_override_margin;
	Rect2 to_screen_rect;

	bool handle_input_locally = true;
	bool audio_listener = false;
	bool audio_listener_2d = false;
	bool hdr = true;
	MSAA msaa = MSAA_DISABLED;
	bool physics_object_picking = false;

	// The groups of the nodes below that take input, named after this
	// viewport's instance id so that nested viewports keep theirs apart.
	StringName input_group;
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;

	void _vp_input(const Ref<InputEvent> &p_event);
	void _vp_unhandled_input(const Ref<InputEvent> &p_event);
	void _vp_input_text(const String &p_text);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_world(const Ref<World> &p_world);
	Ref<World> get_world() const;

	// Floored to whole pixels.
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }

	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	bool is_size_override_enabled() const { return size_override; }
	Size2 get_size_override() const { return size_override_size; }
	void set_size_override_stretch(bool p_enable) { size_override_stretch = p_enable; }
	bool is_size_override_stretch_enabled() const { return size_override_stretch; }

	// The window rectangle the viewport's image is drawn into.
	void set_attach_to_screen_rect(const Rect2 &p_rect) { to_screen_rect = p_rect; }
	Rect2 get_attach_to_screen_rect() const { return to_screen_rect; }

	// False for the tree's root, whose input comes from the tree.
	void set_handle_input_locally(bool p_enable) { handle_input_locally = p_enable; }
	bool is_handling_input_locally() const { return handle_input_locally; }

	void set_as_audio_listener(bool p_enable) { audio_listener = p_enable; }
	bool is_audio_listener() const { return audio_listener; }
	void set_as_audio_listener_2d(bool p_enable) { audio_listener_2d = p_enable; }
	bool is_audio_listener_2d() const { return audio_listener_2d; }

	void set_hdr(bool p_hdr) { hdr = p_hdr; }
	bool get_hdr() const { return hdr; }

	// A value outside MSAA_DISABLED..MSAA_16X is refused.
	void set_msaa(MSAA p_msaa);
	MSAA get_msaa() const { return msaa; }

	// Switching picking off drops the picking events already queued (there
	// are none until physics picking joins).
	void set_physics_object_picking(bool p_enable) { physics_object_picking = p_enable; }
	bool get_physics_object_picking() const { return physics_object_picking; }

	// Delivers an event to the nodes below that take input ("_input"), or
	// to those that take unhandled input and then unhandled key input.
	void input(const Ref<InputEvent> &p_event);
	void unhandled_input(const Ref<InputEvent> &p_event);

	// Redraws the canvas items below; there are none until canvas items join.
	void update_canvas_items() {}
	// Brings the worlds shown here up to date; nothing to do until worlds
	// hold anything.
	void update_worlds() {}

	Viewport();
	~Viewport();
};
