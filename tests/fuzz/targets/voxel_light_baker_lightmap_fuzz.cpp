// Lightmaps of meshes with any second UV set (NaN, infinite, huge, outside
// the image), any normals, index arrays of any kind and length pointing
// anywhere, and any size hint, over a small lit octree in every quality and
// mode, with a progress callback that may abort at any row. A bake either
// fails and leaves the result as it was, or fills it with width x height x 3
// values; it never reads past an array and always ends.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"

#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "support/raw_arrays_mesh.h"

#include <cstdlib>

namespace {

// Octrees of at most 16 leaves a side and lightmaps of at most 8 x 8 texels
// keep every input quick: each row starts its own worker threads.
constexpr int LIGHTMAP_FUZZ_MAX_LEVELS = 5;
constexpr int LIGHTMAP_FUZZ_MAX_SIDE = 8;
constexpr int LIGHTMAP_FUZZ_MAX_VERTICES = 48;

struct AbortAt {
	int row = -1;
	int calls = 0;
};

bool lightmap_fuzz_progress(void *p_ud, float, float) {
	AbortAt *a = static_cast<AbortAt *>(p_ud);
	return a->calls++ == a->row;
}

// A lightmap size hint: mostly a small one, sometimes any number at all
// (NaN, infinite, huge or negative), which must be refused or give nothing.
real_t lightmap_fuzz_side(tandu_fuzz::MeshFuzzInput &p_in) {
	const real_t v = p_in.number();
	if (std::isfinite(v) && Math::abs(v) <= VoxelLightBaker::MAX_LIGHTMAP_SIDE) {
		return v > LIGHTMAP_FUZZ_MAX_SIDE ? real_t(LIGHTMAP_FUZZ_MAX_SIDE) : v;
	}
	return v;
}

} // namespace

TANDU_FUZZ_TARGET(voxel_light_baker_lightmap) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	tandu_fuzz::MeshFuzzInput in(data, size);

	const int levels = 1 + in.byte() % LIGHTMAP_FUZZ_MAX_LEVELS;
	const uint8_t settings = in.byte();
	VoxelLightBaker baker;
	if (baker.begin_bake(levels, AABB(Vector3(), Vector3(8, 8, 8))) != OK) {
		abort();
	}

	// The scene: a soup of triangles with an emissive material, one light.
	Ref<tandu_test::RawArraysMesh> soup = memnew(tandu_test::RawArraysMesh);
	PoolVector<Vector3> soup_vertices;
	const int soup_count = in.byte() % 13;
	for (int i = 0; i < soup_count && !in.done(); i++) {
		soup_vertices.push_back(in.vector3());
	}
	if (soup->arrays.resize(Mesh::ARRAY_MAX) != OK) {
		return 0;
	}
	soup->arrays[Mesh::ARRAY_VERTEX] = soup_vertices;
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_albedo(in.color());
	material->set_emission(in.color());
	baker.plot_mesh(Transform(), soup, Vector<Ref<Material>>(), material);
	baker.begin_bake_light(VoxelLightBaker::BakeQuality(settings % 3), VoxelLightBaker::BakeMode((settings >> 2) % 3 == 2 ? 7 : (settings >> 2) % 2), in.number(), in.number());
	const Vector3 direction = in.vector3();
	baker.plot_light_directional(direction, in.color(), in.number(), in.number(), settings & 128);
	baker.end_bake();

	// The mesh to lightmap, its arrays as they come.
	Ref<tandu_test::RawArraysMesh> mesh = memnew(tandu_test::RawArraysMesh);
	PoolVector<Vector3> vertices;
	const int vcount = in.byte() % (LIGHTMAP_FUZZ_MAX_VERTICES + 1);
	for (int i = 0; i < vcount && !in.done(); i++) {
		vertices.push_back(in.vector3());
	}
	if (mesh->arrays.resize(Mesh::ARRAY_MAX) != OK) {
		return 0;
	}
	mesh->arrays[Mesh::ARRAY_VERTEX] = vertices;
	mesh->arrays[Mesh::ARRAY_NORMAL] = in.pool_array(LIGHTMAP_FUZZ_MAX_VERTICES);
	mesh->arrays[Mesh::ARRAY_TEX_UV2] = in.pool_array(LIGHTMAP_FUZZ_MAX_VERTICES);
	mesh->arrays[Mesh::ARRAY_INDEX] = in.pool_array(LIGHTMAP_FUZZ_MAX_VERTICES);
	const real_t hint_x = lightmap_fuzz_side(in);
	mesh->set_lightmap_size_hint(Vector2(hint_x, lightmap_fuzz_side(in)));

	Transform xform;
	xform.basis.scale(in.vector3());
	xform.origin = in.vector3();
	AbortAt stop;
	stop.row = in.byte() % 16 == 0 ? int(in.byte() % LIGHTMAP_FUZZ_MAX_SIDE) : -1;

	VoxelLightBaker::LightMapData out;
	out.width = -5;
	const Error err = baker.make_lightmap(xform, mesh, out, settings & 64 ? lightmap_fuzz_progress : nullptr, &stop);
	if (err != OK) {
		if (out.width != -5 || out.height != 0 || out.light.size() != 0) {
			abort();
		}
		return 0;
	}
	if (out.width < 0 || out.height < 0 || out.width > LIGHTMAP_FUZZ_MAX_SIDE || out.height > LIGHTMAP_FUZZ_MAX_SIDE || out.light.size() != out.width * out.height * 3) {
		abort();
	}
	return 0;
}
