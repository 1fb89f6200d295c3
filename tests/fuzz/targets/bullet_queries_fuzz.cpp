// Space queries of the Bullet server made from a byte stream, against a
// small random space: up to six bodies and areas of any shape kind, mode,
// layer and placement, then rays, point and shape queries with any result
// count up to the caller's array, casts, contact collection, rest
// information, closest points, motion tests and ray separation, with
// transforms and motions that are degenerate, huge or NaN, stepped 10
// times between. Nothing may crash or hang, and no query may write past
// the caller's array.
//
// Layout: an object count and each object (kind byte, shape kind and
// size, transform); then up to 32 queries of a query byte and its values.
#include "fuzz_target.h"

#include "bullet_fuzz_input.h"
#include "core/os/memory.h"
#include "core/set.h"
#include "modules/bullet/bullet_physics_server.h"
#include "servers/physics_direct_space_state.h"

#include <cstdlib>

namespace {

constexpr int BULLET_QUERY_FUZZ_OBJECTS = 6;
constexpr int BULLET_QUERY_FUZZ_QUERIES = 32;
constexpr int BULLET_QUERY_FUZZ_RESULTS = 8;
constexpr int BULLET_QUERY_FUZZ_STEPS = 10;

RID bullet_query_fuzz_shape(BulletPhysicsServer *p_server, BulletFuzzInput &p_in) {
	const PhysicsServer::ShapeType kind = PhysicsServer::ShapeType(p_in.byte() % 7);
	const RID shape = p_server->shape_create(kind);
	const real_t a = p_in.number();
	switch (kind) {
		case PhysicsServer::SHAPE_PLANE: p_server->shape_set_data(shape, Plane(p_in.vector(), a)); break;
		case PhysicsServer::SHAPE_RAY: p_server->shape_set_data(shape, a); break;
		case PhysicsServer::SHAPE_SPHERE: p_server->shape_set_data(shape, a); break;
		case PhysicsServer::SHAPE_BOX: p_server->shape_set_data(shape, p_in.vector()); break;
		case PhysicsServer::SHAPE_CAPSULE:
		case PhysicsServer::SHAPE_CYLINDER: {
			Dictionary d;
			d["radius"] = a;
			d["height"] = p_in.number();
			p_server->shape_set_data(shape, d);
		} break;
		default: {
			PoolVector<Vector3> points;
			const int count = p_in.byte() % 12;
			for (int i = 0; i < count; i++) {
				points.push_back(p_in.vector());
			}
			p_server->shape_set_data(shape, points);
		} break;
	}
	return shape;
}

} // namespace

TANDU_FUZZ_TARGET(bullet_queries) {
	BulletFuzzInput in{ data, size };
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	server->init();

	const RID space = server->space_create();
	server->space_set_active(space, true);
	RID shapes[BULLET_QUERY_FUZZ_OBJECTS];
	RID objects[BULLET_QUERY_FUZZ_OBJECTS];
	RID kinematic;
	const int count = in.byte() % BULLET_QUERY_FUZZ_OBJECTS + 1;
	for (int i = 0; i < count; i++) {
		shapes[i] = bullet_query_fuzz_shape(server, in);
		const uint8_t kind = in.byte() % 5;
		const Transform t = in.transform();
		const uint32_t layer = in.byte() % 4;
		if (kind == 4) {
			objects[i] = server->area_create();
			ps->area_add_shape(objects[i], shapes[i]);
			server->area_set_transform(objects[i], t);
			server->area_set_collision_layer(objects[i], layer);
			server->area_set_ray_pickable(objects[i], in.flag());
			server->area_set_space(objects[i], space);
		} else {
			objects[i] = ps->body_create(PhysicsServer::BodyMode(kind));
			ps->body_add_shape(objects[i], shapes[i]);
			server->body_set_state(objects[i], PhysicsServer::BODY_STATE_TRANSFORM, t);
			server->body_set_collision_layer(objects[i], layer);
			server->body_set_space(objects[i], space);
			if (kind == PhysicsServer::BODY_MODE_KINEMATIC && !kinematic.is_valid()) {
				kinematic = objects[i];
			}
		}
	}
	for (int i = 0; i < BULLET_QUERY_FUZZ_STEPS / 2; i++) {
		server->step(1.0 / 60.0);
	}

	PhysicsDirectSpaceState *state = server->space_get_direct_state(space);
	PhysicsDirectSpaceState::ShapeResult shape_results[BULLET_QUERY_FUZZ_RESULTS];
	Vector3 points[BULLET_QUERY_FUZZ_RESULTS * 2];
	PhysicsServer::SeparationResult separations[BULLET_QUERY_FUZZ_RESULTS];
	for (int q = 0; q < BULLET_QUERY_FUZZ_QUERIES && in.pos < in.size; q++) {
		const uint8_t query = in.byte();
		// Within the caller's array, sometimes zero or less.
		const int max_results = int(in.byte() % (BULLET_QUERY_FUZZ_RESULTS + 2)) - 1;
		const uint32_t mask = in.byte() % 4 ? 0xFFFFFFFF : in.byte();
		const bool bodies = in.byte() % 4;
		const bool areas = in.flag();
		Set<RID> exclude;
		if (in.flag()) {
			exclude.insert(objects[in.byte() % count]);
		}
		const RID shape = shapes[in.byte() % count];
		switch (query % 9) {
			case 0: {
				PhysicsDirectSpaceState::RayResult ray;
				const Vector3 from = in.vector();
				state->intersect_ray(from, in.vector(), ray, exclude, mask, bodies, areas, in.flag());
			} break;
			case 1: {
				const int n = state->intersect_point(in.vector(), shape_results, max_results, exclude, mask, bodies, areas);
				if (n < 0 || n > BULLET_QUERY_FUZZ_RESULTS || (max_results <= 0 && n)) {
					abort();
				}
			} break;
			case 2: {
				const Transform t = in.transform();
				const int n = state->intersect_shape(shape, t, in.number(), shape_results, max_results, exclude, mask, bodies, areas);
				if (n < 0 || n > BULLET_QUERY_FUZZ_RESULTS || (max_results <= 0 && n)) {
					abort();
				}
			} break;
			case 3: {
				const Transform t = in.transform();
				const Vector3 motion = in.vector();
				float safe = 0, unsafe = 0;
				PhysicsDirectSpaceState::ShapeRestInfo info;
				state->cast_motion(shape, t, motion, in.number(), safe, unsafe, exclude, mask, bodies, areas, in.flag() ? &info : nullptr);
			} break;
			case 4: {
				const Transform t = in.transform();
				int found = 0;
				// Pairs of points: the array holds twice the count asked for.
				state->collide_shape(shape, t, in.number(), points, max_results, found, exclude, mask, bodies, areas);
				if (found < 0 || found > BULLET_QUERY_FUZZ_RESULTS) {
					abort();
				}
			} break;
			case 5: {
				const Transform t = in.transform();
				PhysicsDirectSpaceState::ShapeRestInfo info;
				state->rest_info(shape, t, in.number(), &info, exclude, mask, bodies, areas);
			} break;
			case 6:
				state->get_closest_point_to_object_volume(objects[in.byte() % count], in.vector());
				break;
			case 7:
				if (kinematic.is_valid()) {
					PhysicsServer::MotionResult result;
					const Transform from = in.transform();
					server->body_test_motion(kinematic, from, in.vector(), in.flag(), in.flag() ? &result : nullptr, in.flag());
				}
				break;
			default:
				if (kinematic.is_valid()) {
					Vector3 recover;
					const Transform t = in.transform();
					const int n = server->body_test_ray_separation(kinematic, t, in.flag(), recover, separations, MAX(0, max_results), in.number());
					if (n < 0 || n > BULLET_QUERY_FUZZ_RESULTS) {
						abort();
					}
				}
				break;
		}
		if (query & 0x80) {
			server->step(1.0 / 60.0);
		}
	}
	for (int i = 0; i < BULLET_QUERY_FUZZ_STEPS / 2; i++) {
		server->step(1.0 / 60.0);
	}

	for (int i = 0; i < count; i++) {
		server->free(objects[i]);
		server->free(shapes[i]);
	}
	server->free(space);
	server->finish();
	memdelete(server);
	return 0;
}
