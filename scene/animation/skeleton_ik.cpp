/*
 * Bends a chain of bones so that its tip reaches for a goal, by moving joint positions back and
 * forth along the chain until the tip is close enough. The solver half works on a task, which
 * holds the skeleton, the goal and a tree of chain items built from the tip bone up to the root
 * bone. The node half owns one such task, rebuilds it when a bone name or the skeleton changes,
 * and feeds it the goal. Each internal step refreshes the goal from a target node if there is one,
 * checks that the chain still matches the skeleton, solves, and writes the poses back.
 */
#include "scene/animation/skeleton_ik.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_reports.h"


// ---- Chain items -----------------------------------------------------------

FabrikInverseKinematic::ChainItem::~ChainItem() {
	// An item owns its children, so deleting one deletes the whole branch below it. The parent,
	// middle and tip pointers only borrow items of this tree and must not be used once it is gone.
	for (int i = 0; i < children.size(); i++) {
		memdelete(children[i]);
	}
}

FabrikInverseKinematic::ChainItem *FabrikInverseKinematic::ChainItem::find_child(int p_bone) {
	for (int i = children.size() - 1; 0 <= i; --i) {
		if (p_bone == children[i]->bone) {
			return children[i];
		}
	}
	return nullptr;
}

// The new item has just its bone and parent set; build_chain fills in the pose, position and
// length, because the length needs the parent's working position.
FabrikInverseKinematic::ChainItem *FabrikInverseKinematic::ChainItem::add_child(int p_bone) {
	ChainItem *child = memnew(ChainItem);
	child->bone = p_bone;
	child->parent = this;
	children.push_back(child);
	return child;
}

// ---- Building --------------------------------------------------------------

bool FabrikInverseKinematic::build_chain(Task *p_task, bool p_force_simple_chain) {
	// Fails when the root is missing, a tip is out of range, or a tip's index is not above the
	// root's. A failure can leave the chain half built, so the caller must drop the task, as
	// create_simple_task does.
	FAIL_IF_V(-1 == p_task->root_bone, false);

	Chain &chain(p_task->chain);

	FAIL_IF_V(chain.tips.resize(p_task->end_effectors.size()) != OK, false);
	chain.chain_root.bone = p_task->root_bone;
	chain.chain_root.initial_pose = p_task->skeleton->get_bone_global_pose(chain.chain_root.bone);
	chain.chain_root.working_position = chain.chain_root.initial_pose.origin;
	chain.middle_chain_item = nullptr;

	const int bone_count = p_task->skeleton->get_bone_count();

	// The bones from the tip up to the one below the root; room for every
	// bone once, which only parent links forming a ring could overrun.
	Vector<int> chain_ids;
	FAIL_IF_V(chain_ids.resize(bone_count) != OK, false);

	for (int x = p_task->end_effectors.size() - 1; 0 <= x; --x) {
		const EndEffector *ee(&p_task->end_effectors[x]);
		FAIL_IF_V(p_task->root_bone >= ee->tip_bone, false);
		FAIL_INDEX_V(ee->tip_bone, p_task->skeleton->get_bone_count(), false);

		int sub_chain_size = 0;
		int chain_sub_tip = ee->tip_bone;
		while (p_task->root_bone < chain_sub_tip) {
			FAIL_IF_V_MSG(sub_chain_size >= bone_count, false, "The bone parents form a ring: the chain cannot be built.");
			chain_ids.write_proxy[sub_chain_size++] = chain_sub_tip;
			chain_sub_tip = p_task->skeleton->get_bone_parent(chain_sub_tip);
		}

		// An index into chain_ids, which counts from the tip. A size of 3 gives 1, so in the chain
		// 3, 2, 1 the middle is bone 2; a size of 2 gives 1 as well, the bone just below the root.
		const int middle_chain_item_id = int(sub_chain_size * 0.5);

		ChainItem *sub_chain(&chain.chain_root);
		// Runs backwards through chain_ids, from the root side to the tip, so each parent has its
		// working position before a child's length is measured. An item that an earlier tip
		// already added is reused, which is how several tips share the upper part of one tree.
		for (int i = sub_chain_size - 1; 0 <= i; --i) {
			ChainItem *child_ci(sub_chain->find_child(chain_ids[i]));
			if (!child_ci) {
				child_ci = sub_chain->add_child(chain_ids[i]);

				child_ci->initial_pose = p_task->skeleton->get_bone_global_pose(child_ci->bone);
				child_ci->working_position = child_ci->initial_pose.origin;
				child_ci->length = (child_ci->working_position - sub_chain->working_position).length();
			}

			sub_chain = child_ci;

			if (middle_chain_item_id == i) {
				chain.middle_chain_item = child_ci;
			}
		}

		// A chain with a single bone below the root has index 0, so the loop above picked the tip
		// itself. Clearing it makes the solver skip the magnet, which must not pull on the tip.
		if (!middle_chain_item_id) {
			chain.middle_chain_item = nullptr;
		}

		// The tip keeps a pointer into the task's end_effectors. That list must not grow or be
		// replaced after this point, or the solver would read the goal from a stale element.
		chain.tips.write_proxy[x].chain_item = sub_chain;
		chain.tips.write_proxy[x].end_effector = ee;

		if (p_force_simple_chain) {
			break;
		}
	}
	return true;
}

// Takes the skeleton's present poses as the start of a new solve, for the item and everything
// below it. Lengths are left alone: they stay as build_chain measured them.
void FabrikInverseKinematic::update_chain(const Skeleton *p_sk, ChainItem *p_chain_item) {
	if (!p_chain_item) {
		return;
	}

	p_chain_item->initial_pose = p_sk->get_bone_global_pose(p_chain_item->bone);
	p_chain_item->working_position = p_chain_item->initial_pose.origin;

	for (int i = p_chain_item->children.size() - 1; 0 <= i; --i) {
		update_chain(p_sk, p_chain_item->children[i]);
	}
}

// ---- Passes ----------------------------------------------------------------

void FabrikInverseKinematic::solve_simple_backwards(Chain &r_chain, bool p_solve_magnet) {
	if (p_solve_magnet && !r_chain.middle_chain_item) {
		return;
	}

	Vector3 goal;
	ChainItem *sub_chain_tip;
	if (p_solve_magnet) {
		goal = r_chain.magnet_position;
		sub_chain_tip = r_chain.middle_chain_item;
	} else {
		if (r_chain.tips.size() == 0 || !r_chain.tips[0].chain_item) {
			return;
		}
		goal = r_chain.tips[0].end_effector->goal_pose.origin;
		sub_chain_tip = r_chain.tips[0].chain_item;
	}

	// Walks from the tip (or the middle, for the magnet) up to the root, setting each item on its
	// goal and deriving the parent's goal from it. With the item at x = 3, its parent at x = 0 and
	// a length of 1, the parent moves to x = 2. The root is moved too; the forward pass puts it
	// back.
	while (sub_chain_tip) {
		sub_chain_tip->working_position = goal;

		if (sub_chain_tip->parent) {
			// Put the parent on the line to the goal, one bone length away.
			const Vector3 look_parent((sub_chain_tip->parent->working_position - sub_chain_tip->working_position).normalized());
			goal = sub_chain_tip->working_position + (look_parent * sub_chain_tip->length);
		}

		sub_chain_tip = sub_chain_tip->parent;
	}
}

void FabrikInverseKinematic::solve_simple_forwards(Chain &r_chain, bool p_solve_magnet) {
	if (p_solve_magnet && !r_chain.middle_chain_item) {
		return;
	}

	ChainItem *sub_chain_root(&r_chain.chain_root);
	// Starting from the initial pose pins the root in place. Each child is then set one bone
	// length from its parent, in the direction the backward pass left it: with the root at x = 0,
	// a child at x = 2 and a length of 1, the child returns to x = 1. Only the first child is
	// followed, so this handles an unbranched chain.
	Vector3 origin(r_chain.chain_root.initial_pose.origin);

	while (sub_chain_root) {
		sub_chain_root->working_position = origin;

		if (!sub_chain_root->children.size()) {
			break;
		}

		ChainItem &child(*sub_chain_root->children[0]);

		// The direction is kept in the item because solve later turns the bone by it.
		sub_chain_root->working_direction = (child.working_position - sub_chain_root->working_position).normalized();
		origin = sub_chain_root->working_position + (sub_chain_root->working_direction * child.length);

		if (p_solve_magnet && sub_chain_root == r_chain.middle_chain_item) {
			// The items below the middle stay where they are in this pass.
			break;
		}

		sub_chain_root = &child;
	}
}

void FabrikInverseKinematic::solve_simple(Task *p_task, bool p_solve_magnet) {
	// These starting values differ by far more than 0.005, so the first round is not mistaken for
	// a stalled one.
	real_t distance_to_goal(1e4);
	real_t previous_distance_to_goal(0);
	// A negative count would never run down; it means no iteration.
	int can_solve(MAX(0, p_task->max_iterations));
	// Stops when the tip is near enough, when a round changes the distance by 0.005 or less (a
	// goal out of reach ends this way), or when the count runs out. With the magnet the tip does
	// not move, so the second round finds the same distance and is the last.
	while (distance_to_goal > p_task->min_distance && Math::abs(previous_distance_to_goal - distance_to_goal) > 0.005 && can_solve) {
		previous_distance_to_goal = distance_to_goal;
		--can_solve;

		solve_simple_backwards(p_task->chain, p_solve_magnet);
		solve_simple_forwards(p_task->chain, p_solve_magnet);

		distance_to_goal = (p_task->chain.tips[0].chain_item->working_position - p_task->chain.tips[0].end_effector->goal_pose.origin).length();
	}
}

// ---- Tasks -----------------------------------------------------------------

FabrikInverseKinematic::Task *FabrikInverseKinematic::create_simple_task(Skeleton *p_sk, int root_bone, int tip_bone, const Transform &goal_transform) {
	FAIL_IF_V(!p_sk, nullptr);

	// Makes a task with exactly one end effector, which is what the solver's use of tips[0] and
	// first children relies on. The caller owns the result and hands it to free_task; null means
	// the chain could not be built.
	FabrikInverseKinematic::EndEffector ee;
	ee.tip_bone = tip_bone;

	Task *task(memnew(Task));
	task->skeleton = p_sk;
	task->root_bone = root_bone;
	task->end_effectors.push_back(ee);
	task->goal_global_transform = goal_transform;

	if (!build_chain(task)) {
		free_task(task);
		return nullptr;
	}

	return task;
}

void FabrikInverseKinematic::free_task(Task *p_task) {
	if (p_task) {
		memdelete(p_task);
	}
}

// Stores the goal in global space; make_goal converts it at each solve, so the skeleton may move
// in between without a new call.
void FabrikInverseKinematic::set_goal(Task *p_task, const Transform &p_goal) {
	p_task->goal_global_transform = p_goal;
}

void FabrikInverseKinematic::make_goal(Task *p_task, const Transform &p_inverse_transf, real_t blending_delta) {
	// Below 0.99 the goal is drawn back towards the tip's present pose: at 0.5 the chain reaches
	// for a point halfway between the two. From 0.99 up the full goal is used and the present pose
	// is not read.
	if (blending_delta >= 0.99f) {
		// Update the end_effector (local transform) without blending
		p_task->end_effectors.write_proxy[0].goal_pose = p_inverse_transf * p_task->goal_global_transform;
	} else {
		// End effector in local transform
		const Transform end_effector_pose(p_task->skeleton->get_bone_global_pose(p_task->end_effectors[0].tip_bone));

		// Update the end effector
		p_task->end_effectors.write_proxy[0].goal_pose = end_effector_pose.interpolate_with(p_inverse_transf * p_task->goal_global_transform, blending_delta);
	}
}

void FabrikInverseKinematic::solve(Task *p_task, real_t blending_delta, bool override_tip_basis, bool p_use_magnet, const Vector3 &p_magnet_position) {
	if (blending_delta <= 0.01f) {
		return; // Skip solving
	}

	const Transform skeleton_global = p_task->skeleton->get_global_transform();
	make_goal(p_task, skeleton_global.affine_inverse().scaled(skeleton_global.get_basis().get_scale()), blending_delta);

	// Must run before the magnet and the passes, which start from the working positions and
	// initial poses refreshed here.
	update_chain(p_task->skeleton, &p_task->chain.chain_root);

	// The magnet pass comes first and only prepares the bend: it pulls the middle towards the
	// magnet and leaves the tip. The pass after it starts from those positions and brings the tip
	// to the goal, so the chain tends to stay bent to the magnet's side.
	if (p_use_magnet && p_task->chain.middle_chain_item) {
		p_task->chain.magnet_position = p_task->chain.middle_chain_item->initial_pose.origin.linear_interpolate(p_magnet_position, blending_delta);
		solve_simple(p_task, true);
	}
	solve_simple(p_task, false);

	// Assign new bone position.
	ChainItem *ci(&p_task->chain.chain_root);
	// Goes from the root to the tip, giving each bone its solved position and a turned basis. The
	// last item has no child to point at and takes its basis from the goal instead.
	while (ci) {
		Transform new_bone_pose(ci->initial_pose);
		new_bone_pose.origin = ci->working_position;

		if (ci->children.size()) {
			// Rotate the bone so it points where the chain now goes.
			const Vector3 initial_ori((ci->children[0]->initial_pose.origin - ci->initial_pose.origin).normalized());
			Vector3 rot_axis(initial_ori.cross(ci->working_direction));

			// Any axis of real length turns the bone, one lying in a
			// coordinate plane too. Parallel directions (or a bone with no
			// length) give no usable axis: the basis stays.
			const real_t axis_length = rot_axis.length();
			if (axis_length > CMP_EPSILON) {
				rot_axis /= axis_length;
				// Rounding can push the dot product of two unit vectors slightly past 1, where
				// acos has no real result; the clamp keeps the angle a number.
				const real_t rot_angle(Math::acos(CLAMP(initial_ori.dot(ci->working_direction), -1, 1)));
				new_bone_pose.basis.rotate(rot_axis, rot_angle);
			}
		} else {
			// Set target orientation to tip
			if (override_tip_basis) {
				new_bone_pose.basis = p_task->chain.tips[0].end_effector->goal_pose.basis;
			} else {
				new_bone_pose.basis = new_bone_pose.basis * p_task->chain.tips[0].end_effector->goal_pose.basis;
			}
		}

		p_task->skeleton->set_bone_global_pose(ci->bone, new_bone_pose);

		if (!ci->children.empty()) {
			ci = ci->children[0];
		} else {
			ci = nullptr;
		}
	}
}

// ---- The node --------------------------------------------------------------

// Settings that are no number are refused where they are given: through the
// goal, the magnet or the blending they would make every pose of the chain
// one, which the skeleton would then refuse bone by bone at every step.

// Whether every bone of the built chain is still one of the skeleton's: its
// bones may have been cleared, or made fewer, since the chain was built.
static bool _ik_chain_fits(const FabrikInverseKinematic::Task *p_task, const Skeleton *p_skeleton) {
	// Checks indices alone, from the root down the first children. A chain that reaches bone 7 no
	// longer fits once the skeleton has 5 bones; a different set of bones with enough entries
	// still passes.
	const int bone_count = p_skeleton->get_bone_count();
	for (const FabrikInverseKinematic::ChainItem *ci = &p_task->chain.chain_root; ci; ci = ci->children.empty() ? nullptr : ci->children[0]) {
		if (ci->bone < 0 || ci->bone >= bone_count) {
			return false;
		}
	}
	return true;
}

// The skeleton is remembered by instance id, not by pointer, so one that has been freed comes back
// as null here instead of dangling. An id of 0 means there is none.
Skeleton *SkeletonIK::_skeleton() const {
	return skeleton_id ? Object::cast_to<Skeleton>(ObjectDB::get_instance(skeleton_id)) : nullptr;
}

Spatial *SkeletonIK::_target_node_cache() const {
	return target_node_id ? Object::cast_to<Spatial>(ObjectDB::get_instance(target_node_id)) : nullptr;
}

void SkeletonIK::_validate_property(PropertyInfo &property) const {
	if (property.name == "root_bone" || property.name == "tip_bone") {
		Skeleton *skeleton = _skeleton();
		if (skeleton) {
			// Offers the bone names as a list: bones hip and knee give "--,hip,knee". Without a
			// skeleton the property falls back to plain text.
			String names("--");
			for (int i = 0; i < skeleton->get_bone_count(); i++) {
				names += ",";
				names += skeleton->get_bone_name(i);
			}

			property.hint = PROPERTY_HINT_ENUM;
			property.hint_string = names;
		} else {
			property.hint = PROPERTY_HINT_NONE;
			property.hint_string = "";
		}
	}
}

void SkeletonIK::_bind_methods() {
	ClassDB::bind_method("set_root_bone", &SkeletonIK::set_root_bone);
	ClassDB::bind_method("get_root_bone", &SkeletonIK::get_root_bone);

	ClassDB::bind_method("set_tip_bone", &SkeletonIK::set_tip_bone);
	ClassDB::bind_method("get_tip_bone", &SkeletonIK::get_tip_bone);

	ClassDB::bind_method("set_interpolation", &SkeletonIK::set_interpolation);
	ClassDB::bind_method("get_interpolation", &SkeletonIK::get_interpolation);

	ClassDB::bind_method("set_target_transform", &SkeletonIK::set_target_transform);
	ClassDB::bind_method("get_target_transform", &SkeletonIK::get_target_transform);

	ClassDB::bind_method("set_target_node", &SkeletonIK::set_target_node);
	ClassDB::bind_method("get_target_node", &SkeletonIK::get_target_node);

	ClassDB::bind_method("set_override_tip_basis", &SkeletonIK::set_override_tip_basis);
	ClassDB::bind_method("is_override_tip_basis", &SkeletonIK::is_override_tip_basis);

	ClassDB::bind_method("set_use_magnet", &SkeletonIK::set_use_magnet);
	ClassDB::bind_method("is_using_magnet", &SkeletonIK::is_using_magnet);

	ClassDB::bind_method("set_magnet_position", &SkeletonIK::set_magnet_position);
	ClassDB::bind_method("get_magnet_position", &SkeletonIK::get_magnet_position);

	ClassDB::bind_method("get_parent_skeleton", &SkeletonIK::get_parent_skeleton);
	ClassDB::bind_method("is_running", &SkeletonIK::is_running);

	ClassDB::bind_method("set_min_distance", &SkeletonIK::set_min_distance);
	ClassDB::bind_method("get_min_distance", &SkeletonIK::get_min_distance);

	ClassDB::bind_method("set_max_iterations", &SkeletonIK::set_max_iterations);
	ClassDB::bind_method("get_max_iterations", &SkeletonIK::get_max_iterations);

	ClassDB::bind_method("start", &SkeletonIK::start, false);
	ClassDB::bind_method("stop", &SkeletonIK::stop);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "root_bone"), "set_root_bone", "get_root_bone");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "tip_bone"), "set_tip_bone", "get_tip_bone");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interpolation", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_interpolation", "get_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "target"), "set_target_transform", "get_target_transform");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_tip_basis"), "set_override_tip_basis", "is_override_tip_basis");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_magnet"), "set_use_magnet", "is_using_magnet");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "magnet"), "set_magnet_position", "get_magnet_position");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "target_node"), "set_target_node", "get_target_node");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_distance"), "set_min_distance", "get_min_distance");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_iterations"), "set_max_iterations", "get_max_iterations");
}

void SkeletonIK::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The id must be set before reload_chain, which looks the skeleton up through it. A
			// parent of another class gives 0, and then no task is built.
			Skeleton *skeleton = Object::cast_to<Skeleton>(get_parent());
			skeleton_id = skeleton ? skeleton->get_instance_id() : 0;
			reload_chain();
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			// A target node can move between steps, so its transform is read again each time. A
			// fixed target needs no refresh, since its setter already passes it to the task.
			if (_target_node_cache()) {
				reload_goal();
			}
			_solve_chain();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			reload_chain();
		} break;
	}
}

SkeletonIK::SkeletonIK() {
	// Nodes with a higher priority value are processed later, so this runs after those left at the
	// default of 0 and solves on top of the poses they set in the same step.
	set_process_priority(1);
}

SkeletonIK::~SkeletonIK() {
	FabrikInverseKinematic::free_task(task);
	task = nullptr;
}

void SkeletonIK::set_root_bone(const StringName &p_root_bone) {
	root_bone = p_root_bone;
	reload_chain();
}

StringName SkeletonIK::get_root_bone() const {
	return root_bone;
}

void SkeletonIK::set_tip_bone(const StringName &p_tip_bone) {
	tip_bone = p_tip_bone;
	reload_chain();
}

StringName SkeletonIK::get_tip_bone() const {
	return tip_bone;
}

void SkeletonIK::set_interpolation(real_t p_interpolation) {
	FAIL_IF_MSG(!is_finite(p_interpolation), refused_number_text(this, "interpolation", p_interpolation, true, "it keeps its value"));
	interpolation = p_interpolation;
}

real_t SkeletonIK::get_interpolation() const {
	return interpolation;
}

void SkeletonIK::set_target_transform(const Transform &p_target) {
	FAIL_IF_MSG(!is_finite(p_target), refused_number_text(this, "target", p_target, true, "it keeps its value"));
	target = p_target;
	reload_goal();
}

const Transform &SkeletonIK::get_target_transform() const {
	return target;
}

void SkeletonIK::set_target_node(const NodePath &p_node) {
	target_node_path_override = p_node;
	// The old id is cleared before the goal is reloaded; otherwise _get_target_transform would
	// find the former node still alive and never look up the new path.
	target_node_id = 0;
	reload_goal();
}

NodePath SkeletonIK::get_target_node() {
	return target_node_path_override;
}

void SkeletonIK::set_override_tip_basis(bool p_override) {
	override_tip_basis = p_override;
}

bool SkeletonIK::is_override_tip_basis() const {
	return override_tip_basis;
}

void SkeletonIK::set_use_magnet(bool p_use) {
	use_magnet = p_use;
}

bool SkeletonIK::is_using_magnet() const {
	return use_magnet;
}

void SkeletonIK::set_magnet_position(const Vector3 &p_local_position) {
	FAIL_IF_MSG(!is_finite(p_local_position), refused_number_text(this, "magnet", p_local_position, true, "it keeps its value"));
	magnet_position = p_local_position;
}

const Vector3 &SkeletonIK::get_magnet_position() const {
	return magnet_position;
}

void SkeletonIK::set_min_distance(real_t p_min_distance) {
	// Infinity only stops the solver at once; no number would too, silently.
	FAIL_IF_MSG(Math::is_nan(p_min_distance), refused_number_text(this, "min_distance", p_min_distance, false, "it keeps its value"));
	min_distance = p_min_distance;
}

void SkeletonIK::set_max_iterations(int p_iterations) {
	// A value of 0 or less is accepted and means no iterations; the solver raises negative counts
	// to 0. reload_chain copies this into the task when it builds one.
	max_iterations = p_iterations;
}

Skeleton *SkeletonIK::get_parent_skeleton() const {
	return _skeleton();
}

bool SkeletonIK::is_running() {
	return is_processing_internal();
}

void SkeletonIK::start(bool p_one_time) {
	// The one-time form also ends any continuous solving, then solves at once within this call.
	// The other form solves at each internal step until stop is called.
	if (p_one_time) {
		set_process_internal(false);
		_solve_chain();
	} else {
		set_process_internal(true);
	}
}

void SkeletonIK::stop() {
	set_process_internal(false);
}

Transform SkeletonIK::_get_target_transform() {
	// The path is resolved on first use and again after the node has been freed, since its id then
	// finds nothing. A node that is found takes precedence over the fixed target, which serves as
	// the fallback.
	if (!_target_node_cache() && !target_node_path_override.is_empty()) {
		Spatial *found = Object::cast_to<Spatial>(get_node(target_node_path_override));
		target_node_id = found ? found->get_instance_id() : 0;
	}

	Spatial *target_node = _target_node_cache();
	if (target_node) {
		return target_node->get_global_transform();
	}
	return target;
}

void SkeletonIK::reload_chain() {
	// The old task goes first, so every early return below leaves the pointer null rather than
	// stale, and the other methods take null as nothing to solve.
	FabrikInverseKinematic::free_task(task);
	task = nullptr;

	Skeleton *skeleton = _skeleton();
	if (!skeleton) {
		return;
	}

	// A name the skeleton does not know gives bone -1, which build_chain refuses, so the task
	// stays null until a later reload succeeds.
	task = FabrikInverseKinematic::create_simple_task(skeleton, skeleton->find_bone(root_bone), skeleton->find_bone(tip_bone), _get_target_transform());
	if (task) {
		task->max_iterations = max_iterations;
		task->min_distance = min_distance;
	}
}

void SkeletonIK::reload_goal() {
	if (!task) {
		return;
	}
	FabrikInverseKinematic::set_goal(task, _get_target_transform());
}

void SkeletonIK::_solve_chain() {
	if (!task) {
		return;
	}
	// The task's skeleton may be gone (this node left it, then it was freed).
	Skeleton *skeleton = _skeleton();
	if (!skeleton) {
		FabrikInverseKinematic::free_task(task);
		task = nullptr;
		return;
	}
	// Bones gone from under the chain: build it again for the bones there
	// are now, which reports once when it cannot be built.
	if (!_ik_chain_fits(task, skeleton)) {
		reload_chain();
		if (!task) {
			return;
		}
	}
	// Tested after the checks above, so a task without its skeleton is dropped even while the
	// blending is near 0. At such values the bones keep the pose they have.
	if (interpolation <= 0.01f) {
		return;
	}
	FabrikInverseKinematic::solve(task, interpolation, override_tip_basis, use_magnet, magnet_position);
}
