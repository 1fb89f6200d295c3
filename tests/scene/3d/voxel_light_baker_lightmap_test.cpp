// Lightmaps baked from the voxel light baker's lit octree: rasterising UV2
// triangles into texels, gathering their light by cones or rays, the direct
// light, the blur and the gap fill, the progress callback and its abort, and
// the refusal of broken input.

#include "scene/3d/voxel_light_baker.h"

#include "core/math/math_funcs.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "../scene_test_util.h"
#include "support/raw_arrays_mesh.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/uv2_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tandu_test;

namespace voxel_light_baker_lightmap_test {

// Mesh arrays live in the rendering server.
class VoxelLightBakerLightmapTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

// A horizontal quad at height p_y spanning p_min ... p_max on x and z, normal
// up, its second UV set mapping the quad onto [p_uv_min, p_uv_max]².
struct QuadShape {
	float y = 3.5f;
	float min = 1.5f;
	float max = 6.5f;
	float uv_min = 2.0f / 16;
	float uv_max = 14.0f / 16;
	Vector2 hint = Vector2(16, 16);
};

Ref<ArrayMesh> lightmap_quad(const QuadShape &p_shape, bool p_normals = true, bool p_uv2 = true) {
	PoolVector<Vector3> v, n;
	PoolVector<Vector2> uv2;
	const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	for (const auto &c : corners) {
		v.push_back(Vector3(Math::lerp(p_shape.min, p_shape.max, c[0]), p_shape.y, Math::lerp(p_shape.min, p_shape.max, c[1])));
		n.push_back(Vector3(0, 1, 0));
		uv2.push_back(Vector2(Math::lerp(p_shape.uv_min, p_shape.uv_max, c[0]), Math::lerp(p_shape.uv_min, p_shape.uv_max, c[1])));
	}
	PoolVector<int> idx;
	for (int i : { 0, 1, 2, 0, 2, 3 }) {
		idx.push_back(i);
	}
	return uv2_triangle_mesh(v, p_normals ? n : PoolVector<Vector3>(), p_uv2 ? uv2 : PoolVector<Vector2>(), idx, p_shape.hint);
}

// Four processors, so every row is shared between four workers.
class LightmapFourProcessorOS : public tandu_test::TestOS {
public:
	int get_processor_count() const override { return 4; }
};

Ref<SpatialMaterial> albedo_material(const Color &p_albedo, const Color &p_emission = Color(0, 0, 0)) {
	Ref<SpatialMaterial> mat;
	mat.instance();
	mat->set_albedo(p_albedo);
	mat->set_emission(p_emission);
	return mat;
}

// An 8-cell grid (one unit a cell) holding the given meshes, with light
// records made for the quality and mode; the caller plots lights and calls
// end_bake.
struct LightmapScene {
	VoxelLightBaker baker;

	LightmapScene(std::initializer_list<Ref<Mesh>> p_meshes, const Ref<Material> &p_material, VoxelLightBaker::BakeQuality p_quality, VoxelLightBaker::BakeMode p_mode, float p_energy = 1.0f, int p_levels = 4) {
		EXPECT_EQ(baker.begin_bake(p_levels, AABB(Vector3(), Vector3(8, 8, 8))), OK);
		for (const Ref<Mesh> &mesh : p_meshes) {
			baker.plot_mesh(Transform(), mesh, Vector<Ref<Material>>(), p_material);
		}
		baker.begin_bake_light(p_quality, p_mode, 0.85f, p_energy);
	}
};

const VoxelLightBaker::BakeMode MODES[] = { VoxelLightBaker::BAKE_MODE_CONE_TRACE, VoxelLightBaker::BAKE_MODE_RAY_TRACE };
const VoxelLightBaker::BakeQuality QUALITIES[] = { VoxelLightBaker::BAKE_QUALITY_LOW, VoxelLightBaker::BAKE_QUALITY_MEDIUM, VoxelLightBaker::BAKE_QUALITY_HIGH };

Vector3 texel(const VoxelLightBaker::LightMapData &p_data, int p_x, int p_y) {
	const int i = (p_y * p_data.width + p_x) * 3;
	return Vector3(p_data.light[i], p_data.light[i + 1], p_data.light[i + 2]);
}

TEST_F(VoxelLightBakerLightmapTest, FloorUnderADirectionalLightIsUniformAndFilledToTheBorder) {
	// A lone floor gives no light back upwards, so every texel holds only
	// the direct light: colour x energy x indirect energy x max(0, dir . -n),
	// the same from every leaf, not scaled by the bake energy.
	struct Case {
		const char *name;
		Vector3 direction;
	};
	const Case cases[] = {
		{ "straight down", Vector3(0, -1, 0) },
		{ "slanted", Vector3(0.3, -1, 0.2) },
	};
	const Color color(1, 0.5, 0.25);
	const float light_energy = 2, indirect = 1.5;
	// A mode no bake knows (a stored lightmap's setting as it comes)
	// gathers nothing, which over a lone floor is the same picture.
	const VoxelLightBaker::BakeMode modes[] = { VoxelLightBaker::BAKE_MODE_CONE_TRACE, VoxelLightBaker::BAKE_MODE_RAY_TRACE, VoxelLightBaker::BakeMode(7) };
	for (VoxelLightBaker::BakeMode mode : modes) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(int(mode)));
			const Ref<ArrayMesh> quad = lightmap_quad(QuadShape());
			LightmapScene scene({ quad }, albedo_material(Color(0.5, 0.5, 0.5)), VoxelLightBaker::BAKE_QUALITY_LOW, mode, 3.0f);
			scene.baker.plot_light_directional(c.direction, color, light_energy, indirect, true);
			scene.baker.end_bake();

			VoxelLightBaker::LightMapData data;
			ASSERT_EQ(scene.baker.make_lightmap(Transform(), quad, data), OK);
			ASSERT_EQ(data.width, 16);
			ASSERT_EQ(data.height, 16);
			ASSERT_EQ(data.light.size(), 16 * 16 * 3);

			const float facing = MAX(0.0f, c.direction.normalized().dot(Vector3(0, 1, 0) * -1));
			const Vector3 expected = Vector3(color.r, color.g, color.b) * light_energy * indirect * facing;
			// Texels 2 ... 13 are covered; the two outer rings are filled
			// from them, so the whole image carries the floor's value.
			for (int y = 0; y < 16; y++) {
				for (int x = 0; x < 16; x++) {
					const Vector3 t = texel(data, x, y);
					for (int ch = 0; ch < 3; ch++) {
						ASSERT_NEAR(t[ch], expected[ch], 1e-3) << x << ", " << y;
					}
				}
			}
		}
	}
}

TEST_F(VoxelLightBakerLightmapTest, RasterisedTexelsInterpolateAcrossTheTriangle) {
	// Corner positions equal to their texel coordinates: every covered
	// texel's position must then be its own (column, row).
	struct Case {
		const char *name;
		Vector2 uv[3];
		int min_covered;
	};
	const Case cases[] = {
		{ "inside", { Vector2(0.1, 0.1), Vector2(0.9, 0.2), Vector2(0.3, 0.9) }, 40 },
		// Corners far above and left of the image: rows are entered at 0
		// without stepping through the rows above.
		{ "over the top edge", { Vector2(-300, -500), Vector2(400, 0.5), Vector2(0.5, 400) }, 256 },
		{ "entirely outside", { Vector2(1.5, 0.1), Vector2(2.5, 0.1), Vector2(2, 0.9) }, 0 },
	};
	const int w = 16, h = 16;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<VoxelLightBaker::LightMap> grid(w * h);
		Vector3 pos[3], nrm[3];
		for (int k = 0; k < 3; k++) {
			pos[k] = Vector3(int(c.uv[k].x * w), int(c.uv[k].y * h), 7);
			nrm[k] = Vector3(0, 0, 1);
		}
		VoxelLightBaker::_plot_triangle(c.uv, pos, nrm, grid.data(), w, h);
		int covered = 0;
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				const VoxelLightBaker::LightMap &t = grid[y * w + x];
				if (t.position == Vector3()) {
					continue;
				}
				covered++;
				EXPECT_NEAR(t.position.x, x, 1e-2);
				EXPECT_NEAR(t.position.y, y, 1e-2);
				EXPECT_NEAR(t.position.z, 7, 1e-4);
				EXPECT_NEAR(t.normal.z, 1, 1e-4);
				EXPECT_EQ(t.light, Vector3());
			}
		}
		EXPECT_GE(covered, c.min_covered);
		if (c.min_covered == 0) {
			EXPECT_EQ(covered, 0);
		}
	}

	// Three corners on one row fill X0 ... X1 (the first two after the
	// sort) with corner 0's values: the barycentric denominator is 0.
	std::vector<VoxelLightBaker::LightMap> grid(w * h);
	const Vector2 uv[3] = { Vector2(3.5 / w, 5.2 / h), Vector2(9.5 / w, 5.7 / h), Vector2(12.5 / w, 5.1 / h) };
	Vector3 pos[3] = { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) };
	Vector3 nrm[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	VoxelLightBaker::_plot_triangle(uv, pos, nrm, grid.data(), w, h);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const bool expect = y == 5 && x >= 3 && x <= 9;
			ASSERT_EQ(grid[y * w + x].position != Vector3(), expect) << x << ", " << y;
			if (expect) {
				EXPECT_EQ(grid[y * w + x].position, Vector3(1, 2, 3));
				EXPECT_EQ(grid[y * w + x].normal, Vector3(1, 0, 0));
			}
		}
	}
}

TEST_F(VoxelLightBakerLightmapTest, RefusesBrokenMeshesAndLeavesTheResultAlone) {
	struct Case {
		const char *name;
		Ref<ArrayMesh> mesh;
		Error expected;
	};
	auto with_uv2 = [](const Vector2 &p_bad) {
		Ref<ArrayMesh> mesh = lightmap_quad(QuadShape());
		Array a = mesh->surface_get_arrays(0);
		PoolVector<Vector2> uv2 = a[Mesh::ARRAY_TEX_UV2];
		uv2.set(2, p_bad);
		a[Mesh::ARRAY_TEX_UV2] = uv2;
		Ref<ArrayMesh> out;
		out.instance();
		out->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
		out->set_lightmap_size_hint(Vector2(16, 16));
		return out;
	};
	auto with_hint = [](const Vector2 &p_hint) {
		QuadShape shape;
		shape.hint = p_hint;
		return lightmap_quad(shape);
	};
	const Case cases[] = {
		{ "no normals", lightmap_quad(QuadShape(), false, true), ERR_INVALID_PARAMETER },
		{ "no UV2", lightmap_quad(QuadShape(), true, false), ERR_INVALID_PARAMETER },
		{ "NaN UV2", with_uv2(Vector2(NAN, 0.5)), ERR_INVALID_PARAMETER },
		{ "infinite UV2", with_uv2(Vector2(0.5, INFINITY)), ERR_INVALID_PARAMETER },
		{ "huge UV2", with_uv2(Vector2(0.5, -3e9)), ERR_INVALID_PARAMETER },
		{ "NaN size hint", with_hint(Vector2(NAN, 16)), ERR_INVALID_PARAMETER },
		{ "huge size hint", with_hint(Vector2(1e12, 16)), ERR_INVALID_PARAMETER },
		{ "too many texels", with_hint(Vector2(16384, 16384)), ERR_INVALID_PARAMETER },
	};
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1)), VoxelLightBaker::BAKE_QUALITY_LOW, VoxelLightBaker::BAKE_MODE_CONE_TRACE);
	scene.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, true);
	scene.baker.end_bake();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VoxelLightBaker::LightMapData data;
		data.width = 7;
		data.light.push_back(42);
		EXPECT_EQ(scene.baker.make_lightmap(Transform(), c.mesh, data), c.expected);
		EXPECT_EQ(data.width, 7);
		EXPECT_EQ(data.height, 0);
		ASSERT_EQ(data.light.size(), 1);
		EXPECT_EQ(data.light[0], 42);
	}

	// A mesh whose arrays were not kept answers an empty list: refused
	// here, and skipped when voxelised.
	Ref<RawArraysMesh> no_arrays;
	no_arrays.instance();
	no_arrays->set_lightmap_size_hint(Vector2(4, 4));
	{
		VoxelLightBaker::LightMapData data;
		EXPECT_EQ(scene.baker.make_lightmap(Transform(), no_arrays, data), ERR_INVALID_PARAMETER);
		EXPECT_EQ(data.light.size(), 0);
		VoxelLightBaker voxels;
		ASSERT_EQ(voxels.begin_bake(4, AABB(Vector3(), Vector3(8, 8, 8))), OK);
		voxels.plot_mesh(Transform(), no_arrays, Vector<Ref<Material>>(), Ref<Material>());
		EXPECT_EQ(voxels.get_cells().size(), 1);
	}

	// A baker without light records has nothing to gather from.
	VoxelLightBaker unlit;
	ASSERT_EQ(unlit.begin_bake(4, AABB(Vector3(), Vector3(8, 8, 8))), OK);
	unlit.plot_mesh(Transform(), floor, Vector<Ref<Material>>(), Ref<Material>());
	unlit.end_bake();
	VoxelLightBaker::LightMapData data;
	EXPECT_EQ(unlit.make_lightmap(Transform(), floor, data), ERR_UNCONFIGURED);
	EXPECT_EQ(data.light.size(), 0);
}

TEST_F(VoxelLightBakerLightmapTest, EmptyOrOffImageMeshesGiveZeroLightmapsOfTheHintedSize) {
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1)), VoxelLightBaker::BAKE_QUALITY_LOW, VoxelLightBaker::BAKE_MODE_RAY_TRACE);
	scene.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, true);
	scene.baker.end_bake();

	Ref<ArrayMesh> no_surfaces;
	no_surfaces.instance();
	no_surfaces->set_lightmap_size_hint(Vector2(5.9, 3.2));
	QuadShape off;
	off.uv_min = 1.25;
	off.uv_max = 2;
	QuadShape zero_side;
	zero_side.hint = Vector2(0, 16);
	QuadShape negative;
	negative.hint = Vector2(16, -4);
	// Corners past the shortest of the arrays drop their faces, unread.
	Ref<RawArraysMesh> bad_indices;
	bad_indices.instance();
	{
		Array a = lightmap_quad(QuadShape())->surface_get_arrays(0);
		PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
		ASSERT_EQ(normals.resize(3), OK);
		a[Mesh::ARRAY_NORMAL] = normals;
		PoolVector<int> idx;
		for (int i : { 0, 1, 9, 0, -2, 2, 0, 1, 3, 1 }) {
			idx.push_back(i);
		}
		a[Mesh::ARRAY_INDEX] = idx;
		bad_indices->arrays = a;
		bad_indices->set_lightmap_size_hint(Vector2(4, 4));
	}
	struct Case {
		const char *name;
		Ref<Mesh> mesh;
		int width, height;
	};
	const Case cases[] = {
		{ "no surfaces", no_surfaces, 5, 3 },
		{ "UV2 outside the image", lightmap_quad(off), 16, 16 },
		{ "zero width", lightmap_quad(zero_side), 0, 16 },
		{ "negative height", lightmap_quad(negative), 16, 0 },
		{ "indices past the arrays", bad_indices, 4, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VoxelLightBaker::LightMapData data;
		ASSERT_EQ(scene.baker.make_lightmap(Transform(), c.mesh, data), OK);
		EXPECT_EQ(data.width, c.width);
		EXPECT_EQ(data.height, c.height);
		ASSERT_EQ(data.light.size(), c.width * c.height * 3);
		for (int i = 0; i < data.light.size(); i++) {
			ASSERT_EQ(data.light[i], 0) << i;
		}
	}
}

struct ProgressLog {
	std::vector<float> fractions;
	std::vector<float> remaining;
	int abort_at = -1;
};

bool log_progress(void *p_ud, float p_secs_left, float p_fraction) {
	ProgressLog *log = static_cast<ProgressLog *>(p_ud);
	log->fractions.push_back(p_fraction);
	log->remaining.push_back(p_secs_left);
	return int(log->fractions.size()) - 1 == log->abort_at;
}

TEST_F(VoxelLightBakerLightmapTest, ProgressRunsOncePerRowAndCanAbort) {
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1)), VoxelLightBaker::BAKE_QUALITY_LOW, VoxelLightBaker::BAKE_MODE_CONE_TRACE);
	scene.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, true);
	scene.baker.end_bake();

	ProgressLog log;
	VoxelLightBaker::LightMapData data;
	ASSERT_EQ(scene.baker.make_lightmap(Transform(), floor, data, log_progress, &log), OK);
	ASSERT_EQ(log.fractions.size(), 16u);
	// Row 0 and row 1 both report 0 done: the count is of rows after the first.
	EXPECT_EQ(log.fractions[0], 0);
	EXPECT_EQ(log.remaining[0], 0);
	for (size_t i = 1; i < log.fractions.size(); i++) {
		EXPECT_FLOAT_EQ(log.fractions[i], i / 16.0f);
		EXPECT_GE(log.remaining[i], 0);
	}
	EXPECT_EQ(data.width, 16);

	for (int abort_at : { 0, 7 }) {
		SCOPED_TRACE(abort_at);
		ProgressLog stop;
		stop.abort_at = abort_at;
		VoxelLightBaker::LightMapData untouched;
		untouched.width = 3;
		EXPECT_EQ(scene.baker.make_lightmap(Transform(), floor, untouched, log_progress, &stop), VoxelLightBaker::LIGHTMAP_ABORTED);
		EXPECT_EQ(int(VoxelLightBaker::LIGHTMAP_ABORTED), 45);
		EXPECT_EQ(stop.fractions.size(), size_t(abort_at + 1));
		EXPECT_EQ(untouched.width, 3);
		EXPECT_EQ(untouched.height, 0);
		EXPECT_EQ(untouched.light.size(), 0);
	}
}

TEST_F(VoxelLightBakerLightmapTest, RaysInsideAClosedEmissiveBoxGatherItsEmission) {
	// Every ray from the box's centre hits a wall; no light was plotted, so
	// each brings back the walls' emission alone, times the bake energy.
	Ref<CubeMesh> box;
	box.instance();
	box->set_size(Vector3(6, 6, 6));
	Transform centre;
	centre.origin = Vector3(4, 4, 4);
	const Color emission(0.5, 0.25, 2);
	for (VoxelLightBaker::BakeQuality quality : QUALITIES) {
		SCOPED_TRACE(quality);
		VoxelLightBaker baker;
		ASSERT_EQ(baker.begin_bake(4, AABB(Vector3(), Vector3(8, 8, 8))), OK);
		baker.plot_mesh(centre, box, Vector<Ref<Material>>(), albedo_material(Color(1, 1, 1), emission));
		baker.begin_bake_light(quality, VoxelLightBaker::BAKE_MODE_RAY_TRACE, 0.85f, 1.5f);
		baker.end_bake();
		for (const Vector3 &normal : { Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.6, 0, -0.8) }) {
			for (uint32_t seed : { 0u, 1u, 0xdeadbeefu }) {
				const Vector3 light = baker._compute_ray_trace_at_pos(Vector3(4, 4, 4), normal, seed);
				EXPECT_NEAR(light.x, 0.5, 1e-4);
				EXPECT_NEAR(light.y, 0.25, 1e-4);
				EXPECT_NEAR(light.z, 2, 1e-4);
			}
		}
		// The whole texel path multiplies by the energy.
		VoxelLightBaker::LightMap t;
		t.position = Vector3(4, 4, 4);
		t.normal = Vector3(0, 1, 0);
		const uint32_t seed = 12345;
		VoxelLightBaker::LightMapRow row;
		row.texels = &t;
		row.seeds = &seed;
		baker._lightmap_bake_point(0, row);
		EXPECT_NEAR(t.light.z, 3, 1e-4);
	}
}

TEST_F(VoxelLightBakerLightmapTest, EveryQualityAndModeGivesFiniteBoundedLight) {
	// A floor and a wall at its +X end, both lit from above and from -X:
	// the wall gives light back towards -X onto the floor, the more the
	// nearer the texel.
	QuadShape floor_shape;
	floor_shape.y = 1.5f;
	floor_shape.min = 0.5f;
	floor_shape.max = 6.5f;
	floor_shape.uv_min = 0;
	floor_shape.uv_max = 1;
	const Ref<ArrayMesh> floor = lightmap_quad(floor_shape);
	Ref<ArrayMesh> wall;
	{
		PoolVector<Vector3> v, n;
		PoolVector<Vector2> uv2;
		for (const Vector3 &p : { Vector3(6.5, 1.5, 0.5), Vector3(6.5, 7.5, 0.5), Vector3(6.5, 7.5, 6.5), Vector3(6.5, 1.5, 0.5), Vector3(6.5, 7.5, 6.5), Vector3(6.5, 1.5, 6.5) }) {
			v.push_back(p);
			n.push_back(Vector3(-1, 0, 0));
			uv2.push_back(Vector2(p.z / 8, p.y / 8));
		}
		wall = uv2_triangle_mesh(v, n, uv2, PoolVector<int>(), Vector2());
	}
	tandu_test::ScopedOS<LightmapFourProcessorOS> four_processors;
	for (VoxelLightBaker::BakeMode mode : MODES) {
		for (VoxelLightBaker::BakeQuality quality : QUALITIES) {
			SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(quality));
			LightmapScene scene({ floor, wall }, albedo_material(Color(0.8, 0.8, 0.8)), quality, mode);
			scene.baker.plot_light_directional(Vector3(1, -1, 0).normalized(), Color(1, 1, 1), 1, 1, true);
			scene.baker.end_bake();

			// Largest light a cell can give back, over its six sides.
			float max_cell = 0;
			const Vector<VoxelLightBaker::Light> &lights = scene.baker.get_bake_light();
			for (int li = 0; li < lights.size(); li++) {
				const VoxelLightBaker::Light &l = lights[li];
				float sum = 0;
				for (int side = 0; side < 6; side++) {
					sum += l.side_light[side][0];
				}
				max_cell = MAX(max_cell, sum);
			}
			ASSERT_GT(max_cell, 0);

			VoxelLightBaker::LightMapData data;
			ASSERT_EQ(scene.baker.make_lightmap(Transform(), floor, data), OK);
			ASSERT_EQ(data.light.size(), 16 * 16 * 3);
			for (int i = 0; i < data.light.size(); i++) {
				ASSERT_TRUE(std::isfinite(data.light[i])) << i;
				ASSERT_GE(data.light[i], 0) << i;
				// Direct light at most 1 per side and axis, plus what the
				// cones' samples or the rays bring back.
				ASSERT_LE(data.light[i], 2.0f + 64 * max_cell) << i;
			}
			// Columns near the wall (high UV x) gather more than far ones.
			float near_wall = 0, far_from_wall = 0;
			for (int y = 4; y < 12; y++) {
				near_wall += texel(data, 13, y).x;
				far_from_wall += texel(data, 2, y).x;
			}
			EXPECT_GT(near_wall, far_from_wall);
		}
	}
}

TEST_F(VoxelLightBakerLightmapTest, GatheringCornerCases) {
	// xorshift32: a zero state stays zero; state 1 gives 270369.
	uint32_t state = 0;
	EXPECT_EQ(VoxelLightBaker::xorshift32(&state), 0u);
	EXPECT_EQ(state, 0u);
	state = 1;
	EXPECT_EQ(VoxelLightBaker::xorshift32(&state), 270369u);
	EXPECT_EQ(state, 270369u);

	// A one-level octree is a single cell: no cone sample fits inside its
	// 1.73-cell diagonal, so cones see black.
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	VoxelLightBaker single;
	ASSERT_EQ(single.begin_bake(1, AABB(Vector3(), Vector3(8, 8, 8))), OK);
	single.plot_mesh(Transform(), floor, Vector<Ref<Material>>(), albedo_material(Color(1, 1, 1), Color(1, 1, 1)));
	single.begin_bake_light(VoxelLightBaker::BAKE_QUALITY_HIGH, VoxelLightBaker::BAKE_MODE_CONE_TRACE);
	single.end_bake();
	EXPECT_EQ(single._compute_pixel_light_at_pos(Vector3(0.5, 0.5, 0.5), Vector3(0, 1, 0)), Vector3());

	// An uncovered texel is left alone; a texel with a zero normal (and so
	// no frame for its cones or rays) still gives finite light.
	for (VoxelLightBaker::BakeMode mode : MODES) {
		LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1), Color(1, 1, 1)), VoxelLightBaker::BAKE_QUALITY_MEDIUM, mode);
		scene.baker.end_bake();
		VoxelLightBaker::LightMap texels[3];
		texels[1].position = Vector3(4, 3.5, 4);
		texels[2].position = Vector3(INFINITY, 3.5, NAN);
		texels[2].normal = Vector3(0, 1, 0);
		const uint32_t seeds[3] = { 7, 7, 7 };
		VoxelLightBaker::LightMapRow row;
		row.texels = texels;
		row.seeds = seeds;
		scene.baker._lightmap_bake_point(0, row);
		scene.baker._lightmap_bake_point(1, row);
		scene.baker._lightmap_bake_point(2, row);
		EXPECT_EQ(texels[0].light, Vector3());
		// A position past the float limit gathers nothing.
		EXPECT_EQ(texels[2].light, Vector3());
		for (int ch = 0; ch < 3; ch++) {
			EXPECT_TRUE(std::isfinite(texels[1].light[ch]));
		}
	}
}

TEST_F(VoxelLightBakerLightmapTest, GapFillCopiesTheNearestCoveredTexelLastInScanOrder) {
	// One row of 12 texels; single-texel triangles on the lit floor cover
	// column 1, facing up (direct light 2), and column 5, tilted 45 degrees
	// (2 x cos 45). Cones from either see no light given back.
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	Ref<RawArraysMesh> dots;
	dots.instance();
	{
		PoolVector<Vector3> v, n;
		PoolVector<Vector2> uv2;
		const struct {
			int column;
			Vector3 normal;
		} dot_cases[] = { { 1, Vector3(0, 1, 0) }, { 5, Vector3(1, 1, 0) } };
		for (const auto &d : dot_cases) {
			for (float f : { 0.2f, 0.5f, 0.8f }) {
				v.push_back(Vector3(4, 3.5, 4));
				n.push_back(d.normal);
				uv2.push_back(Vector2((d.column + f) / 12, 0.5));
			}
		}
		ASSERT_EQ(dots->arrays.resize(Mesh::ARRAY_MAX), OK);
		dots->arrays[Mesh::ARRAY_VERTEX] = v;
		dots->arrays[Mesh::ARRAY_NORMAL] = n;
		dots->arrays[Mesh::ARRAY_TEX_UV2] = uv2;
		dots->set_lightmap_size_hint(Vector2(12, 1));
	}
	LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1)), VoxelLightBaker::BAKE_QUALITY_LOW, VoxelLightBaker::BAKE_MODE_CONE_TRACE);
	scene.baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 2, 1, true);
	scene.baker.end_bake();
	VoxelLightBaker::LightMapData data;
	ASSERT_EQ(scene.baker.make_lightmap(Transform(), dots, data), OK);
	// Column 3 lies 2 from both and takes the later one, column 5; column
	// 8 is 3 from column 5, columns 9 and beyond are too far from any.
	const float tilted = 2 * Math_SQRT12;
	const float expected[12] = { 2, 2, 2, tilted, tilted, tilted, tilted, tilted, tilted, 0, 0, 0 };
	for (int x = 0; x < 12; x++) {
		EXPECT_NEAR(texel(data, x, 0).x, expected[x], 1e-4) << x;
	}
}

TEST_F(VoxelLightBakerLightmapTest, RayTracedTexelsUseOneSeedEachAndBlurWithCoveredNeighbours) {
	// An emissive floor with no light: ray-traced texels gather its
	// emission, each from its own seed, drawn in column order for the row.
	const Ref<ArrayMesh> floor = lightmap_quad(QuadShape());
	Ref<RawArraysMesh> dots;
	dots.instance();
	const struct {
		int column;
		Vector3 position;
	} dot_cases[] = { { 1, Vector3(4, 3.5, 4) }, { 5, Vector3(3, 3.5, 3) }, { 6, Vector3(5, 3.5, 5.5) } };
	{
		PoolVector<Vector3> v, n;
		PoolVector<Vector2> uv2;
		for (const auto &d : dot_cases) {
			for (float f : { 0.2f, 0.5f, 0.8f }) {
				v.push_back(d.position);
				n.push_back(Vector3(0, 1, 0));
				uv2.push_back(Vector2((d.column + f) / 12, 0.5));
			}
		}
		ASSERT_EQ(dots->arrays.resize(Mesh::ARRAY_MAX), OK);
		dots->arrays[Mesh::ARRAY_VERTEX] = v;
		dots->arrays[Mesh::ARRAY_NORMAL] = n;
		dots->arrays[Mesh::ARRAY_TEX_UV2] = uv2;
		dots->set_lightmap_size_hint(Vector2(12, 1));
	}
	LightmapScene scene({ floor }, albedo_material(Color(1, 1, 1), Color(1, 0.5, 0.25)), VoxelLightBaker::BAKE_QUALITY_MEDIUM, VoxelLightBaker::BAKE_MODE_RAY_TRACE, 2.0f);
	scene.baker.end_bake();

	Math::seed(4242);
	uint32_t seeds[12];
	for (uint32_t &seed : seeds) {
		seed = Math::rand();
	}
	Vector3 gathered[3];
	for (int i = 0; i < 3; i++) {
		gathered[i] = scene.baker._compute_ray_trace_at_pos(dot_cases[i].position, Vector3(0, 1, 0), seeds[dot_cases[i].column]) * 2.0f;
	}
	ASSERT_GT(gathered[0].x, 0);
	ASSERT_NE(gathered[1].x, gathered[2].x);

	Math::seed(4242);
	VoxelLightBaker::LightMapData data;
	ASSERT_EQ(scene.baker.make_lightmap(Transform(), dots, data), OK);
	// Column 1 has no covered neighbour and keeps its own light; columns 5
	// and 6 blend with weights k0 for themselves and k1 for the other.
	const float k0 = 0.214607f, k1 = 0.189879f;
	const Vector3 expected[3] = {
		gathered[0],
		(gathered[1] * k0 + gathered[2] * k1) / (k0 + k1),
		(gathered[2] * k0 + gathered[1] * k1) / (k0 + k1),
	};
	for (int i = 0; i < 3; i++) {
		for (int ch = 0; ch < 3; ch++) {
			EXPECT_NEAR(texel(data, dot_cases[i].column, 0)[ch], expected[i][ch], 1e-5) << i;
		}
	}
}

} // namespace voxel_light_baker_lightmap_test
