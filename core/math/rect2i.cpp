/*
 * Prints the position's x and y, then the size's, comma-separated.
 */
#include "core/math/rect2i.h"

#include "core/ustring.h"

Rect2i::operator String() const {
	return String::num(position.x) + ", " + String::num(position.y) + ", " + String::num(size.x) + ", " + String::num(size.y);
}
