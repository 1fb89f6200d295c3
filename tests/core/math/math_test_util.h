/*
 * Gives the math types a readable form for test failures and a componentwise comparison within a
 * tolerance. The PrintTo overloads sit in the global namespace beside the types, where GoogleTest
 * finds them by argument-dependent lookup. Composite types print and compare through their parts,
 * down to near() on single floats. Each Near returns an AssertionResult whose failure text shows
 * both values whole.
 */
#pragma once

// Printing and approximate comparison of math values for the math tests.

#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/ustring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

inline void PrintTo(const Vector2 &v, std::ostream *os) {
	*os << "(" << v.x << ", " << v.y << ")";
}
// Integer vectors and rectangles get a printer but no Near below, since their equality is exact.
inline void PrintTo(const Vector2i &v, std::ostream *os) {
	*os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const Vector3 &v, std::ostream *os) {
	*os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Rect2 &r, std::ostream *os) {
	*os << "[pos ";
	PrintTo(r.position, os);
	*os << " size ";
	PrintTo(r.size, os);
	*os << "]";
}
inline void PrintTo(const Rect2i &r, std::ostream *os) {
	*os << "[pos ";
	PrintTo(r.position, os);
	*os << " size ";
	PrintTo(r.size, os);
	*os << "]";
}
inline void PrintTo(const Plane &p, std::ostream *os) {
	*os << "[n ";
	PrintTo(p.normal, os);
	*os << " d " << p.d << "]";
}
inline void PrintTo(const Quat &q, std::ostream *os) {
	*os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Basis &b, std::ostream *os) {
	*os << "[";
	// Rows follow each other without a separator: the identity prints as [(1, 0, 0)(0, 1, 0)(0, 0,
	// 1)].
	for (int i = 0; i < 3; i++) {
		PrintTo(b.rows[i], os);
	}
	*os << "]";
}
inline void PrintTo(const Transform2D &t, std::ostream *os) {
	*os << "[x ";
	PrintTo(t.columns[0], os);
	*os << " y ";
	PrintTo(t.columns[1], os);
	*os << " o ";
	PrintTo(t.columns[2], os);
	*os << "]";
}
inline void PrintTo(const Transform &t, std::ostream *os) {
	*os << "[";
	PrintTo(t.basis, os);
	*os << " o ";
	PrintTo(t.origin, os);
	*os << "]";
}

namespace math_test {

// Tolerance of the comparisons that rounding alone can upset.
constexpr float TOL = 1e-5f;

// AssertionFailure streams its operands with operator<<, which does not look for PrintTo, so
// values are turned into text here first.
template <class T>
std::string to_text(const T &v) {
	std::ostringstream os;
	PrintTo(v, &os);
	return os.str();
}

// The text form of a value, as UTF-8.
template <class T>
std::string text_of(const T &v) {
	// The std::string copies the bytes before the temporary from utf8() dies at the end of the
	// statement; the copy stops at the first zero byte.
	return std::string(String(v).utf8().get_data());
}

// The tolerance is absolute and inclusive. From 128 up, neighbouring floats are more than 1e-5
// apart, so the default TOL then accepts only equal values; pass a larger tol there. NaN is near
// nothing, not even itself.
inline bool near(float a, float b, float tol) {
	return Math::abs(a - b) <= tol;
}

inline ::testing::AssertionResult Near(const Vector2 &a, const Vector2 &b, float tol = TOL) {
	if (near(a.x, b.x, tol) && near(a.y, b.y, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

inline ::testing::AssertionResult Near(const Vector3 &a, const Vector3 &b, float tol = TOL) {
	if (near(a.x, b.x, tol) && near(a.y, b.y, tol) && near(a.z, b.z, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

// Compares components, not rotations: q and -q turn a vector alike, yet (0, 0, 0, 1) is not near
// (0, 0, 0, -1).
inline ::testing::AssertionResult Near(const Quat &a, const Quat &b, float tol = TOL) {
	if (near(a.x, b.x, tol) && near(a.y, b.y, tol) && near(a.z, b.z, tol) && near(a.w, b.w, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

// The message of a failing inner Near is dropped, so the text built here names both rectangles in
// full.
inline ::testing::AssertionResult Near(const Rect2 &a, const Rect2 &b, float tol = TOL) {
	if (Near(a.position, b.position, tol) && Near(a.size, b.size, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

inline ::testing::AssertionResult Near(const Plane &a, const Plane &b, float tol = TOL) {
	if (Near(a.normal, b.normal, tol) && near(a.d, b.d, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

inline ::testing::AssertionResult Near(const Basis &a, const Basis &b, float tol = TOL) {
	for (int i = 0; i < 3; i++) {
		if (!Near(a.rows[i], b.rows[i], tol)) {
			return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
		}
	}
	return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Transform2D &a, const Transform2D &b, float tol = TOL) {
	for (int i = 0; i < 3; i++) {
		if (!Near(a.columns[i], b.columns[i], tol)) {
			return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
		}
	}
	return ::testing::AssertionSuccess();
}

// The origin gets the same absolute tolerance as the basis, so a transform far from zero may need
// a larger tol.
inline ::testing::AssertionResult Near(const Transform &a, const Transform &b, float tol = TOL) {
	if (Near(a.basis, b.basis, tol) && Near(a.origin, b.origin, tol)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << to_text(a) << " is not near " << to_text(b);
}

} // namespace math_test
