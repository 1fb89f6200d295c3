// A stereo frame through an AR/VR interface against two mono frames of the
// same 1,000-object scene, both through the rendering server over a
// recording back end: the server's per-frame work (the interface's process,
// culling once for both eyes, the eye passes and commits) against drawing
// the viewport twice from its camera. The lens distortion is the back
// end's and takes no part.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_scene.h"
#include "tests/support/recording_rasterizer.h"

#include <vector>

namespace {

const int ARVR_BENCH_OBJECTS = 1000;

// Two eyes 6 cm apart looking down -z through 90-degree views.
class BenchHeadset : public ARVRInterface {
	TDCLASS(BenchHeadset, ARVRInterface);

public:
	StringName get_name() const override { return "Bench headset"; }
	int get_capabilities() const override { return ARVR_STEREO; }
	bool is_initialized() const override { return true; }
	bool initialize() override { return true; }
	void uninitialize() override {}
	Size2 get_render_targetsize() override { return Size2(640, 720); }
	bool is_stereo() override { return true; }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_origin) override {
		const real_t x = p_eye == EYE_LEFT ? -0.03 : (p_eye == EYE_RIGHT ? 0.03 : 0);
		return p_origin * Transform(Basis(), Vector3(x, 0, 0));
	}
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		CameraMatrix m;
		m.set_perspective(90, p_aspect, p_z_near, p_z_far);
		return m;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {}
	void process() override {}
};

struct ARVRBenchWorld {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	ARVRServer *arvr = nullptr;
	Ref<BenchHeadset> headset;
	RID viewport;

	explicit ARVRBenchWorld(bool p_stereo) {
		bench_ensure_core();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<BenchHeadset>();
			registered = true;
		}
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		arvr = memnew(ARVRServer);
		const RID scenario = server->scenario_create();
		const RID mesh = server->mesh_create();
		backend.base_types[mesh] = DodazoRuzudu::INSTANCE_MESH;
		backend.aabbs[mesh] = AABB(Vector3(), Vector3(1, 1, 1));
		// A grid in front of the camera, every object in both eyes' views.
		for (int i = 0; i < ARVR_BENCH_OBJECTS; i++) {
			const RID instance = server->instance_create2(mesh, scenario);
			server->instance_set_transform(instance, Transform(Basis(), Vector3((i % 40) - 20, (i / 40) % 25 - 12, -30 - (i % 7))));
		}
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 1280, 720);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_to_screen(viewport, Rect2(0, 0, 1280, 720), 0);
		server->viewport_set_scenario(viewport, scenario);
		const RID camera = server->camera_create();
		server->camera_set_perspective(camera, 90, 0.05, 100);
		server->viewport_attach_camera(viewport, camera);
		if (p_stereo) {
			headset.instance();
			arvr->add_interface(headset);
			arvr->set_primary_interface(headset);
			server->viewport_set_use_arvr(viewport, true);
		}
		server->draw(false, 0);
		backend.calls.clear();
	}
	~ARVRBenchWorld() {
		headset.unref();
		memdelete(arvr);
		memdelete(server);
	}
};

void BM_ARVRStereoFrame(benchmark::State &state) {
	ARVRBenchWorld world(true);
	for (auto _ : state) {
		world.server->draw(false, 0);
		world.backend.calls.clear();
	}
}

void BM_TwoMonoFrames(benchmark::State &state) {
	ARVRBenchWorld world(false);
	for (auto _ : state) {
		world.server->draw(false, 0);
		world.server->draw(false, 0);
		world.backend.calls.clear();
	}
}

} // namespace

TANDU_BENCH_PATHS(arvr_stereo_frame_vs_two_mono_1000_objects, BM_ARVRStereoFrame, BM_TwoMonoFrames);
