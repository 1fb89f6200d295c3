#pragma once

// The same placement as Box2D's transform, for the 2D collision solver's
// oracle test and its benchmarks against Box2D. Box2D's rotation is the
// x axis column; a basis with scale or shear has no Box2D form.

#include "core/math/transform_2d.h"

#include <box2d/b2_math.h>

namespace tandu_test {

inline b2Transform box2d_transform(const Transform2D &p_xform) {
	b2Transform t;
	t.p.Set(p_xform.columns[2].x, p_xform.columns[2].y);
	t.q.c = p_xform.columns[0].x;
	t.q.s = p_xform.columns[0].y;
	return t;
}

} // namespace tandu_test
