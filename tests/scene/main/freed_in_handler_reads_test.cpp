// What a script reads right after a free inside a handler, in the same
// call: the free keeps the memory until the step ends, but for the game the
// object is gone at once. Rows: a texture of a freed viewport, and the
// collision record of a body that freed itself.

#include "scene/2d/physics_nodes_2d_test_util.h"

#include "core/image.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "support/test_os.h"

#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace freed_in_handler_reads_test {

class FreedInHandlerReads : public PhysicsTreeTest {};

TEST_F(FreedInHandlerReads, AViewportsTextureAnswersAsUnboundAtOnce) {
	const struct {
		const char *name;
		std::function<void(const Ref<ViewportTexture> &)> read;
	} rows[] = {
		{ "size", [](const Ref<ViewportTexture> &p_texture) {
			 EXPECT_REPORT(EXPECT_EQ(p_texture->get_size(), Size2()), "Condition ' !vp ' is true. returned: Size2()");
		 } },
		{ "width", [](const Ref<ViewportTexture> &p_texture) {
			 EXPECT_REPORT(EXPECT_EQ(p_texture->get_width(), 0), "Condition ' !vp ' is true. returned: 0");
		 } },
		{ "image", [](const Ref<ViewportTexture> &p_texture) {
			 EXPECT_REPORT(EXPECT_TRUE(p_texture->get_data().is_null()), "Condition ' !vp ' is true. returned: Ref<Image>()");
		 } },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		Viewport *view = memnew(Viewport);
		view->set_size(Size2(40, 20));
		root()->add_child(view);
		Ref<ViewportTexture> texture = view->get_texture();
		ASSERT_EQ(texture->get_size(), Size2(40, 20));
		{
			const Object::CallOutScope handler(root());
			view->call("free");
			row.read(texture);
		}
		row.read(texture);
	}
}

TEST_F(FreedInHandlerReads, ACollisionRecordOfABodyThatFreedItselfHasNoOwner) {
	StaticBody2D *floor = memnew(StaticBody2D);
	floor->set_position(Vector2(0, 30));
	root()->add_child(floor);
	CollisionShape2D *floor_shape = memnew(CollisionShape2D);
	Ref<RectangleShape2D> slab;
	slab.instance();
	slab->set_extents(Vector2(100, 10));
	floor_shape->set_shape(slab);
	floor->add_child(floor_shape);
	KinematicBody2D *body = memnew(KinematicBody2D);
	root()->add_child(body);
	CollisionShape2D *body_shape = memnew(CollisionShape2D);
	Ref<RectangleShape2D> box;
	box.instance();
	box->set_extents(Vector2(5, 5));
	body_shape->set_shape(box);
	body->add_child(body_shape);
	step();
	Ref<KinematicCollision2D> record = body->call("move_and_collide", Vector2(0, 40));
	ASSERT_TRUE(record.is_valid());
	EXPECT_EQ(record->get_local_shape(), body_shape);
	{
		const Object::CallOutScope handler(root());
		body->call("free");
		EXPECT_REPORT(EXPECT_EQ(record->get_local_shape(), nullptr), "Condition ' !owner ' is true. returned: __null");
	}
	EXPECT_REPORT(EXPECT_EQ(record->get_local_shape(), nullptr), "Condition ' !owner ' is true. returned: __null");
}

} // namespace freed_in_handler_reads_test
