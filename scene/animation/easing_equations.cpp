// The easing curves of the Tween: eleven families of four ease modes. Each
// function gives the value at time t of a quantity moving from b by c over a
// duration d, in single precision; the Tween passes 0 <= t <= d and d > 0 and
// eases every scalar component of a value through one of them.
//
// The families are file-local namespaces and nothing but the table at the end
// reaches them. The constants and the exact end comparisons are part of the
// curves' contract (expo ends at b + 0.999c; back's in_out overshoots more
// than its in and out), so they stay as written even where a tidier form
// would round differently.

#include "scene/animation/tween.h"

#include "core/math/math_funcs.h"


namespace {

// The out_in form of every family: the out curve at double speed over the
// first half of the change, then the in curve from the midpoint.
template <float (*OUT)(float, float, float, float), float (*IN)(float, float, float, float)>
float compose_out_in(float t, float b, float c, float d) {
	if (d * 0.5f > t) {
		return OUT(t * 2, b, c / 2, d);
	}
	return IN((t * 2) - d, b + c / 2, c / 2, d);
}

namespace linear {
float in(float t, float b, float c, float d) {
	return c * t / d + b;
}
float out(float t, float b, float c, float d) {
	return c * t / d + b;
}
float in_out(float t, float b, float c, float d) {
	return c * t / d + b;
}
float out_in(float t, float b, float c, float d) {
	return c * t / d + b;
}
} // namespace linear

namespace sine {
const float HALF_PI = 1.5707964f;
const float PI = 3.1415927f;
float in(float t, float b, float c, float d) {
	return -c * Math::cos(t / d * HALF_PI) + c + b;
}
float out(float t, float b, float c, float d) {
	return c * Math::sin(t / d * HALF_PI) + b;
}
float in_out(float t, float b, float c, float d) {
	return -c / 2 * (Math::cos(PI * t / d) - 1) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace sine

namespace quint {
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return c * u * u * u * u * u + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d - 1;
	return c * (u * u * u * u * u + 1) + b;
}
float in_out(float t, float b, float c, float d) {
	float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * w * w * w * w * w + b;
	}
	w -= 2;
	return c / 2 * (w * w * w * w * w + 2) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace quint

namespace quart {
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return c * u * u * u * u + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d - 1;
	return -c * (u * u * u * u - 1) + b;
}
float in_out(float t, float b, float c, float d) {
	float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * w * w * w * w + b;
	}
	w -= 2;
	return -c / 2 * (w * w * w * w - 2) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace quart

namespace quad {
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return c * u * u + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d;
	return -c * u * (u - 2) + b;
}
float in_out(float t, float b, float c, float d) {
	const float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * w * w + b;
	}
	return -c / 2 * ((w - 1) * (w - 3) - 1) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace quad

namespace expo {
// Powers of two and the end corrections in double precision, so that the
// curve meets its ends as its constants say (0.999c for in, 1.001 for out).
float in(float t, float b, float c, float d) {
	if (t == 0) {
		return b;
	}
	return c * Math::pow(2.0, 10.0 * (t / d - 1)) + b - c * 0.001;
}
float out(float t, float b, float c, float d) {
	if (t == d) {
		return b + c;
	}
	return c * 1.001 * (-Math::pow(2.0, -10.0 * t / d) + 1) + b;
}
float in_out(float t, float b, float c, float d) {
	if (t == 0) {
		return b;
	}
	if (t == d) {
		return b + c;
	}
	const float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * Math::pow(2.0, 10.0 * (w - 1)) + b - c * 0.0005;
	}
	return c / 2 * 1.0005 * (-Math::pow(2.0, -10.0 * (w - 1)) + 2) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace expo

namespace elastic {
const float TAU = 6.2831855f;
float in(float t, float b, float c, float d) {
	if (t == 0) {
		return b;
	}
	const float u = t / d;
	if (u == 1) {
		return b + c;
	}
	const float p = d * 0.3f;
	const float s = p / 4;
	const float v = u - 1;
	const float post = c * Math::pow(2.0, 10.0 * v);
	return -(post * Math::sin((v * d - s) * TAU / p)) + b;
}
float out(float t, float b, float c, float d) {
	if (t == 0) {
		return b;
	}
	const float u = t / d;
	if (u == 1) {
		return b + c;
	}
	const float p = d * 0.3f;
	const float s = p / 4;
	return c * Math::pow(2.0, -10.0 * u) * Math::sin((u * d - s) * TAU / p) + c + b;
}
float in_out(float t, float b, float c, float d) {
	if (t == 0) {
		return b;
	}
	const float w = t / (d / 2);
	if (w == 2) {
		return b + c;
	}
	const float p = d * (0.3f * 1.5f);
	const float s = p / 4;
	const float v = w - 1;
	if (w < 1) {
		const float post = c * Math::pow(2.0, 10.0 * v);
		return -0.5f * (post * Math::sin((v * d - s) * TAU / p)) + b;
	}
	const float post = c * Math::pow(2.0, -10.0 * v);
	return post * Math::sin((v * d - s) * TAU / p) * 0.5f + c + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace elastic

namespace cubic {
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return c * u * u * u + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d - 1;
	return c * (u * u * u + 1) + b;
}
float in_out(float t, float b, float c, float d) {
	float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * w * w * w + b;
	}
	w -= 2;
	return c / 2 * (w * w * w + 2) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace cubic

namespace circ {
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return -c * (Math::sqrt(1 - u * u) - 1) + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d - 1;
	return c * Math::sqrt(1 - u * u) + b;
}
float in_out(float t, float b, float c, float d) {
	float w = t / (d / 2);
	if (w < 1) {
		return -c / 2 * (Math::sqrt(1 - w * w) - 1) + b;
	}
	w -= 2;
	return c / 2 * (Math::sqrt(1 - w * w) + 1) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace circ

namespace bounce {
float out(float t, float b, float c, float d) {
	float u = t / d;
	if (u < (1 / 2.75f)) {
		return c * (7.5625f * u * u) + b;
	}
	if (u < (2 / 2.75f)) {
		u -= 1.5f / 2.75f;
		return c * (7.5625f * u * u + 0.75f) + b;
	}
	// The third breakpoint is compared in double precision.
	if (u < (2.5 / 2.75)) {
		u -= 2.25f / 2.75f;
		return c * (7.5625f * u * u + 0.9375f) + b;
	}
	u -= 2.625f / 2.75f;
	return c * (7.5625f * u * u + 0.984375f) + b;
}
float in(float t, float b, float c, float d) {
	return c - out(d - t, 0, c, d) + b;
}
float in_out(float t, float b, float c, float d) {
	if (t < d / 2) {
		return in(t * 2, 0, c, d) * 0.5f + b;
	}
	return out(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace bounce

namespace back {
const float S = 1.70158f;
const float S_IN_OUT = S * 1.525f;
float in(float t, float b, float c, float d) {
	const float u = t / d;
	return c * u * u * ((S + 1) * u - S) + b;
}
float out(float t, float b, float c, float d) {
	const float u = t / d - 1;
	return c * (u * u * ((S + 1) * u + S) + 1) + b;
}
float in_out(float t, float b, float c, float d) {
	float w = t / (d / 2);
	if (w < 1) {
		return c / 2 * (w * w * ((S_IN_OUT + 1) * w - S_IN_OUT)) + b;
	}
	w -= 2;
	return c / 2 * (w * w * ((S_IN_OUT + 1) * w + S_IN_OUT) + 2) + b;
}
float out_in(float t, float b, float c, float d) {
	return compose_out_in<out, in>(t, b, c, d);
}
} // namespace back

} // namespace

// Rows in the order of TransitionType, columns in the order of EaseType.
const Tween::interpolater Tween::interpolaters[Tween::TRANS_COUNT][Tween::EASE_COUNT] = {
	{ &linear::in, &linear::out, &linear::in_out, &linear::out_in },
	{ &sine::in, &sine::out, &sine::in_out, &sine::out_in },
	{ &quint::in, &quint::out, &quint::in_out, &quint::out_in },
	{ &quart::in, &quart::out, &quart::in_out, &quart::out_in },
	{ &quad::in, &quad::out, &quad::in_out, &quad::out_in },
	{ &expo::in, &expo::out, &expo::in_out, &expo::out_in },
	{ &elastic::in, &elastic::out, &elastic::in_out, &elastic::out_in },
	{ &cubic::in, &cubic::out, &cubic::in_out, &cubic::out_in },
	{ &circ::in, &circ::out, &circ::in_out, &circ::out_in },
	{ &bounce::in, &bounce::out, &bounce::in_out, &bounce::out_in },
	{ &back::in, &back::out, &back::in_out, &back::out_in },
};

float Tween::_run_equation(TransitionType p_trans_type, EaseType p_ease_type, float t, float b, float c, float d) const {
	return interpolaters[p_trans_type][p_ease_type](t, b, c, d);
}
