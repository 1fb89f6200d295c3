// A 2D character riding a KinematicBody2D platform as the guide moves one:
// gravity in the velocity, `velocity = move_and_slide(velocity, UP)` each
// physics step, the platform moved by its script in the same steps or by
// sync_to_physics.

#include "scene/2d/physics_nodes_2d_test_util.h"

#include "scene/2d/kinematic_body_2d.h"

#include <cmath>

using namespace tandu_test;

namespace kinematic_rider_2d_test {

const float STEP = 1.0f / 60;
const float GRAVITY = 980;
const Vector2 UP(0, -1);
// The rider: a 16 x 32 box whose feet are 16 below its origin.
const Vector2 RIDER_HALF(8, 16);
// The platform: a 200 x 20 box whose top is 10 above its origin.
const Vector2 PLATFORM_HALF(100, 10);

class KinematicRider2DTest : public PhysicsTreeTest {};

TEST_F(KinematicRider2DTest, ARiderOnARisingPlatformIsOnItsFloorEveryStep) {
	struct Row {
		float speed; // px a second, upwards
		bool sync; // the platform syncs to physics, else its script moves it
		bool platform_first; // its script runs before the rider's
	};
	const Row rows[] = {
		{ 60, false, false },
		{ 60, false, true },
		{ 300, false, false },
		{ 300, false, true },
		{ 60, true, false },
		{ 60, true, true },
		{ 300, true, false },
		{ 300, true, true },
	};
	const int steps = 90;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.speed << " px/s" << (row.sync ? ", sync to physics" : ", by script") << (row.platform_first ? ", platform first" : ""));
		KinematicBody2D *platform = add<KinematicBody2D>(root(), Vector2(0, 400));
		add_rect(platform, PLATFORM_HALF);
		platform->set_sync_to_physics(row.sync);
		KinematicBody2D *rider = add<KinematicBody2D>(root(), Vector2(0, 400 - PLATFORM_HALF.y - RIDER_HALF.y));
		add_rect(rider, RIDER_HALF);
		step();
		Vector2 velocity;
		int off_floor = 0;
		float worst_height = 0;
		Vector2 target = platform->get_position();
		for (int i = 0; i < steps; i++) {
			in_physics_frame([&]() {
				const auto move_platform = [&]() {
					target.y -= row.speed * STEP;
					platform->set_position(target);
				};
				if (row.platform_first) {
					move_platform();
				}
				velocity.y += GRAVITY * STEP;
				velocity = rider->move_and_slide(velocity, UP);
				if (!row.platform_first) {
					move_platform();
				}
			});
			step();
			// The first step meets the floor.
			if (i > 0 && !rider->is_on_floor()) {
				off_floor++;
			}
			const float feet = rider->get_position().y + RIDER_HALF.y;
			const float top = platform->get_position().y - PLATFORM_HALF.y;
			worst_height = MAX(worst_height, std::fabs(feet - top));
		}
		EXPECT_EQ(off_floor, 0);
		// Standing on it, at most a step of its rise behind.
		EXPECT_LE(worst_height, row.speed * STEP + 1.0f);
		memdelete(rider);
		memdelete(platform);
		step();
	}
}

} // namespace kinematic_rider_2d_test
