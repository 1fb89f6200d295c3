// Voxelisation of triangle soups: any depth and box (NaN, infinite, empty,
// negative), any placement, vertices of every number class, index, UV and
// normal arrays of any kind and length, pointing anywhere, then lights of
// any direction, scale, place, range and cone. A refused bake
// leaves no octree; an accepted one keeps every child after its parent and
// inside the array, and the fix-up leaves every leaf at full coverage with a
// unit or zero normal.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"

#include "scene/3d/voxel_light_baker.h"
#include "support/raw_arrays_mesh.h"

#include <cstdlib>
#include <vector>

namespace {

// Depths drawn for plotting stop at 7 (64 leaves a side) and soups at 24
// triangles, so a triangle across the whole box stays quick; deeper and
// invalid depths are offered to begin_bake alone.
constexpr int VOXEL_FUZZ_MAX_PLOT_LEVELS = 7;
constexpr int VOXEL_FUZZ_MAX_VERTICES = 72;
// Each light visits every leaf once and marches at most the grid's diagonal.
constexpr int VOXEL_FUZZ_MAX_LIGHTS = 6;

void check_tree(const VoxelLightBaker &p_baker) {
	const Vector<VoxelLightBaker::Cell> &cells = p_baker.get_cells();
	const int leaf_level = p_baker.get_octree_levels() - 1;
	for (int i = 0; i < cells.size(); i++) {
		const VoxelLightBaker::Cell &cell = cells[i];
		for (int k = 0; k < 8; k++) {
			const uint32_t child = cell.children[k];
			if (child == VoxelLightBaker::CHILD_NONE) {
				continue;
			}
			if (child <= uint32_t(i) || child >= uint32_t(cells.size()) || cells[child].level != cell.level + 1) {
				abort();
			}
		}
		if (cell.level == leaf_level) {
			const float n = Vector3(cell.normal[0], cell.normal[1], cell.normal[2]).length();
			if (cell.alpha != 1.0f || !(n == 0 || Math::abs(n - 1) < 1e-3f)) {
				abort();
			}
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(voxel_light_baker_plot) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	tandu_fuzz::MeshFuzzInput in(data, size);

	const uint8_t depth_kind = in.byte();
	int levels = depth_kind & 128 ? in.any_int() : int(depth_kind % (VOXEL_FUZZ_MAX_PLOT_LEVELS + 2)) - 1;
	const Vector3 position = in.vector3();
	const Vector3 box_size = in.vector3();
	VoxelLightBaker baker;
	const Error err = baker.begin_bake(levels, AABB(position, box_size));
	if (err != OK) {
		if (!baker.get_cells().empty()) {
			abort();
		}
		return 0;
	}
	if (levels > VOXEL_FUZZ_MAX_PLOT_LEVELS) {
		return 0;
	}

	Ref<tandu_test::RawArraysMesh> mesh = memnew(tandu_test::RawArraysMesh);
	mesh->primitive = in.byte() % 8 == 0 ? Mesh::PRIMITIVE_LINES : Mesh::PRIMITIVE_TRIANGLES;
	PoolVector<Vector3> vertices;
	const int vcount = in.byte() % (VOXEL_FUZZ_MAX_VERTICES + 1);
	for (int i = 0; i < vcount && !in.done(); i++) {
		vertices.push_back(in.vector3());
	}
	if (mesh->arrays.resize(Mesh::ARRAY_MAX) != OK) {
		return 0;
	}
	mesh->arrays[Mesh::ARRAY_VERTEX] = vertices;
	mesh->arrays[Mesh::ARRAY_NORMAL] = in.pool_array(VOXEL_FUZZ_MAX_VERTICES);
	mesh->arrays[Mesh::ARRAY_TEX_UV] = in.pool_array(VOXEL_FUZZ_MAX_VERTICES);
	mesh->arrays[Mesh::ARRAY_INDEX] = in.pool_array(VOXEL_FUZZ_MAX_VERTICES);

	Transform xform;
	xform.basis.scale(in.vector3());
	xform.origin = in.vector3();
	baker.plot_mesh(xform, mesh, Vector<Ref<Material>>(), Ref<Material>());
	// Lights of any direction, place, range and cone; every march ends.
	for (int i = 0; i < VOXEL_FUZZ_MAX_LIGHTS && !in.done(); i++) {
		const Color color = in.color();
		const float energy = in.number();
		switch (in.byte() % 4) {
			case 0: baker.begin_bake_light(VoxelLightBaker::BakeQuality(in.byte() % 3), VoxelLightBaker::BakeMode(in.byte() % 2), in.number(), in.number()); break;
			case 1: baker.plot_light_directional(in.vector3(), color, energy, in.number(), in.byte() & 1); break;
			case 2: {
				const Vector3 pos = in.vector3();
				const float radius = in.number();
				baker.plot_light_omni(pos, color, energy, 1, radius, in.number(), in.byte() & 1);
			} break;
			default: {
				const Vector3 pos = in.vector3();
				const Vector3 axis = in.vector3();
				const float radius = in.number();
				const float attenuation = in.number();
				const float angle = in.number();
				baker.plot_light_spot(pos, axis, color, energy, 1, radius, attenuation, angle, in.number(), in.byte() & 1);
			} break;
		}
	}
	baker.end_bake();
	check_tree(baker);
	if (baker.get_plotted_cell_count() != baker.get_cells().size()) {
		abort();
	}
	// The outputs have the sizes their readers rely on.
	if (baker.create_gi_probe_data().size() != 16 + 12 * baker.get_cells().size()) {
		abort();
	}
	if (!baker.get_bake_light().empty() && baker.create_capture_octree(in.byte() % 12).size() % 72 != 0) {
		abort();
	}
	return 0;
}
