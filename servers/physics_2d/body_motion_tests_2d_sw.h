#pragma once

#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "servers/physics_2d_server.h"

class Body2DSW;
class Space2DSW;

// The two tests a space runs for one of its bodies without moving it, on
// which kinematic movement is built: whether the body can travel a motion
// (recovering first from overlaps it starts in, then casting by bisection,
// then finding the deepest contact where it stops), and how far its ray
// shapes must push it out of what they touch. They use the space's cull
// buffers and fixed records on the stack; nothing is allocated. Run on the
// server's thread while the space is not stepped.
class BodyMotionTests2DSW {
public:
	// Recovery passes, and the part of each contact's separation one pass
	// applies: a body deep inside a floor comes out over a few passes
	// instead of jumping.
	static const int RECOVER_ATTEMPTS = 4;
	static constexpr real_t RECOVER_FACTOR = 0.4;
	// Contact pairs one recovery pass keeps (the deepest, once full).
	static const int RECOVER_PAIRS = 32;
	// One-way contacts refused in recovery that the later phases ignore.
	static const int MAX_EXCLUDED_SHAPE_PAIRS = 32;
	// Bisection probes of the cast: 1/256 of the motion.
	static const int CAST_PROBES = 8;
	// How deep a one-way contact may be in the cast and rest phases: any.
	static constexpr float ONE_WAY_ANY_DEPTH = 1e21f;
	// A motion shorter than this recovers with no margin.
	static constexpr real_t MOTION_LENGTH_TOLERANCE = 0.00001;

	// The candidates of a body in the space's cull buffers: no areas, not the
	// body itself, layers and masks meeting in either direction, no
	// exception either way, no disabled shape. Returns their number.
	static int cull_aabb_for_body(Space2DSW *p_space, Body2DSW *p_body, const Rect2 &p_aabb);
	// The culls above made, over all tests: a test culls a few times
	// whatever its body's shape count, which tests count.
	static inline uint64_t culls_made = 0;

	static bool test_body_motion(Space2DSW *p_space, Body2DSW *p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, Physics2DServer::MotionResult *r_result, bool p_exclude_raycast_shapes);
	static int test_body_ray_separation(Space2DSW *p_space, Body2DSW *p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, Physics2DServer::SeparationResult *r_results, int p_result_max, real_t p_margin);
};
