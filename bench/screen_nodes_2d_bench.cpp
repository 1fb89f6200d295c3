// The 2D screen nodes' per-frame costs, on a tree over the rendering server
// (recording back end):
// - one CPUParticles2D step plus its buffer fill for 10,000 particles, against
//   the floor of a plain array-of-structs loop doing the same arithmetic on
//   the default settings (gravity, turn, scale, colour, 13 floats written)
//   (aim: at most 1.5x);
// - the lifetime draw order, the engine's introsort of 10,000 indices by age,
//   against std::sort of the same indices with the same comparison (aim: at
//   most 1.1x);
// - a current Camera2D's update that also scrolls 8 parallax layers, against
//   the floor of setting the viewport's canvas transform alone.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "core/sort_array.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const int SCREEN_PARTICLES = 10000;
const int PARALLAX_LAYERS = 8;
const float PARTICLE_STEP = 1.0f / 60;

struct ScreenNodesFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	SceneTree *tree = nullptr;
	CPUParticles2D *particles = nullptr;
	Camera2D *camera = nullptr;

	ScreenNodesFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
		tree = memnew(SceneTree);
		tree->init();

		particles = memnew(CPUParticles2D);
		particles->set_amount(SCREEN_PARTICLES);
		particles->set_explosiveness_ratio(1);
		tree->get_root()->add_child(particles);
		particles->step(PARTICLE_STEP); // all alive from here on

		ParallaxBackground *background = memnew(ParallaxBackground);
		tree->get_root()->add_child(background);
		for (int i = 0; i < PARALLAX_LAYERS; i++) {
			ParallaxLayer *layer = memnew(ParallaxLayer);
			layer->set_motion_scale(Vector2(0.1f * (i + 1), 0.1f * (i + 1)));
			background->add_child(layer);
		}
		camera = memnew(Camera2D);
		camera->make_current();
		tree->get_root()->add_child(camera);
		tree->idle(0);
	}
};

ScreenNodesFixture &screen_fixture() {
	static ScreenNodesFixture *f = new ScreenNodesFixture;
	return *f;
}

void BM_ParticlesStepAndFill(benchmark::State &state) {
	ScreenNodesFixture &f = screen_fixture();
	for (auto _ : state) {
		f.particles->step(PARTICLE_STEP);
		f.particles->fill_buffer();
	}
	state.SetItemsProcessed(state.iterations() * SCREEN_PARTICLES);
}

// The floor: what a particle of the default settings needs, in plain structs.
struct PlainParticle {
	float xx, xy, yx, yy, ox, oy;
	float vx, vy;
	float r, g, b, a;
	float rotation, time;
};

void BM_ParticlesPlainLoop(benchmark::State &state) {
	std::vector<PlainParticle> ps(SCREEN_PARTICLES);
	for (int i = 0; i < SCREEN_PARTICLES; i++) {
		ps[i] = { 1, 0, 0, 1, 0, 0, float(i % 7), 1, 1, 1, 1, 1, 0, 0 };
	}
	std::vector<float> buffer(SCREEN_PARTICLES * 13);
	for (auto _ : state) {
		for (PlainParticle &p : ps) {
			p.time += PARTICLE_STEP;
			p.vy += 98.8f * PARTICLE_STEP;
			const float c = Math::cos(p.rotation), s = Math::sin(p.rotation);
			p.xx = c;
			p.xy = -s;
			p.yx = s;
			p.yy = c;
			p.ox += p.vx * PARTICLE_STEP;
			p.oy += p.vy * PARTICLE_STEP;
		}
		float *w = buffer.data();
		for (const PlainParticle &p : ps) {
			w[0] = p.xx;
			w[1] = p.yx;
			w[2] = 0;
			w[3] = p.ox;
			w[4] = p.xy;
			w[5] = p.yy;
			w[6] = 0;
			w[7] = p.oy;
			const uint8_t bytes[4] = { uint8_t(p.r * 255), uint8_t(p.g * 255), uint8_t(p.b * 255), uint8_t(p.a * 255) };
			memcpy(&w[8], bytes, 4);
			w[9] = 0;
			w[10] = p.time;
			w[11] = 0;
			w[12] = 0;
			w += 13;
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetItemsProcessed(state.iterations() * SCREEN_PARTICLES);
}

struct AgeOrder {
	const float *ages;
	bool operator()(int p_a, int p_b) const { return ages[p_a] < ages[p_b]; }
};

std::vector<float> particle_ages() {
	std::vector<float> ages(SCREEN_PARTICLES);
	for (int i = 0; i < SCREEN_PARTICLES; i++) {
		ages[i] = float((i * 7919) % SCREEN_PARTICLES) / SCREEN_PARTICLES;
	}
	return ages;
}

void BM_LifetimeSortEngine(benchmark::State &state) {
	const std::vector<float> ages = particle_ages();
	std::vector<int> order(SCREEN_PARTICLES);
	for (auto _ : state) {
		for (int i = 0; i < SCREEN_PARTICLES; i++) {
			order[i] = i;
		}
		SortArray<int, AgeOrder> sorter;
		sorter.compare.ages = ages.data();
		sorter.sort(order.data(), SCREEN_PARTICLES);
		benchmark::DoNotOptimize(order.data());
	}
}

void BM_LifetimeSortStd(benchmark::State &state) {
	const std::vector<float> ages = particle_ages();
	std::vector<int> order(SCREEN_PARTICLES);
	for (auto _ : state) {
		for (int i = 0; i < SCREEN_PARTICLES; i++) {
			order[i] = i;
		}
		std::sort(order.begin(), order.end(), AgeOrder{ ages.data() });
		benchmark::DoNotOptimize(order.data());
	}
}

void BM_CameraWithParallax(benchmark::State &state) {
	ScreenNodesFixture &f = screen_fixture();
	float x = 0;
	for (auto _ : state) {
		f.camera->set_position(Vector2(x, 0));
		f.camera->force_update_scroll();
		x += 1;
	}
}

void BM_CanvasTransformOnly(benchmark::State &state) {
	ScreenNodesFixture &f = screen_fixture();
	float x = 0;
	for (auto _ : state) {
		f.tree->get_root()->set_canvas_transform(Transform2D(0, Vector2(-x, 0)));
		x += 1;
	}
}

} // namespace

TANDU_BENCH_FLOOR(cpu_particles_2d_step_fill, BM_ParticlesStepAndFill, BM_ParticlesPlainLoop);
TANDU_BENCH_PEER(cpu_particles_2d_lifetime_sort, BM_LifetimeSortEngine, BM_LifetimeSortStd);
TANDU_BENCH_FLOOR(camera_2d_update_parallax, BM_CameraWithParallax, BM_CanvasTransformOnly);
