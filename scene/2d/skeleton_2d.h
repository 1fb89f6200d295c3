#pragma once

#include "scene/2d/node_2d.h"

class Skeleton2D;

// One bone of a 2D skeleton: a rest pose relative to its parent. It finds
// its skeleton on entering the tree, walking up through parent bones; a bone
// with a non-bone between it and the skeleton belongs to none.
class Bone2D : public Node2D {
	TDCLASS(Bone2D, Node2D);

	friend class Skeleton2D;

	Bone2D *parent_bone = nullptr;
	Skeleton2D *skeleton = nullptr;
	// All zero until set: not a usable pose, which the warning tells.
	Transform2D rest = Transform2D(0, 0, 0, 0, 0, 0);
	float default_length = 16;
	int skeleton_index = -1;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_rest(const Transform2D &p_rest);
	Transform2D get_rest() const { return rest; }
	void apply_rest();
	// The rest in the skeleton's space.
	Transform2D get_skeleton_rest() const;

	void set_default_length(float p_length) { default_length = p_length; }
	float get_default_length() const { return default_length; }

	// Completes a pending bone setup first, so the index is current.
	int get_index_in_skeleton() const;

	String get_configuration_warning() const override;

	Bone2D();
};

// Keeps the bones below it in tree order and sends each bone's motion from
// its rest pose, in skeleton space, to a server skeleton that skinned
// polygons attach to.
//
// Work is lazy: a change sets a dirty flag and queues one deferred update
// when the flag was clear, so any number of bone changes in a frame costs one
// recomputation. Queries that need current numbers run the pending setup.
class Skeleton2D : public Node2D {
	TDCLASS(Skeleton2D, Node2D);

	friend class Bone2D;

	struct Bone {
		Bone2D *bone = nullptr;
		int parent_index = -1;
		Transform2D accum_transform;
		Transform2D rest_inverse;
	};

	Vector<Bone> bones;

	bool bone_setup_dirty = true;
	bool transform_dirty = true;
	RID skeleton;

	void _make_bone_setup_dirty();
	void _update_bone_setup();
	void _make_transform_dirty();
	void _update_transform();
	void _send_transforms();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	int get_bone_count() const;
	Bone2D *get_bone(int p_idx);
	RID get_skeleton() const { return skeleton; }

	Skeleton2D();
	~Skeleton2D();
};
