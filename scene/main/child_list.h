#pragma once

#include "core/error_macros.h"
#include "core/vector.h"

class Node;

// A node's children in their order: a Vector of them behind a count of dead
// entries at its front. Taking out the first child raises the count and
// moves nothing, so children cleared in the order they were made cost no
// shift of those left (a plain Vector moves every later child each time,
// N^2/2 moves for N). The dead front is dropped, the children moved down
// once, as soon as it outgrows the children left: each dead entry is moved
// over at most once, so a removal from the front is O(1) amortised and the
// block holds at most twice the children. A removal anywhere else shifts
// the children after it, as a Vector's does; an index there costs a pass
// over the later siblings' slots anyway (Node::_take_out_of_list).
//
// Copies share the block until one of them writes, as Vectors do, and a
// removal from the front writes nothing: a copy stays as the list stood
// when it was made. A copy's ptr() equals the list's only while the list
// is unchanged since the copy: every change either writes (and a shared
// block is copied first) or moves the front. The walks over a node's
// children rely on that (Node::ChildWalk).
class ChildList {
public:
	int size() const { return entries.size() - dead; }
	bool empty() const { return size() == 0; }
	Node *operator[](int p_index) const {
		FATAL_INDEX(p_index, size());
		return entries.ptr()[dead + p_index];
	}
	// The children in order, size() of them; null when there are none.
	Node *const *ptr() const { return entries.ptr() + dead; }

	// False on success, true on failure (after a report), as Vector's.
	bool push_back(Node *p_child) { return entries.push_back(p_child); }
	Error insert(int p_index, Node *p_child);
	void remove(int p_index);
	void clear();

	// The children as a Vector: the list's own block while it has no dead
	// front, else a copy of the children.
	Vector<Node *> to_vector() const;

private:
	// Moves the children to the front of the block and lets the rest go.
	void _drop_dead_front();

	// The children are entries[dead] onwards. No dead entries while there
	// are no children.
	Vector<Node *> entries;
	int dead = 0;
};
