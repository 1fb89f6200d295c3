// Event sequences through the scene tree into a root viewport and a nested
// one, each holding controls (stopping, passing and ignoring the mouse,
// taking focus, clipping, offering and accepting drag data, a modal popup):
// button presses and releases with any masks, motion, touches, screen drags,
// gestures and keys at NaN, infinite and huge positions, with controls hidden,
// shown modal and freed between events, also in the middle of a drag or a
// capture. Physics picking is on in both viewports, over stand-in spaces
// that report collision objects (freed ones too, by id) under any point and
// on any ray, with physics steps between events. Input: one byte per
// operation kind, then its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "scene/2d/area_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/area.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/physics_2d_server.h"
#include "support/recording_physics_2d_server.h"
#include "servers/physics_server.h"
#include "support/recording_physics_server.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps each input quick.
constexpr int GUI_EVENTS_MAX_OPERATIONS = 96;

struct Reader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	real_t coordinate() {
		const uint8_t b = byte();
		switch (b) {
			case 0xFF:
				return NAN;
			case 0xFE:
				return INFINITY;
			case 0xFD:
				return -1e30f;
			case 0xFC:
				return 3e9f;
			default:
				return real_t(b) * 2;
		}
	}
	Vector2 point() { return Vector2(coordinate(), coordinate()); }
};

// Offers drag data, accepts drops and may set a preview while asked.
class FuzzControl : public Control {
	TDCLASS(FuzzControl, Control);

public:
	bool offers = false;
	bool sets_preview = false;

	Variant get_drag_data(const Point2 &p_point) override {
		if (sets_preview) {
			set_drag_preview(memnew(Control));
		}
		return offers ? Variant(1) : Variant();
	}
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override { return true; }
	void drop_data(const Point2 &p_point, const Variant &p_data) override {}
	void _gui_input(const Ref<InputEvent> &p_event) {
		if (int(get_position().x) % 3 == 0) {
			accept_event();
		}
	}
	static void _bind_methods() { ClassDB::bind_method("_gui_input", &FuzzControl::_gui_input); }
};

// Both spaces answer with the objects the test keeps, by id, whether they
// still exist or not: picking must look them up before use.
std::vector<ObjectID> &fuzz_pick_objects() {
	static std::vector<ObjectID> ids;
	return ids;
}

class FuzzPickSpace2D : public tandu_test::EmptyPhysics2DDirectSpaceState {
	TDCLASS(FuzzPickSpace2D, tandu_test::EmptyPhysics2DDirectSpaceState);

public:
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		int count = 0;
		for (ObjectID id : fuzz_pick_objects()) {
			if (count < p_result_max && (std::isnan(p_point.x) || int(p_point.x) % 2 == int(id % 2))) {
				r_results[count].collider_id = id;
				r_results[count].shape = count;
				count++;
			}
		}
		return count;
	}
};

class FuzzPickSpace3D : public PhysicsDirectSpaceState {
	TDCLASS(FuzzPickSpace3D, PhysicsDirectSpaceState);

public:
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) override {
		const std::vector<ObjectID> &ids = fuzz_pick_objects();
		if (ids.empty() || !(p_to.x > 0)) {
			return false;
		}
		r_result.collider_id = ids[size_t(p_to.x) % ids.size()];
		r_result.position = p_to;
		return true;
	}
};

class FuzzPickServer2D : public tandu_test::LoggingPhysics2DServer {
	TDCLASS(FuzzPickServer2D, tandu_test::LoggingPhysics2DServer);

public:
	FuzzPickSpace2D space;
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

class FuzzPickServer3D : public tandu_test::LoggingPhysicsServer {
	TDCLASS(FuzzPickServer3D, tandu_test::LoggingPhysicsServer);

public:
	FuzzPickSpace3D space;
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	PhysicsDirectSpaceState *space_get_direct_state(RID p_space) override { return &space; }
};

} // namespace

TANDU_FUZZ_TARGET(gui_events) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<FuzzControl>();
		registered = true;
	}
	Reader in = { data, size };

	// The controls draw when the tree idles, into a server of this input's
	// own (a game always has one; the scene without one drops only some of
	// its calls).
	std::unique_ptr<tandu_test::RecordingVisualServer> visual;
	if (!DodazoRuzudu::get_singleton()) {
		visual.reset(new tandu_test::RecordingVisualServer);
	}

	// Made before the worlds, which take their spaces from them.
	FuzzPickServer2D *physics_2d = memnew(FuzzPickServer2D);
	FuzzPickServer3D *physics_3d = memnew(FuzzPickServer3D);

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	sub->set_size(Size2(128, 128));
	sub->set_attach_to_screen_rect(Rect2(64, 64, 128, 128));

	// Picked objects, 2D and 3D, one capturing on drag, and a camera in each
	// viewport.
	std::vector<ObjectID> &picked = fuzz_pick_objects();
	picked.clear();
	for (Viewport *vp : { root, sub }) {
		vp->set_physics_object_picking(true);
		vp->add_child(memnew(Camera));
		CollisionObject2D *o2 = memnew(Area2D);
		vp->add_child(o2);
		picked.push_back(o2->get_instance_id());
		CollisionObject *o3 = memnew(Area);
		o3->set_capture_input_on_drag(vp == root);
		vp->add_child(o3);
		picked.push_back(o3->get_instance_id());
	}

	// Controls are tracked by id: the operations free them.
	std::vector<ObjectID> controls;
	for (int i = 0; i < 8; i++) {
		FuzzControl *c = memnew(FuzzControl);
		const uint8_t setup = in.byte();
		c->set_mouse_filter(Control::MouseFilter(setup % 3));
		c->set_focus_mode(Control::FocusMode((setup >> 2) % 3));
		c->set_clip_contents(setup & 16);
		c->offers = setup & 32;
		c->sets_preview = setup & 64;
		c->set_tooltip(setup & 128 ? "tip" : "");
		c->set_position(in.point());
		c->set_size(in.point());
		Node *parent = root;
		if (i > 0 && (setup & 3) == 1) {
			parent = ObjectDB::get_instance(controls[in.byte() % controls.size()]) ? Object::cast_to<Node>(ObjectDB::get_instance(controls[0])) : root;
		} else if (setup & 1) {
			parent = sub;
		}
		parent->add_child(c);
		if (i == 7) {
			c->set_as_toplevel(true);
		}
		controls.push_back(c->get_instance_id());
	}

	for (int op = 0; op < GUI_EVENTS_MAX_OPERATIONS && !in.empty(); op++) {
		const uint8_t kind = in.byte();
		Ref<InputEvent> event;
		switch (kind % 14) {
			case 0:
			case 1: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + in.byte() % 9);
				mb->set_pressed(kind % 12 == 0);
				mb->set_position(in.point());
				mb->set_button_mask(in.byte());
				event = mb;
			} break;
			case 2:
			case 3: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				mm->set_position(in.point());
				mm->set_relative(in.point());
				mm->set_button_mask(in.byte());
				event = mm;
			} break;
			case 4: {
				Ref<InputEventScreenTouch> st;
				st.instance();
				st->set_index(in.byte() % 3);
				st->set_pressed(in.byte() & 1);
				st->set_position(in.point());
				event = st;
			} break;
			case 5: {
				Ref<InputEventScreenDrag> sd;
				sd.instance();
				sd->set_position(in.point());
				sd->set_relative(in.point());
				event = sd;
			} break;
			case 6: {
				Ref<InputEventPanGesture> pg;
				pg.instance();
				pg->set_position(in.point());
				event = pg;
			} break;
			case 7: {
				Ref<InputEventKey> k;
				k.instance();
				k->set_scancode(in.byte());
				k->set_pressed(true);
				event = k;
			} break;
			case 8: {
				// Free a control, maybe the one capturing or dragging.
				const ObjectID id = controls[in.byte() % controls.size()];
				if (Object *o = ObjectDB::get_instance(id)) {
					memdelete(o);
				}
			} break;
			case 9: {
				if (Control *c = Object::cast_to<Control>(ObjectDB::get_instance(controls[in.byte() % controls.size()]))) {
					c->set_visible(!c->is_visible());
				}
			} break;
			case 10: {
				if (Control *c = Object::cast_to<Control>(ObjectDB::get_instance(controls[7]))) {
					if (!c->is_window_modal_on_top()) {
						c->show_modal(in.byte() & 1);
					}
				}
			} break;
			case 11: {
				if (Control *c = Object::cast_to<Control>(ObjectDB::get_instance(controls[in.byte() % controls.size()]))) {
					if (c->get_focus_mode() != Control::FOCUS_NONE) {
						c->grab_focus();
					}
					c->grab_click_focus();
				}
				tree->idle(0.4f);
			} break;
			case 12: {
				// Free a picked object, maybe the hovered or capturing one.
				if (Object *o = ObjectDB::get_instance(picked[in.byte() % picked.size()])) {
					memdelete(o);
				}
			} break;
			case 13: {
				// A physics step picks what was queued.
				tree->iteration(1.0f / 60);
			} break;
		}
		if (event.is_valid()) {
			tree->input_event(event);
		}
		MessageQueue::get_singleton()->flush();
	}

	tree->iteration(1.0f / 60);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	picked.clear();
	memdelete(physics_3d);
	memdelete(physics_2d);
	return 0;
}
