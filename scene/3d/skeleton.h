#pragma once

#include "core/list.h"
#include "core/rid.h"
#include "core/vector.h"
#include "scene/3d/spatial.h"

// A hierarchy of bones for skinned meshes. Each bone has a rest relative to
// its parent, an animated pose relative to the rest and an optional custom
// pose; the update turns them into global poses in skeleton space and into
// skinning transforms for the rendering server's skeleton, and moves the
// nodes bound to each bone.
//
// Changes are coalesced: the first change after an update queues one
// NOTIFICATION_UPDATE_SKELETON on the message queue, and a global-pose query
// runs a pending update at once. Every bone operation checks its index and
// gives a fixed neutral value for a bad one (-1, the identity, an empty
// string, false), which animation and inverse kinematics rely on.
//
// Parents are stored as given (a parent may name a bone added later), so the
// parent links may form cycles or name missing bones until the next process
// order repairs the latter: every walk up the parents is bounded by the bone
// count and treats a parent index past the bones as none.
//
// Physical bones are linked to their bones by instance id, as is the cache
// of each bone's nearest physical-bone ancestor: a freed physical bone is
// never reached through a stale link.
class PhysicalBone;

class Skeleton : public Spatial {
	TDCLASS(Skeleton, Spatial);

public:
	enum {
		NOTIFICATION_UPDATE_SKELETON = 50,
	};

private:
	struct Bone {
		String name;
		bool enabled = true;
		int parent = -1;
		int sort_index = 0;
		bool ignore_animation = false;
		bool disable_rest = false;
		Transform rest;
		Transform rest_global_inverse;
		Transform pose;
		Transform pose_global;
		bool custom_pose_enable = false;
		Transform custom_pose;
		Transform transform_final;
		// Low 32 bits of the bound nodes' instance ids.
		List<uint32_t> nodes_bound;
		ObjectID physical_bone = 0;
		ObjectID cache_parent_physical_bone = 0;
	};

	bool rest_global_inverse_dirty = true;
	Vector<Bone> bones;
	Vector<int> process_order;
	bool process_order_dirty = true;
	RID skeleton;
	bool dirty = false;
	bool use_bones_in_world_transform = false;

	void _make_dirty();
	void _update_process_order();
	bool _has_parent_cycle() const;
	// The parent as the walks read it: -1 for a root or an index past the bones.
	int _walk_parent(int p_bone) const;
	// Whether the bone at this position of the process order has its parent
	// earlier in it, the parent the update takes; false for a root and for
	// a link that closes a loop of parents.
	static bool _parent_in_order(const Bone *p_bones, const Bone &p_bone, int p_position);
	Array _get_bound_child_nodes_to_bone(int p_bone) const;
	void _rebuild_physical_bones_cache();
	// Every node of the subtree, children last to first, each after its own
	// subtree; the skeleton itself is never one of them.
	void _collect_subtree(Node *p_node, Vector<Node *> &r_nodes) const;

protected:
	bool _get(const StringName &p_path, Variant &r_ret) const;
	bool _set(const StringName &p_path, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		// Bones a stored skeleton may create, far above any rig; keeps a file
		// that counts up its "bones/N/name" entries from growing without end.
		MAX_BONES = 65536,
	};

	RID get_skeleton() const { return skeleton; }

	void add_bone(const String &p_name);
	int find_bone(const String &p_name) const;
	String get_bone_name(int p_bone) const;
	int get_bone_count() const { return bones.size(); }

	bool is_bone_parent_of(int p_bone, int p_parent_bone_id) const;
	void set_bone_parent(int p_bone, int p_parent);
	int get_bone_parent(int p_bone) const;
	void unparent_bone_and_rest(int p_bone);

	void set_bone_rest(int p_bone, const Transform &p_rest);
	Transform get_bone_rest(int p_bone) const;
	void set_bone_disable_rest(int p_bone, bool p_disable);
	bool is_bone_rest_disabled(int p_bone) const;
	void set_bone_enabled(int p_bone, bool p_enabled);
	bool is_bone_enabled(int p_bone) const;
	void set_bone_ignore_animation(int p_bone, bool p_ignore);
	bool is_bone_ignore_animation(int p_bone) const;

	void set_bone_pose(int p_bone, const Transform &p_pose);
	Transform get_bone_pose(int p_bone) const;
	void set_bone_custom_pose(int p_bone, const Transform &p_custom_pose);
	Transform get_bone_custom_pose(int p_bone) const;
	// Run a pending update first.
	Transform get_bone_global_pose(int p_bone) const;
	void set_bone_global_pose(int p_bone, const Transform &p_pose);
	Transform get_bone_transform(int p_bone) const;

	int get_process_order(int p_idx);
	void localize_rests();
	void clear_bones();

	void bind_child_node_to_bone(int p_bone, Node *p_node);
	void unbind_child_node_from_bone(int p_bone, Node *p_node);
	void get_bound_child_nodes_to_bone(int p_bone, List<Node *> *r_bound) const;

	PhysicalBone *get_physical_bone(int p_bone);
	void bind_physical_bone_to_bone(int p_bone, PhysicalBone *p_physical_bone);
	void unbind_physical_bone_from_bone(int p_bone);
	// The physical bone of the nearest ancestor bone that has one.
	PhysicalBone *get_physical_bone_parent(int p_bone);
	PhysicalBone *_get_physical_bone_parent(int p_bone);

	// With an empty list, bone 0 and its descendants simulate; the other
	// physical bones follow their bones as static bodies.
	void physical_bones_start_simulation_on(const Array &p_bones);
	void physical_bones_stop_simulation();
	void physical_bones_add_collision_exception(RID p_exception);
	void physical_bones_remove_collision_exception(RID p_exception);

	void set_use_bones_in_world_transform(bool p_enable);
	bool is_using_bones_in_world_transform() const { return use_bones_in_world_transform; }

	Skeleton();
	~Skeleton();
};
