#include "core/checked_rid_owner.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SpaceTestObject : public CollisionObject2DSW {
public:
	explicit SpaceTestObject(Type p_type) :
			CollisionObject2DSW(p_type) {}
	void _shapes_changed() override {}
	void set_space(Space2DSW *p_space) override { _set_space(p_space); }
	void place(const Vector2 &p_origin) { _set_transform(Transform2D(0, p_origin)); }
	void make_static(bool p_static) { _set_static(p_static); }
};

TEST(Space2DSW, ParametersStartAtTheirDefaultsAndSettings) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	Space2DSW space;
	EXPECT_EQ(double(ps->get("physics/2d/sleep_threshold_linear")), 2.0);
	EXPECT_EQ(double(ps->get("physics/2d/sleep_threshold_angular")), 0.13962634015954636);
	EXPECT_EQ(double(ps->get("physics/2d/time_before_sleep")), 0.5);
	const float expected[] = { 1.0f, 1.5f, 0.3f, 2.0f, float(0.13962634015954636), 0.5f, 0.2f, 0.005f };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(i)), expected[i]) << i;
		space.set_param(Physics2DServer::SpaceParameter(i), 10.0f + i);
		EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(i)), 10.0f + i) << i;
	}
	EXPECT_EQ(space.get_contact_recycle_radius(), 10.0f);
	EXPECT_EQ(space.get_body_time_to_sleep(), 15.0f);
	EXPECT_EQ(space.get_test_motion_min_contact_depth(), 17.0f);
	space.set_param(Physics2DServer::SpaceParameter(8), 3);
	EXPECT_EQ(space.get_param(Physics2DServer::SpaceParameter(8)), 0);
	// Settings are read when a space is made.
	ps->set("physics/2d/time_before_sleep", 1.25);
	EXPECT_EQ(Space2DSW().get_body_time_to_sleep(), 1.25f);
	ps->set("physics/2d/time_before_sleep", 0.5);
	if (own) {
		memdelete(own);
	}
}

TEST(Space2DSW, CountersLockAndDebugBuffer) {
	Space2DSW space;
	EXPECT_FALSE(space.is_locked());
	space.lock();
	EXPECT_TRUE(space.is_locked());
	space.unlock();
	EXPECT_FALSE(space.is_locked());
	EXPECT_EQ(space.get_island_count(), 0);
	EXPECT_EQ(space.get_active_objects(), 0);
	EXPECT_EQ(space.get_collision_pairs(), 0);
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		EXPECT_EQ(space.get_elapsed_time(Space2DSW::ElapsedTime(i)), 0u);
	}
	space.set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, 42);
	EXPECT_EQ(space.get_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS), 42u);
	space.set_debug_contacts(16);
	EXPECT_EQ(space.get_debug_contacts().size(), 16);
	EXPECT_EQ(space.get_debug_contact_count(), 0);
	space.set_debug_contacts(0);
	EXPECT_EQ(space.get_debug_contacts().size(), 0);
}

TEST(Space2DSW, ObjectsAreSetOnceAndPairsCounted) {
	Space2DSW space;
	CheckedRIDOwner<CollisionObject2DSW> handles;
	auto square = tandu_test::physics_shape<RectangleShape2DSW>(Vector2(10, 10));
	SpaceTestObject area(CollisionObject2DSW::TYPE_AREA), body(CollisionObject2DSW::TYPE_BODY), other(CollisionObject2DSW::TYPE_BODY);
	SpaceTestObject *objects[] = { &area, &body, &other };
	for (SpaceTestObject *object : objects) {
		object->set_self(handles.make_rid(object));
		object->add_shape(square.get());
		object->make_static(false);
		object->set_space(&space);
	}
	EXPECT_EQ(space.get_objects().size(), 3);
	EXPECT_EQ(space.get_collision_pairs(), 3);
	EXPECT_REPORT(space.add_object(&body), "Condition ' objects.has(p_object) ' is true.");
	EXPECT_EQ(space.get_objects().size(), 3);
	// Walked in the order the handles were made.
	EXPECT_EQ(space.get_objects().front()->get(), &area);
	other.place(Vector2(100, 0));
	EXPECT_EQ(space.get_collision_pairs(), 1);
	for (SpaceTestObject *object : objects) {
		object->set_space(nullptr);
		object->remove_shape(0);
		handles.free(object->get_self());
	}
	EXPECT_EQ(space.get_collision_pairs(), 0);
	EXPECT_REPORT(space.remove_object(&body), "Condition ' !objects.has(p_object) ' is true.");
}

} // namespace
