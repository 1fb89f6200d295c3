// GI probes of the scene server: the set-up of a probe's lighting state from
// its baked octree, the per-frame check of the lights that reach it, the
// bake thread, and the relighting of its cells into 3D mipmaps.

#include "servers/visual/visual_server_scene.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "servers/visual/visual_server_globals.h"

#include <cmath>
#include <cstdint>

// Relights probes step by step: a listed probe moves from GI_STAGE_CHECK, where its lights are
// compared with those of the last bake, to GI_STAGE_LIGHTING, where bake_gi_probe works on it, to
// GI_STAGE_UPLOADING, where its mipmaps go to the storage, and back. Set-up has to come first, as
// it fills the cell positions, level lists and mipmaps that the bake indexes. Leaf energies in
// local_data persist between bakes and light_cache records which lights they contain, so a bake
// only takes out and adds the lights that differ. The field updating_stage tells the scene and the
// bake thread whose turn it is; the mutex guards just the queue.
typedef DodazoRuzuduScene::InstanceGIProbeData GIProbe;

// The baked data: a header of 16 words, then cells of 12 words.
static const int GI_HEADER_WORDS = 16;
static const int GI_CELL_WORDS = 12;
// Marks an empty octant in a cell's child words, and is also what the leaf search and the march
// return when they find nothing. It cannot clash with a real index, since the cell count is
// bounded by an int number of words.
static const uint32_t GI_NO_CHILD = 0xFFFFFFFF;
// Deepest octree a probe can have: cell positions are 16-bit.
static const int GI_MAX_SUBDIV = 16;
// Largest leaf grid set up; its first mipmap takes four bytes a cell.
static const uint64_t GI_MAX_GRID_CELLS = uint64_t(1) << 27;
static const int GI_MIPMAP_TEXEL_BYTES = 4;
// At the limit the first mipmap takes 2^27 * 4 = 536,870,912 bytes, well below the int maximum of
// 2,147,483,647. Raising either constant has to keep this true, because the mipmap size is cast to
// int.
static_assert(GI_MAX_GRID_CELLS * GI_MIPMAP_TEXEL_BYTES <= uint64_t(INT32_MAX), "a mipmap's bytes are counted in an int");
static const char *const GI_NO_MEMORY = "GI probe data cannot be set up: there is no memory for its cells and mipmaps.";

// Word indices into the header. Width, height and depth must stay consecutive, as the validation
// loops from the first to the last of them.
enum {
	GI_HEADER_CELL_SUBDIV = 1,
	GI_HEADER_WIDTH = 2,
	GI_HEADER_HEIGHT = 3,
	GI_HEADER_DEPTH = 4,
	GI_HEADER_CELL_COUNT = 5,
};

// Word indices within a cell. Words 0 to 7 hold the child indices, one per octant, so these begin
// at 8.
enum {
	GI_CELL_ALBEDO = 8,
	GI_CELL_EMISSION = 9,
	GI_CELL_NORMAL = 10,
	GI_CELL_LEVEL_ALPHA = 11,
};

// Energies are fixed point: 1,024 is full intensity.
static const float GI_ENERGY_SCALE = 1024;

static int _gi_cell_count(const uint32_t *p_header) {
	return int(p_header[GI_HEADER_CELL_COUNT]);
}

// Why the baked data cannot be set up, or null when it can.
static const char *_gi_probe_data_fault(const uint32_t *p_data, int p_words) {
	if (p_words < GI_HEADER_WORDS) {
		return "GI probe data is shorter than its header.";
	}
	const uint32_t subdiv = p_data[GI_HEADER_CELL_SUBDIV];
	if (subdiv < 1 || subdiv > uint32_t(GI_MAX_SUBDIV)) {
		return "GI probe data has an octree depth outside 1 to 16.";
	}
	// Leaves lie at level subdiv - 1, so the octree spans 2^(subdiv - 1) cells a side. The
	// deepest, 16, gives 32,768 and a highest position of 32,767, which fits 16 bits.
	const uint32_t side = uint32_t(1) << (subdiv - 1);
	uint64_t cells = 1;
	for (int i = GI_HEADER_WIDTH; i <= GI_HEADER_DEPTH; i++) {
		if (p_data[i] < 1 || p_data[i] > side) {
			return "GI probe data has a grid size its octree cannot hold.";
		}
		// Multiplied in 64 bits: three sides of 32,768 make 2^45, which would wrap in 32 bits and
		// slip past the limit below.
		cells *= p_data[i];
	}
	if (cells > GI_MAX_GRID_CELLS) {
		return "GI probe data has a grid too large to light.";
	}
	const uint32_t count = p_data[GI_HEADER_CELL_COUNT];
	// The division drops a partial last cell: 40 words leave 24 after the header, room for 2
	// cells. A count of 0 is refused as well, because the walk starts at cell 0 without asking
	// whether it exists.
	if (count < 1 || count > uint32_t((p_words - GI_HEADER_WORDS) / GI_CELL_WORDS)) {
		return "GI probe data holds fewer cells than its header counts.";
	}
	return nullptr;
}

// Walks the octree depth first from p_idx, giving each cell it reaches a starting energy, a
// position and a place in its level's list. p_x, p_y and p_z are the cell's lowest corner in leaf
// units, whatever its level. Leaves start from their emission and inner cells from 0, to be filled
// by the downscale. The recursion goes no deeper than the octree depth, at most 16.
void DodazoRuzuduScene::_gi_probe_fill_local_data(int p_idx, int p_level, int p_x, int p_y, int p_z, const uint32_t *p_cells, const uint32_t *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_level_cell_lists, Vector<bool> &r_visited) {
	const int cell_subdiv = p_header[GI_HEADER_CELL_SUBDIV];
	const uint32_t *cell = &p_cells[p_idx * GI_CELL_WORDS];
	InstanceGIProbeData::LocalData &local = p_local_data[p_idx];
	// Marked before the descent, so a child word that names this cell or one of its ancestors
	// counts as already reached and is cut, which keeps loops out of the tree.
	r_visited.ptrw()[p_idx] = true;

	if (p_level == cell_subdiv - 1) {
		const uint32_t emission = cell[GI_CELL_EMISSION];
		// Emission packs red, green and blue from the top byte down, with an intensity in the low
		// byte that maps 0..255 to 0..8. Red 128 at intensity 255 gives 8 * 128 / 255 * 1024 =
		// 4112; the largest result is 8192, so 16 bits are enough.
		const float intensity = float(emission & 0xFF) / 255.0 * 8.0;
		local.energy[0] = uint16_t(int(intensity * float((emission >> 24) & 0xFF) / 255.0 * GI_ENERGY_SCALE));
		local.energy[1] = uint16_t(int(intensity * float((emission >> 16) & 0xFF) / 255.0 * GI_ENERGY_SCALE));
		local.energy[2] = uint16_t(int(intensity * float((emission >> 8) & 0xFF) / 255.0 * GI_ENERGY_SCALE));
	} else {
		local.energy[0] = local.energy[1] = local.energy[2] = 0;
		// Half the side of this cell in leaf units, the offset of its upper octants. With a depth
		// of 5 the root spans 16 leaves and half is 8; at level 3 it is 1. Bits 1, 2 and 4 of the
		// child index stand for x, y and z, and _gi_bake_find_cell relies on the same order.
		const int half = (1 << (cell_subdiv - 1)) >> (p_level + 1);
		for (int i = 0; i < 8; i++) {
			uint32_t child = cell[i];
			if (child == GI_NO_CHILD) {
				continue;
			}
			// The data comes from a file: a child past the cells, or one
			// reached a second time (which would make the walks below visit
			// it again and again), is cut from the tree.
			if (child >= uint32_t(_gi_cell_count(p_header)) || r_visited[child]) {
				const_cast<uint32_t *>(cell)[i] = GI_NO_CHILD;
				continue;
			}
			_gi_probe_fill_local_data(child, p_level + 1, p_x + ((i & 1) ? half : 0), p_y + ((i & 2) ? half : 0), p_z + ((i & 4) ? half : 0), p_cells, p_header, p_local_data, p_level_cell_lists, r_visited);
		}
	}

	// Turns leaf units into units of this cell's own level, which are also texel coordinates in
	// the matching mipmap. With a depth of 5, a level 2 cell at leaf x 12 is shifted by 2 and gets
	// position 3.
	const int shift = cell_subdiv - p_level - 1;
	local.position[0] = p_x >> shift;
	local.position[1] = p_y >> shift;
	local.position[2] = p_z >> shift;
	p_level_cell_lists[p_level].push_back(p_idx);
}

// Leaves a probe whose set-up found no memory with nothing set up: the
// same as data refused.
static const char *_gi_probe_no_memory(GIProbe *p_probe) {
	GIProbe::Dynamic &dynamic = p_probe->dynamic;
	dynamic.light_data = PoolVector<int>();
	dynamic.local_data.clear();
	dynamic.level_cell_lists.clear();
	dynamic.mipmaps_3d.clear();
	dynamic.mipmaps_s3tc.clear();
	return GI_NO_MEMORY;
}

// Builds all the CPU-side state of a probe from baked data: positions, level lists, empty mipmaps
// and, for S3TC, the block lists with their fixed alpha. Returns null on success or a message on
// failure, in which case light_data is left empty. It makes no storage calls; the GPU side is left
// to _setup_gi_probe.
const char *DodazoRuzuduScene::set_up_gi_probe_cells(InstanceGIProbeData *p_probe, const PoolVector<int> &p_data, RasterizerStorage::GIProbeCompression p_compression) {
	InstanceGIProbeData::Dynamic &dynamic = p_probe->dynamic;
	dynamic.light_data = p_data;
	const char *fault = nullptr;
	{
		// This read access ends with the block, before the data is dropped or opened for writing.
		PoolVector<int>::Read r = dynamic.light_data.read();
		fault = _gi_probe_data_fault(reinterpret_cast<const uint32_t *>(r.ptr()), dynamic.light_data.size());
	}
	if (fault) {
		dynamic.light_data = PoolVector<int>();
		return fault;
	}
	// A copy of the storage's data: the fill cuts bad children out of it.
	PoolVector<int>::Write data = dynamic.light_data.write();
	uint32_t *header = reinterpret_cast<uint32_t *>(data.ptr());
	if (!header) {
		return _gi_probe_no_memory(p_probe);
	}
	uint32_t *cells = header + GI_HEADER_WORDS;
	const int cell_count = _gi_cell_count(header);
	const int cell_subdiv = header[GI_HEADER_CELL_SUBDIV];

	dynamic.level_cell_lists.clear();
	Vector<bool> visited;
	if (dynamic.local_data.resize(cell_count) != OK || dynamic.level_cell_lists.resize(cell_subdiv) != OK || visited.resize(cell_count) != OK) {
		return _gi_probe_no_memory(p_probe);
	}
	// False must mean "not reached from the root": the fill uses it to detect second visits, and
	// the block pass below to skip cells whose local_data was never filled.
	for (int i = 0; i < cell_count; i++) {
		visited.ptrw()[i] = false;
	}
	_gi_probe_fill_local_data(0, 0, 0, 0, 0, cells, header, dynamic.local_data.ptrw(), dynamic.level_cell_lists.ptrw(), visited);
	// Mended: the cells were just filled with emission only, so every light
	// is added again by the next bake rather than taken for unchanged.
	dynamic.light_cache.clear();

	const int width = header[GI_HEADER_WIDTH];
	const int height = header[GI_HEADER_HEIGHT];
	const int depth = header[GI_HEADER_DEPTH];
	dynamic.compression = p_compression;
	dynamic.mipmaps_3d.clear();
	dynamic.grid_size[0] = width;
	dynamic.grid_size[1] = height;
	dynamic.grid_size[2] = depth;

	// Compressed mipmaps end at 4 texels a side, a block.
	const int limit = dynamic.compression == RasterizerStorage::GI_PROBE_S3TC ? 4 : 1;
	// S3TC packs 16 texels into 16 bytes, one byte a texel, so the four bytes a texel are divided
	// by 4. Uncompressed mipmaps divide by 1.
	const int divisor = limit;
	for (int i = 0; i < cell_subdiv; i++) {
		const int x = width >> i;
		const int y = height >> i;
		const int z = depth >> i;
		// The grid is bounded above, so the bytes fit an int; new bytes are 0.
		PoolVector<uint8_t> mipmap;
		if (mipmap.resize(int(int64_t(x) * y * z * GI_MIPMAP_TEXEL_BYTES / divisor)) != OK || dynamic.mipmaps_3d.push_back(mipmap)) {
			return _gi_probe_no_memory(p_probe);
		}
		if (x <= limit || y <= limit || z <= limit) {
			break;
		}
	}

	dynamic.mipmaps_s3tc.clear();
	if (dynamic.compression != RasterizerStorage::GI_PROBE_S3TC) {
		return nullptr;
	}
	// Which cells each 4x4 block of each mipmap draws, by block index.
	Vector<Map<uint32_t, InstanceGIProbeData::CompBlockS3TC>> blocks;
	if (blocks.resize(dynamic.mipmaps_3d.size()) != OK) {
		return _gi_probe_no_memory(p_probe);
	}
	for (int c = 0; c < cell_count; c++) {
		if (!visited[c]) {
			continue;
		}
		const int level = cells[c * GI_CELL_WORDS + GI_CELL_LEVEL_ALPHA] >> 16;
		// Levels count down from the root while mipmaps count up from the leaves: with a depth of
		// 7, level 6 is mipmap 0. Levels near the root may have no mipmap, as the chain can stop
		// early.
		const int mipmap = cell_subdiv - 1 - level;
		if (mipmap < 0 || mipmap >= dynamic.mipmaps_3d.size()) {
			continue;
		}
		const InstanceGIProbeData::LocalData &local = dynamic.local_data[c];
		const uint32_t block_x = local.position[0] / 4;
		const uint32_t block_y = local.position[1] / 4;
		const uint32_t block_z = local.position[2];
		const uint32_t blocks_wide = (width >> mipmap) / 4;
		const uint32_t blocks_high = (height >> mipmap) / 4;
		// Blocks are numbered by x, then y, then z slice; they are flat, 4x4x1. The bake
		// multiplies this number by 16 to find the block's bytes, so the bounds test below is what
		// keeps its writes within the mipmap.
		const uint32_t key = block_z * blocks_wide * blocks_high + block_y * blocks_wide + block_x;
		// A cell outside the grid would write past the mipmap.
		if (block_x >= blocks_wide || block_y >= blocks_high || (uint64_t(key) + 1) * 16 > uint64_t(dynamic.mipmaps_3d[mipmap].size())) {
			continue;
		}
		Map<uint32_t, InstanceGIProbeData::CompBlockS3TC> &map = blocks.ptrw()[mipmap];
		if (!map.has(key)) {
			InstanceGIProbeData::CompBlockS3TC block;
			block.offset = key;
			map[key] = block;
		}
		InstanceGIProbeData::CompBlockS3TC &k = map[key];
		// A 4x4 block has room for 16 sources, so further ones are ignored rather than written
		// past the array.
		CONTINUE_IF(k.source_count == 16);
		k.sources[k.source_count++] = c;
	}

	for (int m = 0; m < blocks.size(); m++) {
		Vector<InstanceGIProbeData::CompBlockS3TC> list;
		for (Map<uint32_t, InstanceGIProbeData::CompBlockS3TC>::Element *E = blocks[m].front(); E; E = E->next()) {
			InstanceGIProbeData::CompBlockS3TC k = E->get();
			// The alpha half of the block never changes: occupancy only.
			uint32_t min_alpha = k.source_count == 16 ? 100000 : 0;
			uint32_t max_alpha = 0;
			uint32_t grid[16] = {};
			for (uint32_t j = 0; j < k.source_count; j++) {
				const uint32_t alpha = (cells[k.sources[j] * GI_CELL_WORDS + GI_CELL_LEVEL_ALPHA] >> 8) & 0xFF;
				min_alpha = MIN(min_alpha, alpha);
				max_alpha = MAX(max_alpha, alpha);
				const InstanceGIProbeData::LocalData &local = dynamic.local_data[k.sources[j]];
				grid[(local.position[1] % 4) * 4 + (local.position[0] % 4)] = alpha;
			}
			// The larger value goes first, which in S3TC selects the mode with six values
			// interpolated between the ends. When both are equal, the zero indices below make
			// every texel take alpha[0].
			k.alpha[0] = max_alpha;
			k.alpha[1] = min_alpha;
			uint64_t alpha_block = 0;
			if (max_alpha != min_alpha) {
				for (int y = 0; y < 4; y++) {
					for (int x = 0; x < 4; x++) {
						const int index = y * 4 + x;
						int a = int(grid[index]) - int(min_alpha);
						// Scales the alpha to 0..7, then reorders it to the format: index 0 is the
						// maximum, 1 the minimum, and 2 to 7 run from near the maximum to near the
						// minimum. With ends 255 and 0, alpha 128 rounds to 4, flips to 3 and
						// becomes index 4; alpha 0 flips to 7 and becomes index 1.
						a = int(float(a) * 7.0 / float(int(max_alpha) - int(min_alpha)) + 0.5);
						a = MIN(a, 7);
						a = 7 - a;
						if (a == 7) {
							a = 1;
						} else if (a != 0) {
							a = a + 1;
						}
						alpha_block |= uint64_t(a & 7) << (index * 3);
					}
				}
			}
			// The sixteen 3-bit indices make 48 bits, stored in six bytes from the lowest up.
			for (int b = 0; b < 6; b++) {
				k.alpha[2 + b] = (alpha_block >> (b * 8)) & 0xFF;
			}
			list.push_back(k);
		}
		dynamic.mipmaps_s3tc.push_back(list);
	}
	return nullptr;
}

// Rebuilds the probe's CPU state through set_up_gi_probe_cells, then creates the storage texture
// for it and gives the renderer instance its data, transform and bounds. The texture comes after
// the cells because it needs the grid size and compression they set.
void DodazoRuzuduScene::_setup_gi_probe(Instance *p_instance) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_instance->kind_data);
	InstanceGIProbeData::Dynamic &dynamic = probe->dynamic;

	if (dynamic.probe_data.is_valid()) {
		storage->free(dynamic.probe_data);
		dynamic.probe_data = RID();
	}

	const PoolVector<int> data = storage->gi_probe_get_dynamic_data(p_instance->base);
	if (data.size() == 0) {
		dynamic.light_data = PoolVector<int>();
		return;
	}
	const RasterizerStorage::GIProbeCompression compression = storage->gi_probe_is_compressed(p_instance->base) ? storage->gi_probe_get_dynamic_data_get_preferred_compression() : RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	const char *fault = set_up_gi_probe_cells(probe, data, compression);
	if (fault) {
		// Reported once per version of the data: it is not set up again
		// until the probe's data changes.
		REPORT_ERROR(fault);
		dynamic.enabled = false;
		probe->invalid = false;
		probe->base_version = storage->gi_probe_get_version(p_instance->base);
		return;
	}
	dynamic.probe_data = storage->gi_probe_dynamic_data_create(dynamic.grid_size[0], dynamic.grid_size[1], dynamic.grid_size[2], dynamic.compression);
	dynamic.bake_dynamic_range = storage->gi_probe_get_dynamic_range(p_instance->base);
	dynamic.propagate = storage->gi_probe_get_propagation(p_instance->base);

	dynamic.updating_stage = GI_STAGE_CHECK;
	probe->invalid = false;
	dynamic.enabled = true;

	const Transform cell_to_xform = storage->gi_probe_get_to_cell_xform(p_instance->base);
	// Takes world space to the probe's own space and then to cells. _check_gi_probe applies it to
	// each light, so the bake works wholly in cell units. It reflects the probe's transform at the
	// time of this set-up.
	dynamic.light_to_cell_xform = cell_to_xform * p_instance->transform.affine_inverse();
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;
	scene_render->gi_probe_instance_set_light_data(probe->probe_instance, p_instance->base, dynamic.probe_data);
	scene_render->gi_probe_instance_set_transform_to_data(probe->probe_instance, dynamic.light_to_cell_xform);
	// Bounds are passed in cells: a size of 8 with cells of 0.25 becomes 32.
	scene_render->gi_probe_instance_set_bounds(probe->probe_instance, storage->gi_probe_get_bounds(p_instance->base).size / storage->gi_probe_get_cell_size(p_instance->base));
	probe->base_version = storage->gi_probe_get_version(p_instance->base);

}

// Snapshots every light that may reach the probe into light_cache_changes and returns whether the
// set differs from the last bake. The new map holds all current lights, not just the changed ones;
// bake_gi_probe works out the differences by comparing both maps.
bool DodazoRuzuduScene::_check_gi_probe(Instance *p_gi_probe) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_gi_probe->kind_data);
	InstanceGIProbeData::Dynamic &dynamic = probe->dynamic;
	dynamic.light_cache_changes.clear();
	bool all_equal = true;

	auto cache_light = [&](Instance *p_light) {
		InstanceGIProbeData::LightCache lc;
		lc.type = storage->light_get_type(p_light->base);
		lc.color = storage->light_get_color(p_light->base);
		lc.energy = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_ENERGY) * storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_INDIRECT_ENERGY);
		lc.radius = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_RANGE);
		lc.attenuation = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_ATTENUATION);
		lc.spot_angle = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE);
		lc.spot_attenuation = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_SPOT_ATTENUATION);
		// Kept in cell space, so the bake needs nothing from the scene and a light that moved
		// relative to the probe compares as different.
		lc.transform = dynamic.light_to_cell_xform * p_light->transform;
		lc.visible = p_light->visible;
		const Map<RID, InstanceGIProbeData::LightCache>::Element *E = dynamic.light_cache.find(p_light->self);
		if (!E || E->get() != lc) {
			all_equal = false;
		}
		dynamic.light_cache_changes[p_light->self] = lc;
	};

	if (p_gi_probe->scenario) {
		for (List<Instance *>::Element *E = p_gi_probe->scenario->directional_lights.front(); E; E = E->next()) {
			cache_light(E->get());
		}
	}
	for (Set<Instance *>::Element *E = probe->lights.front(); E; E = E->next()) {
		cache_light(E->get());
	}
	// The size comparison catches lights that went away: if two lights remain unchanged out of
	// three cached, all_equal stays true but 2 differs from 3.
	return !all_equal || dynamic.light_cache_changes.size() != dynamic.light_cache.size();
}

void DodazoRuzuduScene::_render_gi_probes() {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	SelfList<InstanceGIProbeData> *item = gi_probe_update_list.first();
	while (item) {
		SelfList<InstanceGIProbeData> *next = item->next();
		InstanceGIProbeData *probe = item->self();
		Instance *owner = probe->owner;
		InstanceGIProbeData::Dynamic &dynamic = probe->dynamic;

		bool force = false;
		// A changed data version waits for GI_STAGE_CHECK, so that such a rebuild does not replace
		// the cells during a bake or before an upload.
		if (probe->invalid || (dynamic.updating_stage == GI_STAGE_CHECK && probe->base_version != storage->gi_probe_get_version(owner->base))) {
			_setup_gi_probe(owner);
			force = true;
		}
		const float propagate = storage->gi_probe_get_propagation(owner->base);
		if (dynamic.propagate != propagate) {
			dynamic.propagate = propagate;
			force = true;
		}

		if (!probe->invalid && dynamic.enabled) {
			switch (dynamic.updating_stage) {
				case GI_STAGE_CHECK: {
					if (_check_gi_probe(owner) || force) {
						// The bake reads this copy, since propagate can be given a new value by a
						// later call while the bake runs.
						dynamic.bake_propagate = dynamic.propagate;
						// Set before the probe is queued. Once it is in the list the thread may
						// finish at any moment, and setting the stage afterwards could overwrite
						// GI_STAGE_UPLOADING and leave the probe stuck.
						dynamic.updating_stage = GI_STAGE_LIGHTING;
						if (probe_bake_thread) {
							probe_bake_mutex->lock();
							probe_bake_list.push_back(probe);
							probe_bake_mutex->unlock();
							probe_bake_sem->post();
						} else {
							// Without a thread the relighting runs here.
							bake_gi_probe(probe);
						}
					}
				} break;
				case GI_STAGE_LIGHTING: {
					// The bake thread owns the probe.
				} break;
				case GI_STAGE_UPLOADING: {
					for (int i = 0; i < dynamic.mipmaps_3d.size(); i++) {
						PoolVector<uint8_t>::Read r = dynamic.mipmaps_3d[i].read();
						// Each mipmap is sent whole, from slice 0 through its full depth, which
						// halves with every mipmap.
						storage->gi_probe_dynamic_data_update(dynamic.probe_data, 0, dynamic.grid_size[2] >> i, i, r.ptr());
					}
					dynamic.updating_stage = GI_STAGE_CHECK;
				} break;
			}
		}
		item = next;
	}
}

// Returns once the bake thread has no more work on this probe, either by unqueuing it or by
// waiting out its bake. The thread pops probes under the same mutex, so a probe missing from the
// list is either being baked, with its stage still GI_STAGE_LIGHTING, or not in a bake at all, and
// then the loop ends at once.
void DodazoRuzuduScene::_gi_probe_wait_for_bake(InstanceGIProbeData *p_probe) {
	if (!probe_bake_thread) {
		return;
	}
	probe_bake_mutex->lock();
	const bool queued = probe_bake_list.erase(p_probe);
	probe_bake_mutex->unlock();
	// Nothing is lost by dropping the bake: light_cache still describes the previous one, so the
	// next check finds the same differences and queues the probe again.
	if (queued) {
		// Taken off the queue before its bake began.
		p_probe->dynamic.updating_stage = GI_STAGE_CHECK;
		return;
	}
	while (p_probe->dynamic.updating_stage == GI_STAGE_LIGHTING) {
		OS::get_singleton()->delay_usec(1);
	}
}

void DodazoRuzuduScene::_gi_probe_bake_threads(void *p_self) {
	static_cast<DodazoRuzuduScene *>(p_self)->_gi_probe_bake_thread();
}

void DodazoRuzuduScene::_gi_probe_bake_thread() {
	while (true) {
		probe_bake_sem->wait();
		// The exit flag is read only after a wake-up, so stopping the thread takes a post as well
		// as the flag. Probes still queued at that point are not baked.
		if (probe_bake_thread_exit) {
			break;
		}
		InstanceGIProbeData *to_bake = nullptr;
		probe_bake_mutex->lock();
		// The list can be empty after a wake-up, because _gi_probe_wait_for_bake takes probes off
		// without taking back their post.
		if (!probe_bake_list.empty()) {
			to_bake = probe_bake_list.front()->get();
			probe_bake_list.pop_front();
		}
		probe_bake_mutex->unlock();
		if (to_bake) {
			// Runs outside the mutex, so the scene can queue other probes during a long bake.
			bake_gi_probe(to_bake);
		}
	}
}

// The relighting.

// The leaf holding a point of the leaf grid, or GI_NO_CHILD.
static uint32_t _gi_bake_find_cell(const uint32_t *p_cells, int p_x, int p_y, int p_z, int p_cell_subdiv) {
	const int size = 1 << (p_cell_subdiv - 1);
	if (p_x < 0 || p_x >= size || p_y < 0 || p_y >= size || p_z < 0 || p_z >= size) {
		return GI_NO_CHILD;
	}
	uint32_t cell = 0;
	int origin[3] = {};
	int half = size / 2;
	const int point[3] = { p_x, p_y, p_z };
	for (int level = 0; level < p_cell_subdiv - 1; level++) {
		int child = 0;
		for (int a = 0; a < 3; a++) {
			if (point[a] >= origin[a] + half) {
				child |= 1 << a;
				origin[a] += half;
			}
		}
		// Children were checked when the probe was set up.
		cell = p_cells[cell * GI_CELL_WORDS + child];
		if (cell == GI_NO_CHILD) {
			return GI_NO_CHILD;
		}
		half >>= 1;
	}
	return cell;
}

// The first occupied leaf met marching from p_from along p_dir, one cell
// along the dominant axis a step, for up to p_distance.
static uint32_t _gi_bake_march(const uint32_t *p_cells, int p_cell_subdiv, Vector3 p_from, const Vector3 &p_dir, float p_distance, float p_step) {
	// The bound lets the end point itself be sampled: distance 3 with step 1 tests 3, 2, 1 and 0
	// left to go, four samples. The callers depend on this, as the leaf they ask about lies at the
	// very end.
	while (p_distance > -p_step) {
		// Floor rather than a plain cast: -0.5 must become -1, outside the grid, where a cast
		// would give 0 and hit a border cell.
		const uint32_t cell = _gi_bake_find_cell(p_cells, int(Math::floor(p_from.x)), int(Math::floor(p_from.y)), int(Math::floor(p_from.z)), p_cell_subdiv);
		if (cell != GI_NO_CHILD) {
			return cell;
		}
		p_from += p_dir * p_step;
		p_distance -= p_step;
	}
	return GI_NO_CHILD;
}

// The length to travel along a unit direction to advance one cell on its dominant axis. For (0.6,
// 0.8, 0) it is 1 / 0.8 = 1.25, a move of (0.75, 1, 0), so a march crosses one layer of cells a
// step.
static float _get_normal_advance(const Vector3 &p_normal) {
	const float a = Math::abs(p_normal.x);
	const float b = Math::abs(p_normal.y);
	const float c = Math::abs(p_normal.z);
	if (a >= b && a >= c) {
		return 1.0 / a;
	} else if (b > a && b >= c) {
		return 1.0 / b;
	} else if (c > a && c > b) {
		return 1.0 / c;
	}
	return 1.0 / p_normal.x;
}

// A float as an int, held to the int range (lights can be very bright).
static int _clamped_int(double p_value) {
	return Math::truncate_to_int(p_value);
}

// Maps each byte from 0..255 to -1..1, with x in bits 16 to 23, y in 8 to 15 and z in the low
// byte. The result is not normalized again.
static Vector3 _decode_normal(uint32_t p_normal) {
	return Vector3(float((p_normal >> 16) & 0xFF) * 2.0 / 255.0 - 1.0, float((p_normal >> 8) & 0xFF) * 2.0 / 255.0 - 1.0, float(p_normal & 0xFF) * 2.0 / 255.0 - 1.0);
}

// Adds a light's share to a lit leaf, wrapping in 16 bits.
static void _gi_add_light(GIProbe::LocalData &r_local, const uint32_t *p_cell, const int p_light[3], float p_att) {
	const uint32_t albedo = p_cell[GI_CELL_ALBEDO];
	const float channels[3] = { float((albedo >> 16) & 0xFF), float((albedo >> 8) & 0xFF), float(albedo & 0xFF) };
	for (int c = 0; c < 3; c++) {
		// The wrap lets a removal undo an addition: 65,000 + 1,000 is stored as 464, and taking
		// 1,000 off again gives -536, stored as 65,000. This needs the removal to repeat the same
		// inputs with the opposite sign, which is why the cached light is passed and not the
		// current one.
		r_local.energy[c] = uint16_t(int(r_local.energy[c]) + _clamped_int(double(channels[c]) * double(p_light[c]) * double(p_att) / 255.0));
	}
}

// The grid faces a march from outside can enter through, one cell out.
static int _gi_clip_planes(const Vector3 &p_dir, const float p_limits[3], Plane r_planes[3]) {
	int count = 0;
	for (int c = 0; c < 3; c++) {
		// A direction almost parallel to a pair of faces does not enter through either, so that
		// axis gets no plane.
		if (Math::abs(p_dir[c]) < 1e-5) {
			continue;
		}
		Vector3 normal;
		normal[c] = 1;
		// Marches towards lower coordinates enter from the high side: at width 32 the plane is x =
		// 33, and for the opposite direction x = -1.
		r_planes[count++] = Plane(normal, p_dir[c] < 0 ? p_limits[c] + 1 : -1);
	}
	return count;
}

// Moves the start forward to each plane the remaining segment crosses, which skips the empty space
// before the grid. A start already past a plane, such as a lamp inside the grid, does not cross it
// and stays where it is.
static Vector3 _clip_segment(const Plane *p_planes, int p_count, Vector3 p_from, const Vector3 &p_to) {
	for (int j = 0; j < p_count; j++) {
		Vector3 hit;
		if (p_planes[j].intersects_segment(p_from, p_to, &hit)) {
			p_from = hit;
		}
	}
	return p_from;
}

// Adds (p_sign 1) or removes (p_sign -1) one light's share in every leaf it reaches. Each leaf
// gets its own march from the light's side, and is lit only if the first occupied leaf on the way
// is that leaf itself; anything met earlier casts a shadow on it.
void DodazoRuzuduScene::_bake_gi_probe_light(const uint32_t *p_header, const uint32_t *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light_cache, int p_sign) {
	const int cell_subdiv = p_header[GI_HEADER_CELL_SUBDIV];
	int light[3];
	light[0] = _clamped_int(p_light_cache.color.r * p_light_cache.energy * GI_ENERGY_SCALE) * p_sign;
	light[1] = _clamped_int(p_light_cache.color.g * p_light_cache.energy * GI_ENERGY_SCALE) * p_sign;
	light[2] = _clamped_int(p_light_cache.color.b * p_light_cache.energy * GI_ENERGY_SCALE) * p_sign;
	const float limits[3] = { float(p_header[GI_HEADER_WIDTH]), float(p_header[GI_HEADER_HEIGHT]), float(p_header[GI_HEADER_DEPTH]) };
	Plane clip[3];

	switch (p_light_cache.type) {
		case DodazoRuzudu::LIGHT_DIRECTIONAL: {
			Vector3 axis = -p_light_cache.transform.basis.get_axis(2);
			// A zero axis is left at zero. Every leaf then gets an att of 0 and is skipped before
			// the step, which would be infinite, is used.
			if (axis.length() != 0) {
				axis.normalize();
			}
			const int clip_count = _gi_clip_planes(axis, limits, clip);
			const float step = _get_normal_advance(axis);
			// A little over the grid's diagonal, so that the start lies outside the grid whichever
			// leaf the march is for. A 64-cell cube gives 110.9 * 1.1, about 122 cells.
			const float length = Vector3(limits[0], limits[1], limits[2]).length() * 1.1;
			for (int i = 0; i < p_leaf_count; i++) {
				const uint32_t idx = p_leaves[i];
				const uint32_t *cell = &p_cells[idx * GI_CELL_WORDS];
				GIProbe::LocalData &local = p_local_data[idx];
				Vector3 to;
				for (int c = 0; c < 3; c++) {
					// The target sits 0.47 from the centre towards the light on each axis, near
					// the corner facing it but still inside the cell.
					to[c] = local.position[c] + 0.5 + (axis[c] < 0 ? 0.47 : -0.47);
				}
				// The cosine between the surface normal and the direction to the light. Leaves
				// facing away are dropped here, before the much dearer march.
				const float att = _decode_normal(cell[GI_CELL_NORMAL]).dot(-axis);
				if (att < 0.001) {
					continue;
				}
				Vector3 from = _clip_segment(clip, clip_count, to - axis * length, to);
				float distance = (to - from).length();
				// Start a whole number of steps away, so the march lands on
				// cell centres.
				distance += step - Math::fmod(distance, step);
				from = to - axis * distance;
				if (_gi_bake_march(p_cells, cell_subdiv, from, axis, distance, step) == idx) {
					_gi_add_light(local, cell, light, att);
				}
			}
		} break;
		case DodazoRuzudu::LIGHT_OMNI:
		case DodazoRuzudu::LIGHT_SPOT: {
			const Vector3 position = p_light_cache.transform.origin;
			Vector3 spot_axis = -p_light_cache.transform.basis.get_axis(2);
			// The transform is in cell space, so the length of its axis converts the range to
			// cells: a range of 5 with an axis length of 4 reaches 20 cells.
			const float local_radius = p_light_cache.radius * spot_axis.length();
			if (spot_axis.length() != 0) {
				spot_axis.normalize();
			}
			for (int i = 0; i < p_leaf_count; i++) {
				const uint32_t idx = p_leaves[i];
				const uint32_t *cell = &p_cells[idx * GI_CELL_WORDS];
				GIProbe::LocalData &local = p_local_data[idx];
				Vector3 to;
				for (int c = 0; c < 3; c++) {
					const float center = local.position[c] + 0.5;
					to[c] = center + (position[c] - center >= 0 ? 0.47 : -0.47);
				}
				// A target exactly at the light has no direction to normalize.
				if (to == position) {
					continue;
				}
				const Vector3 dir = (to - position).normalized();
				const float step = _get_normal_advance(dir);
				float att = _decode_normal(cell[GI_CELL_NORMAL]).dot(-dir);
				if (att < 0.001) {
					continue;
				}
				const float distance_to_light = (to - position).length();
				// One step is added as a margin. This also drops every leaf when the radius is 0,
				// before the division below.
				if (distance_to_light + step > local_radius) {
					continue;
				}
				// Falls from 1 at the light to 0 at the radius: distance 8.75 plus step 1.25 in a
				// radius of 20 leaves 0.5, and an attenuation of 2 makes it 0.25.
				att *= powf(1.0 - CLAMP((distance_to_light + step) / local_radius, 0.0f, 1.0f), p_light_cache.attenuation);
				if (p_light_cache.type == DodazoRuzudu::LIGHT_SPOT) {
					// Rounding can push the dot product of two unit vectors just past 1, where
					// acosf returns NaN, hence the clamp.
					const float angle = Math::rad2deg(acosf(CLAMP(dir.dot(spot_axis), -1.0f, 1.0f)));
					if (angle > p_light_cache.spot_angle) {
						continue;
					}
					att *= powf(1.0 - CLAMP(angle / p_light_cache.spot_angle, 0.0f, 1.0f), p_light_cache.spot_attenuation);
				}
				const int clip_count = _gi_clip_planes(dir, limits, clip);
				Vector3 from = _clip_segment(clip, clip_count, position, to);
				float distance = (to - from).length();
				// Rounds down, unlike the directional case: 10.3 with step 1.25 becomes 10, eight
				// steps. Rounding up would start behind the light, where a cell could wrongly
				// shade the leaf.
				distance -= Math::fmod(distance, step);
				from = to - dir * distance;
				if (_gi_bake_march(p_cells, cell_subdiv, from, dir, distance, step) == idx) {
					_gi_add_light(local, cell, light, att);
				}
			}
		} break;
		default: {
		}
	}
}

// Fills inner cells from the leaves upwards; each child is finished before its energy is summed.
// Children that are leaves are not descended into, as they already hold their own light. For two
// children of 1000 and 600, a propagation of 1 divides by 2 and gives 800, 0 divides by 8 and
// gives 200, and 0.5 divides by 5 and gives 320.
void DodazoRuzuduScene::_bake_gi_downscale_light(int p_idx, int p_level, const uint32_t *p_cells, const uint32_t *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagate) {
	const int cell_subdiv = p_header[GI_HEADER_CELL_SUBDIV];
	const uint32_t *cell = &p_cells[p_idx * GI_CELL_WORDS];
	int sum[3] = {};
	int count = 0;
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cell[i];
		if (child == GI_NO_CHILD) {
			continue;
		}
		if (p_level + 1 < cell_subdiv - 1) {
			_bake_gi_downscale_light(child, p_level + 1, p_cells, p_header, p_local_data, p_propagate);
		}
		for (int c = 0; c < 3; c++) {
			sum[c] += p_local_data[child].energy[c];
		}
		count++;
	}
	// Propagation 1 averages the children present, 0 all eight octants.
	const float divisor = Math::lerp(8.0f, float(count), p_propagate);
	for (int c = 0; c < 3; c++) {
		p_local_data[p_idx].energy[c] = uint16_t(int(Math::round(float(sum[c]) / divisor)));
	}
}

// The two ends of a block's colours and their spread, as 565 values.
static uint16_t _to_565(const Vector3 &p_color) {
	const int r = CLAMP(int(p_color.x * 31), 0, 31);
	const int g = CLAMP(int(p_color.y * 63), 0, 63);
	const int b = CLAMP(int(p_color.z * 31), 0, 31);
	return (r << 11) | (g << 5) | b;
}

// Updates the leaf energies for the lights that differ, carries them up the tree, and writes every
// mipmap again from the result. Needs a probe that was set up successfully and checked, with its
// stage at GI_STAGE_LIGHTING. It may run on the bake thread, so it reads only what the probe holds
// and asks nothing of the storage.
void DodazoRuzuduScene::bake_gi_probe(InstanceGIProbeData *p_probe) {
	InstanceGIProbeData::Dynamic &dynamic = p_probe->dynamic;
	PoolVector<int>::Read data = dynamic.light_data.read();
	const uint32_t *header = reinterpret_cast<const uint32_t *>(data.ptr());
	const uint32_t *cells = header + GI_HEADER_WORDS;
	const int cell_subdiv = header[GI_HEADER_CELL_SUBDIV];
	const int width = header[GI_HEADER_WIDTH];
	const int height = header[GI_HEADER_HEIGHT];
	InstanceGIProbeData::LocalData *local_data = dynamic.local_data.ptrw();
	const Vector<uint32_t> &leaves = dynamic.level_cell_lists[cell_subdiv - 1];

	// Changed lights are taken out with what they added, then added anew.
	for (Map<RID, InstanceGIProbeData::LightCache>::Element *E = dynamic.light_cache.front(); E; E = E->next()) {
		const Map<RID, InstanceGIProbeData::LightCache>::Element *F = dynamic.light_cache_changes.find(E->key());
		if ((!F || F->get() != E->get()) && E->get().visible) {
			_bake_gi_probe_light(header, cells, local_data, leaves.ptr(), leaves.size(), E->get(), -1);
		}
	}
	for (Map<RID, InstanceGIProbeData::LightCache>::Element *E = dynamic.light_cache_changes.front(); E; E = E->next()) {
		const Map<RID, InstanceGIProbeData::LightCache>::Element *F = dynamic.light_cache.find(E->key());
		if ((!F || F->get() != E->get()) && E->get().visible) {
			_bake_gi_probe_light(header, cells, local_data, leaves.ptr(), leaves.size(), E->get(), 1);
		}
	}
	// From here on light_cache again describes exactly what the leaf energies contain, which the
	// next check and the next removal depend on.
	SWAP(dynamic.light_cache, dynamic.light_cache_changes);

	_bake_gi_downscale_light(0, 0, cells, header, local_data, dynamic.bake_propagate);

	// At least 1, as the energies are divided by it.
	const int dynamic_range = MAX(dynamic.bake_dynamic_range, 1);
	if (dynamic.compression == RasterizerStorage::GI_PROBE_S3TC) {
		static const uint32_t remap[4] = { 0, 3, 1, 2 };
		for (int m = 0; m < dynamic.mipmaps_s3tc.size() && m < dynamic.mipmaps_3d.size(); m++) {
			PoolVector<uint8_t>::Write w = dynamic.mipmaps_3d.ptrw()[m].write();
			uint8_t *mipmap = w.ptr();
			const Vector<InstanceGIProbeData::CompBlockS3TC> &blocks = dynamic.mipmaps_s3tc[m];
			for (int i = 0; i < blocks.size(); i++) {
				const InstanceGIProbeData::CompBlockS3TC &k = blocks[i];
				uint8_t *out = &mipmap[k.offset * 16];
				memcpy(out, k.alpha, 8);

				Vector3 colors[16];
				for (uint32_t j = 0; j < k.source_count; j++) {
					const InstanceGIProbeData::LocalData &local = local_data[k.sources[j]];
					for (int c = 0; c < 3; c++) {
						// Full intensity becomes 1 at a range of 1; at a range of 4 an energy of
						// 2048 becomes 0.5.
						colors[j][c] = float(local.energy[c]) / GI_ENERGY_SCALE / float(dynamic_range);
					}
				}
				Vector3 from, to;
				float measure = 0;
				if (k.source_count == 16) {
					// Mended: a block of one colour keeps that colour instead
					// of black.
					from = colors[0];
					to = colors[0];
					for (int a = 0; a < 16; a++) {
						for (int b = a + 1; b < 16; b++) {
							const float d = colors[a].distance_squared_to(colors[b]);
							if (d > measure) {
								measure = d;
								from = colors[a];
								to = colors[b];
							}
						}
					}
				} else {
					// A partly filled block also has to show black where it has no cell, so one
					// end stays black and the other lies along the average colour direction, as
					// far out as the longest projection.
					Vector3 axis;
					for (uint32_t j = 0; j < k.source_count; j++) {
						axis += colors[j];
					}
					if (axis.length() != 0) {
						axis.normalize();
					}
					for (uint32_t j = 0; j < k.source_count; j++) {
						measure = MAX(measure, colors[j].dot(axis));
					}
					to = axis * measure;
				}
				uint16_t c0 = _to_565(from);
				uint16_t c1 = _to_565(to);
				// The ends are ordered with the larger packed value first. The colours swap
				// together with them, so that from still belongs to c0 when the indices are worked
				// out.
				if (c0 < c1) {
					SWAP(c0, c1);
					SWAP(from, to);
				}
				// Texels without a cell take the darker end.
				uint32_t indices[16];
				for (int t = 0; t < 16; t++) {
					indices[t] = 1;
				}
				const Vector3 along = measure > 0 ? (to - from).normalized() : Vector3();
				for (uint32_t j = 0; j < k.source_count; j++) {
					uint32_t index = 0;
					if (measure > 0) {
						const int t = CLAMP(int((colors[j] - from).dot(along) * (3.0 / measure) + 0.5), 0, 3);
						index = remap[t];
					}
					const InstanceGIProbeData::LocalData &local = local_data[k.sources[j]];
					indices[(local.position[1] % 4) * 4 + (local.position[0] % 4)] = index;
				}
				uint32_t index_word = 0;
				for (int t = 0; t < 16; t++) {
					// Two bits a texel, the first texel in the lowest bits; texels run by x, then
					// y, as in the alpha half.
					index_word |= indices[t] << (t * 2);
				}
				// Written byte by byte, low byte first, so the layout does not depend on the
				// machine's byte order. After the 8 alpha bytes come 4 for the two colours and 4
				// for the indices.
				out[8] = c0 & 0xFF;
				out[9] = c0 >> 8;
				out[10] = c1 & 0xFF;
				out[11] = c1 >> 8;
				for (int b = 0; b < 4; b++) {
					out[12 + b] = (index_word >> (b * 8)) & 0xFF;
				}
			}
		}
	} else {
		for (int level = 0; level < cell_subdiv; level++) {
			const int stage = cell_subdiv - 1 - level;
			// Cells near the root can belong to sizes for which no mipmap was made.
			if (stage >= dynamic.mipmaps_3d.size()) {
				continue;
			}
			const int w = width >> stage;
			const int h = height >> stage;
			const int d = header[GI_HEADER_DEPTH] >> stage;
			PoolVector<uint8_t>::Write write = dynamic.mipmaps_3d.ptrw()[stage].write();
			uint8_t *mipmap = write.ptr();
			const Vector<uint32_t> &level_cells = dynamic.level_cell_lists[level];
			for (int i = 0; i < level_cells.size(); i++) {
				const uint32_t idx = level_cells[i];
				const InstanceGIProbeData::LocalData &local = local_data[idx];
				const int x = local.position[0];
				const int y = local.position[1];
				const int z = local.position[2];
				// Cells of a grid whose sides are no powers of two can lie
				// past the mipmap.
				if (x >= w || y >= h || z >= d) {
					continue;
				}
				uint8_t *texel = &mipmap[((z * h + y) * w + x) * 4];
				for (int c = 0; c < 3; c++) {
					// Brings 1024 down to a byte: at a range of 1 an energy of 512 becomes 128,
					// and 1024 becomes 256, held to 255. A range of 2 halves this, so 1024 becomes
					// 128.
					texel[c] = MIN((uint32_t(local.energy[c]) / uint32_t(dynamic_range)) >> 2, 255u);
				}
				texel[3] = (cells[idx * GI_CELL_WORDS + GI_CELL_LEVEL_ALPHA] >> 8) & 0xFF;
			}
		}
	}

	// Set last, as it hands the probe back: the scene may then upload the mipmaps, and
	// _gi_probe_wait_for_bake stops waiting.
	dynamic.updating_stage = GI_STAGE_UPLOADING;
}
