/*
 * Checks how mesh arrays are packed into vertex and index bytes, how they are unpacked again, and
 * which inputs are refused. A recording server does the packing and keeps each accepted surface,
 * so a test can look at the format word, the raw bytes and the boxes, or ask for the arrays back.
 * Most tests build an array set with one entry per kind, add it to the fixture's mesh, and then
 * examine the newest surface. Refusals are recognised by their report texts and by no surface
 * having been added. Pool arrays take records from a limited supply, which some tests cut short to
 * make a chosen allocation fail.
 */
#include "servers/visual_server.h"

#include "support/pool_records_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using tandu_test::RecordingVisualServer;
typedef DodazoRuzudu VS;

namespace {

// An array set with the given kinds filled, the rest Nil.
Array arrays_of(std::initializer_list<std::pair<int, Variant>> p_entries) {
	// The server refuses a set whose size is not ARRAY_MAX, so all slots are made first and the
	// kinds not listed stay Nil, meaning absent. If a kind is listed twice the later entry wins.
	Array arrays;
	FAIL_IF_V(arrays.resize(VS::ARRAY_MAX) != OK, Array());
	for (const auto &entry : p_entries) {
		arrays[entry.first] = entry.second;
	}
	return arrays;
}

template <class T>
PoolVector<T> pool(std::initializer_list<T> p_values) {
	// The element type picked by the caller decides the pool array's type, and the server acts on
	// it: Vector2 positions select the 2D layout, and bones may be given as floats.
	PoolVector<T> v;
	for (const T &value : p_values) {
		v.push_back(value);
	}
	return v;
}

std::vector<uint8_t> bytes(const PoolVector<uint8_t> &p_data) {
	std::vector<uint8_t> v(p_data.size());
	// Read access is held for the whole loop, so the elements are fetched through one pointer.
	PoolVector<uint8_t>::Read r = p_data.read();
	for (int i = 0; i < p_data.size(); i++) {
		v[i] = r[i];
	}
	return v;
}


// Fixture with one server and one mesh per test. Surfaces pile up on that mesh, so helpers and
// tests address the newest one by the count minus one.
class SurfaceFormat : public ::testing::Test {
protected:
	RecordingVisualServer server;
	// Made by the server, so it has to be declared after it: members are initialised in the order
	// of their declaration.
	RID mesh = server.mesh_create();

	// Adds the arrays as a surface and returns it, or null when refused.
	const RecordingVisualServer::Surface *add(const Array &p_arrays, uint32_t p_compress = 0, const Array &p_blend_shapes = Array(), VS::PrimitiveType p_primitive = VS::PRIMITIVE_TRIANGLES) {
		// A refusal is noticed by comparing the surface count before and after the call. The
		// returned pointer leads into the mesh's vector, so it may dangle once another surface is
		// added.
		const size_t before = server.meshes[mesh].size();
		server.mesh_add_surface_from_arrays(mesh, p_primitive, p_arrays, p_blend_shapes, p_compress);
		const std::vector<RecordingVisualServer::Surface> &surfaces = server.meshes[mesh];
		return surfaces.size() > before ? &surfaces.back() : nullptr;
	}

	Array round_trip(const Array &p_arrays, uint32_t p_compress) {
		const RecordingVisualServer::Surface *s = add(p_arrays, p_compress);
		// ASSERT_NE cannot be used in a function that returns a value, hence the plain expectation
		// followed by an early return of an empty array.
		EXPECT_NE(s, nullptr);
		if (!s) {
			return Array();
		}
		return server.mesh_surface_get_arrays(mesh, int(server.meshes[mesh].size()) - 1);
	}
};

// One row of the layout table: a format word with its counts, and the layout expected from it.
struct LayoutCase {
	const char *name;
	uint32_t format;
	int vertex_count;
	int index_count;
	// Indexed by kind, in bytes from the start of a vertex. Absent kinds have 0. The last slot,
	// for indices, holds the width of one index, 2 or 4, and not an offset.
	uint32_t offsets[VS::ARRAY_MAX];
	uint32_t stride;
};

// The index bit lies just above the bits of the eight vertex kinds, so one less than it has all of
// those set and the index bit clear.
const uint32_t ALL_VERTEX_KINDS = VS::ARRAY_FORMAT_INDEX - 1;

// Uncompressed, the eight kinds take 12, 12, 16, 16, 8, 8, 4 and 16 bytes, 92 in total. The
// default compression makes that 12, 4, 4, 4, 4, 4, 4 and 8, so 44. Half positions save 4 more,
// not 6, because three halves take 6 bytes and are padded to 8. Bones of 16 bits add 4 again.
const LayoutCase layout_cases[] = {
	{ "vertex", VS::ARRAY_FORMAT_VERTEX, 3, 0, { 0 }, 12 },
	{ "half vertex", VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_COMPRESS_VERTEX, 3, 0, { 0 }, 8 },
	{ "2D vertex", VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FLAG_USE_2D_VERTICES, 3, 0, { 0 }, 8 },
	{ "half 2D vertex", VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FLAG_USE_2D_VERTICES | VS::ARRAY_COMPRESS_VERTEX, 3, 0, { 0 }, 4 },
	{ "every vertex kind", ALL_VERTEX_KINDS, 3, 0, { 0, 12, 24, 40, 56, 64, 72, 76, 0 }, 92 },
	{ "every kind compressed by default", ALL_VERTEX_KINDS | VS::ARRAY_COMPRESS_DEFAULT, 3, 0, { 0, 12, 16, 20, 24, 28, 32, 36, 0 }, 44 },
	{ "and half vertices", ALL_VERTEX_KINDS | VS::ARRAY_COMPRESS_DEFAULT | VS::ARRAY_COMPRESS_VERTEX, 3, 0, { 0, 8, 12, 16, 20, 24, 28, 32, 0 }, 40 },
	{ "and 16-bit bones", ALL_VERTEX_KINDS | VS::ARRAY_COMPRESS_DEFAULT | VS::ARRAY_COMPRESS_VERTEX | VS::ARRAY_FLAG_USE_16_BIT_BONES, 3, 0, { 0, 8, 12, 16, 20, 24, 28, 36, 0 }, 44 },
	{ "bone and index compression change nothing", ALL_VERTEX_KINDS | VS::ARRAY_COMPRESS_BONES | VS::ARRAY_COMPRESS_INDEX, 3, 0, { 0, 12, 24, 40, 56, 64, 72, 76, 0 }, 92 },
	{ "16-bit indices up to 65535 vertices", VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX, 65535, 12, { 0, 0, 0, 0, 0, 0, 0, 0, 2 }, 12 },
	{ "32-bit indices from 65536 vertices", VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX, 65536, 12, { 0, 0, 0, 0, 0, 0, 0, 0, 4 }, 12 },
	{ "no kind at all", 0, 3, 0, { 0 }, 0 },
};

// Three calls describe the same layout, one giving the stride, one a single offset and one the
// whole table, and they have to agree for each row.
TEST_F(SurfaceFormat, OffsetsAndStridesFollowTheFormatWord) {
	for (const LayoutCase &c : layout_cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(server.mesh_surface_get_format_stride(c.format, c.vertex_count, c.index_count), c.stride);
		for (int k = 0; k < VS::ARRAY_MAX; k++) {
			EXPECT_EQ(server.mesh_surface_get_format_offset(c.format, c.vertex_count, c.index_count, k), c.offsets[k]) << "kind " << k;
		}
		// Left uninitialised on purpose of the check that follows: comparing all the slots shows
		// that absent kinds are written as 0 too.
		uint32_t offsets[VS::ARRAY_MAX];
		EXPECT_EQ(server.mesh_surface_make_offsets_from_format(c.format, c.vertex_count, c.index_count, offsets), c.stride);
		EXPECT_EQ(std::vector<uint32_t>(offsets, offsets + VS::ARRAY_MAX), std::vector<uint32_t>(c.offsets, c.offsets + VS::ARRAY_MAX));
	}
}

TEST_F(SurfaceFormat, AnIndexKindWithoutIndicesIsReportedAndTakesNoRoom) {
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL | VS::ARRAY_FORMAT_INDEX;
	// The stride counts vertex 12 and normal 12 and nothing for the missing indices.
	EXPECT_REPORT(EXPECT_EQ(server.mesh_surface_get_format_stride(format, 3, 0), 24u), "index_array_len==NO_INDEX_ARRAY");
	// The index slot gives 24 here, the running total after the vertex kinds, where a positive
	// index count would give a width of 2 or 4.
	EXPECT_REPORT(EXPECT_EQ(server.mesh_surface_get_format_offset(format, 3, -1, VS::ARRAY_INDEX), 24u), "index_array_len==NO_INDEX_ARRAY");
}

TEST_F(SurfaceFormat, AKindOutsideTheTableIsRefused) {
	for (int kind : { -1, int(VS::ARRAY_MAX), 1000 }) {
		// The value returned is 0, which is also the true offset of the vertex kind, so the report
		// is the one sign that the kind was refused.
		EXPECT_REPORT(EXPECT_EQ(server.mesh_surface_get_format_offset(VS::ARRAY_FORMAT_VERTEX, 3, 0, kind), 0u),
		              "Index p_array_index=" + std::to_string(kind) + " out of size (ARRAY_MAX=9)");
	}
}

struct HalfCase {
	float value;
	uint16_t half;
};

// Extra mantissa bits are dropped: 1.0017 is about 1.74 steps of 1/1024 above 1 and becomes
// 0x3C01, where rounding would give 0x3C02. So 65535 stays at the largest finite half, 65504, and
// infinity starts at 65536. Anything smaller than 2^-14 in size becomes plain zero and loses its
// sign, as does negative zero.
TEST_F(SurfaceFormat, HalfFloatsAreCutNotRounded) {
	const HalfCase cases[] = {
		{ 1.0f, 0x3C00 },
		{ -2.0f, 0xC000 },
		{ 65504.0f, 0x7BFF },
		{ 65535.0f, 0x7BFF },
		{ 65536.0f, 0x7C00 },
		{ 70000.0f, 0x7C00 },
		{ std::ldexp(1.0f, -14), 0x0400 },
		{ 0.00001f, 0x0000 },
		{ -0.00001f, 0x0000 },
		{ -0.0f, 0x0000 },
		{ std::numeric_limits<float>::quiet_NaN(), 0x7FFF },
		{ std::numeric_limits<float>::infinity(), 0x7C00 },
		{ 1.0017f, 0x3C01 },
	};
	for (const HalfCase &c : cases) {
		SCOPED_TRACE(c.value);
		// A 2D position with half compression is the smallest vertex, 4 bytes, with the value
		// under test in its first two.
		const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector2>({ Vector2(c.value, 0) }) } }), VS::ARRAY_COMPRESS_VERTEX);
		ASSERT_NE(s, nullptr);
		const std::vector<uint8_t> b = bytes(s->vertices);
		ASSERT_EQ(b.size(), 4u);
		// The low byte comes first.
		EXPECT_EQ(uint16_t(b[0] | (b[1] << 8)), c.half);
	}
}

// Values are scaled by 127, 255 or 65535, cut toward zero and held to the range of the target
// type. For 0.5 that is 63.5 to 63, 127.5 to 127 and 32767.5 to 32767; for -0.2 the normal is
// -25.4 and becomes -25.
TEST_F(SurfaceFormat, UnitValuesAreCutToTheirIntegerSteps) {
	// The expected results of one input as a normal's x, a colour's red and a first weight.
	// Normals are signed and keep negative values, while colours and weights turn them into 0.
	struct Case {
		float value;
		int8_t normal;
		uint8_t color;
		uint16_t weight;
	};
	const Case cases[] = {
		{ 1.0f, 127, 255, 65535 },
		{ -1.0f, -127, 0, 0 },
		{ 0.5f, 63, 127, 32767 },
		{ -1.5f, -128, 0, 0 },
		{ 1.5f, 127, 255, 65535 },
		{ 0.0039f, 0, 0, 255 },
		{ -0.2f, -25, 0, 0 },
		{ 1.7f, 127, 255, 65535 },
		{ 1.2f, 127, 255, 65535 },
		{ -0.1f, -12, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		const Array arrays = arrays_of({
		    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3() }) },
		    { VS::ARRAY_NORMAL, pool<Vector3>({ Vector3(c.value, 0, 0) }) },
		    { VS::ARRAY_COLOR, pool<Color>({ Color(c.value, 0, 0, 0) }) },
		    { VS::ARRAY_BONES, pool<int>({ 0, 0, 0, 0 }) },
		    { VS::ARRAY_WEIGHTS, pool<float>({ c.value, 0, 0, 0 }) },
		});
		// Positions stay uncompressed, which fixes the byte positions read below: the normal at
		// 12, the colour at 16 and the weights at 24.
		const RecordingVisualServer::Surface *s = add(arrays, VS::ARRAY_COMPRESS_NORMAL | VS::ARRAY_COMPRESS_COLOR | VS::ARRAY_COMPRESS_WEIGHTS);
		ASSERT_NE(s, nullptr);
		const std::vector<uint8_t> b = bytes(s->vertices);
		// Vertex 12, normal 4, colour 4, bones 4, weights 8.
		ASSERT_EQ(b.size(), 32u);
		EXPECT_EQ(int8_t(b[12]), c.normal);
		// The fourth byte of a compressed normal is padding and is expected to be zero.
		EXPECT_EQ(b[15], 0);
		EXPECT_EQ(b[16], c.color);
		EXPECT_EQ(uint16_t(b[24] | (b[25] << 8)), c.weight);
	}
}

TEST_F(SurfaceFormat, ACompressedTangentSaturatesItsBytes) {
	const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3() }) }, { VS::ARRAY_TANGENT, pool<float>({ 0, 0, -1.2f, -1 }) } }), VS::ARRAY_COMPRESS_TANGENT);
	ASSERT_NE(s, nullptr);
	const std::vector<uint8_t> b = bytes(s->vertices);
	// The first 12 bytes are the position. Then z, -1.2 * 127 = -152.4, is held at -128 and does
	// not wrap round to a positive value, while -1 maps to -127.
	EXPECT_EQ(std::vector<int8_t>(b.begin() + 12, b.end()), (std::vector<int8_t>{ 0, 0, -128, -127 }));
}

TEST_F(SurfaceFormat, ATriangleWithNormalsPacksAsPlainFloats) {
	const RecordingVisualServer::Surface *s = add(arrays_of({
	    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }) },
	    { VS::ARRAY_NORMAL, pool<Vector3>({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) }) },
	}));
	ASSERT_NE(s, nullptr);
	// Bit 0 stands for the vertices and bit 1 for the normals.
	EXPECT_EQ(s->format, 0x3u);
	EXPECT_EQ(s->vertex_count, 3);
	// Three vertices of 12 bytes of position and 12 of normal.
	EXPECT_EQ(s->vertices.size(), 72);
	EXPECT_EQ(s->indices.size(), 0);
	EXPECT_EQ(s->index_count, 0);
	EXPECT_EQ(s->aabb.position, Vector3(0, 0, 0));
	// All three points have z 0, yet the box gets a depth of 0.00001 so that it is not completely
	// flat.
	EXPECT_EQ(s->aabb.size, Vector3(1, 1, 0.00001));
	EXPECT_EQ(s->bone_aabbs.size(), 0);
}

// A buffer that cannot be had refuses the surface before anything is
// written into it: the vertices, the indices or a blend shape's vertices.
TEST_F(SurfaceFormat, ASurfaceWhoseBuffersCannotBeHadIsRefused) {
	const Variant triangle = pool<Vector3>({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	Array shapes;
	// The shape carries positions alone, matching the surface's own format; a shape with other
	// kinds would be refused for that reason and never reach its buffer.
	shapes.push_back(arrays_of({ { VS::ARRAY_VERTEX, triangle } }));
	struct Row {
		const char *buffer;
		Array arrays;
		Array blend_shapes;
		// Records left: each buffer made before the one refused takes one.
		uint32_t left;
		const char *report;
	};
	// All input arrays are built here, before the supply is limited, because pool arrays need
	// records themselves. With none left the first buffer fails; with one left the vertex buffer
	// takes it and the next buffer fails.
	const Row rows[] = {
		{ "vertices", arrays_of({ { VS::ARRAY_VERTEX, triangle } }), Array(), 0, "Condition ' vertex_array.resize(int(stride) * array_len) != OK ' is true." },
		{ "indices", arrays_of({ { VS::ARRAY_VERTEX, triangle }, { VS::ARRAY_INDEX, pool<int>({ 0, 1, 2 }) } }), Array(), 1, "Condition ' index_array.resize(index_size * index_array_len) != OK ' is true." },
		{ "a blend shape", arrays_of({ { VS::ARRAY_VERTEX, triangle } }), shapes, 1, "Condition ' vertex_array_shape.resize(int(stride) * array_len) != OK ' is true." },
		// The readers' copies of arrays given in another type.
		{ "2D positions counted as 3D", arrays_of({ { VS::ARRAY_VERTEX, pool<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }) } }), Array(), 0, "Condition ' array_len == 0 ' is true." },
		{ "bones given as floats", arrays_of({ { VS::ARRAY_VERTEX, triangle }, { VS::ARRAY_BONES, pool<float>({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) }, { VS::ARRAY_WEIGHTS, pool<float>({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }) } }), Array(), 0, "Condition ' vertex_array.resize(int(stride) * array_len) != OK ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.buffer);
		// Limits the supply for this pass and, being a local, is gone before the next row and
		// before the final check after the loop.
		tandu_test::PoolRecordsScope records(row.left);
		tandu_test::ReportCapture capture;
		EXPECT_EQ(add(row.arrays, 0, row.blend_shapes), nullptr);
		ASSERT_FALSE(capture.messages().empty());
		// Just the last message is compared, as the failed allocation may be reported earlier on
		// its own.
		EXPECT_EQ(capture.messages().back(), row.report);
	}
	// The same input is accepted once records are available again, so its refusal above was due to
	// the shortage and not to the arrays.
	EXPECT_NE(add(rows[2].arrays, 0, rows[2].blend_shapes), nullptr);
}

// Reading a surface back makes one array a kind, in the order of the kinds:
// whichever cannot be had, nothing is written through it and no arrays come
// back.
TEST_F(SurfaceFormat, ArraysReadBackWithoutMemoryAreRefused) {
	const Array every_kind = arrays_of({
	    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }) },
	    { VS::ARRAY_NORMAL, pool<Vector3>({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) }) },
	    { VS::ARRAY_TANGENT, pool<float>({ 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1 }) },
	    { VS::ARRAY_COLOR, pool<Color>({ Color(1, 1, 1), Color(1, 1, 1), Color(1, 1, 1) }) },
	    { VS::ARRAY_TEX_UV, pool<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }) },
	    { VS::ARRAY_TEX_UV2, pool<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }) },
	    { VS::ARRAY_BONES, pool<int>({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
	    { VS::ARRAY_WEIGHTS, pool<float>({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }) },
	    { VS::ARRAY_INDEX, pool<int>({ 0, 1, 2 }) },
	});
	// Becomes surface 0, with all nine kinds, and the 2D one after it becomes surface 1; the reads
	// below rely on these numbers.
	ASSERT_NE(add(every_kind), nullptr);
	ASSERT_NE(add(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }) } })), nullptr);
	const int kinds = VS::ARRAY_MAX;
	for (int surface = 0; surface < 2; surface++) {
		// Both surfaces read back in full while memory is available, so the empty results that
		// follow come from the limit.
		ASSERT_EQ(server.mesh_surface_get_arrays(mesh, surface).size(), kinds);
	}
	// The array that fails is the one after as many as are left.
	for (uint32_t left = 0; left < uint32_t(kinds); left++) {
		SCOPED_TRACE(left);
		// With 0 left the vertex array fails, and with 8 left the first eight succeed and the
		// index array, the ninth, fails.
		tandu_test::PoolRecordsScope records(left);
		tandu_test::ReportCapture capture;
		EXPECT_EQ(server.mesh_surface_get_arrays(mesh, 0).size(), 0);
		ASSERT_FALSE(capture.messages().empty());
		// Searching backwards from position 0 can match only at the very start, so this tests for
		// a prefix and leaves the resized length open.
		EXPECT_EQ(capture.messages().back().rfind("Condition ' arr.resize(", 0), 0u) << capture.messages().back();
	}
	// The 2D positions, of their own layout.
	tandu_test::PoolRecordsScope no_records;
	// Two reports are expected in this order: the allocation's own failure, then the check that
	// gives up on the whole read.
	EXPECT_REPORTS(EXPECT_EQ(server.mesh_surface_get_arrays(mesh, 1).size(), 0), "Method/Function Failed, returning: ERR_OUT_OF_MEMORY", "Condition ' arr.resize(p_vertex_len) != OK ' is true. returned: Array()");
}

TEST_F(SurfaceFormat, OneVertexMakesAnAlmostEmptyBox) {
	const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(1, 2, 3) }) } }));
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->aabb.position, Vector3(1, 2, 3));
	// A single point would give a box of no size, so each side is made 0.00001 long.
	EXPECT_EQ(s->aabb.size, Vector3(0.00001, 0.00001, 0.00001));
}

// The type of the position array decides the layout, whatever flag the caller passes: Vector2 sets
// the 2D flag and Vector3 clears it.
TEST_F(SurfaceFormat, TwoDimensionalPositionsChooseTheTwoDimensionalLayout) {
	const PoolVector<Vector2> points = pool<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) });
	for (uint32_t compress : { 0u, uint32_t(VS::ARRAY_COMPRESS_VERTEX) }) {
		const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, points } }), compress);
		ASSERT_NE(s, nullptr);
		EXPECT_TRUE(s->format & VS::ARRAY_FLAG_USE_2D_VERTICES);
		// Two floats take 8 bytes a vertex and two halves take 4.
		EXPECT_EQ(s->vertices.size(), 3 * (compress ? 4 : 8));
		EXPECT_EQ(s->aabb.position.z, 0);
		// The depth stays exactly 0, unlike a flat surface of 3D positions, which is given a
		// little thickness.
		EXPECT_EQ(s->aabb.size.z, 0);
		const Array back = server.mesh_surface_get_arrays(mesh, int(server.meshes[mesh].size()) - 1);
		EXPECT_EQ(back[VS::ARRAY_VERTEX].get_type(), Variant::POOL_VECTOR2_ARRAY);
	}
	// A 3D array clears a flag the caller set.
	const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3() }) } }), VS::ARRAY_FLAG_USE_2D_VERTICES);
	ASSERT_NE(s, nullptr);
	EXPECT_FALSE(s->format & VS::ARRAY_FLAG_USE_2D_VERTICES);
}

// An index of 255 still fits a byte and 256 does not. The flag is worked out from the data in both
// directions, so one set by the caller is dropped when it isn't needed.
TEST_F(SurfaceFormat, TheLargestBoneIndexChoosesTheBoneWidth) {
	struct Case {
		int largest;
		uint32_t caller_flags;
		bool sixteen;
	};
	for (const Case &c : { Case{ 255, VS::ARRAY_FLAG_USE_16_BIT_BONES, false }, Case{ 256, 0, true } }) {
		SCOPED_TRACE(c.largest);
		// The first vertex, at the origin, gives half its weight to bone 0 and half to the largest
		// one. Bones 1 and 2 are named with no weight, and the second vertex belongs to bone 5
		// alone.
		const Array arrays = arrays_of({
		    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(1, 1, 1) }) },
		    { VS::ARRAY_BONES, pool<int>({ 0, 1, 2, c.largest, 5, 0, 0, 0 }) },
		    { VS::ARRAY_WEIGHTS, pool<float>({ 0.5f, 0, 0, 0.5f, 1, 0, 0, 0 }) },
		});
		const RecordingVisualServer::Surface *s = add(arrays, c.caller_flags);
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(bool(s->format & VS::ARRAY_FLAG_USE_16_BIT_BONES), c.sixteen);
		// One box per bone up to the largest; bones without weight keep a
		// negative size.
		ASSERT_EQ(s->bone_aabbs.size(), c.largest + 1);
		EXPECT_EQ(s->bone_aabbs[0].position, Vector3());
		EXPECT_EQ(s->bone_aabbs[5].position, Vector3(1, 1, 1));
		// Being named by a vertex isn't enough; with a weight of zero the bone keeps its unused
		// mark.
		EXPECT_LT(s->bone_aabbs[1].size.x, 0);
		EXPECT_EQ(s->bone_aabbs[c.largest].size, Vector3(0.00001, 0.00001, 0.00001));
		const Array back = server.mesh_surface_get_arrays(mesh, int(server.meshes[mesh].size()) - 1);
		// Both widths come back as plain integers, so a reader can't tell how the bones were
		// stored.
		const PoolVector<int> bones = back[VS::ARRAY_BONES];
		EXPECT_EQ(bones[3], c.largest);
		EXPECT_EQ(bones[4], 5);
	}
}

TEST_F(SurfaceFormat, ANegativeBoneWithWeightRefusesTheSurface) {
	const Array arrays = arrays_of({
	    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3() }) },
	    { VS::ARRAY_BONES, pool<int>({ -1, 0, 0, 0 }) },
	    { VS::ARRAY_WEIGHTS, pool<float>({ 1, 0, 0, 0 }) },
	});
	// The largest index is 0, so there is one bone box and -1 lies outside it. The inner check
	// reports the index first, then the caller reports that it gave up.
	EXPECT_REPORTS(EXPECT_EQ(add(arrays), nullptr), "Index idx=-1 out of size (total_bones=1)", "Condition ' err != OK ' is true.");
}

TEST_F(SurfaceFormat, IndexWidthFollowsTheVertexCount) {
	for (int vertices : { 3, 70000 }) {
		SCOPED_TRACE(vertices);
		PoolVector<Vector3> positions;
		// Just the number of positions matters here, so their values are not filled in.
		ASSERT_EQ(positions.resize(vertices), OK);
		const RecordingVisualServer::Surface *s = add(arrays_of({ { VS::ARRAY_VERTEX, positions }, { VS::ARRAY_INDEX, pool<int>({ 2, 1, 0 }) } }));
		ASSERT_NE(s, nullptr);
		// Three indices of 4 bytes make 12, and of 2 bytes make 6.
		EXPECT_EQ(s->indices.size(), vertices > 65535 ? 12 : 6);
		EXPECT_EQ(s->index_count, 3);
		const Array back = server.mesh_surface_get_arrays(mesh, int(server.meshes[mesh].size()) - 1);
		const PoolVector<int> indices = back[VS::ARRAY_INDEX];
		EXPECT_EQ(indices.size(), 3);
		// The indices were given in falling order, so a reader that numbered the vertices itself
		// would fail.
		EXPECT_EQ(indices[0], 2);
		EXPECT_EQ(indices[2], 0);
	}
}

// One refused surface and the reports it must cause, in order. A row with no messages stands for
// the blend shape case, which the test completes itself.
struct RefusalCase {
	const char *name;
	Array arrays;
	Array blend_shapes;
	// Held as a plain integer so a row can carry values outside the enumeration, such as -1 and 7.
	int primitive;
	std::vector<std::string> messages;
};

TEST_F(SurfaceFormat, SurfacesThatDoNotFitTheirFormatAreRefusedWithTheirReason) {
	const PoolVector<Vector3> three = pool<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	// The common ending of the reports that come from the step filling the buffers; the caller
	// adds its own "err != OK" report after them.
	const std::string param = " ' is true. returned: ERR_INVALID_PARAMETER";
	Array short_arrays;
	ASSERT_EQ(short_arrays.resize(3), OK);
	// The early checks, on the primitive, the number of arrays and the vertices, give one report
	// and stop. Faults in a single array are found while packing and so give at least two, the
	// exact reason first. The index limit is the vertex count: 3 is refused for three vertices.
	const RefusalCase cases[] = {
		{ "primitive past the last", arrays_of({ { VS::ARRAY_VERTEX, three } }), Array(), 7, { "Index p_primitive=7 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)" } },
		{ "negative primitive", arrays_of({ { VS::ARRAY_VERTEX, three } }), Array(), -1, { "Index p_primitive=-1 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)" } },
		{ "too few arrays", short_arrays, Array(), 4, { "Condition ' p_arrays.size() != DodazoRuzudu::ARRAY_MAX ' is true." } },
		{ "empty vertices", arrays_of({ { VS::ARRAY_VERTEX, PoolVector<Vector3>() } }), Array(), 4, { "Condition ' array_len == 0 ' is true." } },
		{ "no vertices", arrays_of({ { VS::ARRAY_NORMAL, three } }), Array(), 4, { "Condition ' (format & DodazoRuzudu::ARRAY_FORMAT_VERTEX) == 0 ' is true." } },
		{ "normals as 2D vectors", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_NORMAL, pool<Vector2>({ Vector2(), Vector2(), Vector2() }) } }), Array(), 4, { "Condition ' p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY" + param, "Condition ' err != OK ' is true." } },
		{ "one normal short", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_NORMAL, pool<Vector3>({ Vector3(), Vector3() }) } }), Array(), 4, { "Condition ' array.size() != p_vertex_array_len" + param, "Condition ' err != OK ' is true." } },
		{ "tangents of three values", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_TANGENT, pool<float>({ 0, 0, 0, 0, 0, 0, 0, 0, 0 }) } }), Array(), 4, { "Condition ' array.size() != p_vertex_array_len * 4" + param, "Condition ' err != OK ' is true." } },
		{ "colours as vectors", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_COLOR, three } }), Array(), 4, { "Condition ' p_arrays[ai].get_type() != Variant::POOL_COLOR_ARRAY" + param, "Condition ' err != OK ' is true." } },
		{ "UVs as numbers", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_TEX_UV, pool<float>({ 0, 0, 0 }) } }), Array(), 4, { "Condition ' p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ai].get_type() != Variant::POOL_VECTOR2_ARRAY" + param, "Condition ' err != OK ' is true." } },
		{ "bones as vectors", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_BONES, three } }), Array(), 4, { "Condition ' p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY && p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY" + param, "Condition ' err != OK ' is true." } },
		{ "weights short", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_WEIGHTS, pool<float>({ 1, 0, 0, 0 }) } }), Array(), 4, { "Condition ' array.size() != p_vertex_array_len * DodazoRuzudu::ARRAY_WEIGHTS_SIZE" + param, "Condition ' err != OK ' is true." } },
		{ "empty index array", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_INDEX, PoolVector<int>() } }), Array(), 4, { "index_array_len==NO_INDEX_ARRAY", "Condition ' p_index_array_len <= 0 ' is true. returned: ERR_INVALID_DATA", "Condition ' err != OK ' is true." } },
		{ "indices as numbers", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_INDEX, pool<float>({ 0, 1, 2 }) } }), Array(), 4, { "Condition ' p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY" + param, "Condition ' err != OK ' is true." } },
		{ "an index past the vertices", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_INDEX, pool<int>({ 0, 1, 3 }) } }), Array(), 4, { "Index r[i]=3 out of size (p_vertex_array_len=3)", "Condition ' err != OK ' is true." } },
		{ "a negative index", arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_INDEX, pool<int>({ -1, 1, 2 }) } }), Array(), 4, { "Index r[i]=-1 out of size (p_vertex_array_len=3)", "Condition ' err != OK ' is true." } },
		{ "a blend shape with colours the surface lacks", arrays_of({ { VS::ARRAY_VERTEX, three } }), Array(), 4, {} },
	};
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> expected = c.messages;
		Array blend_shapes = c.blend_shapes;
		if (expected.empty()) {
			// The shape has vertices and colours while the surface has vertices alone. The
			// comparison leaves out the index bit, so a shape need not repeat the surface's
			// indices.
			blend_shapes.push_back(arrays_of({ { VS::ARRAY_VERTEX, three }, { VS::ARRAY_COLOR, pool<Color>({ Color(), Color(), Color() }) } }));
			expected = { "Condition ' (bsformat) != (format & (DodazoRuzudu::ARRAY_FORMAT_INDEX - 1)) ' is true." };
		}
		// Starts the count from zero, so the last check of the pass concerns this surface alone.
		server.clear_calls();
		tandu_test::ReportCapture capture;
		server.mesh_add_surface_from_arrays(mesh, VS::PrimitiveType(c.primitive), c.arrays, blend_shapes, 0);
		// The whole list is compared, so an additional report fails as well as a missing one.
		EXPECT_EQ(capture.messages(), expected);
		// A refused surface must not get as far as the call that stores it.
		EXPECT_EQ(server.count_calls("mesh_add_surface"), 0u);
	}
}

// Every vertex kind, four vertices, values that no compression keeps exactly.
Array every_kind(int p_vertices) {
	PoolVector<Vector3> positions, normals;
	PoolVector<float> tangents, weights;
	PoolVector<Color> colors;
	PoolVector<Vector2> uvs, uv2s;
	PoolVector<int> bones, indices;
	for (int i = 0; i < p_vertices; i++) {
		// Vertex 0 lands on the origin, which halves keep exactly, so at least two vertices are
		// needed for position compression to show.
		positions.push_back(Vector3(i * 1.0017f, -i * 0.3f, 0.1f * i));
		normals.push_back(Vector3(0.5f, -0.25f, 0.8f));
		for (float t : { 0.3f, -0.7f, 0.1f, 1.0f }) {
			tangents.push_back(t);
		}
		colors.push_back(Color(0.5f, 0.25f, 1.0f, 0.1f));
		uvs.push_back(Vector2(0.3f * i, 1.7f));
		uv2s.push_back(Vector2(-0.3f, 0.01f * i));
		// Small numbers that fit a byte, provided p_vertices is at most 256.
		for (int b : { i, 2, 7, 1 }) {
			bones.push_back(b);
		}
		for (float w : { 0.5f, 0.25f, 0.2f, 0.05f }) {
			weights.push_back(w);
		}
		// Counts down from the last vertex, 3, 2, 1, 0 for four of them, so the indices stay in
		// range and differ from the plain order.
		indices.push_back(p_vertices - 1 - i);
	}
	return arrays_of({ { VS::ARRAY_VERTEX, positions }, { VS::ARRAY_NORMAL, normals }, { VS::ARRAY_TANGENT, tangents }, { VS::ARRAY_COLOR, colors }, { VS::ARRAY_TEX_UV, uvs }, { VS::ARRAY_TEX_UV2, uv2s }, { VS::ARRAY_BONES, bones }, { VS::ARRAY_WEIGHTS, weights }, { VS::ARRAY_INDEX, indices } });
}

TEST_F(SurfaceFormat, UncompressedArraysComeBackBitForBit) {
	const Array arrays = every_kind(4);
	// With no compression flags the floats are stored whole, and the bones, packed in bytes, are
	// widened to integers again without loss.
	const Array back = round_trip(arrays, 0);
	ASSERT_EQ(back.size(), VS::ARRAY_MAX);
	for (int k = 0; k < VS::ARRAY_MAX; k++) {
		SCOPED_TRACE(k);
		// Pool arrays compare element by element, floats by their bits.
		EXPECT_EQ(back[k].get_type(), arrays[k].get_type());
		EXPECT_TRUE(back[k] == arrays[k]);
	}
}

TEST_F(SurfaceFormat, EachCompressionBitChangesOnlyItsKind) {
	const Array arrays = every_kind(4);
	const uint32_t bits[] = { VS::ARRAY_COMPRESS_VERTEX, VS::ARRAY_COMPRESS_NORMAL, VS::ARRAY_COMPRESS_TANGENT, VS::ARRAY_COMPRESS_COLOR, VS::ARRAY_COMPRESS_TEX_UV, VS::ARRAY_COMPRESS_TEX_UV2, VS::ARRAY_COMPRESS_BONES, VS::ARRAY_COMPRESS_WEIGHTS, VS::ARRAY_COMPRESS_INDEX };
	// Runs parallel to the bits above. The value -1 equals no kind, so for the bone and index bits
	// all the arrays must come back unchanged.
	const int kinds[] = { VS::ARRAY_VERTEX, VS::ARRAY_NORMAL, VS::ARRAY_TANGENT, VS::ARRAY_COLOR, VS::ARRAY_TEX_UV, VS::ARRAY_TEX_UV2, -1, VS::ARRAY_WEIGHTS, -1 };
	for (int b = 0; b < 9; b++) {
		SCOPED_TRACE(bits[b]);
		const Array back = round_trip(arrays, bits[b]);
		ASSERT_EQ(back.size(), VS::ARRAY_MAX);
		for (int k = 0; k < VS::ARRAY_MAX; k++) {
			// Checks both directions at once: the kind the bit belongs to has to differ, and each
			// other kind has to be equal. A bit that did nothing would fail just like one that
			// touched a neighbour.
			EXPECT_EQ(back[k] == arrays[k], k != kinds[b]) << "kind " << k;
		}
	}
}

TEST_F(SurfaceFormat, CompressedValuesComeBackAsTheirSteps) {
	const Array arrays = arrays_of({
	    { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(1.0017f, 0.00001f, 0) }) },
	    { VS::ARRAY_NORMAL, pool<Vector3>({ Vector3(0.5f, 0, 1) }) },
	    { VS::ARRAY_TANGENT, pool<float>({ 0, 0, -1.5f, 1 }) },
	    { VS::ARRAY_COLOR, pool<Color>({ Color(0.5f, 0, 1, 1) }) },
	    { VS::ARRAY_TEX_UV, pool<Vector2>({ Vector2(0.5f, 2) }) },
	    { VS::ARRAY_BONES, pool<int>({ 0, 0, 0, 0 }) },
	    { VS::ARRAY_WEIGHTS, pool<float>({ 0.5f, 0, 0, 0.5f }) },
	});
	// Positions need their own bit, as the default compression leaves them as full floats.
	const Array back = round_trip(arrays, VS::ARRAY_COMPRESS_DEFAULT | VS::ARRAY_COMPRESS_VERTEX);
	ASSERT_EQ(back.size(), VS::ARRAY_MAX);
	const PoolVector<Vector3> positions = back[VS::ARRAY_VERTEX];
	// 1.0017 is cut to one step above 1, which is 1 + 1/1024, and 0.00001 is too small for a
	// normal half and becomes 0.
	EXPECT_EQ(positions[0], Vector3(1.0009765625f, 0, 0));
	const PoolVector<Vector3> normals = back[VS::ARRAY_NORMAL];
	// 0.5 was stored as 63 and returns as 63/127, about 0.496. The comparison is exact, so the
	// expected value is worked out in single precision here and in double precision for the kinds
	// below.
	EXPECT_EQ(normals[0], Vector3(63 * (1.0f / 127.0f), 0, 1));
	const PoolVector<float> tangents = back[VS::ARRAY_TANGENT];
	// -1.5 was held at -128, so it comes back slightly below -1, at about -1.008.
	EXPECT_EQ(tangents[2], float(-128 * (1.0 / 127.0)));
	EXPECT_EQ(tangents[3], 1.0f);
	const PoolVector<Color> colors = back[VS::ARRAY_COLOR];
	EXPECT_EQ(colors[0].r, float(127 * (1.0 / 255.0)));
	EXPECT_EQ(colors[0].b, 1.0f);
	const PoolVector<Vector2> uvs = back[VS::ARRAY_TEX_UV];
	// 0.5 and 2 are exact in half precision, so the coordinates survive compression.
	EXPECT_EQ(uvs[0], Vector2(0.5f, 2));
	const PoolVector<float> weights = back[VS::ARRAY_WEIGHTS];
	// The step is fine enough that 0.5 returns as 32767/65535, just under one half.
	EXPECT_EQ(weights[0], float(32767 * (1.0 / 65535.0)));
}

TEST_F(SurfaceFormat, BlendShapesPackAsVertexBuffersAndComeBackWithTheSurfaceIndices) {
	Array base = arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }) }, { VS::ARRAY_INDEX, pool<int>({ 0, 1, 2 }) } });
	Array blend_shapes;
	// Neither shape has indices of its own. The first reaches furthest along x and the second
	// along z, so each must widen the box separately.
	blend_shapes.push_back(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(2, 0, 0), Vector3(0, 2, 0) }) } }));
	blend_shapes.push_back(arrays_of({ { VS::ARRAY_VERTEX, pool<Vector3>({ Vector3(0, 0, -3), Vector3(1, 0, 0), Vector3(0, 1, 0) }) } }));
	const RecordingVisualServer::Surface *s = add(base, 0, blend_shapes);
	ASSERT_NE(s, nullptr);
	ASSERT_EQ(s->blend_shapes.size(), 2);
	// A shape uses the surface's layout, so its buffer has the same number of bytes.
	EXPECT_EQ(s->blend_shapes[0].size(), s->vertices.size());
	// The surface box holds the blend shapes' positions too.
	EXPECT_EQ(s->aabb.position.z, -3);
	// The base reaches x = 1 and the first shape x = 2; the tolerance leaves room for a little
	// padding of the box.
	EXPECT_NEAR(s->aabb.size.x, 2, 1e-4);

	const Array shapes = server.mesh_surface_get_blend_shape_arrays(mesh, 0);
	ASSERT_EQ(shapes.size(), 2);
	for (int i = 0; i < 2; i++) {
		const Array shape = shapes[i];
		EXPECT_TRUE(shape[VS::ARRAY_VERTEX] == Array(blend_shapes[i])[VS::ARRAY_VERTEX]);
		// The shapes were given without indices and come back carrying the surface's.
		EXPECT_TRUE(shape[VS::ARRAY_INDEX] == base[VS::ARRAY_INDEX]);
	}
}

TEST_F(SurfaceFormat, ASurfaceWithoutVertexDataReadsBackEmpty) {
	// The mesh has no surfaces yet. Asking for the arrays of surface 0 is reported, while asking
	// for its blend shapes quietly gives an empty list.
	EXPECT_REPORT(EXPECT_EQ(server.mesh_surface_get_arrays(mesh, 0).size(), 0), "Condition ' vertex_data.size() == 0 ' is true. returned: Array()");
	EXPECT_NO_REPORT(EXPECT_EQ(server.mesh_surface_get_blend_shape_arrays(mesh, 0).size(), 0));
}

TEST_F(SurfaceFormat, BuffersShorterThanTheirFormatAreRefused) {
	PoolVector<uint8_t> vertices;
	// Room for exactly three positions of 12 bytes; the index buffer below holds three indices of
	// 2 bytes.
	ASSERT_EQ(vertices.resize(12 * 3), OK);
	PoolVector<uint8_t> indices;
	ASSERT_EQ(indices.resize(2 * 3), OK);
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX;
	// Buffers that fit exactly are accepted, so the refusals below begin one element further on.
	EXPECT_NO_REPORT(EXPECT_EQ(server._get_array_from_surface(format, vertices, 3, indices, 3).size(), VS::ARRAY_MAX));

	// The counts claimed for a surface, the bytes really supplied, and the report expected from
	// the mismatch.
	struct Case {
		int vertex_count;
		int vertex_bytes;
		int index_count;
		int index_bytes;
		const char *message;
	};
	// Four vertices need 48 bytes and 36 are given; four indices need 8 and 6 are given. The
	// largest vertex count needs 25769803764 bytes, more than 32 bits can hold, so the sizes have
	// to be multiplied as 64-bit values.
	const Case cases[] = {
		{ 4, 36, 3, 6, "Condition ' uint64_t(p_vertex_data.size()) < uint64_t(stride) * uint64_t(p_vertex_len) ' is true. returned: Array()" },
		{ 3, 36, 4, 6, "Condition ' has_index && uint64_t(p_index_data.size()) < uint64_t(index_size) * uint64_t(p_index_len) ' is true. returned: Array()" },
		{ -1, 36, 3, 6, "Condition ' p_vertex_len < 0 || p_index_len < 0 ' is true. returned: Array()" },
		{ 0x7FFFFFFF, 36, 3, 6, "Condition ' uint64_t(p_vertex_data.size()) < uint64_t(stride) * uint64_t(p_vertex_len) ' is true. returned: Array()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertex_count);
		ASSERT_EQ(vertices.resize(c.vertex_bytes), OK);
		ASSERT_EQ(indices.resize(c.index_bytes), OK);
		// Both buffers are checked before anything is unpacked, so a refused read gives an empty
		// array and not a partly filled one.
		EXPECT_REPORT(EXPECT_EQ(server._get_array_from_surface(format, vertices, c.vertex_count, indices, c.index_count).size(), 0), c.message);
	}
}

} // namespace
