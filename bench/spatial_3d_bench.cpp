// Scene-side 3D costs on a tree over the rendering server (recording back
// end):
// - set_transform on the top of a chain of 1,000 Spatials, then the leaf's
//   global transform, against the same chain of glm matrix products (aim:
//   at most 1.3x);
// - a skeleton update of 100 and of 1,000 bones (chains of 10) against the
//   floor of a flat loop of the same products over an array in process
//   order with the same server calls (aim: at most 1.3x);
// - a frame of 1,000 moving MeshInstances (one move each, the transform
//   flush sends their world transforms) against 1,000 bare
//   instance_set_transform calls (aim: at most 1.5x);
// - PathFollow::set_offset in the carried XYZ mode against the three baked
//   curve look-ups it makes (aim: at most 1.2x);
// - Camera::project_ray_normal against glm's unProject of the same point
//   (aim: at most 1.5x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/3d/camera.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/path.h"
#include "scene/3d/skeleton.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

const int CHAIN = 1000;
const int MOVING = 1000;

glm::mat4 spatial_bench_glm(const Transform &p_t) {
	glm::mat4 m(1.0f);
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			m[c][r] = p_t.basis[r][c];
		}
		m[3][c] = p_t.origin[c];
	}
	return m;
}

Transform spatial_bench_local(int p_i) {
	return Transform(Basis(Vector3(0, 1, 0), 0.001f * p_i), Vector3(0.01f, 0.02f, 0.0f));
}

struct Spatial3DFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	SceneTree *tree = nullptr;
	std::vector<Spatial *> chain;
	std::vector<MeshInstance *> moving;
	Path *path = nullptr;
	PathFollow *follower = nullptr;
	Camera *camera = nullptr;
	Skeleton *skeleton_100 = nullptr;
	Skeleton *skeleton_1000 = nullptr;

	Skeleton *make_skeleton(int p_bones) {
		Skeleton *sk = memnew(Skeleton);
		tree->get_root()->add_child(sk);
		for (int i = 0; i < p_bones; i++) {
			sk->add_bone("b" + itos(i));
			// Chains of ten bones.
			if (i % 10) {
				sk->set_bone_parent(i, i - 1);
			}
			sk->set_bone_rest(i, spatial_bench_local(i));
		}
		MessageQueue::get_singleton()->flush();
		return sk;
	}

	Spatial3DFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
		tree = memnew(SceneTree);
		tree->init();

		Node *parent = tree->get_root();
		for (int i = 0; i < CHAIN; i++) {
			Spatial *s = memnew(Spatial);
			s->set_transform(spatial_bench_local(i));
			parent->add_child(s);
			chain.push_back(s);
			parent = s;
		}
		for (int i = 0; i < MOVING; i++) {
			MeshInstance *mi = memnew(MeshInstance);
			tree->get_root()->add_child(mi);
			moving.push_back(mi);
		}
		path = memnew(Path);
		for (int i = 0; i < 8; i++) {
			path->get_curve()->add_point(Vector3(i * 2, (i % 3) * 1.5f, (i % 2) * 2), Vector3(-0.5, 0, 0), Vector3(0.5, 0, 0));
		}
		tree->get_root()->add_child(path);
		follower = memnew(PathFollow);
		path->add_child(follower);
		path->get_curve()->get_baked_length();
		camera = memnew(Camera);
		camera->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.3), Vector3(1, 2, 3)));
		tree->get_root()->add_child(camera);
		skeleton_100 = make_skeleton(100);
		skeleton_1000 = make_skeleton(1000);
		tree->flush_transform_notifications();
	}
};

Spatial3DFixture &spatial_3d_fixture() {
	static Spatial3DFixture *f = new Spatial3DFixture;
	return *f;
}

void BM_SpatialChainMove(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	float x = 0;
	real_t sum = 0;
	for (auto _ : state) {
		x += 1;
		f.chain[0]->set_transform(Transform(Basis(), Vector3(x, 0, 0)));
		sum += f.chain.back()->get_global_transform().origin.x;
	}
	f.tree->flush_transform_notifications();
	benchmark::DoNotOptimize(sum);
}

void BM_GlmChainProducts(benchmark::State &state) {
	std::vector<glm::mat4> locals;
	for (int i = 0; i < CHAIN; i++) {
		locals.push_back(spatial_bench_glm(spatial_bench_local(i)));
	}
	float x = 0;
	float sum = 0;
	for (auto _ : state) {
		x += 1;
		locals[0][3][0] = x;
		glm::mat4 m(1.0f);
		for (const glm::mat4 &l : locals) {
			m = m * l;
		}
		sum += m[3][0];
	}
	benchmark::DoNotOptimize(sum);
}

void skeleton_update(benchmark::State &state, Skeleton *p_skeleton) {
	const int n = p_skeleton->get_bone_count();
	float x = 0;
	for (auto _ : state) {
		x += 0.001f;
		p_skeleton->set_bone_pose(0, Transform(Basis(Vector3(1, 0, 0), x), Vector3()));
		MessageQueue::get_singleton()->flush();
	}
	state.SetItemsProcessed(state.iterations() * n);
}

void BM_SkeletonUpdate100(benchmark::State &state) {
	skeleton_update(state, spatial_3d_fixture().skeleton_100);
}

void BM_SkeletonUpdate1000(benchmark::State &state) {
	skeleton_update(state, spatial_3d_fixture().skeleton_1000);
}

// The same products a skeleton update makes, in a flat array in process
// order, and the same server calls (the bench server logs each one, which
// costs more than the products), with nothing else.
void flat_bones(benchmark::State &state, int p_bones) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	spatial_3d_fixture();
	const RID skeleton = vs->skeleton_create();
	std::vector<Transform> rest(p_bones), pose(p_bones), global(p_bones), inverse(p_bones), final_transform(p_bones);
	std::vector<int> parent(p_bones);
	for (int i = 0; i < p_bones; i++) {
		rest[i] = spatial_bench_local(i);
		parent[i] = i % 10 ? i - 1 : -1;
		inverse[i] = rest[i].affine_inverse();
	}
	float x = 0;
	for (auto _ : state) {
		x += 0.001f;
		pose[0] = Transform(Basis(Vector3(1, 0, 0), x), Vector3());
		vs->skeleton_allocate(skeleton, p_bones, false);
		for (int i = 0; i < p_bones; i++) {
			global[i] = parent[i] >= 0 ? global[parent[i]] * (rest[i] * pose[i]) : rest[i] * pose[i];
			final_transform[i] = global[i] * inverse[i];
			vs->skeleton_bone_set_transform(skeleton, i, final_transform[i]);
		}
		benchmark::DoNotOptimize(final_transform.data());
	}
	vs->free(skeleton);
	state.SetItemsProcessed(state.iterations() * p_bones);
}

void BM_FlatBones100(benchmark::State &state) {
	flat_bones(state, 100);
}

void BM_FlatBones1000(benchmark::State &state) {
	flat_bones(state, 1000);
}

void BM_MovingMeshInstances(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	float x = 0;
	for (auto _ : state) {
		x += 1;
		for (int i = 0; i < MOVING; i++) {
			f.moving[i]->set_translation(Vector3(x, i, 0));
		}
		f.tree->flush_transform_notifications();
	}
	state.SetItemsProcessed(state.iterations() * MOVING);
}

void BM_BareInstanceTransforms(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	std::vector<RID> instances;
	for (MeshInstance *mi : f.moving) {
		instances.push_back(mi->get_instance());
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	float x = 0;
	for (auto _ : state) {
		x += 1;
		for (int i = 0; i < MOVING; i++) {
			vs->instance_set_transform(instances[i], Transform(Basis(), Vector3(x, i, 0)));
		}
	}
	state.SetItemsProcessed(state.iterations() * MOVING);
}

void BM_PathFollowSetOffset(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	const float length = f.path->get_curve()->get_baked_length();
	float o = 0;
	for (auto _ : state) {
		o += 0.37f;
		if (o > length) {
			o -= length;
		}
		f.follower->set_offset(o);
	}
	benchmark::DoNotOptimize(f.follower->get_transform());
}

void BM_ThreeBakedLookups(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	const Ref<Curve3D> c = f.path->get_curve();
	const float length = c->get_baked_length();
	float o = 0;
	Vector3 sum;
	for (auto _ : state) {
		o += 0.37f;
		if (o > length) {
			o -= length;
		}
		sum += c->interpolate_baked(o, true) + c->interpolate_baked(o - 0.37f, true) + c->interpolate_baked(o + 0.37f, true);
	}
	benchmark::DoNotOptimize(sum);
}

void BM_CameraRayNormal(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	const Size2 size = f.tree->get_root()->get_camera_rect_size();
	float x = 0;
	Vector3 sum;
	for (auto _ : state) {
		x = x > size.x ? 0 : x + 1.5f;
		sum += f.camera->project_ray_normal(Vector2(x, size.y * 0.4f));
	}
	benchmark::DoNotOptimize(sum);
}

void BM_GlmUnproject(benchmark::State &state) {
	Spatial3DFixture &f = spatial_3d_fixture();
	const Size2 size = f.tree->get_root()->get_camera_rect_size();
	const Transform inv = f.camera->get_camera_transform().affine_inverse();
	const glm::mat4 view = spatial_bench_glm(inv);
	const glm::vec4 viewport(0, 0, size.x, size.y);
	float x = 0;
	glm::vec3 sum(0.0f);
	for (auto _ : state) {
		x = x > size.x ? 0 : x + 1.5f;
		// The projection is rebuilt each time, as the camera does.
		const glm::mat4 proj = glm::perspective(glm::radians(70.0f), size.x / size.y, 0.05f, 100.0f);
		const glm::vec3 a = glm::unProject(glm::vec3(x, size.y * 0.6f, 0.0f), view, proj, viewport);
		const glm::vec3 b = glm::unProject(glm::vec3(x, size.y * 0.6f, 1.0f), view, proj, viewport);
		sum += glm::normalize(b - a);
	}
	benchmark::DoNotOptimize(sum);
}

} // namespace

TANDU_BENCH_PEER(camera_ray_normal, BM_CameraRayNormal, BM_GlmUnproject);
TANDU_BENCH_FLOOR(path_follow_set_offset, BM_PathFollowSetOffset, BM_ThreeBakedLookups);
TANDU_BENCH_PEER(spatial_chain_1000_move, BM_SpatialChainMove, BM_GlmChainProducts);
TANDU_BENCH_FLOOR(skeleton_update_100_bones, BM_SkeletonUpdate100, BM_FlatBones100);
TANDU_BENCH_FLOOR(skeleton_update_1000_bones, BM_SkeletonUpdate1000, BM_FlatBones1000);
TANDU_BENCH_FLOOR(mesh_instances_1000_moving, BM_MovingMeshInstances, BM_BareInstanceTransforms);
