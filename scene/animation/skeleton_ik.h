#pragma once

#include "core/math/transform.h"
#include "core/rid.h"
#include "scene/main/node.h"

class Skeleton;
class Spatial;

// Bends a bone chain of a skeleton toward a goal by FABRIK: backward passes
// from the tip to the root and forward passes from the root to the tip until
// the tip is close enough, optionally pulling the middle of the chain toward
// a magnet first. Static operations over a task the caller owns; positions
// and poses are in the skeleton's space.
class FabrikInverseKinematic {
public:
	struct EndEffector {
		int tip_bone = -1;
		Transform goal_pose;
	};

	// One bone of the chain. Children are held through pointers so an item
	// never moves once made: its children, the middle item and the tips point
	// at it for the task's life.
	struct ChainItem {
		Vector<ChainItem *> children;
		ChainItem *parent = nullptr;
		int bone = -1;
		real_t length = 0;
		Transform initial_pose;
		Vector3 working_position;
		Vector3 working_direction;

		ChainItem *find_child(int p_bone);
		ChainItem *add_child(int p_bone);

		ChainItem() {}
		~ChainItem();
		ChainItem(const ChainItem &) = delete;
		ChainItem &operator=(const ChainItem &) = delete;
	};

	struct ChainTip {
		ChainItem *chain_item = nullptr;
		const EndEffector *end_effector = nullptr;
	};

	struct Chain {
		ChainItem chain_root;
		ChainItem *middle_chain_item = nullptr;
		Vector<ChainTip> tips;
		Vector3 magnet_position;
	};

	struct Task : public RID_Data {
		Skeleton *skeleton = nullptr;
		Chain chain;
		real_t min_distance = 0.01;
		int max_iterations = 10;
		int root_bone = -1;
		Vector<EndEffector> end_effectors;
		Transform goal_global_transform;
	};

private:
	static bool build_chain(Task *p_task, bool p_force_simple_chain = true);
	static void update_chain(const Skeleton *p_sk, ChainItem *p_chain_item);

	static void solve_simple(Task *p_task, bool p_solve_magnet);
	static void solve_simple_backwards(Chain &r_chain, bool p_solve_magnet);
	static void solve_simple_forwards(Chain &r_chain, bool p_solve_magnet);

public:
	static Task *create_simple_task(Skeleton *p_sk, int p_root_bone, int p_tip_bone, const Transform &p_goal);
	static void free_task(Task *p_task);
	static void set_goal(Task *p_task, const Transform &p_goal);
	static void make_goal(Task *p_task, const Transform &p_inverse_transf, real_t blending_delta);
	static void solve(Task *p_task, real_t blending_delta, bool override_tip_basis, bool p_use_magnet, const Vector3 &p_magnet_position);
};

// A child of a Skeleton that bends the chain from `root_bone` down to
// `tip_bone` toward a target (a fixed transform, or a 3D node's global
// transform) every step while started, or once. Process priority 1, so it
// corrects the pose animations set earlier in the same step. The skeleton and
// the target node are held by instance id and looked up before each use.
class SkeletonIK : public Node {
	TDCLASS(SkeletonIK, Node);

	StringName root_bone;
	StringName tip_bone;
	real_t interpolation = 1;
	Transform target;
	NodePath target_node_path_override;
	bool override_tip_basis = true;
	bool use_magnet = false;
	Vector3 magnet_position;

	real_t min_distance = 0.01;
	int max_iterations = 10;

	ObjectID skeleton_id = 0;
	ObjectID target_node_id = 0;
	FabrikInverseKinematic::Task *task = nullptr;

	Skeleton *_skeleton() const;
	Spatial *_target_node_cache() const;

protected:
	void _validate_property(PropertyInfo &property) const override;
	static void _bind_methods();
	void _notification(int p_what);

public:
	void set_root_bone(const StringName &p_root_bone);
	StringName get_root_bone() const;

	void set_tip_bone(const StringName &p_tip_bone);
	StringName get_tip_bone() const;

	void set_interpolation(real_t p_interpolation);
	real_t get_interpolation() const;

	void set_target_transform(const Transform &p_target);
	const Transform &get_target_transform() const;

	void set_target_node(const NodePath &p_node);
	NodePath get_target_node();

	void set_override_tip_basis(bool p_override);
	bool is_override_tip_basis() const;

	void set_use_magnet(bool p_use);
	bool is_using_magnet() const;

	void set_magnet_position(const Vector3 &p_local_position);
	const Vector3 &get_magnet_position() const;

	void set_min_distance(real_t p_min_distance);
	real_t get_min_distance() const { return min_distance; }

	void set_max_iterations(int p_iterations);
	int get_max_iterations() const { return max_iterations; }

	Skeleton *get_parent_skeleton() const;

	bool is_running();

	void start(bool p_one_time = false);
	void stop();

	// The chain as built for the current bones, or null (tests look at it).
	const FabrikInverseKinematic::Task *get_task() const { return task; }

private:
	Transform _get_target_transform();
	void reload_chain();
	void reload_goal();
	void _solve_chain();

public:
	SkeletonIK();
	~SkeletonIK() override;
};
