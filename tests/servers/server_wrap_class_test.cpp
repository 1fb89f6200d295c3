// The class a server's thread wrapper reports: the server callers meant to
// reach, asked directly, through the registry's bound methods and by name.

#include "servers/server_wrap_class.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/physics_server_wrap_mt.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "servers/visual/visual_server_wrap_mt.h"
#include "support/recording_visual_server.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tandu_test;

namespace {

TEST(ServerWrapClass, EveryWrapperReportsTheServerItStandsFor) {
	ScopedOS<TestOS> os;
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 4);
	struct Row {
		const char *what;
		std::function<Object *()> make;
		// Whether the object is the wrapper itself.
		std::function<bool(Object *)> is_wrapper;
		const char *reported;
		// A class the reported one derives from, and the wrapper's own name.
		const char *base;
		const char *own;
	};
	const Row rows[] = {
		{ "2D physics, no thread of its own", [] { return memnew(Physics2DServerWrapMT(memnew(Physics2DServerSW), false)); },
				[](Object *o) { return Object::cast_to<Physics2DServerWrapMT>(o) != nullptr; }, "Physics2DServer", "Object", "Physics2DServerWrapMT" },
		{ "rendering, no thread of its own", [] { return memnew(DodazoRuzuduWrapMT(memnew(RecordingVisualServer), false)); },
				[](Object *o) { return Object::cast_to<DodazoRuzuduWrapMT>(o) != nullptr; }, "DodazoRuzudu", "Object", "DodazoRuzuduWrapMT" },
		// The model calls the 3D server on the main thread only, without a
		// wrapper: the engine's own class is what it reads.
		{ "3D physics", [] { return memnew(PhysicsServerWrapMT(memnew(PhysicsServerSW))); },
				[](Object *o) { return Object::cast_to<PhysicsServerWrapMT>(o) != nullptr; }, "PhysicsServerSW", "PhysicsServer", "PhysicsServerWrapMT" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Object *wrapper = row.make();
		EXPECT_TRUE(row.is_wrapper(wrapper));
		EXPECT_EQ(u8(wrapper->get_class()), row.reported);
		EXPECT_EQ(u8(String(wrapper->get_class_name())), row.reported);
		EXPECT_TRUE(wrapper->is_class(row.reported));
		EXPECT_TRUE(wrapper->is_class(row.base));
		EXPECT_FALSE(wrapper->is_class(row.own));
		// As a script asks it.
		Variant v = wrapper;
		EXPECT_EQ(u8(String(v.call("get_class"))), row.reported);
		EXPECT_EQ(bool(v.call("is_class", row.reported)), true);
		EXPECT_EQ(bool(v.call("is_class", row.own)), false);
		EXPECT_FALSE(ClassDB::class_exists(row.own));
		memdelete(wrapper);
	}
	if (own_settings) {
		memdelete(own_settings);
	}
}

} // namespace
