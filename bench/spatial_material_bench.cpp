// The standard 3D material against the server calls it makes.
// - flush: 1,000 materials sharing 10 keys all change key, and one flush
//   gives them their new shaders (keys, the shared table, 10 generated
//   texts, 10 shaders made and 10 freed), against the 10 direct
//   shader_set_code calls of the same texts with their creations and frees
//   (aim: within 1.2x). The server parses each text, as the real one does.
// - uniform: a colour setter against the bare material_set_param it makes
//   (aim: at most 1.2x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "scene/resources/spatial_material.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "support/recording_visual_server.h"

#include <vector>

namespace {

typedef SpatialMaterial SM;

// Parses shader code like a real server and keeps nothing else; logs no
// call, so a long run does not grow.
class MaterialBenchServer : public tandu_test::RecordingVisualServer {
	std::vector<RID> pool;
	size_t next = 0;

public:
	ShaderTypes *types = nullptr;
	int parsed = 0;

	RID shader_create() override {
		if (pool.empty()) {
			// Enough handles for every shader alive at once (20 at most).
			for (int i = 0; i < 64; i++) {
				pool.push_back(_make_rid());
			}
		}
		return pool[next++ % pool.size()];
	}
	void shader_set_code(RID p_shader, const String &p_code) override {
		ShaderLanguage sl;
		if (sl.compile(p_code, types->get_functions(DodazoRuzudu::SHADER_SPATIAL), types->get_modes(DodazoRuzudu::SHADER_SPATIAL), types->get_types()) == OK) {
			parsed++;
		}
	}
	void material_set_shader(RID p_material, RID p_shader) override {}
	void material_set_param(RID p_material, const StringName &p_name, const Variant &p_value) override {}
	void material_set_line_width(RID p_material, float p_width) override {}
	bool is_low_end() const override { return true; }
	void free(RID p_rid) override {}
};

MaterialBenchServer *bench_server() {
	static MaterialBenchServer *server = nullptr;
	bench_ensure_scene_types();
	if (!server || DodazoRuzudu::get_singleton() != server) {
		// Another case's server took the place: the old one is left, as
		// objects may still hold its handles.
		server = new MaterialBenchServer;
		server->types = ShaderTypes::get_singleton() ? ShaderTypes::get_singleton() : memnew(ShaderTypes);
	}
	return server;
}

const int MATERIALS = 1000;
const int KEYS = 10;

// The features that tell the ten groups apart.
const SM::Feature GROUP_FEATURES[KEYS] = { SM::FEATURE_TRANSPARENT, SM::FEATURE_EMISSION, SM::FEATURE_NORMAL_MAPPING, SM::FEATURE_RIM, SM::FEATURE_CLEARCOAT, SM::FEATURE_ANISOTROPY, SM::FEATURE_AMBIENT_OCCLUSION, SM::FEATURE_SUBSURACE_SCATTERING, SM::FEATURE_TRANSMISSION, SM::FEATURE_DETAIL };

void BM_SpatialMaterialFlushEngine(benchmark::State &state) {
	MaterialBenchServer *server = bench_server();
	std::vector<Ref<SM>> materials(MATERIALS);
	for (int i = 0; i < MATERIALS; i++) {
		materials[i].instance();
		materials[i]->set_feature(GROUP_FEATURES[i % KEYS], true);
	}
	SM::flush_changes();
	bool unshaded = false;
	for (auto _ : state) {
		// Every material changes key; the flush regenerates the ten.
		unshaded = !unshaded;
		for (Ref<SM> &m : materials) {
			m->set_flag(SM::FLAG_UNSHADED, unshaded);
		}
		SM::flush_changes();
	}
	benchmark::DoNotOptimize(server->parsed);
	state.SetItemsProcessed(state.iterations() * MATERIALS);
}

void BM_SpatialMaterialFlushPeer(benchmark::State &state) {
	MaterialBenchServer *server = bench_server();
	// The same ten texts, made once.
	String texts[2][KEYS];
	for (int u = 0; u < 2; u++) {
		for (int k = 0; k < KEYS; k++) {
			SM::MaterialKey key;
			key.key = (uint64_t(1) << (SM::MaterialKey::FEATURES + GROUP_FEATURES[k])) | (uint64_t(u) << (SM::MaterialKey::FLAGS + SM::FLAG_UNSHADED));
			texts[u][k] = SM::generate_shader_code(key, true);
		}
	}
	int u = 0;
	for (auto _ : state) {
		u = 1 - u;
		for (int k = 0; k < KEYS; k++) {
			const RID shader = server->shader_create();
			server->shader_set_code(shader, texts[u][k]);
			server->free(shader);
		}
	}
	benchmark::DoNotOptimize(server->parsed);
	state.SetItemsProcessed(state.iterations() * MATERIALS);
}

void BM_SpatialMaterialUniformEngine(benchmark::State &state) {
	bench_server();
	Ref<SM> material;
	material.instance();
	float v = 0;
	for (auto _ : state) {
		v += 0.001f;
		material->set_albedo(Color(v, 0.5, 0.25, 1));
	}
	benchmark::DoNotOptimize(material->get_albedo());
}

void BM_SpatialMaterialUniformPeer(benchmark::State &state) {
	MaterialBenchServer *server = bench_server();
	Ref<SM> material;
	material.instance();
	const RID rid = material->get_rid();
	const StringName name = "albedo";
	float v = 0;
	for (auto _ : state) {
		v += 0.001f;
		server->material_set_param(rid, name, Color(v, 0.5, 0.25, 1));
	}
	benchmark::DoNotOptimize(v);
}

} // namespace

TANDU_BENCH_PEER(spatial_material_flush, BM_SpatialMaterialFlushEngine, BM_SpatialMaterialFlushPeer);
TANDU_BENCH_PEER(spatial_material_uniform, BM_SpatialMaterialUniformEngine, BM_SpatialMaterialUniformPeer);
