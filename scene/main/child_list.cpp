#include "scene/main/child_list.h"

#include <cstring>

Error ChildList::insert(int p_index, Node *p_child) {
	FAIL_INDEX_V(p_index, size() + 1, ERR_INVALID_PARAMETER);
	return entries.insert(dead + p_index, p_child);
}

void ChildList::remove(int p_index) {
	FAIL_INDEX(p_index, size());
	if (p_index > 0) {
		entries.remove(dead + p_index);
	} else {
		dead++;
	}
	if (dead == entries.size()) {
		clear();
	} else if (dead > size()) {
		_drop_dead_front();
	}
}

void ChildList::clear() {
	entries.clear();
	dead = 0;
}

void ChildList::_drop_dead_front() {
	const int count = size();
	// A block that a copy shares is copied first (the copy keeps its view).
	Node **block = entries.ptrw();
	if (!block) {
		return; // That copy could not be had (reported): the front stays dead.
	}
	memmove(block, block + dead, count * sizeof(Node *));
	entries.resize_shrink(count);
	dead = 0;
}

Vector<Node *> ChildList::to_vector() const {
	if (dead == 0) {
		return entries;
	}
	Vector<Node *> children;
	if (children.resize(size()) != OK) {
		return Vector<Node *>(); // Reported by resize.
	}
	memcpy(children.ptrw(), ptr(), size() * sizeof(Node *));
	return children;
}
