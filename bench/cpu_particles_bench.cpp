// The 3D CPU particles' per-frame cost, on a tree over the rendering server
// (recording back end):
// - one step plus the buffer fill for 10,000 and 100,000 live particles of
//   the default settings (no curves), against the floor of a hand-written
//   array-of-structs loop doing the same step (gravity, the force tests with
//   their random draws, the angle, the hue rotation, the orthonormalised and
//   scaled basis, the move)
//   and writing the same 17 floats (aim: at most 2x);
// - apart: the same step with scale, hue and angular velocity curves against
//   the step without them, and the view-depth order (a sort of the indices
//   along a camera's axis) against the index order.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "scene/3d/camera.h"
#include "scene/3d/cpu_particles.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

const float CPU_PARTICLES_STEP = 1.0f / 60;

struct CpuParticlesFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	SceneTree *tree = nullptr;
	std::map<int, CPUParticles *> plain;
	std::map<int, CPUParticles *> curved;
	CPUParticles *sorted = nullptr;

	CpuParticlesFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
		tree = memnew(SceneTree);
		tree->init();
		Camera *camera = memnew(Camera);
		tree->get_root()->add_child(camera);
		camera->make_current();
		camera->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(0, 0, 10)));
		tree->idle(0);
	}

	// Every particle alive from the first step on, long lives so none is
	// emitted again while measured.
	CPUParticles *make(int p_amount) {
		CPUParticles *p = memnew(CPUParticles);
		p->set_amount(p_amount);
		p->set_explosiveness_ratio(1);
		p->set_lifetime(1000);
		tree->get_root()->add_child(p);
		p->set_process_internal(false);
		p->step(CPU_PARTICLES_STEP);
		return p;
	}
	CPUParticles *plain_set(int p_amount) {
		if (!plain.count(p_amount)) {
			plain[p_amount] = make(p_amount);
		}
		return plain[p_amount];
	}
	CPUParticles *curved_set(int p_amount) {
		if (!curved.count(p_amount)) {
			CPUParticles *p = make(p_amount);
			const CPUParticles::Parameter params[] = { CPUParticles::PARAM_SCALE, CPUParticles::PARAM_HUE_VARIATION, CPUParticles::PARAM_ANGULAR_VELOCITY };
			for (CPUParticles::Parameter param : params) {
				Ref<Curve> c;
				c.instance();
				c->add_point(Vector2(0, 0.5));
				c->add_point(Vector2(1, 1));
				p->set_param_curve(param, c);
			}
			curved[p_amount] = p;
		}
		return curved[p_amount];
	}
};

CpuParticlesFixture &cpu_particles_fixture() {
	static CpuParticlesFixture *f = new CpuParticlesFixture;
	return *f;
}

// The sizes are template arguments: the ratio table pairs cases by name.
template <int N>
void BM_CpuParticlesStepAndFill(benchmark::State &state) {
	CPUParticles *p = cpu_particles_fixture().plain_set(N);
	for (auto _ : state) {
		p->step(CPU_PARTICLES_STEP);
		p->fill_buffer();
	}
	state.SetItemsProcessed(state.iterations() * N);
}

// The floor: the default settings' step for a live particle, in plain structs.
struct PlainParticle3D {
	float basis[3][3];
	float origin[3];
	float velocity[3];
	float custom[4];
	float color[4];
	float time;
	float angle_rand, scale_rand, hue_rand;
	uint32_t seed;
};

inline void plain_normalize(float *v) {
	const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	if (l != 0) {
		v[0] /= l;
		v[1] /= l;
		v[2] /= l;
	}
}

// The minimal standard generator, as the step draws it.
inline float plain_rand(uint32_t &r_seed) {
	r_seed = r_seed == 0 ? 719435623u : uint32_t(uint64_t(r_seed) * 16807u % 2147483647u);
	return float(r_seed & 0xFFFF) / 65535.0f;
}

template <int N>
void BM_CpuParticlesPlainLoop(benchmark::State &state) {
	const int n = N;
	std::vector<PlainParticle3D> ps(n);
	for (int i = 0; i < n; i++) {
		PlainParticle3D &p = ps[i];
		memset(&p, 0, sizeof(p));
		p.basis[0][0] = p.basis[1][1] = p.basis[2][2] = 1;
		p.velocity[2] = 1;
		p.color[0] = p.color[1] = p.color[2] = p.color[3] = 1;
		p.seed = uint32_t(i) * 2654435761u;
	}
	std::vector<float> buffer(size_t(n) * 17);
	const float gravity[3] = { 0, -9.8f, 0 };
	const float gravity_n[3] = { 0, -1, 0 };
	const float lifetime = 1000;
	for (auto _ : state) {
		for (PlainParticle3D &p : ps) {
			const float dt = CPU_PARTICLES_STEP;
			p.time += dt;
			p.custom[1] = p.time / lifetime;
			// The force tests of the default set, which push by 0: the
			// linear push along the velocity, the radial one along the
			// offset, the tangential one about the gravity's axis, each
			// drawing its random factor when it applies.
			uint32_t seed = p.seed;
			float force[3] = { gravity[0], gravity[1], gravity[2] };
			float v[3] = { p.velocity[0], p.velocity[1], p.velocity[2] };
			if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 0) {
				const float r = plain_rand(seed);
				(void)r;
			}
			float diff[3] = { p.origin[0], p.origin[1], p.origin[2] };
			if (diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2] > 0) {
				const float r = plain_rand(seed);
				(void)r;
			}
			plain_normalize(diff);
			const float cr[3] = { diff[1] * gravity_n[2] - diff[2] * gravity_n[1], diff[2] * gravity_n[0] - diff[0] * gravity_n[2], diff[0] * gravity_n[1] - diff[1] * gravity_n[0] };
			if (cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2] > 0) {
				const float r = plain_rand(seed);
				(void)r;
			}
			for (int k = 0; k < 3; k++) {
				p.velocity[k] += force[k] * dt;
			}
			// Angle and animation phase with their draws, then the hue turn
			// (cos and sin), as the step has them.
			p.custom[0] = (0 + p.custom[1] * lifetime * 0 * (plain_rand(seed) * 2 - 1)) * p.angle_rand;
			p.custom[2] = p.custom[1] * 0 * plain_rand(seed);
			const float h = 0 * Math_TAU * (p.hue_rand * 2 - 1);
			const float c = std::cos(h), s = std::sin(h);
			const float r = 1, g = 1, b = 1;
			p.color[0] = r * (0.299f + 0.701f * c + 0.168f * s) + g * (0.299f - 0.299f * c - 0.328f * s) + b * (0.299f - 0.300f * c + 1.250f * s);
			p.color[1] = r * (0.587f - 0.587f * c + 0.330f * s) + g * (0.587f + 0.413f * c + 0.035f * s) + b * (0.587f - 0.588f * c - 1.050f * s);
			p.color[2] = r * (0.114f - 0.114f * c - 0.497f * s) + g * (0.114f - 0.114f * c + 0.292f * s) + b * (0.114f + 0.886f * c - 0.203f * s);
			// Orthonormalise the columns, scale by 1, move.
			float x[3] = { p.basis[0][0], p.basis[1][0], p.basis[2][0] };
			float y[3] = { p.basis[0][1], p.basis[1][1], p.basis[2][1] };
			float z[3] = { p.basis[0][2], p.basis[1][2], p.basis[2][2] };
			plain_normalize(x);
			const float xy = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
			for (int k = 0; k < 3; k++) {
				y[k] -= x[k] * xy;
			}
			plain_normalize(y);
			const float xz = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
			const float yz = y[0] * z[0] + y[1] * z[1] + y[2] * z[2];
			for (int k = 0; k < 3; k++) {
				z[k] -= x[k] * xz + y[k] * yz;
			}
			plain_normalize(z);
			for (int k = 0; k < 3; k++) {
				p.basis[k][0] = x[k];
				p.basis[k][1] = y[k];
				p.basis[k][2] = z[k];
				p.origin[k] += p.velocity[k] * dt;
			}
		}
		float *w = buffer.data();
		for (const PlainParticle3D &p : ps) {
			for (int row = 0; row < 3; row++) {
				w[row * 4 + 0] = p.basis[row][0];
				w[row * 4 + 1] = p.basis[row][1];
				w[row * 4 + 2] = p.basis[row][2];
				w[row * 4 + 3] = p.origin[row];
			}
			uint8_t bytes[4];
			for (int k = 0; k < 4; k++) {
				const float v = p.color[k] * 255.0f;
				bytes[k] = v >= 255.0f ? 255 : (v > 0.0f ? uint8_t(v) : 0);
			}
			memcpy(&w[12], bytes, 4);
			memcpy(&w[13], p.custom, sizeof(p.custom));
			w += 17;
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}

template <int N>
void BM_CpuParticlesWithCurves(benchmark::State &state) {
	CPUParticles *p = cpu_particles_fixture().curved_set(N);
	for (auto _ : state) {
		p->step(CPU_PARTICLES_STEP);
		p->fill_buffer();
	}
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void BM_CpuParticlesFillViewDepth(benchmark::State &state) {
	CpuParticlesFixture &f = cpu_particles_fixture();
	if (!f.sorted) {
		f.sorted = f.make(N);
		f.sorted->set_emission_shape(CPUParticles::EMISSION_SHAPE_BOX);
		f.sorted->set_emission_box_extents(Vector3(5, 5, 5));
		f.sorted->restart();
		f.sorted->step(CPU_PARTICLES_STEP);
		f.sorted->set_draw_order(CPUParticles::DRAW_ORDER_VIEW_DEPTH);
	}
	for (auto _ : state) {
		f.sorted->fill_buffer();
	}
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void BM_CpuParticlesFillIndexOrder(benchmark::State &state) {
	CPUParticles *p = cpu_particles_fixture().plain_set(N);
	for (auto _ : state) {
		p->fill_buffer();
	}
	state.SetItemsProcessed(state.iterations() * N);
}

} // namespace

TANDU_BENCH_FLOOR(cpu_particles_step_fill_10k, BM_CpuParticlesStepAndFill<10000>, BM_CpuParticlesPlainLoop<10000>);
TANDU_BENCH_FLOOR(cpu_particles_step_fill_100k, BM_CpuParticlesStepAndFill<100000>, BM_CpuParticlesPlainLoop<100000>);
TANDU_BENCH_PATHS(cpu_particles_curves_10k, BM_CpuParticlesWithCurves<10000>, BM_CpuParticlesStepAndFill<10000>);
TANDU_BENCH_PATHS(cpu_particles_view_depth_fill_10k, BM_CpuParticlesFillViewDepth<10000>, BM_CpuParticlesFillIndexOrder<10000>);
