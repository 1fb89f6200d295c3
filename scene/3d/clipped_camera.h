#pragma once

#include "core/rid.h"
#include "core/set.h"
#include "core/vector.h"
#include "scene/3d/camera.h"

// A camera behind its parent that keeps physics geometry from coming
// between the parent and the view. Each tick it sweeps the solid between
// its eye and its near plane from the parent's plane back to its own
// position; when something is hit the rendered view moves forward to the
// safe point. The node itself stays where it is: the shift, the clip
// offset, only enters the camera transform the server and the projection
// queries use.
class ClippedCamera : public Camera {
	TDCLASS(ClippedCamera, Camera);

public:
	enum ProcessMode : int {
		CLIP_PROCESS_PHYSICS,
		CLIP_PROCESS_IDLE,
	};

private:
	ProcessMode process_mode = CLIP_PROCESS_PHYSICS;
	RID pyramid_shape;
	float margin = 0;
	float clip_offset = 0;
	uint32_t collision_mask = 1;
	bool clip_to_areas = false;
	bool clip_to_bodies = true;
	Set<RID> exclude;
	// The near-plane points last given to the cast shape; its data is sent
	// only when they change.
	Vector<Vector3> points;

	void _clip();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_margin(float p_margin) { margin = p_margin; }
	float get_margin() const { return margin; }
	void set_process_mode(ProcessMode p_mode);
	ProcessMode get_process_mode() const { return process_mode; }
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	// Bits 0 to 31; others are reported and change nothing.
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	void add_exception_rid(const RID &p_rid) { exclude.insert(p_rid); }
	void remove_exception_rid(const RID &p_rid) { exclude.erase(p_rid); }
	// The collision object's RID; any other object changes nothing.
	void add_exception(const Object *p_object);
	void remove_exception(const Object *p_object);
	void clear_exceptions() { exclude.clear(); }

	void set_clip_to_areas(bool p_clip) { clip_to_areas = p_clip; }
	bool is_clip_to_areas_enabled() const { return clip_to_areas; }
	void set_clip_to_bodies(bool p_clip) { clip_to_bodies = p_clip; }
	bool is_clip_to_bodies_enabled() const { return clip_to_bodies; }

	// The plain camera transform moved forward along the view by the clip
	// offset.
	Transform get_camera_transform() const override;

	ClippedCamera();
	~ClippedCamera();
};
