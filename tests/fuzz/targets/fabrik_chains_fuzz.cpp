// Random bone chains and goals through the FABRIK solver and the SkeletonIK
// node: up to 24 bones with any parent links (rings and self-parents
// included), rests turned and moved anywhere, any root and tip, goals near
// and far, iteration counts from negative to large, distances from 0 up,
// interpolation, tip basis and magnet. Every solve must end, and a chain of
// finite rests and goals must come out finite. Input: the chain, then one
// byte per operation kind and its operands.
#include "core/math/finite.h"
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int FABRIK_MAX_BONES = 24;
constexpr int FABRIK_MAX_OPERATIONS = 48;

struct FabrikReader {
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
	// Finite, from -8 to 8, with exact zeros likely.
	float number() {
		const uint8_t b = byte();
		return b < 32 ? 0 : float(int(b) - 144) / 14;
	}
	Vector3 vector() {
		const float x = number();
		const float y = number();
		return Vector3(x, y, number());
	}
};

} // namespace

TANDU_FUZZ_TARGET(fabrik_chains) {
	tandu_fuzz::ensure_scene_types();
	// Skeletons keep their bones on the rendering server.
	tandu_fuzz::visual_server();
	FabrikReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Skeleton *sk = memnew(Skeleton);
	tree->get_root()->add_child(sk);
	Spatial *goal_node = memnew(Spatial);
	goal_node->set_name("goal");
	tree->get_root()->add_child(goal_node);

	const int bones = 1 + r.byte() % FABRIK_MAX_BONES;
	for (int i = 0; i < bones; i++) {
		sk->add_bone("b" + itos(i));
	}
	for (int i = 0; i < bones; i++) {
		const uint8_t p = r.byte();
		// Mostly the bone before; sometimes any bone, itself or none.
		sk->set_bone_parent(i, p < 160 ? i - 1 : int(p % (bones + 1)) - 1);
		const Vector3 axis = r.vector();
		const float angle = r.number();
		const Basis turn = axis.length() > 0.01f ? Basis(axis.normalized(), angle) : Basis();
		sk->set_bone_rest(i, Transform(turn, r.vector()));
	}
	MessageQueue::get_singleton()->flush();

	SkeletonIK *ik = memnew(SkeletonIK);
	ik->set_root_bone("b" + itos(r.byte() % bones));
	ik->set_tip_bone("b" + itos(r.byte() % (bones + 1)));
	ik->set_target_transform(Transform(Basis(), r.vector()));
	sk->add_child(ik);

	for (int op = 0; op < FABRIK_MAX_OPERATIONS && !r.empty(); op++) {
		switch (r.byte() % 10) {
			case 0:
				ik->set_target_transform(Transform(Basis(r.vector().normalized(), r.number()), r.vector() * (r.byte() & 1 ? 100 : 1)));
				break;
			case 1:
				ik->set_max_iterations(int(r.byte()) - 16);
				break;
			case 2:
				ik->set_min_distance(std::fabs(r.number()) * 0.01f);
				break;
			case 3:
				// The settings reach the chain when it is rebuilt.
				ik->set_tip_bone("b" + itos(r.byte() % (bones + 1)));
				break;
			case 4:
				ik->set_interpolation(float(r.byte()) / 255);
				break;
			case 5:
				ik->set_override_tip_basis(r.byte() & 1);
				ik->set_use_magnet(r.byte() & 1);
				ik->set_magnet_position(r.vector());
				break;
			case 6:
				ik->start(true);
				break;
			case 7:
				goal_node->set_translation(r.vector());
				ik->set_target_node(r.byte() & 1 ? NodePath("../../goal") : NodePath());
				ik->start();
				tree->idle(0.016f);
				break;
			case 8:
				sk->set_bone_pose(r.byte() % bones, Transform(Basis(), r.vector()));
				break;
			case 9:
				sk->set_scale(Vector3(1, 1, 1) * (1 + float(r.byte() % 4)));
				break;
		}
		for (int i = 0; i < bones; i++) {
			if (!is_finite(sk->get_bone_pose(i))) {
				abort();
			}
		}
	}

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
