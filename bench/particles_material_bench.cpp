// The particles material on the rendering server (recording back end):
// - flush_changes of 1,000 waiting materials that share 10 keys (each flush
//   moves them all to 10 keys no live material uses, so 10 program texts are
//   written and 10 shaders made and 10 freed), against the floor of those 10
//   texts written and handed to 10 new shaders directly (aim: within 1.2x);
// - a uniform setter against the bare material_set_param it makes (aim: at
//   most 1.2x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "scene/resources/particles_material.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <vector>

namespace {

const int FLUSHED_MATERIALS = 1000;
const int SHARED_KEYS = 10;

struct ParticlesMaterialFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	std::vector<Ref<ParticlesMaterial>> materials;
	bool rotated = false;

	ParticlesMaterialFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		// Nothing here reads the log, and a uniform set timed at idle makes
		// tens of millions of calls.
		backend.keep_calls = false;
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
		for (int i = 0; i < FLUSHED_MATERIALS; i++) {
			Ref<ParticlesMaterial> m;
			m.instance();
			// Ten keys: five shapes, with and without the plane.
			m->set_emission_shape(ParticlesMaterial::EmissionShape(i % 5));
			m->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, (i / 5) % 2);
			materials.push_back(m);
		}
		ParticlesMaterial::flush_changes();
	}

	// Every material to a key no live material has: the rotation flag flips.
	void queue_all() {
		rotated = !rotated;
		for (Ref<ParticlesMaterial> &m : materials) {
			m->set_flag(ParticlesMaterial::FLAG_ROTATE_Y, rotated);
		}
	}
};

ParticlesMaterialFixture &particles_material_fixture() {
	static ParticlesMaterialFixture *f = new ParticlesMaterialFixture;
	return *f;
}

void BM_ParticlesMaterialFlush(benchmark::State &state) {
	ParticlesMaterialFixture &f = particles_material_fixture();
	for (auto _ : state) {
		state.PauseTiming();
		f.queue_all();
		state.ResumeTiming();
		ParticlesMaterial::flush_changes();
	}
	state.SetItemsProcessed(state.iterations() * FLUSHED_MATERIALS);
}

void BM_ParticlesMaterialDirectShaders(benchmark::State &state) {
	ParticlesMaterialFixture &f = particles_material_fixture();
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// One material of each key writes the text a shared shader gets.
	std::vector<ParticlesMaterial *> representatives;
	for (int k = 0; k < SHARED_KEYS; k++) {
		representatives.push_back(f.materials[k].ptr());
	}
	for (auto _ : state) {
		for (ParticlesMaterial *m : representatives) {
			RID shader = vs->shader_create();
			vs->shader_set_code(shader, m->get_shader_code());
			vs->free(shader);
		}
	}
	state.SetItemsProcessed(state.iterations() * FLUSHED_MATERIALS);
}

void BM_ParticlesMaterialUniformSetter(benchmark::State &state) {
	ParticlesMaterialFixture &f = particles_material_fixture();
	ParticlesMaterial *m = f.materials[0].ptr();
	float spread = 0;
	for (auto _ : state) {
		m->set_spread(spread);
		spread += 0.5f;
	}
}

void BM_ParticlesMaterialBareParam(benchmark::State &state) {
	ParticlesMaterialFixture &f = particles_material_fixture();
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	const RID rid = f.materials[0]->get_rid();
	const StringName name = "spread";
	float spread = 0;
	for (auto _ : state) {
		vs->material_set_param(rid, name, spread);
		spread += 0.5f;
	}
}

} // namespace

TANDU_BENCH_FLOOR(particles_material_flush_1000_of_10_keys, BM_ParticlesMaterialFlush, BM_ParticlesMaterialDirectShaders);
TANDU_BENCH_FLOOR(particles_material_uniform_setter, BM_ParticlesMaterialUniformSetter, BM_ParticlesMaterialBareParam);
