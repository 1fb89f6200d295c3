// The shape owners of 2D and 3D collision objects, driven through the
// objects' own API by random owner and shape changes, each checked against
// a plain model of owners and the server's flat shape list.

#include "scene/2d/physics_nodes_2d_test_util.h"
#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/2d/physics_body_2d.h"
#include "scene/3d/physics_body.h"
#include "support/test_os.h"

#include <random>
#include <string>
#include <vector>

using namespace tandu_test;

namespace collision_shape_owners_test {

// Binds the 2D types for the templates below. Transforms are reduced to one number on the x axis:
// x_of reads back what xform put in, so the model can keep a plain int per owner.
struct Owners2D {
	using Body = StaticBody2D;
	using Shape = Shape2D;
	using Xform = Transform2D;
	static Ref<Shape2D> make_shape() { return Ref<Shape2D>(memnew(CircleShape2D)); }
	static Transform2D xform(int p_value) { return Transform2D(0, Vector2(real_t(p_value), 0)); }
	static real_t x_of(const Transform2D &p_xform) { return p_xform.get_origin().x; }
};

// The 3D counterpart must offer the same names as Owners2D, since the templates reach both only
// through T. The leading :: picks the engine's Shape over the alias of the same name.
struct Owners3D {
	using Body = StaticBody;
	using Shape = ::Shape;
	using Xform = Transform;
	static Ref<::Shape> make_shape() { return Ref<::Shape>(memnew(BoxShape)); }
	static Transform xform(int p_value) { return Transform(Basis(), Vector3(real_t(p_value), 0, 0)); }
	static real_t x_of(const Transform &p_xform) { return p_xform.origin.x; }
};

// What a script can read of an object's owners, kept the plain way: the
// owners in ascending id order, each with its settings and its shapes, and
// the server's flat list, whose place i is shape index i.
template <class T>
struct OwnerModel {
	struct Owner {
		uint32_t id = 0;
		Object *object = nullptr;
		int xform_x = 0;
		bool disabled = false;
		std::vector<Ref<typename T::Shape>> shapes;
	};
	std::vector<Owner> owners;
	std::vector<Ref<typename T::Shape>> flat;

	// Finds a shape by comparing references. The churn makes a new shape for each addition, so a
	// shape stands in the list once at most and the first match is its index; -1 means it is not
	// there.
	int flat_index(const Ref<typename T::Shape> &p_shape) const {
		for (size_t i = 0; i < flat.size(); i++) {
			if (flat[i] == p_shape) {
				return int(i);
			}
		}
		return -1;
	}
	void remove_shape(Owner &r_owner, int p_position) {
		// The flat entry goes first, because the lookup still needs the reference held by the
		// owner. Later indices close up: with a, b, c in the list, removing b moves c from index 2
		// to 1.
		flat.erase(flat.begin() + flat_index(r_owner.shapes[p_position]));
		r_owner.shapes.erase(r_owner.shapes.begin() + p_position);
	}
};

// Compares the body and the server with the model in full. A fatal assertion leaves only this
// helper, so the caller has to test for one itself; the size checks are fatal because the loops
// after them index by the model's sizes.
template <class T, class TServer>
void expect_as_model(typename T::Body *p_body, TServer *p_server, const OwnerModel<T> &p_model) {
	std::vector<uint32_t> ids;
	for (const auto &owner : p_model.owners) {
		ids.push_back(owner.id);
	}
	// The list is read twice, through the script call that returns an Array and through the native
	// call that fills a List, and both must give the ids in the model's ascending order.
	const Array listed = p_body->call("get_shape_owners");
	std::vector<uint32_t> listed_ids;
	for (int i = 0; i < listed.size(); i++) {
		listed_ids.push_back(uint32_t(int(listed[i])));
	}
	ASSERT_EQ(listed_ids, ids);
	List<uint32_t> native;
	p_body->get_shape_owners(&native);
	std::vector<uint32_t> native_ids;
	for (const List<uint32_t>::Element *E = native.front(); E; E = E->next()) {
		native_ids.push_back(E->get());
	}
	ASSERT_EQ(native_ids, ids);

	for (const auto &owner : p_model.owners) {
		SCOPED_TRACE(testing::Message() << "owner " << owner.id);
		EXPECT_EQ(p_body->shape_owner_get_owner(owner.id), owner.object);
		// Exact equality works here because the x values are whole numbers from 0 to 99, which a
		// float holds without rounding.
		EXPECT_EQ(T::x_of(p_body->shape_owner_get_transform(owner.id)), real_t(owner.xform_x));
		EXPECT_EQ(p_body->is_shape_owner_disabled(owner.id), owner.disabled);
		ASSERT_EQ(p_body->shape_owner_get_shape_count(owner.id), int(owner.shapes.size()));
		for (size_t j = 0; j < owner.shapes.size(); j++) {
			EXPECT_EQ(p_body->shape_owner_get_shape(owner.id, int(j)), owner.shapes[j]) << "shape " << j;
			EXPECT_EQ(p_body->shape_owner_get_shape_index(owner.id, int(j)), p_model.flat_index(owner.shapes[j])) << "shape " << j;
		}
	}
	ASSERT_EQ(p_server->body_get_shape_count(p_body->get_rid()), int(p_model.flat.size()));
	for (size_t i = 0; i < p_model.flat.size(); i++) {
		EXPECT_EQ(p_server->body_get_shape(p_body->get_rid(), int(i)), p_model.flat[i]->get_rid()) << "index " << i;
		// Zero is also a real owner id, but it cannot hide a miss: the churn adds a shape to an
		// owner and to the flat list together and removes it from both, so the loops find a
		// holder.
		uint32_t holder = 0;
		for (const auto &owner : p_model.owners) {
			for (const auto &shape : owner.shapes) {
				if (shape == p_model.flat[i]) {
					holder = owner.id;
				}
			}
		}
		EXPECT_EQ(p_body->shape_find_owner(int(i)), holder) << "index " << i;
	}
}

// Owners made and removed anywhere (a few dozen at most, often back to one
// or none), shapes added to and removed from any owner at any place, owners
// cleared, settings changed, and refused calls, in a random mix.
template <class T, class TServer>
void churn_owners(TServer *p_server, unsigned p_seed) {
	SCOPED_TRACE(testing::Message() << "seed " << p_seed);
	std::mt19937 random(p_seed);
	typename T::Body *body = memnew(typename T::Body);
	Object holders[3];
	OwnerModel<T> model;
	const int steps = 1200;
	for (int step = 0; step < steps && !testing::Test::HasFatalFailure(); step++) {
		SCOPED_TRACE(testing::Message() << "step " << step);
		const int op = int(random() % 14);
		// Points into the model's vector, so a branch that adds or erases owners must not use it
		// afterwards. It is null when no owner is left, and then only creation and the missing id
		// checks do anything.
		auto *owner = model.owners.empty() ? nullptr : &model.owners[random() % model.owners.size()];
		// At 24 owners a roll of 0 to 2 falls through to the removal branch, which keeps the
		// number of owners bounded.
		if (op < 3 && model.owners.size() < 24) {
			typename OwnerModel<T>::Owner made;
			// The next id is the highest one held plus one, or 0 for an empty body. After 0, 1, 2,
			// removing 1 leaves a gap and the next id is 3, while removing 2 makes 2 come up
			// again.
			made.id = model.owners.empty() ? 0 : model.owners.back().id + 1;
			made.object = random() % 4 == 0 ? nullptr : &holders[random() % 3];
			ASSERT_EQ(body->create_shape_owner(made.object), made.id);
			model.owners.push_back(made);
		} else if (op < 5 && owner) {
			const uint32_t id = owner->id;
			body->remove_shape_owner(id);
			// Removing an owner takes its shapes out of the server's list too, so the model drops
			// them one by one before the owner itself goes.
			while (!owner->shapes.empty()) {
				model.remove_shape(*owner, 0);
			}
			model.owners.erase(model.owners.begin() + (owner - model.owners.data()));
		} else if (op < 8 && owner) {
			const Ref<typename T::Shape> shape = T::make_shape();
			body->shape_owner_add_shape(owner->id, shape);
			owner->shapes.push_back(shape);
			model.flat.push_back(shape);
		} else if (op < 10 && owner && !owner->shapes.empty()) {
			const int at = int(random() % owner->shapes.size());
			body->shape_owner_remove_shape(owner->id, at);
			model.remove_shape(*owner, at);
		} else if (op == 10 && owner) {
			body->shape_owner_clear_shapes(owner->id);
			while (!owner->shapes.empty()) {
				model.remove_shape(*owner, 0);
			}
		} else if (op == 11 && owner) {
			owner->xform_x = int(random() % 100);
			owner->disabled = !owner->disabled;
			body->shape_owner_set_transform(owner->id, T::xform(owner->xform_x));
			body->shape_owner_set_disabled(owner->id, owner->disabled);
		} else if (op == 12) {
			// An id nobody holds: above the top, or a removed one below it.
			uint32_t missing = model.owners.empty() ? 0 : model.owners.back().id + 1 + random() % 3;
			// Looks for a gap below the top id and takes each one found with even odds. With 0, 2
			// and 5 held, the id tried is 1, 3 or 4, or else one from 6 to 8.
			for (uint32_t id = 0; !model.owners.empty() && id < model.owners.back().id; id++) {
				bool held = false;
				for (const auto &o : model.owners) {
					held = held || o.id == id;
				}
				if (!held && random() % 2 == 0) {
					missing = id;
					break;
				}
			}
			EXPECT_REPORT(body->remove_shape_owner(missing), "Condition ' !shapes.has(owner) ' is true.");
			EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_count(missing), 0), "Condition ' !shapes.has(p_owner) ' is true. returned: 0");
			EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_index(missing, 0), -1), "Condition ' !shapes.has(p_owner) ' is true. returned: -1");
		} else if (op == 13 && owner) {
			const std::string count = std::to_string(owner->shapes.size());
			// The count itself is the first index out of range, and -1 is the one just below the
			// range. For an owner with two shapes the refused indices are 2 and -1.
			EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_index(owner->id, int(owner->shapes.size())), -1), "Index p_shape=" + count + " out of size (shapes[p_owner].shapes.size()=" + count + ")");
			EXPECT_REPORT(body->shape_owner_remove_shape(owner->id, -1), "Index p_shape=-1 out of size (shapes[p_owner].shapes.size()=" + count + ")");
			const std::string total = std::to_string(model.flat.size());
			EXPECT_REPORT(EXPECT_EQ(body->shape_find_owner(int(model.flat.size())), 0u), "Index p_shape_index=" + total + " out of size (total_subshapes=" + total + ")");
		}
		// Runs after refused calls as well, which shows that they changed nothing.
		expect_as_model<T>(body, p_server, model);
	}
	memdelete(body);
}

class CollisionShapeOwners2DTest : public PhysicsTreeTest {};
class CollisionShapeOwners3DTest : public PhysicsTree3DTest {};

TEST_F(CollisionShapeOwners2DTest, RandomOwnerAndShapeChangesReadAsAPlainModel) {
	// Fixed seeds make a failing run repeatable, and the traces name the seed and step to go to.
	for (unsigned seed : { 1u, 2u, 3u, 4u, 5u }) {
		churn_owners<Owners2D>(physics, seed);
	}
}

TEST_F(CollisionShapeOwners3DTest, RandomOwnerAndShapeChangesReadAsAPlainModel) {
	for (unsigned seed : { 1u, 2u, 3u, 4u, 5u }) {
		churn_owners<Owners3D>(physics, seed);
	}
}

} // namespace collision_shape_owners_test
