// Resolving handles the way a server does on every command: ten thousand
// canvas rect commands each name one of a thousand textures. The engine
// resolves the handle through the owner's slot table (a masked index and one
// compare); the floor holds the record's address and reads it, which is what
// an unchecked handle cost.
// - rid_lookup_rect_commands: each command does what a canvas renderer does
//   for a textured rect (its corners through the item's transform, its source
//   rect into texture space); the goal is 1.2 or less.
// - rid_lookup_bare: the look-up alone, with only the texture's area read,
//   to show its own price.
// - rid_lookup_table_or_hash: the table against a hash map keyed by the
//   handle, the form a checked owner had before.
#include "bench_pair.h"

#include "core/checked_rid_owner.h"
#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"

#include <random>
#include <vector>

namespace {

constexpr int RID_BENCH_TEXTURES = 1000;
constexpr int RID_BENCH_COMMANDS = 10000;

struct BenchTexture : public RID_Data {
	int width = 0;
	int height = 0;
};

struct RIDBenchHasher {
	static uint32_t hash(const RID &p_rid) { return hash_one_uint64(p_rid.get_value()); }
};

// A thousand textures made among others that were freed again, so slots
// and addresses are out of order as in a running game, and ten thousand
// commands naming them at random.
struct RIDBenchWorld {
	CheckedRIDOwner<BenchTexture> owner{ 1 };
	FlatHashMap<RID, BenchTexture *, RIDBenchHasher> by_handle;
	std::vector<RID> command_rids;
	std::vector<BenchTexture *> command_records;
	// Per command: where it draws, and which part of the texture.
	std::vector<Rect2> command_rects;
	std::vector<Rect2> command_sources;
	Transform2D item_transform = Transform2D(0.3, Vector2(12, 34));

	RIDBenchWorld() {
		std::mt19937 rng(35);
		std::vector<RID> made;
		for (int i = 0; i < RID_BENCH_TEXTURES * 2; i++) {
			BenchTexture *texture = memnew(BenchTexture);
			texture->width = 1 + int(rng() % 512);
			texture->height = 1 + int(rng() % 512);
			made.push_back(owner.make_rid(texture));
		}
		std::vector<RID> kept;
		for (size_t i = 0; i < made.size(); i++) {
			if (rng() % 2 && kept.size() < RID_BENCH_TEXTURES / 2) {
				BenchTexture *texture = owner.getornull(made[i]);
				owner.free(made[i]);
				memdelete(texture);
			} else {
				kept.push_back(made[i]);
			}
		}
		while (kept.size() > RID_BENCH_TEXTURES / 2) {
			BenchTexture *texture = owner.getornull(kept.back());
			owner.free(kept.back());
			memdelete(texture);
			kept.pop_back();
		}
		while (kept.size() < RID_BENCH_TEXTURES) {
			BenchTexture *texture = memnew(BenchTexture);
			texture->width = 1 + int(rng() % 512);
			texture->height = 1 + int(rng() % 512);
			kept.push_back(owner.make_rid(texture));
		}
		for (const RID &rid : kept) {
			by_handle.set(rid, owner.getornull(rid));
		}
		for (int i = 0; i < RID_BENCH_COMMANDS; i++) {
			const RID rid = kept[rng() % kept.size()];
			command_rids.push_back(rid);
			command_records.push_back(owner.getornull(rid));
			command_rects.push_back(Rect2(float(rng() % 800), float(rng() % 600), 16 + float(rng() % 64), 16 + float(rng() % 64)));
			command_sources.push_back(Rect2(float(rng() % 32), float(rng() % 32), 8 + float(rng() % 32), 8 + float(rng() % 32)));
		}
	}

	~RIDBenchWorld() {
		owner.delete_left();
	}
};

RIDBenchWorld &rid_bench_world() {
	static RIDBenchWorld world;
	return world;
}

// A rect command's vertices and texture coordinates, summed so none of the
// work can be dropped.
inline float rid_bench_rect(const Transform2D &p_transform, const Rect2 &p_rect, const Rect2 &p_source, const BenchTexture *p_texture) {
	const Vector2 corners[4] = {
		p_transform.xform(p_rect.position),
		p_transform.xform(p_rect.position + Vector2(p_rect.size.x, 0)),
		p_transform.xform(p_rect.position + p_rect.size),
		p_transform.xform(p_rect.position + Vector2(0, p_rect.size.y)),
	};
	const Vector2 texel(1.0f / p_texture->width, 1.0f / p_texture->height);
	const Rect2 uv(p_source.position * texel, p_source.size * texel);
	float sum = uv.position.x + uv.position.y + uv.size.x + uv.size.y;
	for (const Vector2 &corner : corners) {
		sum += corner.x + corner.y;
	}
	return sum;
}

void rid_rects_table(benchmark::State &state) {
	const RIDBenchWorld &world = rid_bench_world();
	for (auto _ : state) {
		float sum = 0;
		for (int i = 0; i < RID_BENCH_COMMANDS; i++) {
			// A command whose texture is gone draws nothing.
			const BenchTexture *texture = world.owner.getornull(world.command_rids[i]);
			if (unlikely(!texture)) {
				continue;
			}
			sum += rid_bench_rect(world.item_transform, world.command_rects[i], world.command_sources[i], texture);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * RID_BENCH_COMMANDS);
}

void rid_rects_raw_pointer(benchmark::State &state) {
	const RIDBenchWorld &world = rid_bench_world();
	for (auto _ : state) {
		float sum = 0;
		for (int i = 0; i < RID_BENCH_COMMANDS; i++) {
			sum += rid_bench_rect(world.item_transform, world.command_rects[i], world.command_sources[i], world.command_records[i]);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * RID_BENCH_COMMANDS);
}

void rid_lookup_table(benchmark::State &state) {
	const RIDBenchWorld &world = rid_bench_world();
	for (auto _ : state) {
		int64_t area = 0;
		for (const RID &rid : world.command_rids) {
			const BenchTexture *texture = world.owner.getornull(rid);
			if (texture) {
				area += texture->width * texture->height;
			}
		}
		benchmark::DoNotOptimize(area);
	}
	state.SetItemsProcessed(state.iterations() * RID_BENCH_COMMANDS);
}

void rid_lookup_raw_pointer(benchmark::State &state) {
	const RIDBenchWorld &world = rid_bench_world();
	for (auto _ : state) {
		int64_t area = 0;
		for (const BenchTexture *texture : world.command_records) {
			area += texture->width * texture->height;
		}
		benchmark::DoNotOptimize(area);
	}
	state.SetItemsProcessed(state.iterations() * RID_BENCH_COMMANDS);
}

void rid_lookup_hash_map(benchmark::State &state) {
	const RIDBenchWorld &world = rid_bench_world();
	for (auto _ : state) {
		int64_t area = 0;
		for (const RID &rid : world.command_rids) {
			BenchTexture *const *texture = world.by_handle.getptr(rid);
			if (texture) {
				area += (*texture)->width * (*texture)->height;
			}
		}
		benchmark::DoNotOptimize(area);
	}
	state.SetItemsProcessed(state.iterations() * RID_BENCH_COMMANDS);
}

} // namespace

TANDU_BENCH_FLOOR(rid_lookup_rect_commands, rid_rects_table, rid_rects_raw_pointer);
TANDU_BENCH_FLOOR(rid_lookup_bare, rid_lookup_table, rid_lookup_raw_pointer);
TANDU_BENCH_PATHS(rid_lookup_table_or_hash, rid_lookup_table, rid_lookup_hash_map);
