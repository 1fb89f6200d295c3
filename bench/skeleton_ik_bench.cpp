// FABRIK on a 20-bone chain at 10 iterations, solved through the engine's
// solver against a plain loop that does the same vector steps (read the
// bone positions, the backward and forward passes with the same stopping
// rules, write the positions back) on flat arrays. The goal alternates
// between two points so every solve works. Aim: within 2x.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/support/recording_visual_server.h"

#include <vector>

namespace {

const int IK_BENCH_BONES = 20;
const int IK_BENCH_ITERATIONS = 10;

struct IKBenchFixture {
	SceneTree *tree = nullptr;
	Skeleton *skeleton = nullptr;
	FabrikInverseKinematic::Task *task = nullptr;
	Transform goals[2];

	IKBenchFixture() {
		bench_ensure_core();
		if (!DodazoRuzudu::get_singleton()) {
			new tandu_test::RecordingVisualServer;
		}
		bench_ensure_scene_types();
		bench_ensure_os(Size2(64, 64), false);
		tree = memnew(SceneTree);
		tree->init();
		skeleton = memnew(Skeleton);
		tree->get_root()->add_child(skeleton);
		for (int i = 0; i < IK_BENCH_BONES; i++) {
			skeleton->add_bone("b" + itos(i));
			skeleton->set_bone_parent(i, i - 1);
			// A gentle zigzag, so the passes have work to do.
			skeleton->set_bone_rest(i, Transform(Basis(), Vector3(i % 2 ? 0.1 : -0.1, 0.5, i % 3 ? 0.05 : -0.05)));
		}
		MessageQueue::get_singleton()->flush();
		goals[0] = Transform(Basis(), Vector3(3, 5, 1));
		goals[1] = Transform(Basis(), Vector3(-2, 6, -2));
		task = FabrikInverseKinematic::create_simple_task(skeleton, 0, IK_BENCH_BONES - 1, goals[0]);
		task->max_iterations = IK_BENCH_ITERATIONS;
		task->min_distance = 0.0001;
	}
};

IKBenchFixture &ik_bench_fixture() {
	static IKBenchFixture *f = new IKBenchFixture;
	return *f;
}

// The same passes over flat arrays.
struct IKBenchFloor {
	std::vector<Vector3> positions;
	std::vector<Vector3> initial;
	std::vector<float> lengths;

	void solve(Skeleton *p_skeleton, const Vector3 &p_goal) {
		const int n = IK_BENCH_BONES;
		positions.resize(n);
		initial.resize(n);
		lengths.resize(n);
		for (int i = 0; i < n; i++) {
			initial[i] = p_skeleton->get_bone_global_pose(i).origin;
			positions[i] = initial[i];
			lengths[i] = i ? initial[i].distance_to(initial[i - 1]) : 0;
		}
		float distance = 1e4, previous = 0;
		int remaining = IK_BENCH_ITERATIONS;
		while (distance > 0.0001f && Math::abs(previous - distance) > 0.005f && remaining) {
			previous = distance;
			remaining--;
			Vector3 goal = p_goal;
			for (int i = n - 1; i >= 0; i--) {
				positions[i] = goal;
				if (i) {
					goal = positions[i] + (positions[i - 1] - positions[i]).normalized() * lengths[i];
				}
			}
			Vector3 origin = initial[0];
			for (int i = 0; i < n; i++) {
				positions[i] = origin;
				if (i + 1 < n) {
					origin = positions[i] + (positions[i + 1] - positions[i]).normalized() * lengths[i + 1];
				}
			}
			distance = positions[n - 1].distance_to(p_goal);
		}
		for (int i = 0; i < n; i++) {
			Transform pose = p_skeleton->get_bone_global_pose(i);
			pose.origin = positions[i];
			p_skeleton->set_bone_global_pose(i, pose);
		}
	}
};

void ik_bench_engine(benchmark::State &state) {
	IKBenchFixture &f = ik_bench_fixture();
	int which = 0;
	for (auto _ : state) {
		which ^= 1;
		FabrikInverseKinematic::set_goal(f.task, f.goals[which]);
		FabrikInverseKinematic::solve(f.task, 1.0, true, false, Vector3());
		// Deferred skeleton updates are not part of the solve.
		state.PauseTiming();
		MessageQueue::get_singleton()->flush();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * IK_BENCH_BONES);
}

void ik_bench_floor(benchmark::State &state) {
	IKBenchFixture &f = ik_bench_fixture();
	IKBenchFloor floor;
	int which = 0;
	for (auto _ : state) {
		which ^= 1;
		floor.solve(f.skeleton, f.goals[which].origin);
		state.PauseTiming();
		MessageQueue::get_singleton()->flush();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * IK_BENCH_BONES);
}

TANDU_BENCH_FLOOR(fabrik_chain_20, ik_bench_engine, ik_bench_floor);

} // namespace
