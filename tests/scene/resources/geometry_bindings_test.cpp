// The script-facing side of the geometry, expression, animation and curve
// classes: created by name and driven through their bound methods, with the
// default arguments scripts rely on.
#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/a_star.h"
#include "core/math/expression.h"
#include "core/math/triangle_mesh.h"
#include "scene/resources/animation.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/gradient.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

using BindingsTest = SceneTest;

template <class T>
Ref<T> make(const char *p_class) {
	Object *o = ClassDB::instance(p_class);
	Ref<T> r = Object::cast_to<T>(o);
	return r;
}

TEST_F(BindingsTest, ClassesAreMadeByNameAndCalledByScripts) {
	// Start-up registers Expression with the singletons, which the test
	// environment does not bring up.
	if (!ClassDB::class_exists("Expression")) {
		ClassDB::register_class<Expression>();
	}
	Ref<Expression> e = make<Expression>("Expression");
	ASSERT_TRUE(e.is_valid());
	PoolVector<String> input_names;
	input_names.push_back("x");
	EXPECT_EQ(int(e->call("parse", "x * 2")), int(OK)); // x is then a member of self
	EXPECT_EQ(int(e->call("parse", "x * 2", input_names)), int(OK));
	Array inputs;
	inputs.push_back(21);
	EXPECT_EQ(int(e->call("execute", inputs)), 42);
	EXPECT_FALSE(bool(e->call("has_execute_failed")));

	Ref<AStar> a = make<AStar>("AStar");
	ASSERT_TRUE(a.is_valid());
	a->call("add_point", 1, Vector3(0, 0, 0));
	a->call("add_point", 2, Vector3(1, 0, 0));
	a->call("connect_points", 1, 2);
	PoolVector<int> path = a->call("get_id_path", 2, 1);
	ASSERT_EQ(path.size(), 2);
	EXPECT_EQ(path[0], 2);
	EXPECT_EQ(int(a->call("get_available_point_id")), 3);

	Ref<Animation> anim = make<Animation>("Animation");
	ASSERT_TRUE(anim.is_valid());
	EXPECT_EQ(String(anim->get_base_extension()), "anim");
	int t = anim->call("add_track", Animation::TYPE_VALUE);
	anim->call("track_insert_key", t, 0.5, 7);
	EXPECT_EQ(int(anim->call("track_get_key_count", t)), 1);
	EXPECT_EQ(int(anim->call("track_find_key", t, 0.6)), 0);
	int b = anim->call("add_track", Animation::TYPE_BEZIER);
	anim->call("bezier_track_insert_key", b, 0, 3.0);
	EXPECT_FLOAT_EQ(float(anim->call("bezier_track_interpolate", b, 0.2)), 3);
	Array interp = anim->call("transform_track_interpolate", t, 0.5);
	EXPECT_EQ(interp.size(), 3);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Animation", "UPDATE_CAPTURE")), 3);

	Ref<Curve> curve = make<Curve>("Curve");
	curve->call("add_point", Vector2(0, 1));
	EXPECT_EQ(int(curve->call("get_point_count")), 1);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Curve", "TANGENT_MODE_COUNT")), 2);

	Ref<Curve2D> c2 = make<Curve2D>("Curve2D");
	c2->call("add_point", Vector2(0, 0));
	c2->call("add_point", Vector2(10, 0));
	EXPECT_EQ(PoolVector<Vector2>(c2->call("tessellate")).size(), 2);
	EXPECT_NEAR(float(c2->call("get_baked_length")), 10, 0.05);

	Ref<Curve3D> c3 = make<Curve3D>("Curve3D");
	c3->set("up_vector_enabled", false);
	EXPECT_FALSE(c3->is_up_vector_enabled());

	Ref<Gradient> g = make<Gradient>("Gradient");
	EXPECT_EQ(Color(g->call("interpolate", 0.5)), Color(0.5, 0.5, 0.5, 1));
	EXPECT_EQ(int(g->call("get_point_count")), 2);

	Ref<TriangleMesh> tm = make<TriangleMesh>("TriangleMesh");
	EXPECT_TRUE(tm.is_valid());
}

} // namespace
