#pragma once

#include "core/array.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/resource.h"

// The base of every 2D collision shape resource. Each resource owns exactly
// one shape of the 2D physics server for its whole life (made by the kind's
// constructor, freed here), so bodies and areas that hold the resource share
// that server shape and see every edit at once.
//
// Without a 2D physics server (tools that only load files) the resource
// holds an empty RID and keeps its own fields; nothing is pushed.
class Shape2D : public Resource {
	TDCLASS(Shape2D, Resource);
	TDSAVE_TYPE(Shape2D);

	RID shape;
	real_t custom_bias = 0;

	// The contact queries gather at most this many pairs: a fixed buffer on
	// the stack, so no query allocates before the server answers.
	static const int CONTACT_PAIRS_MAX = 16;

	Array _collide_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);

protected:
	static void _bind_methods();
	explicit Shape2D(RID p_rid);

	// Pushes the kind's data to the server shape and emits "changed": every
	// setter of a kind ends here, also when the value did not change.
	void _push_data(const Variant &p_data);

public:
	RID get_rid() const override { return shape; }

	void set_custom_solver_bias(real_t p_bias);
	real_t get_custom_solver_bias() const { return custom_bias; }

	bool collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);
	bool collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);
	// Entries 2k and 2k + 1: the k-th contact's point on this shape and on
	// the other.
	Array collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);
	Array collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);

	// Whether a point in the shape's own coordinates hits it; by default the
	// bounding rectangle with half-open right and bottom edges.
	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	// Adds the shape's picture to a canvas item.
	virtual void draw(const RID &p_to_rid, const Color &p_color) {}
	// The bounds in the shape's own coordinates.
	virtual Rect2 get_rect() const { return Rect2(); }

	Shape2D() :
			Shape2D(RID()) {}
	~Shape2D();
};
