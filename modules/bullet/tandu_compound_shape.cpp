#include "modules/bullet/tandu_compound_shape.h"

#include "core/error_macros.h"

uint64_t TanduCompoundShape::child_bounds_taken = 0;

// What Bullet starts a union from: any child's bounds replace it.
static const btVector3 EMPTY_MIN(btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT));
static const btVector3 EMPTY_MAX(btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT));

// Component by component, as Bullet's recalculation compares: the fourth
// lanes stay as the empty bounds set them.
static void grow(btVector3 &r_min, btVector3 &r_max, const btVector3 &p_min, const btVector3 &p_max) {
	for (int i = 0; i < 3; i++) {
		if (r_min[i] > p_min[i]) {
			r_min[i] = p_min[i];
		}
		if (r_max[i] < p_max[i]) {
			r_max[i] = p_max[i];
		}
	}
}

TanduCompoundShape::TanduCompoundShape(int p_initial_child_capacity) :
		btCompoundShape(false, p_initial_child_capacity) {}

TanduCompoundShape::~TanduCompoundShape() {}

void TanduCompoundShape::_take_child_bounds(int p_child, Bounds &r_bounds) const {
	r_bounds.min = EMPTY_MIN;
	r_bounds.max = EMPTY_MAX;
	if (p_child >= m_children.size()) {
		return;
	}
	const btCompoundShapeChild &child = m_children[p_child];
	btVector3 child_min, child_max;
	child.m_childShape->getAabb(child.m_transform, child_min, child_max);
	grow(r_bounds.min, r_bounds.max, child_min, child_max);
	child_bounds_taken++;
}

void TanduCompoundShape::_make_tree() {
	leaf_count = 1;
	while (leaf_count < m_children.size()) {
		leaf_count *= 2;
	}
	tree.resize(2 * leaf_count);
	for (int i = 0; i < leaf_count; i++) {
		_take_child_bounds(i, tree[leaf_count + i]);
	}
	for (int node = leaf_count - 1; node >= 1; node--) {
		Bounds &joined = tree[node];
		joined = tree[2 * node];
		grow(joined.min, joined.max, tree[2 * node + 1].min, tree[2 * node + 1].max);
	}
	_set_local_bounds();
}

void TanduCompoundShape::_raise_leaf(int p_child) {
	int node = leaf_count + p_child;
	_take_child_bounds(p_child, tree[node]);
	for (node /= 2; node >= 1; node /= 2) {
		Bounds &joined = tree[node];
		joined = tree[2 * node];
		grow(joined.min, joined.max, tree[2 * node + 1].min, tree[2 * node + 1].max);
	}
	_set_local_bounds();
}

void TanduCompoundShape::_join_above(int p_from, int p_to) {
	int from = leaf_count + p_from;
	int to = leaf_count + p_to;
	for (from /= 2, to /= 2; from >= 1; from /= 2, to /= 2) {
		for (int node = from; node <= to; node++) {
			Bounds &joined = tree[node];
			joined = tree[2 * node];
			grow(joined.min, joined.max, tree[2 * node + 1].min, tree[2 * node + 1].max);
		}
	}
	_set_local_bounds();
}

void TanduCompoundShape::_set_local_bounds() {
	m_localAabbMin = tree[1].min;
	m_localAabbMax = tree[1].max;
}

void TanduCompoundShape::append_child(const btTransform &p_transform, btCollisionShape *p_shape) {
	addChildShape(p_transform, p_shape);
	if (m_children.size() > leaf_count) {
		_make_tree();
	} else {
		_raise_leaf(m_children.size() - 1);
	}
}

void TanduCompoundShape::pop_child() {
	const int last = m_children.size() - 1;
	FAIL_IF(last < 0);
	removeChildShapeByIndex(last);
	_raise_leaf(last);
}

void TanduCompoundShape::replace_child_shape(int p_index, btCollisionShape *p_shape) {
	FAIL_INDEX(p_index, m_children.size());
	// What addChildShape records for a child, and a new revision for the
	// collision algorithms that cache one per child.
	btCompoundShapeChild &child = m_children[p_index];
	child.m_childShape = p_shape;
	child.m_childShapeType = p_shape->getShapeType();
	child.m_childMargin = p_shape->getMargin();
	m_updateRevision++;
	_raise_leaf(p_index);
}

void TanduCompoundShape::recalculateLocalAabb() {
	_make_tree();
}

void TanduCompoundShape::move_child(int p_index, const btTransform &p_transform) {
	FAIL_INDEX(p_index, m_children.size());
	updateChildTransform(p_index, p_transform, false);
	_raise_leaf(p_index);
}

void TanduCompoundShape::remove_child(int p_index) {
	const int count = m_children.size();
	FAIL_INDEX(p_index, count);
	for (int i = p_index; i < count - 1; i++) {
		m_children[i] = m_children[i + 1];
		tree[leaf_count + i] = tree[leaf_count + i + 1];
	}
	m_children.pop_back();
	tree[leaf_count + count - 1].min = EMPTY_MIN;
	tree[leaf_count + count - 1].max = EMPTY_MAX;
	// The collision algorithms kept per child must be made again.
	m_updateRevision++;
	_join_above(p_index, count - 1);
}
