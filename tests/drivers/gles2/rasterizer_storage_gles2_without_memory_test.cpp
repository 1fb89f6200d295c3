// Storage records whose arrays cannot be had (a file sizes them; here a cap
// on the address space stands for a full machine) are refused whole: what
// was made for them goes with them, counted in live blocks, and the record
// they would have changed keeps what it had. Each case runs in a process of
// its own; the sanitizers' allocators end the process on a failed
// allocation, so their builds leave these out.

#include "gles2_test_fixture.h"
#include "support/memory_cap.h"
#include "support/test_os.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

using StorageGLES2WithoutMemoryDeathTest = GLES2Test;

// The refusal is the last word: the allocator's own reports come before it.
bool refused_last(const ReportCapture &p_capture, const std::string &p_message) {
	const std::vector<std::string> messages = p_capture.messages();
	return !messages.empty() && messages.back() == p_message;
}

PoolVector<uint8_t> zero_bytes(int p_count) {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(p_count) != OK, PoolVector<uint8_t>());
	memset(data.write().ptr(), 0, p_count);
	return data;
}

TEST_F(StorageGLES2WithoutMemoryDeathTest, RecordsWithoutTheirArraysAreRefusedWhole) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	typedef DodazoRuzudu V;
	RID mesh = storage->mesh_create();
	RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	const Transform moved(Basis(), Vector3(1, 2, 3));
	storage->skeleton_bone_set_transform(skeleton, 1, moved);
	// A million bone boxes are had before the cap; the flags the surface
	// keeps beside them are not.
	Vector<AABB> bone_boxes;
	ASSERT_EQ(bone_boxes.resize(1 << 20), OK);
	const PoolVector<uint8_t> triangle = zero_bytes(36);
	// The widest bone texture the device takes: its floats are a little
	// more than the cap leaves once the ballast below is had.
	const int most_bones = storage->config.max_texture_size > 0 ? storage->config.max_texture_size / 3 : 1 << 20;

	struct Case {
		const char *name;
		// Run under the cap; true when nothing was left behind and the
		// record is as it was.
		std::function<bool()> run;
	};
	const Case cases[] = {
		{ "a mesh surface whose bone flags cannot be had",
				[&] {
					ReportCapture capture;
					const uint64_t live = Memory::get_alloc_count();
					storage->mesh_add_surface(mesh, V::ARRAY_FORMAT_VERTEX, V::PRIMITIVE_TRIANGLES, triangle, 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), bone_boxes);
					return Memory::get_alloc_count() == live && storage->mesh_get_surface_count(mesh) == 0 && storage->info.vertex_memory == 0 &&
							refused_last(capture, "Condition ' surface->skeleton_bone_used.resize(p_bone_aabbs.size()) != OK ' is true.");
				} },
		{ "a skeleton whose bones cannot be had",
				[&] {
					std::vector<char> ballast(128 << 10, 1);
					ReportCapture capture;
					storage->skeleton_allocate(skeleton, most_bones, false);
					// The bones it keeps are still there to write and read.
					storage->skeleton_bone_set_transform(skeleton, 0, moved);
					return ballast[0] == 1 && storage->skeleton_get_bone_count(skeleton) == 2 && storage->skeleton_get(skeleton)->bone_data.size() == 24 &&
							storage->skeleton_bone_get_transform(skeleton, 1) == moved &&
							refused_last(capture, "Condition ' skeleton->bone_data.resize(p_bones * (p_2d_skeleton ? BONE_FLOATS_2D : BONE_FLOATS_3D)) != OK ' is true.");
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(run_under_a_memory_cap(c.run), ::testing::ExitedWithCode(0), "");
	}
	storage->free(skeleton);
	storage->free(mesh);
}

#endif

} // namespace
