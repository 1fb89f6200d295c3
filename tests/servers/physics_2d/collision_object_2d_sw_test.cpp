#include "core/os/memory.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "core/checked_rid_owner.h"
#include "core/scoped_owner.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// A collision object as bodies and areas use it, counting what it is told.
class TestCollisionObject : public CollisionObject2DSW {
public:
	int shapes_changed = 0;
	// When it was last told, counted over every object.
	static inline int changes_told = 0;
	int last_told = 0;

	TestCollisionObject() :
			CollisionObject2DSW(TYPE_BODY) {}
	void _shapes_changed() override {
		shapes_changed++;
		last_told = ++changes_told;
	}
	void set_space(Space2DSW *p_space) override { _set_space(p_space); }
	// How often the wake rule reached what the object concerns.
	int wakes = 0;
	void _wake_concerned() override { wakes++; }

	void place(const Transform2D &p_transform) { _set_transform(p_transform); }
	void make_static(bool p_static) { _set_static(p_static); }
	void sweep(const Vector2 &p_motion) { _update_shapes_with_motion(p_motion); }
	void unregister() { _unregister_shapes(); }

	// As the server does before deleting an object.
	void release() {
		set_space(nullptr);
		while (get_shape_count()) {
			remove_shape(0);
		}
	}
};

// A space whose objects have handles (its object set orders by them), with
// the overlapping pairs its broad phase reports.
struct ObjectFixture {
	CheckedRIDOwner<CollisionObject2DSW> handles;
	Space2DSW space;
	std::set<std::pair<int, int>> pairs; // (subindex of the mover, of the other)
	int unpaired = 0;
	std::vector<std::unique_ptr<TestCollisionObject>> objects;

	static void *on_pair(CollisionObject2DSW *, int p_a, CollisionObject2DSW *, int p_b, void *p_self) {
		static_cast<ObjectFixture *>(p_self)->pairs.insert({ p_a, p_b });
		return nullptr;
	}
	static void on_unpair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *, void *p_self) {
		static_cast<ObjectFixture *>(p_self)->unpaired++;
	}

	ObjectFixture() {
		space.get_broadphase()->set_pair_callback(on_pair, this);
		space.get_broadphase()->set_unpair_callback(on_unpair, this);
	}
	~ObjectFixture() {
		for (auto &object : objects) {
			object->release();
			handles.free(object->get_self());
		}
	}
	TestCollisionObject *make() {
		objects.emplace_back(new TestCollisionObject);
		objects.back()->set_self(handles.make_rid(objects.back().get()));
		return objects.back().get();
	}
	BroadPhase2DSW *bp() { return space.get_broadphase(); }
};

std::unique_ptr<RectangleShape2DSW> unit_square() {
	// Local box (-0.5, -0.5) to (0.5, 0.5).
	return tandu_test::physics_shape<RectangleShape2DSW>(Vector2(0.5, 0.5));
}

TEST(CollisionObject2DSW, NewObjectIsStaticPickableInLayerOneWithoutShapes) {
	TestCollisionObject object;
	EXPECT_EQ(object.get_type(), CollisionObject2DSW::TYPE_BODY);
	EXPECT_TRUE(object.is_static());
	EXPECT_TRUE(object.is_pickable());
	EXPECT_EQ(object.get_collision_layer(), 1u);
	EXPECT_EQ(object.get_collision_mask(), 1u);
	EXPECT_EQ(object.get_transform(), Transform2D());
	EXPECT_EQ(object.get_inv_transform(), Transform2D());
	EXPECT_EQ(object.get_shape_count(), 0);
	EXPECT_EQ(object.get_space(), nullptr);
	EXPECT_EQ(object.get_instance_id(), 0u);
	EXPECT_EQ(object.get_canvas_instance_id(), 0u);
}

TEST(CollisionObject2DSW, ShapesGetElementsOnlyInASpace) {
	// Made first, so it outlives the objects that hold it.
	auto square = unit_square();
	ObjectFixture f;
	TestCollisionObject *object = f.make();
	object->add_shape(square.get());
	object->add_shape(square.get(), Transform2D(0, Vector2(5, 0)));
	object->set_shape_as_disabled(1, true);
	EXPECT_EQ(object->get_shape_bpid(0), 0u);
	EXPECT_EQ(object->shapes_changed, 2);

	object->set_space(&f.space);
	// Placed at the space's next read, so that a transform given first is the one it enters at.
	EXPECT_EQ(object->get_shape_bpid(0), 0u);
	f.space.place_pending_shapes();
	EXPECT_EQ(f.space.get_objects().size(), 1);
	const BroadPhase2DSW::ID id = object->get_shape_bpid(0);
	ASSERT_NE(id, 0u);
	EXPECT_EQ(object->get_shape_bpid(1), 0u); // disabled
	EXPECT_EQ(f.bp()->get_object(id), object);
	EXPECT_EQ(f.bp()->get_subindex(id), 0);
	EXPECT_TRUE(f.bp()->is_static(id));
	object->make_static(false);
	EXPECT_FALSE(f.bp()->is_static(id));

	object->set_space(nullptr);
	EXPECT_EQ(object->get_shape_bpid(0), 0u);
	EXPECT_EQ(f.space.get_objects().size(), 0);
	EXPECT_REPORT(f.bp()->get_object(id), "Condition ' !E ' is true. returned: __null");
}

TEST(CollisionObject2DSW, WorldBoxesAreGrownAndSweptBoxesAreNot) {
	// Made first, so it outlives the objects that hold it.
	auto square = unit_square();
	ObjectFixture f;
	TestCollisionObject *object = f.make();
	// Local box 0,0 to 1,1.
	object->add_shape(square.get(), Transform2D(0, Vector2(0.5, 0.5)));
	object->set_space(&f.space);
	f.space.place_pending_shapes();
	EXPECT_EQ(object->get_shape_aabb(0), Rect2(-0.05, -0.05, 1.1, 1.1));
	object->sweep(Vector2(2, 0));
	EXPECT_EQ(object->get_shape_aabb(0), Rect2(0, 0, 3, 1));
	// The object's transform applies after the shape's own.
	object->place(Transform2D(0, Vector2(10, 20)));
	EXPECT_EQ(object->get_shape_aabb(0), Rect2(9.95, 19.95, 1.1, 1.1));
	object->set_shape_transform(0, Transform2D(Math_PI / 2, Vector2(0, 0)));
	const Rect2 turned = object->get_shape_aabb(0);
	EXPECT_NEAR(turned.position.x, 9.45, 1e-5);
	EXPECT_NEAR(turned.size.y, 1.1, 1e-5);
	// New geometry reaches the box through the shape's owners.
	const int changed = object->shapes_changed;
	square->set_data(Vector2(1, 1));
	EXPECT_NEAR(object->get_shape_aabb(0).size.x, 2.2, 1e-5);
	EXPECT_EQ(object->shapes_changed, changed + 1);
}

// The hash grid, counting the boxes it is given.
class CountingBroadPhase : public BroadPhase2DSW {
	ScopedOwner<BroadPhase2DSW *, MemdeletePolicy<BroadPhase2DSW>> grid{ BroadPhase2DHashGrid::_create() };

public:
	static inline int moves = 0;

	static BroadPhase2DSW *_create() { return memnew(CountingBroadPhase); }

	ID create(CollisionObject2DSW *p_object, int p_subindex) override { return grid->create(p_object, p_subindex); }
	void move(ID p_id, const Rect2 &p_aabb) override {
		moves++;
		grid->move(p_id, p_aabb);
	}
	void set_static(ID p_id, bool p_static) override { grid->set_static(p_id, p_static); }
	void remove(ID p_id) override { grid->remove(p_id); }
	CollisionObject2DSW *get_object(ID p_id) const override { return grid->get_object(p_id); }
	bool is_static(ID p_id) const override { return grid->is_static(p_id); }
	int get_subindex(ID p_id) const override { return grid->get_subindex(p_id); }
	int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) override { return grid->cull_segment(p_from, p_to, r_results, p_max_results, r_result_indices); }
	int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) override { return grid->cull_aabb(p_aabb, r_results, p_max_results, r_result_indices); }
	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override { grid->set_pair_callback(p_pair_callback, p_userdata); }
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override { grid->set_unpair_callback(p_unpair_callback, p_userdata); }
	void update() override { grid->update(); }
};

// A change to one shape places that shape alone while the others' boxes are
// at the transform (a tile map adds hundreds of shapes to one body), and
// every shape again after a sweep or with its elements taken out.
TEST(CollisionObject2DSW, AChangeToOneShapePlacesOnlyItWhileTheOthersAreInPlace) {
	constexpr int SHAPES = 32;
	auto square = unit_square();
	auto other = unit_square();
	struct Case {
		const char *name;
		std::function<void(TestCollisionObject &)> before;
		std::function<void(TestCollisionObject &)> change;
		int moves;
	} cases[] = {
		{ "add", nullptr, [&](TestCollisionObject &o) { o.add_shape(square.get(), Transform2D(0, Vector2(0, 5))); }, 1 },
		{ "shape transform", nullptr, [](TestCollisionObject &o) { o.set_shape_transform(7, Transform2D(0, Vector2(7, 5))); }, 1 },
		{ "shape", nullptr, [&](TestCollisionObject &o) { o.set_shape(7, other.get()); }, 1 },
		{ "add after a sweep", [](TestCollisionObject &o) { o.sweep(Vector2(3, 0)); }, [&](TestCollisionObject &o) { o.add_shape(square.get(), Transform2D(0, Vector2(0, 5))); }, SHAPES + 1 },
		{ "add after unregistering", [](TestCollisionObject &o) { o.unregister(); }, [&](TestCollisionObject &o) { o.add_shape(square.get(), Transform2D(0, Vector2(0, 5))); }, SHAPES + 1 },
		// The later shapes' subindices change: only they are placed anew.
		{ "remove the last", nullptr, [](TestCollisionObject &o) { o.remove_shape(SHAPES - 1); }, 0 },
		{ "remove one in the middle", nullptr, [](TestCollisionObject &o) { o.remove_shape(7); }, SHAPES - 8 },
		{ "remove after a sweep", [](TestCollisionObject &o) { o.sweep(Vector2(3, 0)); }, [](TestCollisionObject &o) { o.remove_shape(SHAPES - 1); }, SHAPES - 1 },
	};
	const BroadPhase2DSW::CreateFunction was = BroadPhase2DSW::create_func;
	BroadPhase2DSW::create_func = CountingBroadPhase::_create;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectFixture f;
		TestCollisionObject *object = f.make();
		object->place(Transform2D(0, Vector2(100, 0)));
		object->set_space(&f.space);
		f.space.place_pending_shapes();
		CountingBroadPhase::moves = 0;
		for (int i = 0; i < SHAPES; i++) {
			object->add_shape(square.get(), Transform2D(0, Vector2(i * 2, 0)));
		}
		EXPECT_EQ(CountingBroadPhase::moves, SHAPES);
		if (c.before) {
			c.before(*object);
		}
		CountingBroadPhase::moves = 0;
		c.change(*object);
		// A removal places the later shapes when the space next reads.
		f.space.place_pending_shapes();
		EXPECT_EQ(CountingBroadPhase::moves, c.moves);
		// Whichever were placed, every shape has its element and its grown
		// box at the transform.
		for (int i = 0; i < object->get_shape_count(); i++) {
			const Vector2 at = object->get_transform().xform(object->get_shape_transform(i).get_origin());
			EXPECT_NE(object->get_shape_bpid(i), 0u) << i;
			const Rect2 box = object->get_shape_aabb(i);
			EXPECT_NEAR(box.position.x, at.x - 0.55, 1e-4) << i;
			EXPECT_NEAR(box.position.y, at.y - 0.55, 1e-4) << i;
			EXPECT_NEAR(box.size.x, 1.1, 1e-4) << i;
			EXPECT_NEAR(box.size.y, 1.1, 1e-4) << i;
		}
	}
	BroadPhase2DSW::create_func = was;
}

// A polygon's pieces leave first to last: each removal renumbers every later
// shape, which is placed again once, when the space next reads, not again
// for each removal before it. Counted at two sizes.
TEST(CollisionObject2DSW, ShapesRemovedFirstToLastArePlacedAgainOnce) {
	auto square = unit_square();
	const BroadPhase2DSW::CreateFunction was = BroadPhase2DSW::create_func;
	BroadPhase2DSW::create_func = CountingBroadPhase::_create;
	for (int size : { 32, 320 }) {
		SCOPED_TRACE(size);
		ObjectFixture f;
		TestCollisionObject *object = f.make();
		object->set_space(&f.space);
		f.space.place_pending_shapes();
		for (int i = 0; i < size; i++) {
			object->add_shape(square.get(), Transform2D(0, Vector2(i * 2, 0)));
		}
		CountingBroadPhase::moves = 0;
		// The second quarter goes, first to last.
		for (int i = 0; i < size / 4; i++) {
			object->remove_shape(size / 4);
		}
		f.space.place_pending_shapes();
		// The last half, placed once each.
		EXPECT_EQ(CountingBroadPhase::moves, size / 2);
		ASSERT_EQ(object->get_shape_count(), size - size / 4);
		for (int i = 0; i < object->get_shape_count(); i++) {
			const BroadPhase2DSW::ID id = object->get_shape_bpid(i);
			ASSERT_NE(id, 0u) << i;
			EXPECT_EQ(f.bp()->get_subindex(id), i);
			const int was_at = i < size / 4 ? i : i + size / 4;
			EXPECT_NEAR(object->get_shape_aabb(i).position.x, was_at * 2 - 0.55, 1e-4) << i;
		}
		// A shape added while others wait waits with them, so a removal
		// before it renumbers its element too.
		object->remove_shape(size / 4);
		object->add_shape(square.get(), Transform2D(0, Vector2(-10, 0)));
		object->remove_shape(0);
		f.space.place_pending_shapes();
		for (int i = 0; i < object->get_shape_count(); i++) {
			ASSERT_NE(object->get_shape_bpid(i), 0u) << i;
			EXPECT_EQ(f.bp()->get_subindex(object->get_shape_bpid(i)), i);
		}
	}
	BroadPhase2DSW::create_func = was;
}

TEST(CollisionObject2DSW, RemovingAShapeRenumbersTheLaterOnes) {
	// Made first, so it outlives the objects that hold it.
	auto square = unit_square();
	ObjectFixture f;
	TestCollisionObject *object = f.make();
	for (int i = 0; i < 3; i++) {
		object->add_shape(square.get(), Transform2D(0, Vector2(i * 10, 0)));
	}
	object->set_space(&f.space);
	f.space.place_pending_shapes();
	const BroadPhase2DSW::ID first = object->get_shape_bpid(0);
	const BroadPhase2DSW::ID last = object->get_shape_bpid(2);
	object->remove_shape(1);
	ASSERT_EQ(object->get_shape_count(), 2);
	EXPECT_EQ(object->get_shape_bpid(1), 0u);
	f.space.place_pending_shapes();
	EXPECT_EQ(object->get_shape_bpid(0), first);
	EXPECT_NE(object->get_shape_bpid(1), last);
	EXPECT_EQ(f.bp()->get_subindex(object->get_shape_bpid(1)), 1);
	EXPECT_EQ(object->get_shape_transform(1), Transform2D(0, Vector2(20, 0)));
	EXPECT_EQ(square->get_owner_uses(object), 2);
}

TEST(CollisionObject2DSW, DisablingAShapeEndsItsPairsAndEnablingMakesANewElement) {
	// Made first, so it outlives the objects that hold it.
	auto square = unit_square();
	ObjectFixture f;
	TestCollisionObject *a = f.make();
	TestCollisionObject *b = f.make();
	a->add_shape(square.get());
	a->make_static(false);
	b->add_shape(square.get(), Transform2D(0, Vector2(0.5, 0)));
	a->set_space(&f.space);
	f.space.place_pending_shapes();
	b->set_space(&f.space);
	f.space.place_pending_shapes();
	EXPECT_EQ(f.pairs.size(), 1u);
	const BroadPhase2DSW::ID before = a->get_shape_bpid(0);
	a->set_shape_as_disabled(0, true);
	EXPECT_EQ(a->get_shape_bpid(0), 0u);
	EXPECT_EQ(f.unpaired, 1);
	EXPECT_TRUE(a->is_shape_set_as_disabled(0));
	a->set_shape_as_disabled(0, false);
	EXPECT_NE(a->get_shape_bpid(0), 0u);
	EXPECT_NE(a->get_shape_bpid(0), before);
	EXPECT_EQ(f.pairs.size(), 1u);
	// Unregistering makes fresh elements at the next update, so the pair is
	// found anew.
	f.pairs.clear();
	a->unregister();
	EXPECT_EQ(f.unpaired, 2);
	a->place(Transform2D());
	EXPECT_EQ(f.pairs.size(), 1u);
}

TEST(CollisionObject2DSW, EachUseOfAShapeCountsAndFreeingItRemovesEvery) {
	auto square = unit_square();
	auto other = unit_square();
	TestCollisionObject object;
	object.add_shape(square.get());
	object.add_shape(other.get());
	object.add_shape(square.get());
	EXPECT_EQ(square->get_owner_uses(&object), 2);
	object.remove_shape(square.get());
	ASSERT_EQ(object.get_shape_count(), 1);
	EXPECT_EQ(object.get_shape(0), other.get());
	EXPECT_TRUE(square->get_owners().empty());
	object.set_shape(0, square.get());
	EXPECT_TRUE(other->get_owners().empty());
	EXPECT_EQ(square->get_owner_uses(&object), 1);
	object.release();
}

// Owners are told of a geometry change in the order they were made, here the
// reverse of their addresses.
TEST(CollisionObject2DSW, AShapeTellsItsOwnersInTheOrderTheyWereMade) {
	auto square = unit_square();
	alignas(TestCollisionObject) unsigned char storage[2][sizeof(TestCollisionObject)];
	TestCollisionObject *first_made = new (storage[1]) TestCollisionObject;
	TestCollisionObject *second_made = new (storage[0]) TestCollisionObject;
	ASSERT_LT(first_made->get_owner_creation_id(), second_made->get_owner_creation_id());
	second_made->add_shape(square.get());
	first_made->add_shape(square.get());
	ASSERT_EQ(square->get_owners().size(), 2);
	EXPECT_EQ(square->get_owners()[0], first_made);
	EXPECT_EQ(square->get_owners()[1], second_made);
	square->set_data(Vector2(2, 2));
	EXPECT_EQ(second_made->last_told, first_made->last_told + 1);
	first_made->release();
	second_made->release();
	first_made->~TestCollisionObject();
	second_made->~TestCollisionObject();
}

// The wake rule: a setter given the value the object holds wakes nothing and
// changes nothing; given another it wakes what the object concerns before
// the change and after it. Adding and removing a shape always change.
TEST(CollisionObject2DSW, ASetterWakesOnlyWhenItChangesAValue) {
	struct Case {
		const char *name;
		std::function<void(TestCollisionObject *, RectangleShape2DSW *)> same;
		std::function<void(TestCollisionObject *, RectangleShape2DSW *)> other;
	};
	const Case cases[] = {
		{ "shape", [](TestCollisionObject *o, RectangleShape2DSW *s) { o->set_shape(0, s); }, [](TestCollisionObject *o, RectangleShape2DSW *s) { o->set_shape(1, s); } },
		{ "shape's place", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_transform(0, Transform2D()); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_transform(0, Transform2D(0, Vector2(1, 0))); } },
		{ "shape disabled", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_disabled(0, false); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_disabled(0, true); } },
		{ "shape one-way", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_one_way_collision(0, false, 0); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_one_way_collision(0, true, 0); } },
		{ "shape's one-way margin", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_one_way_collision(0, false, 0); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_shape_as_one_way_collision(0, false, 2); } },
		{ "shape's size", [](TestCollisionObject *, RectangleShape2DSW *s) { s->change_data(Vector2(0.5, 0.5)); }, [](TestCollisionObject *, RectangleShape2DSW *s) { s->change_data(Vector2(0.5, 0.25)); } },
		{ "layer", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_collision_layer(1); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_collision_layer(2); } },
		{ "mask", [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_collision_mask(1); }, [](TestCollisionObject *o, RectangleShape2DSW *) { o->set_collision_mask(3); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		auto square = unit_square();
		auto other = unit_square();
		ObjectFixture f;
		TestCollisionObject *object = f.make();
		object->add_shape(square.get());
		object->add_shape(other.get());
		object->set_space(&f.space);
		object->wakes = 0;
		object->shapes_changed = 0;
		for (int i = 0; i < 10; i++) {
			c.same(object, square.get());
		}
		EXPECT_EQ(object->wakes, 0);
		EXPECT_EQ(object->shapes_changed, 0);
		c.other(object, square.get());
		EXPECT_EQ(object->wakes, 2);
		// Given again, the new value is the one held.
		c.other(object, square.get());
		EXPECT_EQ(object->wakes, 2);
	}
	auto square = unit_square();
	ObjectFixture f;
	TestCollisionObject *object = f.make();
	object->set_space(&f.space);
	object->wakes = 0;
	object->add_shape(square.get());
	EXPECT_EQ(object->wakes, 2);
	object->remove_shape(0);
	EXPECT_EQ(object->wakes, 4);
}

TEST(CollisionObject2DSW, CollisionMaskTestIsSymmetric) {
	struct Case {
		uint32_t layer_a, mask_a, layer_b, mask_b;
		bool collide;
	} cases[] = {
		{ 1, 1, 1, 1, true },
		{ 1, 0, 2, 1, true }, // b's mask takes a's layer
		{ 2, 1, 1, 0, true },
		{ 1, 2, 4, 8, false },
		{ 0, 0, 0xffffffff, 0xffffffff, false },
		{ 0x80000000u, 0, 0, 0x80000000u, true },
	};
	for (const Case &c : cases) {
		TestCollisionObject a, b;
		a.set_collision_layer(c.layer_a);
		a.set_collision_mask(c.mask_a);
		b.set_collision_layer(c.layer_b);
		b.set_collision_mask(c.mask_b);
		EXPECT_EQ(a.test_collision_mask(&b), c.collide);
		EXPECT_EQ(b.test_collision_mask(&a), c.collide);
	}
}

TEST(CollisionObject2DSW, IndicesOutsideTheListAreReportedAndChangeNothing) {
	auto square = unit_square();
	TestCollisionObject object;
	object.add_shape(square.get());
	object.set_shape_metadata(0, 7);
	const std::string index = "Index p_index=1 out of size (shapes.size()=1)";
	const std::string idx = "Index p_idx=1 out of size (shapes.size()=1)";
	EXPECT_REPORT(object.set_shape_metadata(1, 3), index);
	EXPECT_REPORT(object.set_shape(1, square.get()), index);
	EXPECT_REPORT(object.set_shape_transform(1, Transform2D()), index);
	EXPECT_REPORT(object.remove_shape(1), index);
	EXPECT_REPORT(object.set_shape_as_disabled(1, true), idx);
	EXPECT_REPORT(EXPECT_EQ(object.get_shape(1), nullptr), index);
	EXPECT_REPORT(EXPECT_EQ(object.get_shape_metadata(-1), Variant()), "Index p_index=-1 out of size (shapes.size()=1)");
	EXPECT_REPORT(EXPECT_TRUE(object.is_shape_disabled(1)), index);
	EXPECT_REPORT(EXPECT_FALSE(object.is_shape_set_as_one_way_collision(1)), idx);
	EXPECT_EQ(object.get_shape_count(), 1);
	EXPECT_EQ(object.get_shape_metadata(0), Variant(7));
	EXPECT_EQ(square->get_owner_uses(&object), 1);
	object.release();
}

} // namespace
