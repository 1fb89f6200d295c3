/*
 * Checks the multimesh's packed float array and the immediate geometry's chunks. A multimesh is
 * allocated with a count and formats, which fix how many floats each instance takes; the setters,
 * getters and bounds then work on that one array. Several tests ask for an allocation that must
 * fail and check that the old count, layout and data are still in force. Immediate geometry is
 * built between a begin and an end call, and tests read its chunks from the record. Linked
 * instances count the notices sent along the way.
 */
#include "gles2_test_fixture.h"
#include "support/memory_cap.h"
#include "support/test_os.h"

#include <algorithm>

using namespace tandu_test;

namespace {

using StorageGLES2MultiMeshes = GLES2Test;

// Counts notices but does nothing when its base is removed. A test therefore has to unlink it by
// hand before freeing the base, or the storage would be left with a pointer to an instance that is
// gone.
struct CountedInstance : public RasterizerScene::InstanceBase {
	int aabb_changes = 0;
	int material_changes = 0;
	void base_removed() override {}
	void base_changed(bool p_aabb, bool p_materials) override {
		aabb_changes += p_aabb;
		material_changes += p_materials;
	}
};

// A multimesh's formats and the floats an instance takes with them.
struct Layout {
	// A 3D transform takes 12 floats and a 2D one 8. Colour and custom data each add nothing, 1
	// float in the 8-bit form or 4 in the float form. So 3D with both as floats is 12 + 4 + 4 =
	// 20, and 2D with 8-bit custom data is 8 + 1 = 9.
	DodazoRuzudu::MultimeshTransformFormat transform;
	DodazoRuzudu::MultimeshColorFormat color;
	DodazoRuzudu::MultimeshCustomDataFormat custom;
	int stride;
};

TEST_F(StorageGLES2MultiMeshes, LayoutsAndDefaults) {
	typedef DodazoRuzudu V;
	const Layout cases[] = {
		{ V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_8BIT, V::MULTIMESH_CUSTOM_DATA_NONE, 13 },
		{ V::MULTIMESH_TRANSFORM_2D, V::MULTIMESH_COLOR_8BIT, V::MULTIMESH_CUSTOM_DATA_NONE, 9 },
		{ V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_FLOAT, V::MULTIMESH_CUSTOM_DATA_FLOAT, 20 },
		{ V::MULTIMESH_TRANSFORM_2D, V::MULTIMESH_COLOR_NONE, V::MULTIMESH_CUSTOM_DATA_8BIT, 9 },
	};
	for (const Layout &c : cases) {
		RID multimesh = storage->multimesh_create();
		storage->multimesh_allocate(multimesh, 3, c.transform, c.color, c.custom);
		EXPECT_EQ(storage->multimesh_get(multimesh)->data.size(), 3 * c.stride);
		// Getters are asked only for data the layout holds. New instances start with white and
		// with custom data of zero, in the packed form as well as in floats.
		if (c.color != V::MULTIMESH_COLOR_NONE) {
			EXPECT_EQ(storage->multimesh_instance_get_color(multimesh, 2), Color(1, 1, 1, 1));
		}
		if (c.custom != V::MULTIMESH_CUSTOM_DATA_NONE) {
			EXPECT_EQ(storage->multimesh_instance_get_custom_data(multimesh, 1), Color(0, 0, 0, 0));
		}
		storage->free(multimesh);
	}
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using StorageGLES2MultiMeshesDeathTest = GLES2Test;

// A count whose floats cannot be had (a file may ask for up to 2^31 of
// them; here a cap on the address space stands for a full machine) is
// refused with a report, and the multimesh keeps its instances and data.
// Each case runs in a process of its own; the sanitizers' allocators end
// the process on a failed allocation, so their builds leave it out.
TEST_F(StorageGLES2MultiMeshesDeathTest, ACountWithoutMemoryKeepsTheInstances) {
	// In this style the child starts the test program afresh and runs this test up to the death
	// statement, rather than going on from a fork of a process that may have threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	typedef DodazoRuzudu V;
	struct Case : Layout {
		int count;
	};
	// All three counts stay below the int limit on floats, so they get past that check and fail on
	// memory alone: 100000000 x 20 and 250000000 x 8 are both 2000000000 floats, and 1048576 x 13
	// is 13631488 floats, about 55 MB.
	const Case cases[] = {
		{ { V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_FLOAT, V::MULTIMESH_CUSTOM_DATA_FLOAT, 20 }, 100000000 },
		{ { V::MULTIMESH_TRANSFORM_2D, V::MULTIMESH_COLOR_NONE, V::MULTIMESH_CUSTOM_DATA_NONE, 8 }, 250000000 },
		{ { V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_8BIT, V::MULTIMESH_CUSTOM_DATA_NONE, 13 }, 1 << 20 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		RID multimesh = storage->multimesh_create();
		storage->multimesh_allocate(multimesh, 2, c.transform, c.color, c.custom);
		const std::string refusal = "Condition ' floats.resize(p_instances * stride) != OK ' is true. MultiMesh: there is no memory for " + std::to_string(c.count) + " instances; it keeps 2.";
		// The allocation and the checks all run in the child. The parent's multimesh is not
		// touched, so the parent sees only the exit code.
		EXPECT_EXIT(tandu_test::run_under_a_memory_cap([&] {
			ReportCapture capture;
			storage->multimesh_allocate(multimesh, c.count, c.transform, c.color, c.custom);
			const std::vector<std::string> messages = capture.messages();
			// The element at index stride is the first float of the second instance. It is 1.0
			// from the identity transform a new instance gets, so it shows that the data survived
			// and not just its size.
			return storage->multimesh_get_instance_count(multimesh) == 2 && storage->multimesh_get(multimesh)->data.size() == 2 * c.stride &&
					storage->multimesh_get(multimesh)->data[c.stride] == 1.0f &&
					std::find(messages.begin(), messages.end(), refusal) != messages.end();
		}),
				::testing::ExitedWithCode(0), "");
		storage->free(multimesh);
	}
}
#endif

TEST_F(StorageGLES2MultiMeshes, InstancesAndBounds) {
	typedef DodazoRuzudu V;
	RID multimesh = storage->multimesh_create();
	storage->multimesh_allocate(multimesh, 2, V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_8BIT, V::MULTIMESH_CUSTOM_DATA_NONE);
	// Channels are clamped and cut down to 8 bits: 0.5 x 255 = 127.5 becomes 127, 1.2 becomes 1
	// and -0.1 becomes 0.
	storage->multimesh_instance_set_color(multimesh, 0, Color(0.5, 1.2, -0.1, 1));
	const Color c = storage->multimesh_instance_get_color(multimesh, 0);
	EXPECT_FLOAT_EQ(c.r, 127 / 255.0f);
	EXPECT_FLOAT_EQ(c.g, 1);
	EXPECT_FLOAT_EQ(c.b, 0);

	const Transform moved(Basis(), Vector3(10, 0, 0));
	storage->multimesh_instance_set_transform(multimesh, 1, moved);
	EXPECT_EQ(storage->multimesh_instance_get_transform(multimesh, 1), moved);
	EXPECT_REPORTS(storage->multimesh_instance_set_transform_2d(multimesh, 0, Transform2D()), "Condition ' multimesh->transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_3D ' is true.");
	EXPECT_REPORTS(storage->multimesh_instance_set_custom_data(multimesh, 0, Color()), "Condition ' multimesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE ' is true.");
	// With two instances, index 2 is the first out of range.
	EXPECT_REPORTS(storage->multimesh_instance_set_transform(multimesh, 2, moved), "Index p_index=2 out of size (multimesh->size=2)");

	// Without a mesh: a box of 0.001 at each instance.
	const AABB bounds = storage->multimesh_get_aabb(multimesh);
	// The instances sit at x = 0 and x = 10, so the box runs from 0 to 10.001.
	EXPECT_NEAR(bounds.position.x, 0, 1e-6);
	EXPECT_NEAR(bounds.size.x, 10.001, 1e-4);

	RID mesh = storage->mesh_create();
	PoolVector<uint8_t> array;
	ASSERT_EQ(array.resize(36), OK);
	storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, array, 3, PoolVector<uint8_t>(), 0, AABB(Vector3(0, 0, 0), Vector3(1, 2, 3)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	storage->multimesh_set_mesh(multimesh, mesh);
	CountedInstance instance;
	instance.base = multimesh;
	instance.base_type = storage->get_base_type(multimesh);
	ASSERT_EQ(instance.base_type, V::INSTANCE_MULTIMESH);
	// The instance is linked after the mesh is set, so the one notice it counts comes from
	// update_dirty_resources(), where the bounds are worked out again.
	storage->instance_add_dependency(multimesh, &instance);
	storage->update_dirty_resources();
	EXPECT_EQ(instance.aabb_changes, 1);
	// Both instances are at y = 0, so the height is the mesh's 2 plus the margin of 0.001.
	EXPECT_NEAR(storage->multimesh_get_aabb(multimesh).size.y, 2.001, 1e-4);

	PoolVector<float> wrong;
	// Two instances of 13 floats need 26, so 5 are refused.
	ASSERT_EQ(wrong.resize(5), OK);
	EXPECT_REPORTS(storage->multimesh_set_as_bulk_array(multimesh, wrong), "Condition ' dsize != p_array.size() ' is true.");

	// Freeing the mesh takes it out of the multimesh, which lives on without one.
	storage->free(mesh);
	EXPECT_EQ(storage->multimesh_get_mesh(multimesh), RID());
	storage->instance_remove_dependency(multimesh, &instance);
	storage->free(multimesh);
}

TEST_F(StorageGLES2MultiMeshes, ImmediateChunks) {
	typedef DodazoRuzudu V;
	RID im = storage->immediate_create();
	EXPECT_EQ(storage->get_base_type(im), V::INSTANCE_IMMEDIATE);
	CountedInstance instance;
	instance.base = im;
	instance.base_type = V::INSTANCE_IMMEDIATE;
	storage->instance_add_dependency(im, &instance);

	storage->immediate_begin(im, V::PRIMITIVE_TRIANGLES, RID());
	// A second begin is refused while a chunk is open. The open chunk is not disturbed: the
	// vertices that follow still go into it, and only two chunks exist at the end.
	EXPECT_REPORTS(storage->immediate_begin(im, V::PRIMITIVE_LINES, RID()), "Condition ' im->building ' is true.");
	storage->immediate_vertex(im, Vector3(1, 1, 1));
	storage->immediate_vertex(im, Vector3(2, 1, 1));
	// Set after two vertices, the normal is not filled in for them: the chunk ends up with three
	// vertices and one normal.
	storage->immediate_normal(im, Vector3(0, 1, 0));
	storage->immediate_vertex(im, Vector3(2, 3, 1));
	storage->immediate_end(im);
	storage->immediate_begin(im, V::PRIMITIVE_POINTS, RID());
	storage->immediate_vertex(im, Vector3(-1, 1, 1));
	storage->immediate_end(im);

	const RasterizerStorageGLES2::Immediate *record = storage->immediate_get(im);
	ASSERT_EQ(record->chunks.size(), 2);
	EXPECT_EQ(record->chunks.front()->get().vertices.size(), 3);
	EXPECT_EQ(record->chunks.front()->get().normals.size(), 1);
	// The box spans both chunks: x from -1 to 2, y from 1 to 3, and z flat at 1, which gives the
	// size (3, 2, 0).
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 1, 1), Vector3(3, 2, 0)));
	EXPECT_EQ(instance.aabb_changes, 2);

	storage->immediate_clear(im);
	EXPECT_EQ(record->chunks.size(), 0);
	// Clearing drops the chunks but leaves the box as it was, so a caller cannot take the box as a
	// sign that there is geometry.
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 1, 1), Vector3(3, 2, 0)));
	EXPECT_REPORTS(storage->immediate_vertex(im, Vector3()), "Condition ' !im->building ' is true.");
	// Setting an empty material still sends a notice. It is the first about materials, as building
	// and clearing chunks sent none.
	storage->immediate_set_material(im, RID());
	EXPECT_EQ(instance.material_changes, 1);
	storage->instance_remove_dependency(im, &instance);
	storage->free(im);
}

// A chunk of a primitive the renderer has no draw mode for is refused, and
// no chunk is opened (it was drawn as a triangle fan).
TEST_F(StorageGLES2MultiMeshes, ImmediateChunksOfUnknownPrimitivesAreRefused) {
	typedef DodazoRuzudu V;
	const struct {
		// Kept as an int so that the table can hold values outside the enum; the cast is made at
		// the call.
		int primitive;
		const char *report;
	} cases[] = {
		{ V::PRIMITIVE_MAX, "Index p_primitive=7 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)" },
		{ 99, "Index p_primitive=99 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)" },
		{ -1, "Index p_primitive=-1 out of size (DodazoRuzudu::PRIMITIVE_MAX=7)" },
	};
	for (const auto &c : cases) {
		RID im = storage->immediate_create();
		EXPECT_REPORT(storage->immediate_begin(im, V::PrimitiveType(c.primitive), RID()), c.report);
		const RasterizerStorageGLES2::Immediate *record = storage->immediate_get(im);
		EXPECT_EQ(record->chunks.size(), 0) << c.primitive;
		// With building left false, the vertex below is turned away instead of being added to a
		// chunk that does not exist.
		EXPECT_FALSE(record->building) << c.primitive;
		EXPECT_REPORT(storage->immediate_vertex(im, Vector3()), "Condition ' !im->building ' is true.");
		storage->free(im);
	}
}

// A count whose float array would pass the int range is refused before
// anything changes: the multimesh keeps its instances, its layout and its
// data, and the index checks still guard the old array (the count was taken
// first, so writes past the old array were let through).
TEST_F(StorageGLES2MultiMeshes, TooManyInstancesLeaveTheOldAllocation) {
	typedef DodazoRuzudu V;
	// The floats asked for are 400000000 x 12 = 4800000000, 2000000000 x 8 = 16000000000 and
	// 200000000 x 16 = 3200000000, all above 2147483647. The product has to be taken in 64 bits:
	// the low 32 bits of the first are 505032704, which would pass the check.
	struct Case {
		int instances;
		V::MultimeshTransformFormat transform;
		V::MultimeshColorFormat color;
	} cases[] = {
		{ 400000000, V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_NONE },
		{ 2000000000, V::MULTIMESH_TRANSFORM_2D, V::MULTIMESH_COLOR_NONE },
		{ 200000000, V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_FLOAT },
	};
	const Transform moved(Basis(), Vector3(4, 5, 6));
	for (const Case &c : cases) {
		RID multimesh = storage->multimesh_create();
		storage->multimesh_allocate(multimesh, 2, V::MULTIMESH_TRANSFORM_3D, V::MULTIMESH_COLOR_8BIT, V::MULTIMESH_CUSTOM_DATA_NONE);
		// Gives the old data a value that differs from the defaults, so a fresh array of the same
		// size could not pass for the old one.
		storage->multimesh_instance_set_transform(multimesh, 1, moved);
		EXPECT_REPORT(storage->multimesh_allocate(multimesh, c.instances, c.transform, c.color, V::MULTIMESH_CUSTOM_DATA_NONE), "Condition ' int64_t(p_instances) * stride > (2147483647) ' is true.");
		const RasterizerStorageGLES2::MultiMesh *record = storage->multimesh_get(multimesh);
		EXPECT_EQ(storage->multimesh_get_instance_count(multimesh), 2) << c.instances;
		// Still two instances of 12 + 1 floats, the layout of the first allocation and not the one
		// just asked for.
		EXPECT_EQ(record->data.size(), 2 * 13) << c.instances;
		EXPECT_EQ(record->transform_format, V::MULTIMESH_TRANSFORM_3D);
		EXPECT_EQ(record->color_format, V::MULTIMESH_COLOR_8BIT);
		EXPECT_EQ(storage->multimesh_instance_get_transform(multimesh, 1), moved);
		// Index 1000 lies inside each refused count but outside the real one, so it shows which
		// count the check uses.
		EXPECT_REPORT(storage->multimesh_instance_set_transform(multimesh, 1000, moved), "Index p_index=1000 out of size (multimesh->size=2)");
		storage->free(multimesh);
	}
}

} // namespace
