#include "core/math/fits_int.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

struct FitsCase {
	double value;
	bool fits;
};

// The conversion truncates toward zero, so what fits runs past both ends of
// the int range by less than one; floats are widened exactly.
const FitsCase fits_cases[] = {
	{ 0.0, true },
	{ -0.0, true },
	{ 2147483647.0, true },
	{ 2147483647.999, true },
	{ 2147483648.0, false },
	{ -2147483648.0, true },
	{ -2147483648.999, true },
	{ -2147483649.0, false },
	{ double(2147483520.0f), true },
	{ double(2147483648.0f), false },
	{ double(-2147483648.0f), true },
	{ 1e30, false },
	{ -3e9, false },
	{ DBL_MAX, false },
	{ NAN, false },
	{ -NAN, false },
	{ INFINITY, false },
	{ -INFINITY, false },
};

} // namespace

TEST(FitsInt, OnlyValuesThatTruncateIntoTheRangeFit) {
	for (const FitsCase &c : fits_cases) {
		EXPECT_EQ(fits_int32(c.value), c.fits) << c.value;
	}
}
