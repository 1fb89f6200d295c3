// The surface tool: building with the last attributes, fans, refusals,
// commits, welding and expanding, flat and smooth normals, tangents (and the
// tangent kit's properties), and reading surfaces back.

#include "scene/resources/surface_tool.h"

#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/tangent_space_kit.h"
#include "../scene_test_util.h"
#include "support/pool_records_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <meshoptimizer.h>

#include <cstdio>
#include <cstring>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tandu_test;

namespace surface_tool_test {

bool near3(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.distance_to(p_b) < 1e-4;
}

class SurfaceToolTest : public SceneTest {
protected:
	RecordingVisualServer server;
	Ref<SurfaceTool> st = memnew(SurfaceTool);

	std::vector<SurfaceTool::Vertex> vertices() {
		std::vector<SurfaceTool::Vertex> out;
		for (const List<SurfaceTool::Vertex>::Element *E = st->get_vertex_array().front(); E; E = E->next()) {
			out.push_back(E->get());
		}
		return out;
	}
	std::vector<int> indices() {
		std::vector<int> out;
		for (const List<int>::Element *E = st->get_index_array().front(); E; E = E->next()) {
			out.push_back(E->get());
		}
		return out;
	}
};

TEST_F(SurfaceToolTest, VerticesCarryTheLastAttributesAndTheFirstFixesTheFormat) {
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_vertex(Vector3(1, 2, 3));
	EXPECT_EQ(st->get_format(), Mesh::ARRAY_FORMAT_VERTEX);
	EXPECT_EQ(vertices()[0].color, Color(0, 0, 0, 1));
	EXPECT_REPORT(st->add_normal(Vector3(0, 1, 0)), "Condition ' !first && !(format & Mesh::ARRAY_FORMAT_NORMAL) ' is true.");

	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_color(Color(1, 0, 0));
	st->add_normal(Vector3(0, 0, 1));
	st->add_tangent(Plane(1, 0, 0, -1));
	st->add_vertex(Vector3());
	st->add_tangent(Plane(1, 0, 0, 1));
	st->add_vertex(Vector3(1, 0, 0));
	st->add_tangent(Plane(0, 0, 1, 1));
	st->add_vertex(Vector3(0, 1, 0));
	std::vector<SurfaceTool::Vertex> v = vertices();
	EXPECT_EQ(v[0].binormal, Vector3(0, -1, 0));
	EXPECT_EQ(v[1].binormal, Vector3(0, 1, 0));
	EXPECT_EQ(v[2].binormal, Vector3()); // Tangent along the normal.
	EXPECT_EQ(v[2].color, Color(1, 0, 0));

	const Array a = st->commit_to_arrays();
	const PoolVector<float> t = a[Mesh::ARRAY_TANGENT];
	ASSERT_EQ(t.size(), 12);
	EXPECT_EQ(t[3], -1);
	EXPECT_EQ(t[7], 1);
	EXPECT_EQ(t[11], 1);
	EXPECT_EQ(a[Mesh::ARRAY_TEX_UV].get_type(), Variant::NIL);

	// Bones and weights take exactly four; the count is checked first.
	PoolVector<int> three;
	ASSERT_EQ(three.resize(3), OK);
	EXPECT_REPORT(st->add_bones(three), "Condition ' p_bones.size() != 4 ' is true.");
	PoolVector<int> four;
	ASSERT_EQ(four.resize(4), OK);
	EXPECT_REPORT(st->add_bones(four), "Condition ' !first && !(format & Mesh::ARRAY_FORMAT_BONES) ' is true.");

	// Not begun, and the colour survives a clear.
	st->clear();
	EXPECT_REPORT(st->add_vertex(Vector3()), "Condition ' !begun ' is true.");
	st->begin(Mesh::PRIMITIVE_POINTS);
	st->add_vertex(Vector3());
	EXPECT_EQ(vertices()[0].color, Color(1, 0, 0));
	st->add_index(-7);
	EXPECT_EQ(indices(), std::vector<int>{ -7 });
}

// The arrays are made one a kind, in the order of the kinds: whichever
// cannot be had, nothing is written through it and no arrays come back.
TEST_F(SurfaceToolTest, ArraysThatCannotBeHadCommitNothing) {
	PoolVector<int> bones;
	PoolVector<float> weights;
	for (int i = 0; i < 4; i++) {
		bones.push_back(0);
		weights.push_back(i == 0 ? 1 : 0);
	}
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	for (const Vector3 &at : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }) {
		st->add_color(Color(1, 1, 1));
		st->add_normal(Vector3(0, 0, 1));
		st->add_tangent(Plane(1, 0, 0, 1));
		st->add_uv(Vector2(at.x, at.y));
		st->add_uv2(Vector2(at.x, at.y));
		st->add_bones(bones);
		st->add_weights(weights);
		st->add_vertex(at);
	}
	for (int i = 0; i < 3; i++) {
		st->add_index(i);
	}
	ASSERT_EQ(st->get_format(), uint32_t(Mesh::ARRAY_FORMAT_INDEX * 2 - 1));
	EXPECT_EQ(st->commit_to_arrays().size(), Mesh::ARRAY_MAX);
	for (uint32_t left = 0; left < uint32_t(Mesh::ARRAY_MAX); left++) {
		SCOPED_TRACE(left);
		PoolRecordsScope records(left);
		ReportCapture capture;
		EXPECT_EQ(st->commit_to_arrays().size(), 0);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back().rfind("Condition ' array.resize(", 0), 0u) << capture.messages().back();
	}
}

TEST_F(SurfaceToolTest, FansBecomeSeparateTrianglesWithTheirOwnOrCarriedColours) {
	PoolVector<Vector3> fan;
	for (int i = 0; i < 5; i++) {
		fan.push_back(Vector3(i, i * i, 0));
	}
	PoolVector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 1, 0));

	st->begin(Mesh::PRIMITIVE_LINES);
	EXPECT_REPORT(st->add_triangle_fan(fan), "Condition ' primitive != Mesh::PRIMITIVE_TRIANGLES ' is true.");
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_triangle_fan(fan, PoolVector<Vector2>(), colors);
	std::vector<SurfaceTool::Vertex> v = vertices();
	ASSERT_EQ(v.size(), 9u);
	const int order[9] = { 0, 1, 2, 0, 2, 3, 0, 3, 4 };
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(v[i].vertex, fan[order[i]]) << i;
	}
	EXPECT_EQ(v[2].color, Color(0, 1, 0)); // Point 2 carries colour 1.
	EXPECT_EQ(v[4].color, Color(1, 0, 0)); // Later triangles: colour 0 again.
}

TEST_F(SurfaceToolTest, CommitsAddSurfacesWithTheMaterial) {
	Ref<ArrayMesh> empty = st->commit();
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_surface_count(), 0);

	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->set_material(material);
	st->add_uv(Vector2(0.5, 0.5));
	st->add_vertex(Vector3());
	st->add_vertex(Vector3(1, 0, 0));
	st->add_vertex(Vector3(0, 1, 0));
	Ref<ArrayMesh> mesh = st->commit();
	st->commit(mesh);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_TRUE(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TEX_UV);

	// An index past the vertices: the mesh refuses the surface and no
	// material goes to a surface that does not exist.
	st->add_index(0);
	st->add_index(1);
	st->add_index(5);
	ReportCapture capture;
	st->commit(mesh);
	EXPECT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(server.count_calls("mesh_surface_set_material"), 2u);
}

TEST_F(SurfaceToolTest, IndexWeldsEqualVerticesAndDeindexExpandsThem) {
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	const Vector3 A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(1, 1, 0);
	for (const Vector3 &p : { A, B, C, C, B, D }) {
		st->add_vertex(p);
	}
	st->index();
	EXPECT_EQ(indices(), (std::vector<int>{ 0, 1, 2, 2, 1, 3 }));
	EXPECT_EQ(vertices().size(), 4u);
	EXPECT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_INDEX);
	st->index();
	EXPECT_EQ(vertices().size(), 4u);
	st->deindex();
	EXPECT_EQ(vertices().size(), 6u);
	EXPECT_EQ(vertices()[3].vertex, C);
	EXPECT_FALSE(st->get_format() & Mesh::ARRAY_FORMAT_INDEX);

	// A UV apart: not welded.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_uv(Vector2(0, 0));
	st->add_vertex(A);
	st->add_uv(Vector2(1, 0));
	st->add_vertex(A);
	st->index();
	EXPECT_EQ(vertices().size(), 2u);

	// An index outside (past the end or negative) is refused before
	// anything is expanded, by deindex and by the normals that deindex
	// first: the tool keeps its vertices, indices and format (it kept only
	// the copies made before the bad index, under indices naming the lost
	// ones).
	const struct {
		int bad;
		bool normals;
		const char *report;
	} outside[] = {
		{ 7, false, "Index E->get()=7 out of size (varr.size()=4)" },
		{ -1, false, "Index E->get()=-1 out of size (varr.size()=4)" },
		{ 7, true, "Index E->get()=7 out of size (varr.size()=4)" },
	};
	for (const auto &c : outside) {
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		for (const Vector3 &p : { A, B, C, D }) {
			st->add_vertex(p);
		}
		st->add_index(0);
		st->add_index(1);
		st->add_index(c.bad);
		const int format = st->get_format();
		if (c.normals) {
			EXPECT_REPORT(st->generate_normals(), c.report);
		} else {
			EXPECT_REPORT(st->deindex(), c.report);
		}
		ASSERT_EQ(vertices().size(), 4u) << c.bad;
		EXPECT_EQ(vertices()[3].vertex, D) << c.bad;
		EXPECT_EQ(indices(), (std::vector<int>{ 0, 1, c.bad })) << c.bad;
		EXPECT_EQ(st->get_format(), format) << c.bad;
	}
}

// The attributes the tool compares, as plain floats for meshoptimizer.
struct OracleVertex {
	float v[3], n[3], uv[2];
};

TEST_F(SurfaceToolTest, WeldingFindsAsManyDistinctVerticesAsMeshoptimizer) {
	std::mt19937 rng(56);
	for (int round = 0; round < 8; round++) {
		// A pool of distinct vertices, some differing in one attribute only,
		// picked at random into a soup.
		const int pool_size = 1 + int(rng() % 300);
		std::vector<OracleVertex> pool(pool_size);
		for (OracleVertex &p : pool) {
			p = OracleVertex{ { float(rng() % 4), float(rng() % 4), float(rng() % 4) }, { 0, 0, float(rng() % 2) }, { float(rng() % 3) * 0.5f, 0 } };
		}
		const int soup_size = 3 * (1 + int(rng() % 2000));
		std::vector<OracleVertex> soup(soup_size);
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		for (int i = 0; i < soup_size; i++) {
			soup[i] = pool[rng() % pool_size];
			st->add_normal(Vector3(soup[i].n[0], soup[i].n[1], soup[i].n[2]));
			st->add_uv(Vector2(soup[i].uv[0], soup[i].uv[1]));
			st->add_vertex(Vector3(soup[i].v[0], soup[i].v[1], soup[i].v[2]));
		}
		st->index();
		std::vector<unsigned int> remap(soup_size);
		const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, soup_size, soup.data(), soup_size, sizeof(OracleVertex));
		EXPECT_EQ(size_t(st->get_vertex_array().size()), unique) << round;
		// The same first-occurrence order: remap numbers vertices as they
		// first appear, as index() does.
		const std::vector<int> ours = indices();
		for (int i = 0; i < soup_size; i++) {
			ASSERT_EQ(ours[i], int(remap[i])) << round << " " << i;
		}
	}
}

TEST_F(SurfaceToolTest, NormalsAreFlatOrSmoothedWithinGroups) {
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_vertex(Vector3(0, 0, 0));
	st->add_vertex(Vector3(1, 0, 0));
	st->add_vertex(Vector3(0, 1, 0));
	Ref<SurfaceTool> flipped = memnew(SurfaceTool);
	flipped->create_from_triangle_arrays(st->commit_to_arrays());
	st->generate_normals();
	for (const SurfaceTool::Vertex &v : vertices()) {
		EXPECT_EQ(v.normal, Vector3(0, 0, -1));
	}
	flipped->generate_normals(true);
	EXPECT_EQ(flipped->get_vertex_array().front()->get().normal, Vector3(0, 0, 1));

	// Two triangles folded along their shared edge, smoothed and indexed.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_smooth_group(true);
	const Vector3 A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(0, 0, 1);
	for (const Vector3 &p : { A, B, C, A, C, D }) {
		st->add_vertex(p);
	}
	st->index();
	st->add_smooth_group(true);
	st->generate_normals();
	EXPECT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_INDEX);
	const std::vector<SurfaceTool::Vertex> v = vertices();
	ASSERT_EQ(v.size(), 4u);
	const Vector3 n1 = (A - C).cross(A - B).normalized();
	const Vector3 n2 = (A - D).cross(A - C).normalized();
	EXPECT_TRUE(near3(v[0].normal, (n1 + n2).normalized()));
	EXPECT_TRUE(near3(v[1].normal, n1));
	EXPECT_TRUE(near3(v[3].normal, n2));

	// Four vertices: the first triangle set, then the report.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	for (const Vector3 &p : { A, B, C, D }) {
		st->add_vertex(p);
	}
	EXPECT_REPORT(st->generate_normals(), "Condition ' !v[1] ' is true.");
	EXPECT_FALSE(st->get_format() & Mesh::ARRAY_FORMAT_NORMAL);
	EXPECT_EQ(vertices()[0].normal, Vector3(0, 0, -1));
}

// Builds the same indexed surface into a tool each time: vertices with
// repeats and input normals, some triangles repeated or degenerate, and
// smooth groups switching on and off between triangles.
void build_indexed(SurfaceTool *p_tool, unsigned p_seed, int p_groups) {
	std::mt19937 rng(p_seed);
	p_tool->begin(Mesh::PRIMITIVE_TRIANGLES);
	if (p_groups > 0) {
		p_tool->add_smooth_group(true);
	}
	const int vertex_count = 4 + int(rng() % 40);
	for (int i = 0; i < vertex_count; i++) {
		p_tool->add_uv(Vector2(float(rng() % 3), 0));
		p_tool->add_normal(Vector3(0, float(rng() % 2), 1));
		p_tool->add_vertex(Vector3(float(rng() % 4), float(rng() % 4), float(rng() % 3)));
	}
	const int triangles = 1 + int(rng() % 60);
	for (int t = 0; t < triangles; t++) {
		if (p_groups > 1 && rng() % 5 == 0) {
			p_tool->add_smooth_group(rng() % 2);
		}
		for (int k = 0; k < 3; k++) {
			p_tool->add_index(int(rng() % vertex_count));
		}
	}
}

// On an indexed surface the normals are made from the indices, without a
// copy of every vertex per corner; the result is the one of expanding the
// indices, making the normals and welding again: the same vertices in the
// same order, the same indices.
TEST_F(SurfaceToolTest, IndexedNormalsAreThoseOfExpandingAndWeldingAgain) {
	const struct {
		int groups; // 0 flat, 1 smooth, 2 switching
		bool flip;
	} cases[] = { { 0, false }, { 1, false }, { 2, false }, { 1, true }, { 2, true } };
	for (const auto &c : cases) {
		for (unsigned seed = 1; seed <= 40; seed++) {
			SCOPED_TRACE(std::to_string(c.groups) + (c.flip ? " flipped, seed " : ", seed ") + std::to_string(seed));
			build_indexed(st.ptr(), seed, c.groups);
			Ref<SurfaceTool> expanded = memnew(SurfaceTool);
			build_indexed(expanded.ptr(), seed, c.groups);
			st->generate_normals(c.flip);
			expanded->deindex();
			expanded->generate_normals(c.flip);
			expanded->index();

			EXPECT_EQ(st->get_format(), expanded->get_format());
			std::vector<int> expected_indices;
			for (const List<int>::Element *E = expanded->get_index_array().front(); E; E = E->next()) {
				expected_indices.push_back(E->get());
			}
			ASSERT_EQ(indices(), expected_indices);
			const std::vector<SurfaceTool::Vertex> got = vertices();
			ASSERT_EQ(got.size(), size_t(expanded->get_vertex_array().size()));
			int i = 0;
			for (const List<SurfaceTool::Vertex>::Element *E = expanded->get_vertex_array().front(); E; E = E->next(), i++) {
				ASSERT_TRUE(got[i] == E->get()) << "vertex " << i;
				ASSERT_EQ(memcmp(&got[i].normal, &E->get().normal, sizeof(Vector3)), 0) << "vertex " << i;
			}
		}
	}

	// A last, incomplete triangle is refused and the tool kept as it was.
	build_indexed(st.ptr(), 3, 1);
	st->add_index(0);
	const std::vector<int> before = indices();
	const std::vector<SurfaceTool::Vertex> vertices_before = vertices();
	const int format = st->get_format();
	EXPECT_REPORT(st->generate_normals(), "Condition ' index_array.size() % 3 != 0 ' is true.");
	EXPECT_EQ(indices(), before);
	EXPECT_EQ(st->get_format(), format);
	const std::vector<SurfaceTool::Vertex> vertices_after = vertices();
	ASSERT_EQ(vertices_after.size(), vertices_before.size());
	for (size_t i = 0; i < vertices_after.size(); i++) {
		EXPECT_TRUE(vertices_after[i] == vertices_before[i]) << i;
	}
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The memory normals take on an indexed surface grows with its vertices,
// not with a copy of the whole vertex per corner (a surface at the
// primitive cap took gigabytes). A grid whose triangles each come five
// times (30 corners a vertex), smoothed, in a child process whose peak
// resident memory is read. (The sanitizers' own shadow and quarantine
// would be most of what is read.)
TEST_F(SurfaceToolTest, IndexedNormalsTakeMemoryByTheVerticesNotACopyPerCorner) {
	const int side = 128;
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_smooth_group(true);
	for (int y = 0; y <= side; y++) {
		for (int x = 0; x <= side; x++) {
			st->add_uv(Vector2(x, y));
			st->add_vertex(Vector3(x, y, (x * y) % 3));
		}
	}
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
			for (int r = 0; r < 5; r++) {
				for (int i : { a, b, d, a, d, c }) {
					st->add_index(i);
				}
			}
		}
	}
	const int corners = st->get_index_array().size();
	int pipe_fds[2];
	ASSERT_EQ(pipe(pipe_fds), 0);
	fflush(nullptr);
	const pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		long pages = 0, resident = 0;
		FILE *statm = fopen("/proc/self/statm", "r");
		const bool read = statm && fscanf(statm, "%ld %ld", &pages, &resident) == 2;
		if (statm) {
			fclose(statm);
		}
		st->generate_normals();
		struct rusage usage;
		getrusage(RUSAGE_SELF, &usage);
		const long long growth = read ? (long long)usage.ru_maxrss * 1024 - (long long)resident * sysconf(_SC_PAGESIZE) : -1;
		const ssize_t written = write(pipe_fds[1], &growth, sizeof(growth));
		_exit(written == sizeof(growth) && st->get_vertex_array().size() == (side + 1) * (side + 1) ? 0 : 1);
	}
	close(pipe_fds[1]);
	long long growth = -1;
	const ssize_t got = read(pipe_fds[0], &growth, sizeof(growth));
	close(pipe_fds[0]);
	int status = 0;
	ASSERT_EQ(WITHIN_DEADLINE(waitpid(pid, &status, 0)), pid);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	ASSERT_EQ(got, ssize_t(sizeof(growth)));
	ASSERT_GE(growth, 0);
	// About 26 bytes a corner now; a copy of the vertex per corner took
	// over 140.
	EXPECT_LT(growth, 60LL * corners) << growth / corners << " bytes a corner";
}
#endif

// A grid of quads mapped u along x and v along y, the right half mirrored.
Array mirrored_grid(int p_cells) {
	PoolVector<Vector3> positions;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uvs;
	PoolVector<int> indices;
	for (int y = 0; y <= p_cells; y++) {
		for (int x = 0; x <= p_cells; x++) {
			positions.push_back(Vector3(x, y, std::sin(x * 0.3f) * 0.2f));
			normals.push_back(Vector3(0, 0, 1));
			const float u = x <= p_cells / 2 ? x : p_cells - x;
			uvs.push_back(Vector2(u, y) / p_cells);
		}
	}
	for (int y = 0; y < p_cells; y++) {
		for (int x = 0; x < p_cells; x++) {
			const int a = y * (p_cells + 1) + x;
			for (int k : { a, a + 1, a + p_cells + 2, a, a + p_cells + 2, a + p_cells + 1 }) {
				indices.push_back(k);
			}
		}
	}
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Array());
	arrays[Mesh::ARRAY_VERTEX] = positions;
	arrays[Mesh::ARRAY_NORMAL] = normals;
	arrays[Mesh::ARRAY_TEX_UV] = uvs;
	arrays[Mesh::ARRAY_INDEX] = indices;
	return arrays;
}

TEST_F(SurfaceToolTest, TangentsArePerpendicularUnitAndFollowTheMapping) {
	EXPECT_REPORT(st->generate_tangents(), "Condition ' !(format & Mesh::ARRAY_FORMAT_TEX_UV) ' is true.");

	st->create_from_triangle_arrays(mirrored_grid(8));
	st->deindex();
	st->generate_tangents();
	ASSERT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_TANGENT);
	const Array a = st->commit_to_arrays();
	const PoolVector<Vector3> p = a[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> n = a[Mesh::ARRAY_NORMAL];
	const PoolVector<float> t = a[Mesh::ARRAY_TANGENT];
	int signs[2][2] = { { 0, 0 }, { 0, 0 } }; // [half][negative, positive]
	for (int i = 0; i < p.size(); i++) {
		const Vector3 tangent(t[i * 4], t[i * 4 + 1], t[i * 4 + 2]);
		EXPECT_NEAR(tangent.length(), 1, 1e-4) << i;
		EXPECT_NEAR(tangent.dot(n[i]), 0, 1e-4) << i;
		// u grows along +x on the left half and along -x on the mirrored
		// right half.
		const int face = i / 3;
		const float face_x = (p[face * 3].x + p[face * 3 + 1].x + p[face * 3 + 2].x) / 3;
		const int half = face_x < 4 ? 0 : 1;
		if (half == 0) {
			EXPECT_GT(tangent.x, 0.5f) << i;
		} else {
			EXPECT_LT(tangent.x, -0.5f) << i;
		}
		signs[half][t[i * 4 + 3] > 0]++;

		// The stored sign is the opposite of the handedness of (dP/du,
		// dP/dv) about the normal: the binormal points along -dP/dv, as
		// the engine's UVs run downwards.
		const PoolVector<Vector2> uv = a[Mesh::ARRAY_TEX_UV];
		const Vector3 e1 = p[face * 3 + 1] - p[face * 3], e2 = p[face * 3 + 2] - p[face * 3];
		const Vector2 t1 = uv[face * 3 + 1] - uv[face * 3], t2 = uv[face * 3 + 2] - uv[face * 3];
		const float r = t1.x * t2.y - t1.y * t2.x;
		const Vector3 dpdu = (e1 * t2.y - e2 * t1.y) / r, dpdv = (e2 * t1.x - e1 * t2.x) / r;
		const float handedness = dpdu.cross(dpdv).dot(n[i]) < 0 ? -1 : 1;
		EXPECT_EQ(t[i * 4 + 3], -handedness) << i;
	}
	// One sign on each half, opposite to each other.
	EXPECT_TRUE(signs[0][0] == 0 || signs[0][1] == 0);
	EXPECT_TRUE(signs[1][0] == 0 || signs[1][1] == 0);
	EXPECT_EQ(signs[0][0] > 0, signs[1][1] > 0);
	EXPECT_NE(signs[0][0] > 0, signs[1][0] > 0);
}

TEST_F(SurfaceToolTest, SharedCornersGetOneAveragedFrame) {
	// Two faces meeting at a vertex with different texture directions: the
	// welded corner's tangent lies between them.
	struct Kit {
		static int faces(const SMikkTSpaceContext *) { return 2; }
		static int corners(const SMikkTSpaceContext *, int) { return 3; }
		static void position(const SMikkTSpaceContext *, float r[], int f, int v) {
			static const float p[2][3][3] = { { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 0, 0 }, { 0, 1, 0 }, { -1, 0, 0 } } };
			for (int k = 0; k < 3; k++) {
				r[k] = p[f][v][k];
			}
		}
		static void normal(const SMikkTSpaceContext *, float r[], int, int) {
			r[0] = 0;
			r[1] = 0;
			r[2] = 1;
		}
		static void uv(const SMikkTSpaceContext *, float r[], int f, int v) {
			// Face 0: u along x. Face 1: u along y. The corner at the origin
			// has uv (0, 0) in both.
			static const float t[2][3][2] = { { { 0, 0 }, { 1, 0 }, { 0, 1 } }, { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
			r[0] = t[f][v][0];
			r[1] = t[f][v][1];
		}
		static void set(const SMikkTSpaceContext *p_context, const float p_t[], const float p_b[], float, float, bool p_orientation, int f, int v) {
			float *out = (float *)p_context->m_pUserData;
			for (int k = 0; k < 3; k++) {
				out[(f * 3 + v) * 4 + k] = p_t[k];
			}
			out[(f * 3 + v) * 4 + 3] = p_orientation ? 1 : -1;
		}
	};
	SMikkTSpaceInterface kit = { Kit::faces, Kit::corners, Kit::position, Kit::normal, Kit::uv, nullptr, Kit::set };
	float frames[6 * 4] = {};
	SMikkTSpaceContext context;
	context.m_pInterface = &kit;
	context.m_pUserData = frames;
	ASSERT_TRUE(genTangSpaceDefault(&context));
	const Vector3 shared0(frames[0], frames[1], frames[2]);
	const Vector3 shared1(frames[12], frames[13], frames[14]);
	EXPECT_TRUE(near3(shared0, shared1));
	EXPECT_TRUE(near3(shared0, Vector3(1, 1, 0).normalized()));
	const Vector3 own(frames[4], frames[5], frames[6]);
	EXPECT_TRUE(near3(own, Vector3(1, 0, 0)));
	EXPECT_EQ(frames[3], 1);
	EXPECT_FALSE(genTangSpaceDefault(nullptr));
}

TEST_F(SurfaceToolTest, SurfacesReadBackAndAppendTransformed) {
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->set_material(material);
	st->add_normal(Vector3(0, 0, 1));
	st->add_tangent(Plane(1, 0, 0, -1));
	st->add_vertex(Vector3(0, 0, 0));
	st->add_vertex(Vector3(1, 0, 0));
	st->add_vertex(Vector3(0, 1, 0));
	st->add_index(0);
	st->add_index(1);
	st->add_index(2);
	Ref<ArrayMesh> mesh = st->commit(Ref<ArrayMesh>(), 0);

	Ref<SurfaceTool> back = memnew(SurfaceTool);
	back->create_from(mesh, 0);
	EXPECT_EQ(back->get_primitive(), Mesh::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(back->get_format(), st->get_format());
	EXPECT_REPORT(back->add_vertex(Vector3()), "Condition ' !begun ' is true.");
	const Array again = back->commit_to_arrays();
	EXPECT_EQ(PoolVector<float>(again[Mesh::ARRAY_TANGENT])[3], -1);
	EXPECT_EQ(back->commit(mesh)->surface_get_material(1), material);

	Ref<SurfaceTool> joined = memnew(SurfaceTool);
	Transform moved;
	moved.origin = Vector3(0, 1, 0);
	joined->append_from(mesh, 0, moved);
	joined->append_from(mesh, 0, moved);
	EXPECT_EQ(PoolVector<int>(joined->commit_to_arrays()[Mesh::ARRAY_INDEX]).size(), 6);
	EXPECT_EQ(PoolVector<int>(joined->commit_to_arrays()[Mesh::ARRAY_INDEX])[5], 5);
	EXPECT_EQ(joined->get_vertex_array().front()->get().vertex, Vector3(0, 1, 0));
	EXPECT_EQ(joined->get_vertex_array().front()->get().normal, Vector3(0, 0, 1));

	// Null meshes and short attribute arrays change nothing and read nothing
	// outside.
	EXPECT_REPORT(joined->create_from(Ref<Mesh>(), 0), "Condition ' p_existing.is_null() ' is true.");
	EXPECT_EQ(joined->get_vertex_array().size(), 6);
	Array short_normals;
	ASSERT_EQ(short_normals.resize(Mesh::ARRAY_MAX), OK);
	PoolVector<Vector3> three;
	ASSERT_EQ(three.resize(3), OK);
	PoolVector<Vector3> one;
	ASSERT_EQ(one.resize(1), OK);
	short_normals[Mesh::ARRAY_VERTEX] = three;
	short_normals[Mesh::ARRAY_NORMAL] = one;
	ReportCapture capture;
	st->create_from_triangle_arrays(short_normals);
	EXPECT_EQ(capture.messages().size(), 1u);
	EXPECT_EQ(st->get_format(), Mesh::ARRAY_FORMAT_VERTEX);
	EXPECT_EQ(vertices().size(), 3u);
}

} // namespace surface_tool_test
