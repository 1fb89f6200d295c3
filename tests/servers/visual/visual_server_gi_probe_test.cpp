#include "servers/visual/visual_server_scene.h"

#include "core/os/os.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "support/pool_records_scope.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <vector>

using tandu_test::RecordingBackend;
typedef DodazoRuzudu VS;
typedef DodazoRuzuduScene::InstanceGIProbeData GIProbe;

namespace {

// Baked GI probe data as the light baker writes it: a 16-word header, then
// 12 words a cell.
struct ProbeData {
	std::vector<uint32_t> words;

	ProbeData(int p_subdiv, int p_width, int p_height, int p_depth) {
		words.resize(16, 0);
		words[1] = p_subdiv;
		words[2] = p_width;
		words[3] = p_height;
		words[4] = p_depth;
	}
	// Appends a cell and answers its index.
	uint32_t add_cell(uint32_t p_albedo, uint32_t p_normal, uint32_t p_level, uint32_t p_emission = 0) {
		const uint32_t index = (words.size() - 16) / 12;
		for (int i = 0; i < 8; i++) {
			words.push_back(0xFFFFFFFF);
		}
		words.push_back(p_albedo);
		words.push_back(p_emission);
		words.push_back(p_normal);
		words.push_back((p_level << 16) | (255 << 8));
		words[5] = index + 1;
		return index;
	}
	void set_child(uint32_t p_cell, int p_octant, uint32_t p_child) { words[16 + p_cell * 12 + p_octant] = p_child; }
	PoolVector<int> pool() const {
		PoolVector<int> pool;
		EXPECT_EQ(pool.resize(words.size()), OK);
		PoolVector<int>::Write w = pool.write();
		for (size_t i = 0; i < words.size(); i++) {
			w[i] = int(words[i]);
		}
		return pool;
	}
};

// A white normal facing +z: (127, 127, 255) decodes to about (0, 0, 1).
const uint32_t FACING_UP = (127 << 16) | (127 << 8) | 255;
const uint32_t WHITE = 0xFFFFFF;

// A root over eight white leaves facing +z, in a 2x2x2 grid.
ProbeData cube_of_leaves() {
	ProbeData data(2, 2, 2, 2);
	const uint32_t root = data.add_cell(WHITE, FACING_UP, 0);
	for (int octant = 0; octant < 8; octant++) {
		data.set_child(root, octant, data.add_cell(WHITE, FACING_UP, 1));
	}
	return data;
}

class GIProbeTest : public tandu_test::RecordingServerTest {
protected:
	RID scenario;
	RID probe;
	RID probe_instance;
	RID light_instance;

	void SetUp() override {
		RecordingServerTest::SetUp();
		scenario = server->scenario_create();
	}

	void add_probe(const ProbeData &p_data, int p_dynamic_range = 2) {
		probe = server->gi_probe_create();
		backend.base_types[probe] = VS::INSTANCE_GI_PROBE;
		RecordingBackend::GIProbe &stored = backend.gi_probes[probe];
		stored.data = p_data.pool();
		stored.bounds = AABB(Vector3(), Vector3(2, 2, 2));
		stored.dynamic_range = p_dynamic_range;
		probe_instance = server->instance_create2(probe, scenario);
	}

	// A directional light shining along -z at full energy.
	void add_light() {
		const RID light = server->mesh_create();
		backend.base_types[light] = VS::INSTANCE_LIGHT;
		backend.directional_lights.insert(light);
		backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_ENERGY))] = 1;
		backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_INDIRECT_ENERGY))] = 1;
		light_instance = server->instance_create2(light, scenario);
	}

	// Draws frames until the probe's relit data is uploaded; the first
	// mipmap's bytes, or nothing after two seconds.
	std::vector<uint8_t> relit() {
		backend.gi_uploads.clear();
		const uint64_t until = OS::get_singleton()->get_ticks_msec() + 2000;
		while (OS::get_singleton()->get_ticks_msec() < until) {
			server->draw(false, 0);
			for (const RecordingBackend::GIUpload &upload : backend.gi_uploads) {
				if (upload.mipmap == 0) {
					return upload.bytes;
				}
			}
			OS::get_singleton()->delay_usec(200);
		}
		return {};
	}

	// The red byte of each texel of a 2x2x2 mipmap, lower layer first.
	static std::vector<int> reds(const std::vector<uint8_t> &p_bytes) {
		std::vector<int> result;
		for (size_t i = 0; i < p_bytes.size(); i += 4) {
			result.push_back(p_bytes[i]);
		}
		return result;
	}
};

TEST_F(GIProbeTest, LightReachesTheLeavesItSeesAndLeavesNoTraceWhenRemoved) {
	add_probe(cube_of_leaves());
	add_light();
	// Light 1,024 over a dynamic range of 2, a quarter kept: 128. The lower
	// leaves lie in the shadow of the upper ones.
	const std::vector<int> lit = { 0, 0, 0, 0, 128, 128, 128, 128 };
	EXPECT_EQ(reds(relit()), lit);
	const GIProbe *data = static_cast<GIProbe *>(DodazoRuzuduGlobals::scene->get_instance(probe_instance)->kind_data);
	// The root holds the average of its eight children.
	EXPECT_EQ(data->dynamic.local_data[0].energy[0], 512);
	// The coarser mipmap was uploaded too.
	ASSERT_EQ(backend.gi_uploads.size(), 2u);
	EXPECT_EQ(backend.gi_uploads[1].bytes, (std::vector<uint8_t>{ 64, 64, 64, 255 }));

	// Nothing changed: no new bake.
	backend.gi_uploads.clear();
	for (int i = 0; i < 3; i++) {
		server->draw(false, 0);
	}
	EXPECT_TRUE(backend.gi_uploads.empty());

	// Hiding the light takes out exactly what it added.
	server->instance_set_visible(light_instance, false);
	EXPECT_EQ(reds(relit()), std::vector<int>(8, 0));
	EXPECT_EQ(data->dynamic.local_data[0].energy[0], 0);
	server->instance_set_visible(light_instance, true);
	EXPECT_EQ(reds(relit()), lit);

	// Light from below reaches nothing: every leaf faces up.
	server->instance_set_transform(light_instance, Transform(Basis(Vector3(1, 0, 0), Math_PI), Vector3()));
	EXPECT_EQ(reds(relit()), std::vector<int>(8, 0));

	// A new propagation relights without any light change; with only four
	// children present the root then averages over those four.
	server->instance_set_transform(light_instance, Transform());
	EXPECT_EQ(reds(relit()), lit);
	server->free(probe_instance);
	ProbeData half(2, 2, 2, 2);
	const uint32_t root = half.add_cell(WHITE, FACING_UP, 0);
	for (int octant = 4; octant < 8; octant++) {
		half.set_child(root, octant, half.add_cell(WHITE, FACING_UP, 1));
	}
	add_probe(half);
	backend.gi_probes[probe].propagation = 0;
	relit();
	data = static_cast<GIProbe *>(DodazoRuzuduGlobals::scene->get_instance(probe_instance)->kind_data);
	EXPECT_EQ(data->dynamic.local_data[0].energy[0], 512);
	backend.gi_probes[probe].propagation = 1;
	relit();
	EXPECT_EQ(data->dynamic.local_data[0].energy[0], 1024);
}

TEST_F(GIProbeTest, BadBakedDataIsReportedOnceAndNeverWalked) {
	struct Case {
		const char *name;
		ProbeData data;
		const char *report;
	};
	ProbeData short_cells = cube_of_leaves();
	short_cells.words[5] = 20;
	ProbeData deep(17, 2, 2, 2);
	deep.add_cell(WHITE, FACING_UP, 0);
	ProbeData wide(2, 3, 2, 2);
	wide.add_cell(WHITE, FACING_UP, 0);
	// Sides its octree holds, but mipmaps past what an int counts in bytes.
	ProbeData huge(16, 32768, 32768, 32768);
	huge.add_cell(WHITE, FACING_UP, 0);
	ProbeData negative(16, -1, 2, 2);
	negative.add_cell(WHITE, FACING_UP, 0);
	const Case cases[] = {
		{ "more cells counted than given", short_cells, "GI probe data holds fewer cells than its header counts." },
		{ "an octree deeper than 16 levels", deep, "GI probe data has an octree depth outside 1 to 16." },
		{ "a grid wider than its octree", wide, "GI probe data has a grid size its octree cannot hold." },
		{ "a grid of 2^45 cells", huge, "GI probe data has a grid too large to light." },
		{ "a side of -1", negative, "GI probe data has a grid size its octree cannot hold." },
	};
	add_light();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(add_probe(c.data); server->draw(false, 0), c.report);
		EXPECT_NO_REPORT(server->draw(false, 0));
		server->free(probe_instance);
	}

	// Children past the cells or pointing back up the tree are cut, so the
	// walks end; the leaves that remain are lit as usual.
	ProbeData looped = cube_of_leaves();
	looped.set_child(0, 0, 0);
	looped.set_child(0, 1, 4000);
	add_probe(looped);
	const std::vector<int> lit = { 0, 0, 0, 0, 128, 128, 128, 128 };
	EXPECT_EQ(reds(relit()), lit);
}

TEST_F(GIProbeTest, CompressedProbesFillTheirBlocks) {
	// 4x4x4 leaves under two levels: one block per layer in the first
	// mipmap, where a side of 4 ends the chain.
	ProbeData data(3, 4, 4, 4);
	const uint32_t root = data.add_cell(WHITE, FACING_UP, 0);
	for (int octant = 0; octant < 8; octant++) {
		const uint32_t middle = data.add_cell(WHITE, FACING_UP, 1);
		data.set_child(root, octant, middle);
		for (int leaf = 0; leaf < 8; leaf++) {
			data.set_child(middle, leaf, data.add_cell(WHITE, FACING_UP, 2));
		}
	}
	add_probe(data, 1);
	backend.gi_probes[probe].compressed = true;
	add_light();
	const std::vector<uint8_t> bytes = relit();
	// Four blocks of 16 bytes: the alpha half full, then the colours.
	ASSERT_EQ(bytes.size(), 64u);
	for (int block = 0; block < 4; block++) {
		SCOPED_TRACE(block);
		EXPECT_EQ(bytes[block * 16 + 0], 255);
		EXPECT_EQ(bytes[block * 16 + 1], 255);
		const uint16_t c0 = bytes[block * 16 + 8] | (bytes[block * 16 + 9] << 8);
		// Only the top layer is lit, at full energy: white.
		EXPECT_EQ(c0, block == 3 ? 0xFFFF : 0);
	}
}

// Set-up takes a copy of the baked data (the storage keeps its own) and a
// mipmap a level: without memory for any of them, however far it got, the
// probe is refused whole, with nothing set up for a bake to write into.
TEST(GIProbeSetUp, WithoutMemoryForItsCopyOrAMipmapNothingIsSetUp) {
	const PoolVector<int> stored = cube_of_leaves().pool();
	// The copy, then the 2x2x2 and the 1x1x1 mipmap.
	for (uint32_t left : { 0u, 1u, 2u }) {
		SCOPED_TRACE(left);
		GIProbe probe;
		const char *fault = nullptr;
		{
			tandu_test::PoolRecordsScope records(left);
			tandu_test::ReportCapture capture;
			fault = DodazoRuzuduScene::set_up_gi_probe_cells(&probe, stored, RasterizerStorage::GI_PROBE_UNCOMPRESSED);
		}
		ASSERT_NE(fault, nullptr);
		EXPECT_STREQ(fault, "GI probe data cannot be set up: there is no memory for its cells and mipmaps.");
		EXPECT_EQ(probe.dynamic.light_data.size(), 0);
		EXPECT_EQ(probe.dynamic.local_data.size(), 0);
		EXPECT_EQ(probe.dynamic.mipmaps_3d.size(), 0);
	}
	GIProbe probe;
	{
		tandu_test::PoolRecordsScope records(3);
		EXPECT_EQ(DodazoRuzuduScene::set_up_gi_probe_cells(&probe, stored, RasterizerStorage::GI_PROBE_UNCOMPRESSED), nullptr);
	}
	ASSERT_EQ(probe.dynamic.mipmaps_3d.size(), 2);
	EXPECT_EQ(probe.dynamic.mipmaps_3d[0].size(), 2 * 2 * 2 * 4);
	EXPECT_EQ(probe.dynamic.mipmaps_3d[1].size(), 4);
	DodazoRuzuduScene::bake_gi_probe(&probe);
}

} // namespace
