// Physics object picking: input that nothing else took is queued by the
// unhandled-input pass and picked at the next physics step, when the spaces
// are consistent. 2D objects are found by point queries on each canvas, 3D
// ones by a ray from the current camera. Objects are remembered by instance
// id only, so one freed between steps is skipped.

#include "scene/main/viewport.h"

#include "core/map.h"
#include "core/object_db.h"
#include "core/math/transform.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

#include <limits>

namespace {

// The device id of the motion events the viewport makes up to re-pick under
// a still pointer; they are not delivered where nothing changed.
const int PICKING_MADE_UP_DEVICE = -2;
// Results of one 2D point query on one canvas.
const int PICKING_MAX_2D_RESULTS = 64;
// Length of the picking ray from the camera, in world units.
const real_t PICKING_RAY_LENGTH = 10000;
// Where no pick has happened yet in a pass.
const Vector2 PICKING_NO_POSITION = Vector2(1e20, 1e20);

} // namespace

struct Viewport::PhysicsPicking {
	List<Ref<InputEvent>> events;
	ObjectID capture_object_id = 0;
	ObjectID over_object_id = 0;
	Transform last_object_transform;
	Transform last_camera_transform;
	ObjectID last_object_id = 0;
	bool has_last_mouse_position = false;
	Vector2 last_mouse_position = Vector2(std::numeric_limits<real_t>::infinity(), std::numeric_limits<real_t>::infinity());
	struct {
		bool alt = false;
		bool control = false;
		bool shift = false;
		bool meta = false;
		int button_mask = 0;
	} last_mouse_state;
	// 2D objects under the mouse, with the frame that last found them.
	Map<ObjectID, uint64_t> mouseover_2d;
};

void Viewport::_picking_init() {
	picking = memnew(PhysicsPicking);
}

void Viewport::_picking_finish() {
	memdelete(picking);
	picking = nullptr;
}

void Viewport::set_physics_object_picking(bool p_enable) {
	physics_object_picking = p_enable;
	if (!p_enable) {
		picking->events.clear();
	}
}

static bool _picking_mouse_captured() {
	return Input::get_singleton() && Input::get_singleton()->get_mouse_mode() == Input::MOUSE_MODE_CAPTURED;
}

void Viewport::_picking_queue(const Ref<InputEvent> &p_event) {
	if (!physics_object_picking || get_tree()->is_input_handled() || _picking_mouse_captured()) {
		return;
	}
	const InputEvent *ev = p_event.ptr();
	if (Object::cast_to<InputEventMouseButton>(ev) || Object::cast_to<InputEventMouseMotion>(ev) || Object::cast_to<InputEventScreenDrag>(ev) || Object::cast_to<InputEventScreenTouch>(ev) || Object::cast_to<InputEventKey>(ev)) {
		picking->events.push_back(p_event);
	}
}

void Viewport::_collision_object_input_event(CollisionObject *p_object, Camera *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape) {
	const Transform object_transform = p_object->get_global_transform();
	const Transform camera_transform = p_camera->get_global_transform();
	const ObjectID id = p_object->get_instance_id();
	// A made-up motion over the same object seen from the same place tells
	// it nothing new.
	const InputEventMouseMotion *motion = Object::cast_to<InputEventMouseMotion>(p_input_event.ptr());
	if (motion && motion->get_device() == PICKING_MADE_UP_DEVICE && id == picking->last_object_id && object_transform == picking->last_object_transform && camera_transform == picking->last_camera_transform) {
		return;
	}
	p_object->_input_event(camera, p_input_event, p_pos, p_normal, p_shape);
	picking->last_object_transform = object_transform;
	picking->last_camera_transform = camera_transform;
	picking->last_object_id = id;
}

static bool _picking_is_left_press(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	return mb && mb->get_button_index() == 1 && mb->is_pressed();
}

void Viewport::_process_picking() {
	// With the mouse captured on screen there is no pointer: the events wait.
	if (to_screen_rect != Rect2() && _picking_mouse_captured()) {
		return;
	}
	PhysicsPicking &pk = *picking;

	Vector2 last_pos = PICKING_NO_POSITION;
	ObjectID last_id = 0;
	PhysicsDirectSpaceState::RayResult last_result;

	Physics2DDirectSpaceState *ss2d = nullptr;
	if (find_world_2d().is_valid()) {
		ss2d = Object::cast_to<Physics2DDirectSpaceState>(find_world_2d()->get_direct_space_state());
	}

	if (pk.has_last_mouse_position) {
		bool has_mouse_event = false;
		for (List<Ref<InputEvent>>::Element *E = pk.events.front(); E; E = E->next()) {
			if (Object::cast_to<InputEventMouseButton>(E->get().ptr()) || Object::cast_to<InputEventMouseMotion>(E->get().ptr())) {
				has_mouse_event = true;
				break;
			}
		}
		if (!has_mouse_event) {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_device(PICKING_MADE_UP_DEVICE);
			mm->set_position(pk.last_mouse_position);
			mm->set_global_position(pk.last_mouse_position);
			mm->set_alt(pk.last_mouse_state.alt);
			mm->set_shift(pk.last_mouse_state.shift);
			mm->set_control(pk.last_mouse_state.control);
			mm->set_metakey(pk.last_mouse_state.meta);
			mm->set_button_mask(pk.last_mouse_state.button_mask);
			pk.events.push_back(mm);
		}
	}

	// The deliveries run handlers that may free this viewport or take it out
	// of the tree (its parent freed or moved): the events left then wait for
	// nothing, and the pass ends. A freed viewport is only detached while
	// this scope holds (Object::CallOutScope).
	const CallOutScope call_out(this);
	auto left_tree = [this, &pk]() {
		if (is_inside_tree()) {
			return false;
		}
		pk.events.clear();
		return true;
	};
	while (!pk.events.empty() && !left_tree()) {
		const Ref<InputEvent> ev = pk.events.front()->get();
		pk.events.pop_front();

		Vector2 pos;
		bool is_mouse_event = false;

		if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(ev.ptr())) {
			pos = mm->get_position();
			is_mouse_event = true;
			pk.has_last_mouse_position = true;
			pk.last_mouse_position = pos;
			pk.last_mouse_state.alt = mm->get_alt();
			pk.last_mouse_state.shift = mm->get_shift();
			pk.last_mouse_state.control = mm->get_control();
			pk.last_mouse_state.meta = mm->get_metakey();
			pk.last_mouse_state.button_mask = mm->get_button_mask();
		} else if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(ev.ptr())) {
			pos = mb->get_position();
			is_mouse_event = true;
			pk.has_last_mouse_position = true;
			pk.last_mouse_position = pos;
			pk.last_mouse_state.alt = mb->get_alt();
			pk.last_mouse_state.shift = mb->get_shift();
			pk.last_mouse_state.control = mb->get_control();
			pk.last_mouse_state.meta = mb->get_metakey();
			// Button indices outside the mask's 32 bits change nothing.
			const int index = mb->get_button_index();
			if (index >= 1 && index <= 32) {
				const int bit = int(1u << (index - 1));
				if (mb->is_pressed()) {
					pk.last_mouse_state.button_mask |= bit;
				} else {
					pk.last_mouse_state.button_mask &= ~bit;
				}
			}
			if (!mb->is_pressed() && mb->get_device() == InputEvent::DEVICE_ID_TOUCH_MOUSE) {
				// The touch that made this button has lifted: no pointer.
				pk.has_last_mouse_position = false;
			}
		} else if (const InputEventKey *k = Object::cast_to<InputEventKey>(ev.ptr())) {
			pk.last_mouse_state.alt = k->get_alt();
			pk.last_mouse_state.shift = k->get_shift();
			pk.last_mouse_state.control = k->get_control();
			pk.last_mouse_state.meta = k->get_metakey();
			continue;
		} else if (const InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(ev.ptr())) {
			pos = sd->get_position();
		} else if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(ev.ptr())) {
			pos = st->get_position();
		}

		if (ss2d) {
			const uint64_t frame = get_tree()->get_frame();
			Physics2DDirectSpaceState::ShapeResult results[PICKING_MAX_2D_RESULTS];
			// Layers are visited by address, the viewport's own canvas (the
			// null entry) first; the set may change under a callback, so it
			// is copied.
			Vector<CanvasLayer *> layers;
			for (Set<CanvasLayer *>::Element *E = canvas_layers.front(); E; E = E->next()) {
				layers.push_back(E->get());
			}
			for (int li = 0; li < layers.size(); li++) {
				CanvasLayer *layer = layers[li];
				Transform2D canvas_xform = canvas_transform;
				ObjectID canvas_id = 0;
				if (layer) {
					if (!canvas_layers.has(layer)) {
						continue; // Left during a callback.
					}
					canvas_xform = layer->get_transform();
					canvas_id = layer->get_instance_id();
				}
				const Vector2 point = canvas_xform.affine_inverse().xform(pos);
				const int count = ss2d->intersect_point_on_canvas(point, canvas_id, results, PICKING_MAX_2D_RESULTS, Set<RID>(), 0xFFFFFFFF, true, true, true);
				for (int i = 0; i < CLAMP(count, 0, PICKING_MAX_2D_RESULTS); i++) {
					const ObjectID id = results[i].collider_id;
					// Looked up by id: a result may name an object freed by an
					// earlier delivery.
					CollisionObject2D *co = id ? Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(id)) : nullptr;
					if (!co) {
						continue;
					}
					bool send_event = true;
					if (is_mouse_event) {
						Map<ObjectID, uint64_t>::Element *F = pk.mouseover_2d.find(id);
						if (!F) {
							pk.mouseover_2d.insert(id, frame);
							co->_mouse_enter();
							if (left_tree()) {
								return;
							}
						} else {
							F->get() = frame;
							if (ev->get_device() == PICKING_MADE_UP_DEVICE && Object::cast_to<InputEventMouseMotion>(ev.ptr())) {
								send_event = false;
							}
						}
					}
					if (send_event && ObjectDB::get_instance(id) == co) {
						co->_input_event(this, ev, results[i].shape);
						if (left_tree()) {
							return;
						}
					}
				}
			}

			if (is_mouse_event) {
				List<ObjectID> gone;
				for (Map<ObjectID, uint64_t>::Element *E = pk.mouseover_2d.front(); E; E = E->next()) {
					if (E->get() != frame) {
						gone.push_back(E->key());
					}
				}
				for (List<ObjectID>::Element *E = gone.front(); E; E = E->next()) {
					if (CollisionObject2D *co = Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(E->get()))) {
						co->_mouse_exit();
						if (left_tree()) {
							return;
						}
					}
				}
				for (List<ObjectID>::Element *E = gone.front(); E; E = E->next()) {
					pk.mouseover_2d.erase(E->get());
				}
			}
		}

		// 3D: a capture takes everything until the left button is released.
		// Without a current camera nothing can be delivered in 3D, so the
		// capture is dropped.
		if (pk.capture_object_id) {
			CollisionObject *co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(pk.capture_object_id));
			if (co && camera) {
				_collision_object_input_event(co, camera, ev, Vector3(), Vector3(), 0);
				if (left_tree()) {
					return;
				}
				const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(ev.ptr());
				if (mb && mb->get_button_index() == 1 && !mb->is_pressed()) {
					pk.capture_object_id = 0;
				}
				continue;
			}
			pk.capture_object_id = 0;
		}

		if (pos == last_pos) {
			// One ray per position and pass: the same position goes to the
			// object the ray found, with its result.
			CollisionObject *co = last_id ? Object::cast_to<CollisionObject>(ObjectDB::get_instance(last_id)) : nullptr;
			if (co && camera) {
				_collision_object_input_event(co, camera, ev, last_result.position, last_result.normal, last_result.shape);
				if (left_tree()) {
					return;
				}
				co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(last_id));
				if (co && co->get_capture_input_on_drag() && _picking_is_left_press(ev)) {
					pk.capture_object_id = last_id;
				}
			}
			continue;
		}

		if (camera) {
			const Vector3 from = camera->project_ray_origin(pos);
			const Vector3 dir = camera->project_ray_normal(pos);
			ObjectID new_over = 0;
			PhysicsDirectSpaceState *ss = nullptr;
			if (find_world().is_valid()) {
				ss = Object::cast_to<PhysicsDirectSpaceState>(find_world()->get_direct_space_state());
			}
			if (ss) {
				PhysicsDirectSpaceState::RayResult result;
				if (ss->intersect_ray(from, from + dir * PICKING_RAY_LENGTH, result, Set<RID>(), 0xFFFFFFFF, true, true, true)) {
					CollisionObject *co = result.collider_id ? Object::cast_to<CollisionObject>(ObjectDB::get_instance(result.collider_id)) : nullptr;
					if (co) {
						_collision_object_input_event(co, camera, ev, result.position, result.normal, result.shape);
						if (left_tree()) {
							return;
						}
						last_id = result.collider_id;
						last_result = result;
						new_over = result.collider_id;
						co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(last_id));
						if (co && co->get_capture_input_on_drag() && _picking_is_left_press(ev)) {
							pk.capture_object_id = last_id;
						}
					}
				}
			}
			if (is_mouse_event && new_over != pk.over_object_id) {
				if (CollisionObject *old = Object::cast_to<CollisionObject>(ObjectDB::get_instance(pk.over_object_id))) {
					old->_mouse_exit();
					if (left_tree()) {
						return;
					}
				}
				if (CollisionObject *over = Object::cast_to<CollisionObject>(ObjectDB::get_instance(new_over))) {
					over->_mouse_enter();
					if (left_tree()) {
						return;
					}
				}
				pk.over_object_id = new_over;
			}
			last_pos = pos;
		}
	}
}
