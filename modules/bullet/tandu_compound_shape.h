#pragma once

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAlignedObjectArray.h>

#include <cstdint>

// The compound a body or area of several shapes hands to Bullet, without
// Bullet's dynamic tree. A body of thousands of shapes is filled, emptied or
// disabled one shape at a time, and each change sets the compound's bounds:
// a walk over every child made that quadratic. This compound keeps the
// bounds of runs of children in a tree over the child indices, so appending
// a child, taking the last one off, giving one child a new shape or a new
// place costs a path up the tree. The bounds are the
// same min/max union over the children that Bullet's own recalculation
// makes, exactly: the union does not depend on how the children are grouped.
class TanduCompoundShape : public btCompoundShape {
	struct Bounds {
		btVector3 min;
		btVector3 max;
	};
	// Node 1 is the root and node i joins nodes 2i and 2i + 1; the leaves,
	// from `leaf_count` on, hold one child's bounds each, empty past the last
	// child. `leaf_count` is a power of two, doubled as the children outgrow
	// it, so the tree is made again only a logarithmic number of times.
	btAlignedObjectArray<Bounds> tree;
	int leaf_count = 0;

	void _take_child_bounds(int p_child, Bounds &r_bounds) const;
	void _make_tree();
	void _raise_leaf(int p_child);
	// Joins again the nodes above leaves p_from to p_to, ends included.
	void _join_above(int p_from, int p_to);
	void _set_local_bounds();

public:
	BT_DECLARE_ALIGNED_ALLOCATOR();

	// Child bounds taken from child shapes, over all compounds: what keeping
	// the bounds costs, which tests count. Written on the server's thread only.
	static uint64_t child_bounds_taken;

	explicit TanduCompoundShape(int p_initial_child_capacity);
	~TanduCompoundShape() override;

	void append_child(const btTransform &p_transform, btCollisionShape *p_shape);
	void pop_child();
	// The child keeps its place and transform; the old shape is not read.
	void replace_child_shape(int p_index, btCollisionShape *p_shape);
	// The child keeps its place and shape.
	void move_child(int p_index, const btTransform &p_transform);
	// The later children move down one place, in order (Bullet's own
	// removal puts the last child in the gap), their bounds with them: a
	// child taken from the middle costs what follows it, no bounds taken.
	void remove_child(int p_index);

	void recalculateLocalAabb() override;
};
