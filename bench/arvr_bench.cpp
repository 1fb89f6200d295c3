// A stereo frame through an AR/VR interface against two mono frames of the
// same 1,000-object scene, both through the rendering server over a
// recording back end: the server's per-frame work (the interface's process,
// culling once for both eyes, the eye passes and commits) against drawing
// the viewport twice from its camera. The lens distortion is the back
// end's and takes no part.
#include "bench_engine.h"
#include "bench_gl_context.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_scene.h"
#include "tests/support/recording_rasterizer.h"

#include <GLES2/gl2.h>

#include <cstdlib>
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

// The mobile interface's lens pass at 1280 x 720 against the back end's
// plain copy of the same render target to the same screen rectangle, both
// on Mesa's GLES2 through the GLES2 back end.
namespace {

const int LENS_WIDTH = 1280;
const int LENS_HEIGHT = 720;

bool lens_make_current() {
	static BenchGLContext context("lens bench", LENS_WIDTH, LENS_HEIGHT);
	return context.make_current();
}

struct LensRenderer {
	RasterizerGLES2 *rasterizer = nullptr;
	RID target;

	LensRenderer() {
		bench_ensure_os(Size2(LENS_WIDTH, LENS_HEIGHT), true);
		bench_ensure_core();
		rasterizer = memnew(RasterizerGLES2);
		static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage())->initialize();
		static_cast<RasterizerCanvasGLES2 *>(rasterizer->get_canvas())->initialize();
		target = rasterizer->get_storage()->render_target_create();
		rasterizer->get_storage()->render_target_set_size(target, LENS_WIDTH, LENS_HEIGHT);
	}
};

LensRenderer &lens_renderer() {
	static LensRenderer *r = new LensRenderer; // For the whole run, as the context.
	return *r;
}

void BM_LensDistortedToScreen(benchmark::State &state) {
	if (!lens_make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	LensRenderer &r = lens_renderer();
	for (auto _ : state) {
		r.rasterizer->set_current_render_target(RID());
		r.rasterizer->output_lens_distorted_to_screen(r.target, Rect2(0, 0, LENS_WIDTH, LENS_HEIGHT), 0.215, 0.215, Vector2(0.0862, 0), 1.5);
		glFinish();
	}
}

void BM_PlainCopyToScreen(benchmark::State &state) {
	if (!lens_make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	LensRenderer &r = lens_renderer();
	for (auto _ : state) {
		r.rasterizer->set_current_render_target(RID());
		r.rasterizer->blit_render_target_to_screen(r.target, Rect2(0, 0, LENS_WIDTH, LENS_HEIGHT), 0);
		glFinish();
	}
}

} // namespace

TANDU_BENCH_PATHS(arvr_lens_pass_vs_plain_copy_1280x720, BM_LensDistortedToScreen, BM_PlainCopyToScreen);
