// The voxel light baker's octree: the grid a box gives, which leaves a mesh
// fills (checked against an independent clipping test of every triangle and
// cell), the averaged leaf values and inner coverage after the fix-up pass,
// and the material grids sampled from spatial materials.

#include "scene/3d/voxel_light_baker.h"

#include "core/image.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture.h"
#include "../scene_test_util.h"
#include "support/pool_records_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

using namespace tandu_test;

namespace voxel_light_baker_test {

// gtest builds a new fixture for every test, so the server member starts fresh each time. It also
// outlives the bakers, meshes and materials, which are locals of the test bodies.
class VoxelLightBakerTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

// Tuples compare by value in x, y, z order, so two sets of leaves can be compared whole, whatever
// order they were found in.
typedef std::tuple<int, int, int> CellKey;

// Leaf corners of the octree, in leaf-cell units.
void collect_leaves(const VoxelLightBaker &p_baker, int p_idx, int p_x, int p_y, int p_z, std::set<CellKey> &r_leaves) {
	const VoxelLightBaker::Cell &cell = p_baker.get_cells()[p_idx];
	// Depth decides what a leaf is, not the lack of children: an inner cell without children adds
	// nothing to the set.
	if (cell.level == p_baker.get_octree_levels() - 1) {
		r_leaves.insert(CellKey(p_x, p_y, p_z));
		return;
	}
	// Width of a child in leaves. With 6 levels the grid is 32 wide: the root (level 0) gives 32
	// >> 1 = 16, and a level 4 cell gives 32 >> 5 = 1.
	const int half = (1 << (p_baker.get_octree_levels() - 1)) >> (cell.level + 1);
	for (int i = 0; i < 8; i++) {
		if (cell.children[i] != VoxelLightBaker::CHILD_NONE) {
			// Bits 0, 1 and 2 of the child number pick the upper half in x, y and z. Child 5
			// (binary 101) moves by half in x and z and keeps y.
			collect_leaves(p_baker, cell.children[i], p_x + ((i & 1) ? half : 0), p_y + ((i & 2) ? half : 0), p_z + ((i & 4) ? half : 0), r_leaves);
		}
	}
}

// Independent overlap: clip the triangle against the six planes of the box
// and see whether anything is left.
bool clip_overlaps(const Vector3 *p_tri, const Vector3 &p_min, const Vector3 &p_max) {
	std::vector<Vector3> poly(p_tri, p_tri + 3);
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			std::vector<Vector3> out;
			auto inside = [&](const Vector3 &p) { return side == 0 ? p[axis] >= p_min[axis] : p[axis] <= p_max[axis]; };
			const float limit = side == 0 ? p_min[axis] : p_max[axis];
			// Walks the polygon's edges, the last one wrapping round to the first corner. Inside
			// corners are kept, and an edge that changes side adds its crossing point.
			for (size_t i = 0; i < poly.size(); i++) {
				const Vector3 &a = poly[i];
				const Vector3 &b = poly[(i + 1) % poly.size()];
				if (inside(a)) {
					out.push_back(a);
				}
				if (inside(a) != inside(b)) {
					// One end is inside and the other is not, so the two differ on this axis and
					// the divisor can't be zero. For limit 1, a = 0 and b = 4, t is 0.25.
					const float t = (limit - a[axis]) / (b[axis] - a[axis]);
					Vector3 p = a + (b - a) * t;
					// Puts the point exactly on the plane. The interpolation above can round to a
					// value just beside it, which a later closed comparison on this axis might
					// reject.
					p[axis] = limit;
					out.push_back(p);
				}
			}
			poly = out;
			if (poly.empty()) {
				return false;
			}
		}
	}
	return true;
}

// Every leaf of the grid that some triangle of the mesh crosses.
std::set<CellKey> brute_force_leaves(const VoxelLightBaker &p_baker, const Ref<Mesh> &p_mesh, const Transform &p_xform, const AABB &p_bounds) {
	std::set<CellKey> ret;
	const float cs = p_baker.get_cell_size();
	for (int s = 0; s < p_mesh->get_surface_count(); s++) {
		const Array a = p_mesh->surface_get_arrays(s);
		const PoolVector<Vector3> v = a[Mesh::ARRAY_VERTEX];
		const PoolVector<int> idx = a[Mesh::ARRAY_INDEX];
		// Without indices the vertices are taken in order, three to a triangle. The loop condition
		// below leaves out a trailing incomplete triple.
		const int count = idx.size() ? idx.size() : v.size();
		for (int t = 0; t + 2 < count; t += 3) {
			Vector3 tri[3];
			for (int k = 0; k < 3; k++) {
				tri[k] = p_xform.xform(v[idx.size() ? idx[t + k] : t + k]);
			}
			AABB tb(tri[0], Vector3());
			tb.expand_to(tri[1]);
			tb.expand_to(tri[2]);
			int lo[3], hi[3];
			for (int i = 0; i < 3; i++) {
				// One leaf of margin on both sides, then clamped to the grid. With 0.25 leaves and
				// a triangle starting at 2.0, the floor gives leaf 8, but leaf 7 ends at 2.0 and
				// is touched as well, so the search has to start at 7.
				lo[i] = MAX(0, int(Math::floor((tb.position[i] - p_bounds.position[i]) / cs)) - 1);
				hi[i] = MIN(p_baker.get_axis_cells(i) - 1, int(Math::floor((tb.position[i] + tb.size[i] - p_bounds.position[i]) / cs)) + 1);
			}
			for (int x = lo[0]; x <= hi[0]; x++) {
				for (int y = lo[1]; y <= hi[1]; y++) {
					for (int z = lo[2]; z <= hi[2]; z++) {
						const Vector3 mn = p_bounds.position + Vector3(x, y, z) * cs;
						if (clip_overlaps(tri, mn, mn + Vector3(cs, cs, cs))) {
							ret.insert(CellKey(x, y, z));
						}
					}
				}
			}
		}
	}
	return ret;
}

// The longest side is split into 2^(levels - 1) leaves. The other sides get a power of two of the
// same cubic leaves, enough to cover them, so the octree may reach past the box.
TEST_F(VoxelLightBakerTest, BeginBakeFitsTheGridToTheBox) {
	struct Case {
		int levels;
		Vector3 size;
		int cells[3];
		Vector3 octree_size;
		float cell_size;
	};
	// First row: 20 / 64 = 0.3125 per leaf. The side of 2 needs 6.4 leaves, which becomes 8, and 8
	// x 0.3125 = 2.5. In the second row a side of 3 needs 9.6 leaves, which becomes 16 and a size
	// of 5.
	const Case cases[] = {
		{ 7, Vector3(20, 5, 2), { 64, 16, 8 }, Vector3(20, 5, 2.5), 0.3125f },
		{ 7, Vector3(20, 5, 3), { 64, 16, 16 }, Vector3(20, 5, 5), 0.3125f },
		{ 8, Vector3(20, 20, 20), { 128, 128, 128 }, Vector3(20, 20, 20), 0.15625f },
		{ 3, Vector3(4, 4, 2), { 4, 4, 2 }, Vector3(4, 4, 2), 1.0f },
		{ 5, Vector3(1, 8, 1), { 2, 16, 2 }, Vector3(1, 8, 1), 0.5f },
		// A side far thinner than a leaf still keeps one leaf.
		{ 10, Vector3(0.5, 0.001, 512), { 1, 1, 512 }, Vector3(1, 1, 512), 1.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.levels);
		VoxelLightBaker baker;
		// The box starts away from the origin, so the cell space transform has to carry a
		// translation as well as a scale.
		const AABB box(Vector3(-3, 1, 2), c.size);
		ASSERT_EQ(baker.begin_bake(c.levels, box), OK);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(baker.get_axis_cells(i), c.cells[i]) << i;
		}
		EXPECT_EQ(baker.get_octree_bounds().position, box.position);
		EXPECT_EQ(baker.get_octree_bounds().size, c.octree_size);
		// Right after begin_bake the tree is the root alone; further cells come from plotting.
		EXPECT_EQ(baker.get_cells().size(), 1);
		EXPECT_FLOAT_EQ(baker.get_cell_size(), c.cell_size);
		const Transform xf = baker.get_to_cell_space_xform();
		const Vector3 lo = xf.xform(box.position);
		// Two leaves along the diagonal must land on (2, 2, 2). This tests the transform alone, so
		// it doesn't matter that the point leaves the grid where an axis has a single leaf.
		const Vector3 hi = xf.xform(box.position + Vector3(c.cell_size, c.cell_size, c.cell_size) * 2);
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(lo[i], 0, 1e-4);
			EXPECT_NEAR(hi[i], 2, 1e-4);
		}
	}
}

// A refused begin_bake leaves no cells at all, not even a root, so plot_mesh and end_bake must
// cope with an empty tree.
TEST_F(VoxelLightBakerTest, BeginBakeRefusesBadDepthsAndBoxes) {
	const float inf = INFINITY;
	struct Case {
		int levels;
		AABB box;
	};
	// Each row breaks one thing: the first three have a bad depth with a sound box, the rest a
	// depth of 8 with a bad box. Other tests here bake with depths 1 and 10, so 0 and 11 are the
	// nearest refused values.
	const Case cases[] = {
		{ 0, AABB(Vector3(), Vector3(1, 1, 1)) },
		{ 11, AABB(Vector3(), Vector3(1, 1, 1)) },
		{ -4, AABB(Vector3(), Vector3(1, 1, 1)) },
		{ 8, AABB(Vector3(), Vector3(0, 0, 0)) },
		{ 8, AABB(Vector3(), Vector3(NAN, 1, 1)) },
		{ 8, AABB(Vector3(inf, 0, 0), Vector3(1, 1, 1)) },
		{ 8, AABB(Vector3(), Vector3(-1, -2, -3)) },
	};
	Ref<CubeMesh> cube;
	cube.instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.levels);
		VoxelLightBaker baker;
		EXPECT_EQ(baker.begin_bake(c.levels, c.box), ERR_INVALID_PARAMETER);
		EXPECT_TRUE(baker.get_cells().empty());
		// Later steps report and do nothing instead of reading a missing root.
		baker.plot_mesh(Transform(), cube, Vector<Ref<Material>>(), Ref<Material>());
		baker.end_bake();
		EXPECT_TRUE(baker.get_cells().empty());
	}
}

// Runs the baker's overlap test and the clipping reference on the same table. The mesh test that
// follows relies on the reference, so it has to be right on its own here.
TEST_F(VoxelLightBakerTest, TriangleBoxOverlapTable) {
	struct Case {
		const char *name;
		Vector3 tri[3];
		bool overlaps;
	};
	// Box: centre (0, 0, 0), half size (1, 1, 1).
	const Case cases[] = {
		{ "crossing", { Vector3(-2, 0, 0), Vector3(2, 0.5, 0), Vector3(0, 0, 2) }, true },
		{ "inside", { Vector3(-0.1, 0, 0), Vector3(0.1, 0, 0), Vector3(0, 0.1, 0) }, true },
		{ "enclosing the box's slice", { Vector3(-10, -10, 0.5), Vector3(10, -10, 0.5), Vector3(0, 10, 0.5) }, true },
		{ "in a face plane", { Vector3(-0.5, 1, -0.5), Vector3(0.5, 1, -0.5), Vector3(0, 1, 0.5) }, true },
		{ "touching a corner", { Vector3(1, 1, 1), Vector3(3, 1, 1), Vector3(1, 3, 1) }, true },
		{ "above", { Vector3(-1, 1.01, -1), Vector3(1, 1.01, -1), Vector3(0, 1.01, 1) }, false },
		{ "past a corner diagonally", { Vector3(1.5, 1.5, -5), Vector3(1.5, 1.5, 5), Vector3(3, 0.8, 0) }, false },
		{ "sloped plane missing the box", { Vector3(3.1, 0, 0), Vector3(0, 3.1, 0), Vector3(0, 0, 3.1) }, false },
		{ "sloped plane touching a corner", { Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 3) }, true },
	};
	// The sloped rows lie in the planes x + y + z = 3.1 and x + y + z = 3. The box reaches a sum
	// of 3 at its corner (1, 1, 1), so the second touches and the first misses. The bounding box
	// of the first still overlaps the box, so comparing bounds is not enough to reject it.
	for (const Case &c : cases) {
		// The baker takes a centre and a half size, the reference a lower and an upper corner;
		// both calls describe the same box.
		EXPECT_EQ(VoxelLightBaker::fast_tri_box_overlap(Vector3(), Vector3(1, 1, 1), c.tri), c.overlaps) << c.name;
		EXPECT_EQ(clip_overlaps(c.tri, Vector3(-1, -1, -1), Vector3(1, 1, 1)), c.overlaps) << c.name << " (reference)";
	}
}

// Compares the set of leaves itself, not just its size, so a leaf too many and a leaf missing
// can't cancel out.
TEST_F(VoxelLightBakerTest, MeshesFillExactlyTheLeavesTheirTrianglesCross) {
	Ref<CubeMesh> cube;
	cube.instance();
	cube->set_size(Vector3(5.4, 3.3, 4.1));
	Ref<SphereMesh> sphere;
	sphere.instance();
	sphere->set_radius(2.7);
	sphere->set_height(5.4);
	struct Case {
		const char *name;
		Ref<Mesh> mesh;
		Transform xform;
	};
	// The offsets keep the upright box's faces off the leaf boundaries, which are multiples of
	// 0.25. In x they lie at 4.03 - 2.7 = 1.33 and 4.03 + 2.7 = 6.73. On a boundary, the two
	// overlap tests could round to different sides.
	const Case cases[] = {
		{ "box", cube, Transform(Basis(), Vector3(4.03, 3.91, 4.07)) },
		{ "rotated box", cube, Transform(Basis(Vector3(0.3, 0.7, 0.1)), Vector3(4.03, 3.91, 4.07)) },
		{ "sphere", sphere, Transform(Basis(), Vector3(4.1, 3.95, 4.02)) },
	};
	const AABB bounds(Vector3(), Vector3(8, 8, 8));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VoxelLightBaker baker;
		// Six levels over 8 units give 32 leaves a side, each 0.25 wide.
		ASSERT_EQ(baker.begin_bake(6, bounds), OK);
		baker.plot_mesh(c.xform, c.mesh, Vector<Ref<Material>>(), Ref<Material>());
		// The plotted count takes in the root and the inner cells, not just the leaves.
		EXPECT_EQ(baker.get_plotted_cell_count(), baker.get_cells().size());
		std::set<CellKey> leaves;
		collect_leaves(baker, 0, 0, 0, 0, leaves);
		const std::set<CellKey> expected = brute_force_leaves(baker, c.mesh, c.xform, bounds);
		// Guards the comparison below: two empty sets would be equal as well.
		ASSERT_GT(expected.size(), 100u);
		EXPECT_EQ(leaves, expected);

		baker.end_bake();
		// Read after end_bake, where the leaves are counted during the fix-up.
		EXPECT_EQ(baker.get_leaf_count(), int(expected.size()));
		// After the fix-up: leaves are white averages with unit normals;
		// inner cells hold only coverage, the children's sum over 8.
		const Vector<VoxelLightBaker::Cell> &cells = baker.get_cells();
		for (int i = 0; i < cells.size(); i++) {
			const VoxelLightBaker::Cell &cell = cells[i];
			// Level 5 is the last of the six levels, so these cells are the leaves.
			if (cell.level == 5) {
				ASSERT_FLOAT_EQ(cell.alpha, 1.0f) << i;
				for (int k = 0; k < 3; k++) {
					ASSERT_NEAR(cell.albedo[k], 1.0f, 1e-5) << i;
					ASSERT_EQ(cell.emission[k], 0.0f) << i;
				}
				const float n = Vector3(cell.normal[0], cell.normal[1], cell.normal[2]).length();
				// A zero normal is accepted because the normals of several triangles in one leaf
				// can cancel, as (0, 1, 0) and (0, -1, 0) do. Otherwise the average must have been
				// brought back to length 1.
				ASSERT_TRUE(n == 0 || Math::abs(n - 1) < 1e-4) << i;
				continue;
			}
			float sum = 0;
			for (int k = 0; k < 8; k++) {
				if (cell.children[k] != VoxelLightBaker::CHILD_NONE) {
					// Children are stored after their parent, so going through the array backwards
					// meets the children of a cell before the cell itself.
					ASSERT_GT(cell.children[k], uint32_t(i));
					sum += cells[cell.children[k]].alpha;
				}
			}
			// The divisor stays 8 when children are missing, so empty space lowers the coverage:
			// four full children give 4 / 8 = 0.5.
			ASSERT_NEAR(cell.alpha, sum / 8, 1e-5) << i;
			for (int k = 0; k < 3; k++) {
				ASSERT_EQ(cell.albedo[k], 0.0f);
				ASSERT_EQ(cell.normal[k], 0.0f);
			}
		}
	}
}

// A mesh that hands out its arrays exactly as given, unchecked.
class VoxelLightBakerRawMesh : public Mesh {
public:
	struct Surface {
		PrimitiveType primitive;
		Array arrays;
	};
	std::vector<Surface> surfaces;

	int get_surface_count() const override { return int(surfaces.size()); }
	int surface_get_array_len(int p_idx) const override { return PoolVector<Vector3>(surfaces[p_idx].arrays[ARRAY_VERTEX]).size(); }
	int surface_get_array_index_len(int p_idx) const override { return PoolVector<int>(surfaces[p_idx].arrays[ARRAY_INDEX]).size(); }
	Array surface_get_arrays(int p_surface) const override { return surfaces[p_surface].arrays; }
	Array surface_get_blend_shape_arrays(int p_surface) const override { return Array(); }
	// Reports vertices alone, even for a surface that also holds indices, normals or UVs. What a
	// surface really contains has to be read from its arrays.
	uint32_t surface_get_format(int p_idx) const override { return ARRAY_FORMAT_VERTEX; }
	PrimitiveType surface_get_primitive_type(int p_idx) const override { return surfaces[p_idx].primitive; }
	Ref<Material> surface_get_material(int p_idx) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int p_index) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(); }
};

// A square floor of 3 x 3 units made of two triangles that share the diagonal from corner 0 to
// corner 2. It has no normal array, so the baker has to work out the face normal from the corner
// order, which the lighting tests count as facing up.
Ref<ArrayMesh> floor_mesh(float p_y, const Ref<Material> &p_material, bool p_indexed) {
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(0.5, p_y, 0.5), Vector3(3.5, p_y, 0.5), Vector3(3.5, p_y, 3.5), Vector3(0.5, p_y, 3.5) }) {
		v.push_back(p);
	}
	PoolVector<int> idx;
	for (int i : { 0, 1, 2, 0, 2, 3 }) {
		idx.push_back(i);
	}
	// Writes the shared corners out once per use: the four vertices become six, in the order 0, 1,
	// 2, 0, 2, 3, and the mesh needs no indices.
	if (!p_indexed) {
		PoolVector<Vector3> flat;
		for (int i = 0; i < idx.size(); i++) {
			flat.push_back(v[idx[i]]);
		}
		v = flat;
	}
	Array a;
	// The array needs a slot for every array type before the slots can be assigned by number. If
	// the resize fails, the caller gets a null reference.
	FAIL_IF_V(a.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	a[Mesh::ARRAY_VERTEX] = v;
	if (p_indexed) {
		a[Mesh::ARRAY_INDEX] = idx;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
	// Comes after the surface is added, because the material is set on surface 0.
	if (p_material.is_valid()) {
		mesh->surface_set_material(0, p_material);
	}
	return mesh;
}

// Emission is stored as colour times energy, so (1, 0.5, 0) at energy 2 gives (2, 1, 0). Indexed
// and flat meshes must give the same leaves.
TEST_F(VoxelLightBakerTest, FloorLeavesAverageTheMaterialAndTheFaceNormal) {
	Ref<SpatialMaterial> mat;
	mat.instance();
	mat->set_albedo(Color(0.5, 0.25, 1));
	mat->set_emission(Color(1, 0.5, 0));
	mat->set_emission_energy(2);
	for (bool indexed : { true, false }) {
		SCOPED_TRACE(indexed);
		VoxelLightBaker baker;
		// Three levels over 4 units give four leaves a side, each one unit wide.
		ASSERT_EQ(baker.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
		// y = 1.5 lies inside the leaf row 1 ... 2; the floor spans x and z
		// 0.5 ... 3.5, touching all four leaves along each.
		baker.plot_mesh(Transform(), floor_mesh(1.5, mat, indexed), Vector<Ref<Material>>(), Ref<Material>());
		// The floor's two triangles both cross the leaves on the diagonal.
		baker.end_bake();
		EXPECT_EQ(baker.get_leaf_count(), 16);
		const Vector<VoxelLightBaker::Cell> &cells = baker.get_cells();
		int leaves = 0;
		for (int i = 0; i < cells.size(); i++) {
			const VoxelLightBaker::Cell &cell = cells[i];
			if (cell.level != 2) {
				continue;
			}
			leaves++;
			// The leaves on the diagonal receive both triangles. They must hold the average: a
			// plain sum would give 1.0 here in place of 0.5.
			EXPECT_NEAR(cell.albedo[0], 0.5, 1e-5);
			EXPECT_NEAR(cell.albedo[1], 0.25, 1e-5);
			EXPECT_NEAR(cell.albedo[2], 1.0, 1e-5);
			EXPECT_NEAR(cell.emission[0], 2.0, 1e-5);
			EXPECT_NEAR(cell.emission[1], 1.0, 1e-5);
			EXPECT_NEAR(cell.emission[2], 0.0, 1e-5);
			// No normal array: the face normal, up or down by the winding.
			EXPECT_NEAR(Math::abs(cell.normal[1]), 1.0, 1e-5);
			EXPECT_EQ(cell.alpha, 1.0f);
		}
		EXPECT_EQ(leaves, 16);
		// A second pass leaves averaged leaves unchanged.
		baker.end_bake();
		// Children come after their parents, so the last cell of the array is a leaf. Had the
		// second pass divided again, a leaf hit by more than one triangle could no longer hold
		// 0.5.
		EXPECT_NEAR(baker.get_cells()[baker.get_cells().size() - 1].albedo[0], 0.5, 1e-5);
	}
}

// Broken geometry is dropped triangle by triangle: a sound triangle in the same surface is still
// plotted. The result is judged by the number of cells, compared with a baker that saw that
// triangle alone.
TEST_F(VoxelLightBakerTest, SkipsNonTrianglesOutsideTrianglesAndBrokenCorners) {
	VoxelLightBaker baker;
	ASSERT_EQ(baker.begin_bake(4, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	// Outside the bounds.
	baker.plot_mesh(Transform(Basis(), Vector3(10, 0, 0)), floor_mesh(1.5, Ref<Material>(), true), Vector<Ref<Material>>(), Ref<Material>());
	// The root from begin_bake is still the one cell: a triangle outside the bounds makes no
	// children.
	EXPECT_EQ(baker.get_cells().size(), 1);

	// Points, a NaN corner and indices past the arrays add nothing; the
	// last triangle is sound and is plotted.
	PoolVector<Vector3> v;
	// Corner 2 has the NaN; corners 0, 1 and 3 form the sound triangle.
	for (const Vector3 &p : { Vector3(1, 1, 1), Vector3(2, 1, 1), Vector3(NAN, 1, 2), Vector3(1, 1, 2) }) {
		v.push_back(p);
	}
	PoolVector<Vector3> n;
	// Three normals for four vertices, so indices 0 to 2 have a normal and index 3 has none.
	for (int i = 0; i < 3; i++) {
		n.push_back(Vector3(0, 1, 0));
	}
	PoolVector<int> idx;
	// Read in threes: 7 is past the four vertices, -3 is negative, and 2 is the NaN corner. The
	// sound 0, 1, 3 then comes twice; the repeat falls into the same cells, so it doesn't change
	// their number.
	for (int i : { 0, 1, 7, 0, 1, -3, 0, 1, 2, 0, 1, 3, 0, 1, 3 }) {
		idx.push_back(i);
	}
	Ref<VoxelLightBakerRawMesh> mesh;
	mesh.instance();
	Array points;
	ASSERT_EQ(points.resize(Mesh::ARRAY_MAX), OK);
	points[Mesh::ARRAY_VERTEX] = v;
	mesh->surfaces.push_back({ Mesh::PRIMITIVE_POINTS, points });
	Array bad = points;
	bad[Mesh::ARRAY_INDEX] = idx;
	mesh->surfaces.push_back({ Mesh::PRIMITIVE_TRIANGLES, bad });
	// Index 3 lies past the normal array.
	Array short_normals = bad.duplicate();
	// The normals go into a duplicate of the arrays, so the surface before this one stays without
	// normals.
	short_normals[Mesh::ARRAY_NORMAL] = n;
	mesh->surfaces.push_back({ Mesh::PRIMITIVE_TRIANGLES, short_normals });
	baker.plot_mesh(Transform(), mesh, Vector<Ref<Material>>(), Ref<Material>());
	// Only the 0-1-3 triangle of the second surface counts: the same cells
	// as a mesh of that triangle alone.
	Ref<VoxelLightBakerRawMesh> sound;
	sound.instance();
	PoolVector<Vector3> tri;
	for (int i : { 0, 1, 3 }) {
		tri.push_back(v[i]);
	}
	Array sound_arrays;
	ASSERT_EQ(sound_arrays.resize(Mesh::ARRAY_MAX), OK);
	sound_arrays[Mesh::ARRAY_VERTEX] = tri;
	sound->surfaces.push_back({ Mesh::PRIMITIVE_TRIANGLES, sound_arrays });
	VoxelLightBaker reference;
	ASSERT_EQ(reference.begin_bake(4, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	reference.plot_mesh(Transform(), sound, Vector<Ref<Material>>(), Ref<Material>());
	// Makes sure the reference really plotted something, or the equal counts below would prove
	// nothing.
	ASSERT_GT(reference.get_cells().size(), 4);
	EXPECT_EQ(baker.get_cells().size(), reference.get_cells().size());
	EXPECT_EQ(baker.get_plotted_cell_count(), reference.get_cells().size());

	// NaN normals and UVs on a sound triangle read as zero: the face normal
	// and texel (0, 0) are used, nothing non-finite reaches the cells.
	Array nan_attributes = sound_arrays.duplicate();
	PoolVector<Vector3> nan_normals;
	PoolVector<Vector2> nan_uvs;
	for (int i = 0; i < 3; i++) {
		// The whole normal must be dropped, not just its NaN part. Clearing x alone would leave
		// (0, 0, 1), and the check for a vertical normal below would fail.
		nan_normals.push_back(Vector3(NAN, 0, 1));
		nan_uvs.push_back(Vector2(NAN, INFINITY));
	}
	nan_attributes[Mesh::ARRAY_NORMAL] = nan_normals;
	nan_attributes[Mesh::ARRAY_TEX_UV] = nan_uvs;
	// The reference baker has already plotted this mesh, so changing its arrays now doesn't affect
	// the cells it holds.
	sound->surfaces[0].arrays = nan_attributes;
	VoxelLightBaker nan_baker;
	ASSERT_EQ(nan_baker.begin_bake(4, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	nan_baker.plot_mesh(Transform(), sound, Vector<Ref<Material>>(), Ref<Material>());
	nan_baker.end_bake();
	// Bad normals and UVs change what the cells store, never which cells the triangle fills.
	EXPECT_EQ(nan_baker.get_cells().size(), reference.get_cells().size());
	for (int i = 0; i < nan_baker.get_cells().size(); i++) {
		const VoxelLightBaker::Cell &cell = nan_baker.get_cells()[i];
		for (int k = 0; k < 3; k++) {
			ASSERT_TRUE(std::isfinite(cell.normal[k]) && std::isfinite(cell.albedo[k])) << i;
		}
		if (cell.level == 3) {
			ASSERT_NEAR(Math::abs(cell.normal[1]), 1.0f, 1e-5) << i;
		}
	}

	// A one-level tree whose root, its only leaf, nothing touched stays
	// zero through the fix-up.
	VoxelLightBaker single;
	ASSERT_EQ(single.begin_bake(1, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	single.end_bake();
	const VoxelLightBaker::Cell &root = single.get_cells()[0];
	// An untouched leaf still ends with full coverage, while its averages stay at zero: averaging
	// over no triangles must not turn into a division by zero.
	EXPECT_EQ(root.alpha, 1.0f);
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(root.albedo[k], 0.0f);
		EXPECT_EQ(root.normal[k], 0.0f);
	}
}

// get_material_cache turns a material into two grids of 128 x 128 colours, one for albedo and one
// for emission. The table checks single texels of them.
TEST_F(VoxelLightBakerTest, MaterialGridsFollowColoursTexturesAndOperators) {
	// Makes a 128 x 128 image that is zero everywhere except at x = 9, y = 5. It has the size of
	// the baker's grids, so a texel there matches one pixel and no neighbour blends in.
	auto texture_of = [](const uint8_t *p_pixel) {
		PoolVector<uint8_t> data;
		EXPECT_EQ(data.resize(128 * 128 * 4), OK);
		{
			// The inner block ends the write access before the data is handed to the image.
			PoolVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 128 * 128 * 4; i++) {
				w[i] = 0;
			}
			for (int k = 0; k < 4; k++) {
				// Row 5, column 9 is pixel 5 x 128 + 9 = 649, so its four bytes start at 2596.
				w[(5 * 128 + 9) * 4 + k] = p_pixel[k];
			}
		}
		Ref<Image> img;
		img.instance();
		img->create(128, 128, false, Image::FORMAT_RGBA8, data);
		Ref<ImageTexture> tex;
		tex.instance();
		tex->create_from_image(img, 0);
		return tex;
	};
	const uint8_t orange_quarter[4] = { 255, 128, 0, 64 };
	const uint8_t red[4] = { 255, 0, 0, 255 };

	auto spatial = [](Color p_albedo, Color p_emission, float p_energy, SpatialMaterial::EmissionOperator p_op) {
		Ref<SpatialMaterial> m;
		m.instance();
		m->set_albedo(p_albedo);
		m->set_emission(p_emission);
		m->set_emission_energy(p_energy);
		m->set_emission_operator(p_op);
		return m;
	};

	Ref<SpatialMaterial> textured = spatial(Color(1, 0.5, 1, 1), Color(1, 0.5, 0), 2, SpatialMaterial::EMISSION_OP_ADD);
	textured->set_texture(SpatialMaterial::TEXTURE_ALBEDO, texture_of(orange_quarter));
	textured->set_texture(SpatialMaterial::TEXTURE_EMISSION, texture_of(red));
	Ref<ShaderMaterial> shader_material;
	shader_material.instance();

	struct Case {
		const char *name;
		Ref<Material> material;
		int texel;
		Color albedo;
		Color emission;
	};
	// Textured pixel: green albedo is 0.5 x 128 / 255 = 0.251. Its emission adds texture and
	// colour before the energy applies: red (1 + 1) x 2 = 4, green (0 + 0.5) x 2 = 1. A missing
	// emission texture counts as black, so adding leaves the colour and multiplying gives zero.
	const Case cases[] = {
		{ "no material", Ref<Material>(), 0, Color(1, 1, 1, 1), Color(0, 0, 0, 1) },
		{ "shader material", shader_material, 77, Color(1, 1, 1, 1), Color(0, 0, 0, 1) },
		{ "albedo colour", spatial(Color(0.5, 0.25, 1, 1), Color(0, 0, 0), 1, SpatialMaterial::EMISSION_OP_ADD), 300, Color(0.5, 0.25, 1, 1), Color(0, 0, 0, 1) },
		{ "emission added", spatial(Color(1, 1, 1), Color(1, 0.5, 0), 2, SpatialMaterial::EMISSION_OP_ADD), 5, Color(1, 1, 1, 1), Color(2, 1, 0, 2) },
		{ "emission multiplied, no texture", spatial(Color(1, 1, 1), Color(1, 0.5, 0), 2, SpatialMaterial::EMISSION_OP_MULTIPLY), 5, Color(1, 1, 1, 1), Color(0, 0, 0, 1) },
		{ "textured pixel", textured, 5 * 128 + 9, Color(1, 0.2509804, 0, 0.2509804), Color(4, 1, 0, 1) },
		{ "textured black pixel", textured, 6 * 128 + 9, Color(0, 0, 0, 0), Color(2, 1, 0, 0) },
	};
	VoxelLightBaker baker;
	ASSERT_EQ(baker.begin_bake(4, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const VoxelLightBaker::MaterialCache mc = baker.get_material_cache(c.material);
		// The grids have their full size even for a null material or one that is not spatial, so
		// any texel below 128 x 128 can be read without a check.
		ASSERT_EQ(mc.albedo.size(), 128 * 128);
		ASSERT_EQ(mc.emission.size(), 128 * 128);
		const Color a = mc.albedo[c.texel];
		const Color e = mc.emission[c.texel];
		EXPECT_NEAR(a.r, c.albedo.r, 1e-5);
		EXPECT_NEAR(a.g, c.albedo.g, 1e-5);
		EXPECT_NEAR(a.b, c.albedo.b, 1e-5);
		EXPECT_NEAR(a.a, c.albedo.a, 1e-5);
		EXPECT_NEAR(e.r, c.emission.r, 1e-5);
		EXPECT_NEAR(e.g, c.emission.g, 1e-5);
		EXPECT_NEAR(e.b, c.emission.b, 1e-5);
		EXPECT_NEAR(e.a, c.emission.a, 1e-5);
	}
	// The same material asked again comes from the cache.
	const int cached = baker.get_material_cache_size();
	// Seven rows, but the textured material is used twice, which leaves six entries. The null
	// material takes one of its own.
	EXPECT_EQ(cached, 6);
	baker.get_material_cache(textured);
	EXPECT_EQ(baker.get_material_cache_size(), cached);
	// The material's own image is left as it was.
	Ref<Image> src = textured->get_texture(SpatialMaterial::TEXTURE_ALBEDO)->get_data();
	EXPECT_EQ(src->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(src->get_width(), 128);
}

} // namespace voxel_light_baker_test

namespace voxel_light_baker_test {

// A baker holding flat floors (normal up) of the given albedo, spanning x
// and z 0.5 ... 3.5 in a 4-unit box of 4 leaves a side.
struct LitFloors {
	VoxelLightBaker baker;
	Ref<SpatialMaterial> mat;

	// The order matters: begin_bake makes the root, plotting adds the cells, and begin_bake_light
	// then makes the light records for the cells that exist by that time. A floor plotted
	// afterwards would have no records.
	explicit LitFloors(std::initializer_list<float> p_heights) {
		mat.instance();
		mat->set_albedo(Color(0.5, 0.25, 1));
		baker.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4)));
		for (float y : p_heights) {
			baker.plot_mesh(Transform(), floor_mesh(y, mat, true), Vector<Ref<Material>>(), Ref<Material>());
		}
		baker.begin_bake_light();
	}

	// Leaves lit on side p_side (any channel), by height row.
	std::map<int, int> lit_rows(int p_side) const {
		std::map<int, int> rows;
		const Vector<VoxelLightBaker::Light> &lights = baker.get_bake_light();
		// The leaves form a linked list through their light records. A light record has the index
		// of its cell, and a negative index ends the list.
		for (int idx = baker.get_first_leaf(); idx >= 0; idx = lights[idx].next_leaf) {
			if (lights[idx].side_light[p_side][0] > 0 || lights[idx].side_light[p_side][2] > 0) {
				// A row without lit leaves gets no entry, so a light that reaches nothing gives an
				// empty map.
				rows[lights[idx].y]++;
			}
		}
		return rows;
	}
};

// The march stops at the first filled leaf, so a floor in front shades the one behind. A zero or
// NaN direction has to be turned away, as it would never lead to a leaf.
TEST_F(VoxelLightBakerTest, DirectionalLightReachesTheFirstLeafOnItsWay) {
	struct Case {
		const char *name;
		Vector3 direction;
		std::map<int, int> lit;
	};
	const Case cases[] = {
		{ "down", Vector3(0, -1, 0), { { 2, 16 } } },
		// A scaled direction is the same light (and the march still ends).
		{ "down, scaled", Vector3(0, -1e-6, 0), { { 2, 16 } } },
		{ "up", Vector3(0, 1, 0), { { 0, 16 } } },
		// Slanted, the light passes beside the upper floor onto the lower
		// floor's first column and row (x = 0 or z = 0).
		{ "sloped", Vector3(0.3, -1, 0.2), { { 0, 7 }, { 2, 16 } } },
		{ "none", Vector3(), {} },
		{ "not a number", Vector3(NAN, -1, 0), {} },
	};
	// In the sloped row, 7 is the four leaves with x = 0 plus the four with z = 0, less the corner
	// they share.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Floors in leaf rows 0 and 2: the upper one shades the lower from
		// above and the lower one the upper from below.
		LitFloors f({ 0.5, 2.5 });
		f.baker.plot_light_directional(c.direction, Color(1, 1, 1), 2, 1, true);
		// Side 2 is -Y. It is the side checked for the upward light too: the floor's normal
		// decides which side gives light back, not the direction the light comes from.
		EXPECT_EQ(f.lit_rows(2), c.lit);
	}
}

// Runs with and without the direct flag. The flag may change the direct light records alone; the
// light given back must be the same.
TEST_F(VoxelLightBakerTest, DirectionalLightOnAFloorGivesEnergyTimesAlbedoPerSide) {
	for (bool direct : { true, false }) {
		LitFloors f({ 1.5 });
		f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 0.5, 1), 2, 1.5, direct);
		const Vector<VoxelLightBaker::Light> &lights = f.baker.get_bake_light();
		int leaves = 0;
		// Colour (1, 0.5, 1) times 2 times 1.5. Multiplied by the albedo, a leaf gives back 1.5,
		// 0.375 and 3.
		const float energy[3] = { 3, 1.5, 3 };
		const float albedo[3] = { 0.5, 0.25, 1 };
		for (int idx = f.baker.get_first_leaf(); idx >= 0; idx = lights[idx].next_leaf) {
			leaves++;
			for (int side = 0; side < 6; side++) {
				for (int ch = 0; ch < 3; ch++) {
					// Normal up: only the -Y side gives light back; the
					// direct light arrives on the +Y side, unweighted.
					EXPECT_NEAR(lights[idx].side_light[side][ch], side == 2 ? energy[ch] * albedo[ch] : 0, 1e-5) << side;
					EXPECT_NEAR(lights[idx].side_direct_light[side][ch], direct && side == 3 ? energy[ch] : 0, 1e-5) << side;
				}
			}
		}
		EXPECT_EQ(leaves, 16);

		// Carried up: each inner cell holds its children's sum divided by
		// 8 + (children - 8) x propagation; direct light stays in leaves.
		f.baker.end_bake();
		const Vector<VoxelLightBaker::Cell> &cells = f.baker.get_cells();
		for (int i = 0; i < cells.size(); i++) {
			if (cells[i].level == 2) {
				continue;
			}
			float sum = 0;
			int children = 0;
			for (int k = 0; k < 8; k++) {
				if (cells[i].children[k] != VoxelLightBaker::CHILD_NONE) {
					sum += lights[cells[i].children[k]].side_light[2][0];
					children++;
				}
			}
			// 0.85 is the propagation that begin_bake_light uses when none is given. Four leaves
			// of 1.5 under one cell give 6 / (8 - 4 x 0.85) = 6 / 4.6 = 1.304, and the root, with
			// four such children, gets 5.217 / 4.6 = 1.134. With eight children the divisor is a
			// plain 8.
			EXPECT_NEAR(lights[i].side_light[2][0], sum / (8 + (children - 8) * 0.85f), 1e-5) << i;
			EXPECT_GT(lights[i].side_light[2][0], 0);
			EXPECT_EQ(lights[i].side_direct_light[3][0], 0);
		}
	}
}

// Unlike the directional light, these lights check the leaf's normal: from below the floor, an
// omni light lights nothing.
TEST_F(VoxelLightBakerTest, OmniAndSpotLightsKeepToTheirRangeConeAndFacing) {
	struct Case {
		const char *name;
		bool spot;
		Vector3 pos;
		float radius;
		float angle;
		int lit;
	};
	// For the narrow spots, the light at height 3.9 moves to 4.4 and the leaf centres lie at 1.5,
	// so it hangs 2.9 above them. Leaves 1 and 1.41 away give atan(1 / 2.9) = 19 and atan(1.41 /
	// 2.9) = 26 degrees. The next ones, 2 away, are at 34.6 degrees and miss the 30 degree cone,
	// which leaves 9.
	const Case cases[] = {
		{ "omni above, in range", false, Vector3(2, 3.5, 2), 100, 0, 16 },
		{ "omni above, out of range", false, Vector3(2, 3.5, 2), 0.5, 0, 0 },
		{ "omni below, facing away", false, Vector3(2, 0.2, 2), 100, 0, 0 },
		{ "omni at infinity", false, Vector3(INFINITY, 3, 2), 100, 0, 0 },
		{ "spot down, wide", true, Vector3(2, 3.5, 2), 100, 89, 16 },
		// The light sits above leaf (2, 2) (cell space adds half a leaf):
		// its eight neighbours lie 19 and 26 degrees off the axis.
		{ "spot down, 30 degrees", true, Vector3(2, 3.9, 2), 100, 30, 9 },
		{ "spot down, 15 degrees", true, Vector3(2, 3.9, 2), 100, 15, 1 },
		{ "spot with no cone", true, Vector3(2, 3.9, 2), 100, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LitFloors f({ 1.5 });
		if (c.spot) {
			// The axis passed points up although the spot shines down: it points from the lit side
			// back towards the light.
			f.baker.plot_light_spot(c.pos, Vector3(0, 1, 0), Color(1, 1, 1), 1, 1, c.radius, 0, c.angle, 1, false);
		} else {
			f.baker.plot_light_omni(c.pos, Color(1, 1, 1), 1, 1, c.radius, 0, false);
		}
		const std::map<int, int> rows = f.lit_rows(2);
		// A row that got no light is absent from the map, and at() throws for a missing key, so
		// the count is asked first.
		EXPECT_EQ(rows.count(1) ? rows.at(1) : 0, c.lit);
		const Vector<VoxelLightBaker::Light> &lights = f.baker.get_bake_light();
		for (int idx = f.baker.get_first_leaf(); idx >= 0; idx = lights[idx].next_leaf) {
			const float v = lights[idx].side_light[2][0];
			// A NaN would slip through lit_rows, since NaN > 0 is false and the leaf would pass as
			// unlit. The infinite position and the zero cone are the rows most likely to produce
			// one.
			ASSERT_TRUE(std::isfinite(v));
			// Attenuation 0: a lit leaf gets the full albedo, or the cone's
			// share of it.
			ASSERT_LE(v, 0.5f + 1e-5f);
			if (!c.spot && v > 0) {
				// For an omni light with no attenuation a leaf gets everything or nothing; the
				// angle to the normal doesn't weaken it.
				ASSERT_NEAR(v, 0.5f, 1e-5);
			}
		}
	}
}

// A second begin_bake_light takes over the new quality, mode, propagation and energy, but keeps
// the records and the light already in them.
TEST_F(VoxelLightBakerTest, LightRecordsAreMadeOnceAndSettingsChange) {
	LitFloors f({ 1.5 });
	const int records = f.baker.get_bake_light().size();
	EXPECT_EQ(records, f.baker.get_cells().size());
	f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, false);
	const float before = f.baker.get_bake_light()[f.baker.get_first_leaf()].side_light[2][0];
	f.baker.begin_bake_light(VoxelLightBaker::BAKE_QUALITY_HIGH, VoxelLightBaker::BAKE_MODE_RAY_TRACE, 0.5, 3);
	EXPECT_EQ(f.baker.get_bake_light().size(), records);
	EXPECT_EQ(f.baker.get_bake_light()[f.baker.get_first_leaf()].side_light[2][0], before);
	EXPECT_EQ(f.baker.get_bake_quality(), VoxelLightBaker::BAKE_QUALITY_HIGH);
	EXPECT_EQ(f.baker.get_bake_mode(), VoxelLightBaker::BAKE_MODE_RAY_TRACE);
	EXPECT_EQ(f.baker.get_propagation(), 0.5f);
	EXPECT_EQ(f.baker.get_energy(), 3.0f);
	// Lights add up.
	f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, false);
	EXPECT_NEAR(f.baker.get_bake_light()[f.baker.get_first_leaf()].side_light[2][0], before * 2, 1e-6);
	// The leaf list holds every leaf once, with corners inside the grid.
	int n = 0;
	const Vector<VoxelLightBaker::Light> &lights = f.baker.get_bake_light();
	for (int idx = f.baker.get_first_leaf(); idx >= 0; idx = lights[idx].next_leaf) {
		// Checks that the corner in a light record leads back to the same cell through the tree,
		// so the list and the octree agree on positions.
		EXPECT_EQ(f.baker._find_cell_at_pos(f.baker.get_cells().ptr(), lights[idx].x, lights[idx].y, lights[idx].z), uint32_t(idx));
		n++;
	}
	EXPECT_EQ(n, 16);
	// Row 3 lies inside the grid, but no floor reaches it. The next two positions, -1 and 4, lie
	// just outside the grid of 0 to 3. Both kinds of miss give the same answer.
	EXPECT_EQ(f.baker._find_cell_at_pos(f.baker.get_cells().ptr(), 0, 3, 0), VoxelLightBaker::CHILD_NONE);
	EXPECT_EQ(f.baker._find_cell_at_pos(f.baker.get_cells().ptr(), -1, 1, 0), VoxelLightBaker::CHILD_NONE);
	EXPECT_EQ(f.baker._find_cell_at_pos(f.baker.get_cells().ptr(), 4, 1, 0), VoxelLightBaker::CHILD_NONE);
	// The advance is one over the largest component by size, the factor that makes a step cross
	// one whole leaf on that axis: 1 / 0.8 = 1.25. A zero vector gives infinity, which callers
	// have to expect.
	EXPECT_EQ(VoxelLightBaker::_get_normal_advance(Vector3(0.6, -0.8, 0)), 1.25f);
	EXPECT_TRUE(std::isinf(VoxelLightBaker::_get_normal_advance(Vector3())));
}

} // namespace voxel_light_baker_test

namespace voxel_light_baker_test {

// Puts four bytes together with the lowest first. The casts come before the shifts, because a byte
// of 128 or more shifted by 24 would not fit a signed int.
uint32_t capture_u32(const PoolVector<uint8_t> &p_bytes, int p_offset) {
	return uint32_t(p_bytes[p_offset]) | (uint32_t(p_bytes[p_offset + 1]) << 8) | (uint32_t(p_bytes[p_offset + 2]) << 16) | (uint32_t(p_bytes[p_offset + 3]) << 24);
}

TEST_F(VoxelLightBakerTest, GIProbeDataPacksHeaderAndCells) {
	LitFloors f({ 1.5 });
	f.baker.end_bake();
	// Writes into the baker's own cells. The pointer stays good because no cell is added after
	// this point.
	VoxelLightBaker::Cell *cells = const_cast<VoxelLightBaker::Cell *>(f.baker.get_cells().ptr());
	const int count = f.baker.get_cells().size();
	// Hand-set values on the last (leaf) cell, to check the packing.
	struct Case {
		const char *name;
		float albedo[3];
		float emission[3];
		float normal[3];
		float alpha;
		int words[3];
		int alpha_word;
	};
	// Colours are cut off, not rounded: 0.5 x 255 = 127.5 gives 127. Normals are moved from -1 ...
	// 1 to 0 ... 255, so 0 becomes 127. The emission word has red in its top byte and the strength
	// in its lowest: 4 gives 127, and 16 is capped at 255. Coverage takes 16 bits: 0.125 x 65535
	// gives 8191. Values out of range are clamped and NaN becomes 0.
	const Case cases[] = {
		{ "half green", { 1, 0.5, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, 1.0f, { (255 << 16) | (127 << 8), 0, (127 << 16) | (127 << 8) | 255 }, 65535 },
		{ "red emission", { 0, 0, 0 }, { 4, 0, 0 }, { 0, 0, 0 }, 0.125f, { 0, int((255u << 24) | 127u), (127 << 16) | (127 << 8) | 127 }, 8191 },
		{ "bright emission", { 2, -1, NAN }, { 16, 0, 0 }, { -1, 0, 0 }, 3.0f, { 255 << 16, int((255u << 24) | 255u), (0 << 16) | (127 << 8) | 127 }, 65535 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VoxelLightBaker::Cell &cell = cells[count - 1];
		for (int k = 0; k < 3; k++) {
			cell.albedo[k] = c.albedo[k];
			cell.emission[k] = c.emission[k];
			cell.normal[k] = c.normal[k];
		}
		cell.alpha = c.alpha;
		const PoolVector<int> data = f.baker.create_gi_probe_data();
		// A header of 16 words, then 12 words per cell: eight child indices, albedo, emission,
		// normal, and the level with the coverage.
		ASSERT_EQ(data.size(), 16 + 12 * count);
		EXPECT_EQ(data[0], 0);
		EXPECT_EQ(data[1], 3);
		EXPECT_EQ(data[2], 4);
		EXPECT_EQ(data[3], 4);
		EXPECT_EQ(data[4], 4);
		EXPECT_EQ(data[5], count);
		// The leaves once, though the lights' fix-up counted them before.
		EXPECT_EQ(data[6], 16);
		const int o = 16 + 12 * (count - 1);
		EXPECT_EQ(data[o + 8], c.words[0]);
		EXPECT_EQ(data[o + 9], c.words[1]);
		EXPECT_EQ(data[o + 10], c.words[2]);
		// The level is in the upper 16 bits and the coverage in the lower 16.
		EXPECT_EQ(data[o + 11], (2 << 16) | c.alpha_word);
		for (int k = 0; k < 8; k++) {
			EXPECT_EQ(uint32_t(data[16 + k]), f.baker.get_cells()[0].children[k]);
		}
	}
	// One root cell: 28 words.
	VoxelLightBaker lone;
	ASSERT_EQ(lone.begin_bake(4, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	lone.end_bake();
	EXPECT_EQ(lone.create_gi_probe_data().size(), 28);
}

// The baked data and the capture octree are made into fresh arrays: with
// fewer records left than they take, each gives nothing, with a report,
// rather than writing through nothing.
TEST_F(VoxelLightBakerTest, BakedDataWithoutMemoryIsNone) {
	// The sizes from a run without a limit come first, as the measure for the limited runs.
	LitFloors f({ 1.5 });
	f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, false);
	f.baker.end_bake();
	const int words = f.baker.create_gi_probe_data().size();
	const int bytes = f.baker.create_capture_octree(3).size();
	ASSERT_GT(words, 0);
	ASSERT_GT(bytes, 0);
	// Both results are made anew for 0 to 3 free records. The scope object is local to the loop
	// body, so every pass sets its own limit.
	for (uint32_t left = 0; left < 4; left++) {
		SCOPED_TRACE(left);
		tandu_test::PoolRecordsScope records(left);
		tandu_test::ReportCapture capture;
		const int made_words = f.baker.create_gi_probe_data().size();
		const int made_bytes = f.baker.create_capture_octree(3).size();
		// All or nothing: an array of some other size would mean that a half-made result got out.
		EXPECT_TRUE(made_words == 0 || made_words == words);
		EXPECT_TRUE(made_bytes == 0 || made_bytes == bytes);
		// With no records left, neither array can exist. For higher counts the test doesn't say
		// which of them succeed.
		EXPECT_TRUE(left > 0 || (made_words == 0 && made_bytes == 0));
	}
}

TEST_F(VoxelLightBakerTest, CaptureOctreeKeepsTheUpperLevelsWithTheirLight) {
	LitFloors f({ 1.5 });
	f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, false);
	f.baker.end_bake();
	const Vector<VoxelLightBaker::Cell> &cells = f.baker.get_cells();
	const Vector<VoxelLightBaker::Light> &lights = f.baker.get_bake_light();

	// The tree has three levels, so 3 and 9 both keep everything, while 1 keeps the root alone.
	for (int subdiv : { 1, 2, 3, 9 }) {
		SCOPED_TRACE(subdiv);
		const PoolVector<uint8_t> bytes = f.baker.create_capture_octree(subdiv);
		int kept = 0;
		for (int i = 0; i < cells.size(); i++) {
			kept += cells[i].level < MIN(3, subdiv);
		}
		// 72 bytes an entry: 6 sides x 3 channels x 2 bytes = 36, then 4 for the coverage and 8 x
		// 4 = 32 for the children.
		ASSERT_EQ(bytes.size(), kept * 72);
		// Entries keep the order of the cells, so with every level kept
		// the entry of cell i is entry i.
		int entry = 0;
		for (int i = 0; i < cells.size(); i++) {
			if (cells[i].level >= subdiv) {
				continue;
			}
			const int e = entry * 72;
			for (int s = 0; s < 6; s++) {
				for (int k = 0; k < 3; k++) {
					const float v = (lights[i].side_light[s][k] + cells[i].emission[k]) * 1024;
					const uint32_t q = bytes[e + (s * 3 + k) * 2] | (bytes[e + (s * 3 + k) * 2 + 1] << 8);
					// Light is stored in steps of 1 / 1024 and cut off to an integer, so anything
					// from about 64 upwards is clamped to 65535.
					ASSERT_EQ(q, uint32_t(CLAMP(v, 0.0f, 65535.0f))) << i << " " << s;
				}
			}
			float alpha;
			const uint32_t bits = capture_u32(bytes, e + 36);
			// Copies the bits into a float. Reading the integer through a float pointer would be
			// undefined behaviour.
			memcpy(&alpha, &bits, 4);
			EXPECT_EQ(alpha, cells[i].alpha);
			for (int k = 0; k < 8; k++) {
				const uint32_t child = capture_u32(bytes, e + 40 + k * 4);
				// A child counts as absent when the cell has none, and also when its level was cut
				// away. With two levels kept, the level 1 cells lose their children but the root
				// keeps its own.
				if (cells[i].children[k] == VoxelLightBaker::CHILD_NONE || subdiv <= cells[i].level + 1) {
					EXPECT_EQ(child, 0xFFFFFFFFu);
				} else if (subdiv >= 3) {
					EXPECT_EQ(child, cells[i].children[k]);
				} else {
					// With levels cut away the entries are numbered anew, so an index can't be
					// compared with the cell's own. It still has to point at a kept entry.
					EXPECT_LT(child, uint32_t(kept));
				}
			}
			entry++;
		}
		EXPECT_EQ(entry, kept);
	}
	// The lit leaves give back albedo x 1024 on their -Y side: 0.5 -> 512.
	const PoolVector<uint8_t> all = f.baker.create_capture_octree(3);
	// Used as an entry number directly, since keeping all levels makes entry and cell indices
	// equal. Side 2 starts 2 x 3 x 2 = 12 bytes into the entry.
	const int leaf = f.baker.get_first_leaf() * 72;
	EXPECT_EQ(all[leaf + 12] | (all[leaf + 13] << 8), 512);

	// Without light records there is nothing to capture.
	VoxelLightBaker unlit;
	ASSERT_EQ(unlit.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	unlit.end_bake();
	EXPECT_EQ(unlit.create_capture_octree(3).size(), 0);
}

} // namespace voxel_light_baker_test

namespace voxel_light_baker_test {

// The light view needs light records, so a baker that never began its light gets a null result.
// The albedo and light views must place the same cubes and differ only in colour.
TEST_F(VoxelLightBakerTest, DebugMultimeshPutsOneCubePerLeaf) {
	LitFloors f({ 1.5 });
	// Without light records the light view is refused.
	VoxelLightBaker unlit;
	ASSERT_EQ(unlit.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
	unlit.end_bake();
	EXPECT_TRUE(unlit.create_debug_multimesh(VoxelLightBaker::DEBUG_LIGHT).is_null());

	f.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, true);
	f.baker.end_bake();
	for (VoxelLightBaker::DebugMode mode : { VoxelLightBaker::DEBUG_ALBEDO, VoxelLightBaker::DEBUG_LIGHT }) {
		SCOPED_TRACE(mode);
		Ref<MultiMesh> mm = f.baker.create_debug_multimesh(mode);
		ASSERT_TRUE(mm.is_valid());
		ASSERT_EQ(mm->get_instance_count(), 16);
		EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_3D);
		EXPECT_EQ(mm->get_color_format(), MultiMesh::COLOR_8BIT);
		Ref<Mesh> cube = mm->get_mesh();
		ASSERT_TRUE(cube.is_valid());
		const PoolVector<Vector3> v = cube->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
		// Twelve triangles with three corners each, not indexed.
		ASSERT_EQ(v.size(), 36);
		// Twelve outward triangles of the +-1 cube.
		for (int t = 0; t < 36; t += 3) {
			const Vector3 n = (v[t + 1] - v[t]).cross(v[t + 2] - v[t]);
			const Vector3 centre = (v[t] + v[t + 1] + v[t + 2]) / 3;
			// A result other than zero means that the triangle has an area and that its plane
			// doesn't pass through the cube's centre.
			EXPECT_NE(n.dot(centre), 0);
			for (int k = 0; k < 3; k++) {
				EXPECT_EQ(Math::abs(v[t][k]), 1.0f);
			}
		}
		std::set<CellKey> placed;
		for (int i = 0; i < 16; i++) {
			const Transform xf = mm->get_instance_transform(i);
			// The cube reaches from -1 to 1 and is 2 wide, so a scale of 0.5 fits it to a leaf of
			// one unit.
			EXPECT_EQ(xf.basis.get_scale(), Vector3(0.5, 0.5, 0.5));
			// The origin is the centre of the leaf. Taking off half a leaf gives its corner as
			// whole numbers.
			placed.insert(CellKey(int(xf.origin.x - 0.5f), int(xf.origin.y - 0.5f), int(xf.origin.z - 0.5f)));
			EXPECT_EQ(xf.origin.y, 1.5f);
			const Color c = mm->get_instance_color(i);
			// 8-bit colours: albedo (0.5, 0.25, 1); light is the -Y side's
			// albedo plus the +Y side's direct 1, clamped in the bytes.
			const Color expected = mode == VoxelLightBaker::DEBUG_ALBEDO ? Color(0.5, 0.25, 1) : Color(1, 1, 1);
			// One step of an 8-bit channel is allowed, since 0.5 and 0.25 have no exact byte
			// value.
			EXPECT_NEAR(c.r, expected.r, 1.0 / 255);
			EXPECT_NEAR(c.g, expected.g, 1.0 / 255);
			EXPECT_NEAR(c.b, expected.b, 1.0 / 255);
		}
		// Sixteen different corners for sixteen instances, so no leaf is drawn twice and none is
		// left out.
		EXPECT_EQ(placed.size(), 16u);
	}
}

} // namespace voxel_light_baker_test
