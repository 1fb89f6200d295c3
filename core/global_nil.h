#pragma once

// The one sentinel shared by every red-black tree (`Map`, `Set`): every missing
// child points to it. Its fields have the order and widths of the first four
// fields of the trees' elements, which read it through their own element
// pointers; only those four fields are ever read, and nothing writes to it
// once built, so trees on different threads never interfere through it.
//
// The constructor is constexpr, so the sentinel is built by constant
// initialisation, before any dynamic static initialiser could use a tree.
// It is defined in core/os/memory.cpp.
struct _GlobalNil {
	int color;
	_GlobalNil *right;
	_GlobalNil *left;
	_GlobalNil *parent;

	// 1 is the trees' BLACK.
	constexpr _GlobalNil() :
			color(1), right(this), left(this), parent(this) {}
};

class _GlobalNilClass {
public:
	static _GlobalNil _nil;
};
