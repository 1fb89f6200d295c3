/*
 * Checks the script side of 3D space queries against a space whose answers are fixed in advance. A
 * query called by name goes through the bound wrapper, which unpacks the parameters object, calls
 * the overridden virtual and packs the result into a Dictionary or an Array. The space keeps some
 * of the arguments that reached it, so the cases can tell what the wrapper filled in and whether a
 * refused query got through. The parameters and result objects are also tested without a space.
 */
#include "servers/physics_direct_space_state.h"

#include "core/checked_rid_owner.h"
#include "core/class_db.h"
#include "core/os/memory.h"
#include "servers/physics_shape_query_parameters.h"
#include "servers/physics_shape_query_result.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_direct_space_state_test {

using tandu_test::u8;

// Answers every query with canned results and keeps what it was asked.
class CannedSpace : public PhysicsDirectSpaceState {
	TDCLASS(CannedSpace, PhysicsDirectSpaceState);

public:
	bool hit = true;
	int contacts = 1;
	int last_capacity = -1;
	Set<RID> last_exclude;
	uint32_t last_mask = 0;
	bool last_pick = true;

	// The arguments are kept before hit is looked at, so a miss records them too. The rid and
	// collider fields stay as the caller set them up.
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) override {
		last_exclude = p_exclude;
		last_mask = p_collision_mask;
		last_pick = p_pick_ray;
		if (!hit) {
			return false;
		}
		r_result.position = Vector3(1, 2, 3);
		r_result.normal = Vector3(0, 1, 0);
		r_result.collider_id = 42;
		r_result.shape = 2;
		return true;
	}
	// Gives up to three shapes, numbered from 0: a capacity of 32 yields three, and a capacity of
	// 0 yields none and leaves r_results untouched.
	int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		last_capacity = p_result_max;
		const int n = MIN(p_result_max, 3);
		for (int i = 0; i < n; i++) {
			r_results[i].shape = i;
		}
		return n;
	}
	// Both fractions are written even on a miss, so an empty answer can only come from the wrapper
	// heeding the return value. 0.25 and 0.5 are exact in binary, which lets the test compare them
	// for equality.
	bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, ShapeRestInfo *r_info) override {
		r_closest_safe = 0.25;
		r_closest_unsafe = 0.5;
		return hit;
	}
	// The capacity counts contacts and a contact takes two entries, so r_results needs room for
	// twice p_result_max. With contacts at 1 and a capacity of 4 the count is 1, and entries 0 and
	// 1 are written.
	bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		last_capacity = p_result_max;
		r_result_count = MIN(contacts, p_result_max);
		for (int i = 0; i < r_result_count * 2; i++) {
			r_results[i] = Vector3(i, 0, 0);
		}
		return r_result_count > 0;
	}
	bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		if (!hit) {
			return false;
		}
		r_info->point = Vector3(0, 1, 0);
		r_info->linear_velocity = Vector3(3, 0, 0);
		return true;
	}
};

// Keys come in the dictionary's own order, which is that of insertion, so a comparison with this
// list pins the order of the keys as well as their names.
std::vector<std::string> keys_of(const Dictionary &p_dict) {
	std::vector<std::string> keys;
	for (int i = 0; i < p_dict.size(); i++) {
		keys.push_back(u8(String(p_dict.get_key_at_index(i))));
	}
	return keys;
}

TEST(PhysicsShapeQueryParameters, StartsWithEveryLayerButTheLastAndCollapsesExcludes) {
	Ref<PhysicsShapeQueryParameters> q;
	q.instance();
	// 2147483647 is 0x7FFFFFFF: bits 0 to 30 set, bit 31 clear.
	EXPECT_EQ(q->get_collision_mask(), 2147483647);
	EXPECT_TRUE(q->is_collide_with_bodies_enabled());
	EXPECT_FALSE(q->is_collide_with_areas_enabled());
	EXPECT_EQ(q->get_margin(), 0.0f);
	EXPECT_EQ(q->get_transform(), Transform());
	Vector<RID> exclude;
	RID_Data a, b;
	// Made through an owner so that they are distinct, ordered handles.
	CheckedRIDOwner<RID_Data> owner;
	const RID ra = owner.make_rid(&a);
	const RID rb = owner.make_rid(&b);
	exclude.push_back(rb);
	exclude.push_back(ra);
	exclude.push_back(rb);
	// Three entries go in as rb, ra, rb and two come out as ra, rb: the repeat is dropped, and the
	// order is that of the handles, not of the pushes.
	q->set_exclude(exclude);
	const Vector<RID> back = q->get_exclude();
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[0], ra);
	EXPECT_EQ(back[1], rb);
	EXPECT_REPORT(q->set_shape(RES()), "Condition ' p_shape.is_null() ' is true.");
	owner.free(ra);
	owner.free(rb);
}

TEST(PhysicsDirectSpaceState, ScriptQueriesAnswerWithDictionariesAndArrays) {
	// Made with memnew, which registers the class for scripts' calls.
	CannedSpace &space = *memnew(CannedSpace);
	Ref<PhysicsShapeQueryParameters> q;
	q.instance();

	const Dictionary ray = space.call("intersect_ray", Vector3(), Vector3(0, -10, 0));
	EXPECT_EQ(keys_of(ray), (std::vector<std::string>{ "position", "normal", "collider_id", "collider", "shape", "rid" }));
	EXPECT_EQ(Vector3(ray["position"]), Vector3(1, 2, 3));
	EXPECT_FALSE(space.last_pick); // script rays never pick
	EXPECT_EQ(space.last_mask, 0x7FFFFFFFu);
	space.hit = false;
	EXPECT_TRUE(Dictionary(space.call("intersect_ray", Vector3(), Vector3(1, 0, 0))).empty());
	EXPECT_TRUE(Array(space.call("cast_motion", q, Vector3(1, 0, 0))).empty());
	EXPECT_TRUE(Dictionary(space.call("get_rest_info", q)).empty());
	space.hit = true;

	const Array cast = space.call("cast_motion", q, Vector3(1, 0, 0));
	ASSERT_EQ(cast.size(), 2);
	EXPECT_EQ(float(cast[0]), 0.25f);
	EXPECT_EQ(float(cast[1]), 0.5f);

	// No count is given, so the binding's default capacity applies, which the next check shows to
	// be 32.
	const Array shapes = space.call("intersect_shape", q);
	EXPECT_EQ(space.last_capacity, 32);
	ASSERT_EQ(shapes.size(), 3);
	EXPECT_EQ(keys_of(shapes[2]), (std::vector<std::string>{ "rid", "collider_id", "collider", "shape" }));
	EXPECT_EQ(int(Dictionary(shapes[2])["shape"]), 2);

	// One contact is two points.
	const Array points = space.call("collide_shape", q, 4);
	EXPECT_EQ(points.size(), 2);
	const Dictionary rest = space.call("get_rest_info", q);
	EXPECT_EQ(keys_of(rest), (std::vector<std::string>{ "point", "normal", "rid", "collider_id", "shape", "linear_velocity" }));
	memdelete(&space);
}

TEST(PhysicsDirectSpaceState, ScriptCountsAreBoundedAndNullQueriesRefused) {
	CannedSpace &space = *memnew(CannedSpace);
	Ref<PhysicsShapeQueryParameters> q;
	q.instance();
	struct Case {
		int max_results;
		bool refused;
	};
	// The rows sit on both sides of each bound: -1 and 0 at the lower end, MAX_QUERY_RESULTS and
	// one more at the upper, with the largest int as the extreme.
	const Case cases[] = { { 0, false }, { 1, false }, { -1, true }, { PhysicsDirectSpaceState::MAX_QUERY_RESULTS, false }, { PhysicsDirectSpaceState::MAX_QUERY_RESULTS + 1, true }, { 2147483647, true } };
	for (const Case &c : cases) {
		// No row uses -7 as its count, so finding it unchanged proves that the refusal came before
		// the space was asked.
		space.last_capacity = -7;
		if (c.refused) {
			EXPECT_REPORT(EXPECT_TRUE(Array(space.call("intersect_shape", q, c.max_results)).empty()), "Condition ' p_max_results < 0 || p_max_results > MAX_QUERY_RESULTS ' is true. returned: Array()");
			EXPECT_REPORT(EXPECT_TRUE(Array(space.call("collide_shape", q, c.max_results)).empty()), "Condition ' p_max_results < 0 || p_max_results > MAX_QUERY_RESULTS ' is true. returned: Array()");
			EXPECT_EQ(space.last_capacity, -7);
		} else {
			EXPECT_NO_REPORT(space.call("intersect_shape", q, c.max_results));
			EXPECT_EQ(space.last_capacity, c.max_results);
		}
	}
	const Ref<PhysicsShapeQueryParameters> none;
	EXPECT_REPORT(EXPECT_TRUE(Array(space.call("intersect_shape", none)).empty()), "Condition ' !p_shape_query.is_valid() ' is true. returned: Array()");
	EXPECT_REPORT(EXPECT_TRUE(Dictionary(space.call("get_rest_info", none)).empty()), "Condition ' !p_shape_query.is_valid() ' is true. returned: Dictionary()");
	memdelete(&space);
}

TEST(PhysicsShapeQueryResult, AnEmptyResultRefusesEveryIndex) {
	Ref<PhysicsShapeQueryResult> result;
	result.instance();
	EXPECT_EQ(result->get_result_count(), 0);
	// With no results even index 0 is out of range; a negative index meets the same bounds check
	// and gives null.
	EXPECT_REPORT(EXPECT_EQ(result->get_result_rid(0), RID()), "Index p_index=0 out of size (size()=0)");
	EXPECT_REPORT(EXPECT_EQ(result->get_result_object(-1), nullptr), "Index p_index=-1 out of size (size()=0)");
}

} // namespace physics_direct_space_state_test
