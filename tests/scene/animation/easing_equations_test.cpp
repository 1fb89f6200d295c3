// The 44 easing curves against an oracle: d3-ease's curves, sampled by a node
// script at test time (tests/data/easing/d3_samples.js), for the curves both
// define alike; closed forms in double precision for those whose constants
// are this engine's own (expo's 0.001 terms, back's in_out overshoot of
// 1.525, elastic in_out's longer period); out_in by composing the oracle's
// out and in. Sampled on 10,001 points at (b, c, d) = (0, 1, 1) and again
// at (-3, 8, 2.5).

#include "scene/animation/tween.h"
#include "scene/scene_test_util.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace {

using namespace tandu_test;

const int EASE_SAMPLES = 10001;
// Single-precision evaluation against double-precision curves of unit size:
// a few units in the last place of values near 1 (measured at most 1.4e-6).
const double EASE_TOLERANCE = 2.5e-6;

typedef std::function<double(double)> UnitCurve;

std::map<std::string, std::vector<double>> &d3_samples() {
	static std::map<std::string, std::vector<double>> samples;
	if (samples.empty()) {
		std::string out;
		const std::string command = "node " + data_path("easing/d3_samples.js");
		if (!run_command(command, &out)) {
			ADD_FAILURE() << "the oracle script failed: " << command;
			return samples;
		}
		std::istringstream lines(out);
		std::string line;
		while (std::getline(lines, line)) {
			std::istringstream fields(line);
			std::string name;
			fields >> name;
			std::vector<double> &values = samples[name];
			double v;
			while (fields >> v) {
				values.push_back(v);
			}
		}
	}
	return samples;
}

// The oracle's curve at sample index i (u = i / 10,000).
UnitCurve d3_curve(const std::string &p_name) {
	const std::vector<double> *values = &d3_samples()[p_name];
	return [values](double u) {
		const long i = std::lround(u * (EASE_SAMPLES - 1));
		return i >= 0 && i < long(values->size()) ? (*values)[i] : NAN;
	};
}

// out_in by composition: the out curve over the first half, the in curve
// from the midpoint. Both are asked only on grid points.
UnitCurve compose(UnitCurve p_out, UnitCurve p_in) {
	return [p_out, p_in](double u) {
		return u < 0.5 ? p_out(u * 2) / 2 : 0.5 + p_in(u * 2 - 1) / 2;
	};
}

double expo_in(double u) {
	return u == 0 ? 0 : std::pow(2.0, 10 * (u - 1)) - 0.001;
}
double expo_out(double u) {
	return u == 1 ? 1 : 1.001 * (1 - std::pow(2.0, -10 * u));
}
double expo_in_out(double u) {
	if (u == 0 || u == 1) {
		return u;
	}
	const double w = u * 2;
	return w < 1 ? 0.5 * std::pow(2.0, 10 * (w - 1)) - 0.0005 : 0.5 * 1.0005 * (2 - std::pow(2.0, -10 * (w - 1)));
}
double back_in_out(double u) {
	const double s = 1.70158 * 1.525;
	double w = u * 2;
	if (w < 1) {
		return 0.5 * w * w * ((s + 1) * w - s);
	}
	w -= 2;
	return 0.5 * (w * w * ((s + 1) * w + s) + 2);
}
double elastic_in_out(double u) {
	if (u == 0 || u == 1) {
		return u;
	}
	const double p = 0.45, s = p / 4, v = u * 2 - 1;
	const double wave = std::sin((v - s) * 2 * M_PI / p);
	return v < 0 ? -0.5 * std::pow(2.0, 10 * v) * wave : 0.5 * std::pow(2.0, -10 * v) * wave + 1;
}

struct EaseOracle {
	Tween::TransitionType trans;
	const char *family;
	std::vector<UnitCurve> curves; // in, out, in_out, out_in
	// The oracle's own ends differ (elastic ringing there): interior only.
	bool interior_only = false;
};

std::vector<EaseOracle> ease_oracles() {
	auto d3 = [](const std::string &p_family) {
		UnitCurve in = d3_curve(p_family + "_in"), out = d3_curve(p_family + "_out");
		return std::vector<UnitCurve>{ in, out, d3_curve(p_family + "_in_out"), compose(out, in) };
	};
	UnitCurve linear = d3_curve("linear");
	UnitCurve back_in = d3_curve("back_in"), back_out = d3_curve("back_out");
	UnitCurve elastic_in = d3_curve("elastic_in"), elastic_out = d3_curve("elastic_out");
	return {
		{ Tween::TRANS_LINEAR, "linear", { linear, linear, linear, linear } },
		{ Tween::TRANS_SINE, "sine", d3("sine") },
		{ Tween::TRANS_QUINT, "quint", d3("quint") },
		{ Tween::TRANS_QUART, "quart", d3("quart") },
		{ Tween::TRANS_QUAD, "quad", d3("quad") },
		{ Tween::TRANS_EXPO, "expo", { expo_in, expo_out, expo_in_out, compose(expo_out, expo_in) } },
		{ Tween::TRANS_ELASTIC, "elastic", { elastic_in, elastic_out, elastic_in_out, compose(elastic_out, elastic_in) }, true },
		{ Tween::TRANS_CUBIC, "cubic", d3("cubic") },
		{ Tween::TRANS_CIRC, "circ", d3("circ") },
		{ Tween::TRANS_BOUNCE, "bounce", d3("bounce") },
		{ Tween::TRANS_BACK, "back", { back_in, back_out, back_in_out, compose(back_out, back_in) } },
	};
}

const char *const EASE_NAMES[Tween::EASE_COUNT] = { "in", "out", "in_out", "out_in" };

class EasingEquationsTest : public SceneTest {
protected:
	Tween *tween = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		tween = memnew(Tween);
	}
	void TearDown() override {
		memdelete(tween);
		SceneTest::TearDown();
	}

	float ease(int p_trans, int p_ease, float t, float b, float c, float d) {
		return tween->_run_equation(Tween::TransitionType(p_trans), Tween::EaseType(p_ease), t, b, c, d);
	}
};

TEST_F(EasingEquationsTest, EveryCurveFollowsItsOracleOverTheWholeDuration) {
	ASSERT_EQ(d3_samples().size(), 26u);
	struct Frame {
		float b, c, d;
	};
	const Frame frames[] = { { 0, 1, 1 }, { -3, 8, 2.5f } };
	int checked = 0;
	for (const EaseOracle &oracle : ease_oracles()) {
		for (int e = 0; e < int(Tween::EASE_COUNT); e++) {
			// The out_in composition ends in the oracle's in curve, whose
			// ends are its own for elastic as well.
			for (const Frame &f : frames) {
				double worst = 0;
				int worst_at = -1;
				for (int i = 0; i < EASE_SAMPLES; i++) {
					if (oracle.interior_only && (i == 0 || i == EASE_SAMPLES - 1 || i == (EASE_SAMPLES - 1) / 2)) {
						continue;
					}
					const double u = double(i) / (EASE_SAMPLES - 1);
					const double expected = f.b + f.c * oracle.curves[e](u);
					const double got = ease(oracle.trans, e, float(u * f.d), f.b, f.c, f.d);
					const double err = std::fabs(got - expected) / std::fabs(f.c);
					if (!(err <= worst)) {
						worst = err;
						worst_at = i;
					}
				}
				EXPECT_LE(worst, EASE_TOLERANCE) << oracle.family << "::" << EASE_NAMES[e] << " at sample " << worst_at << " with b " << f.b << " c " << f.c << " d " << f.d;
				checked++;
			}
		}
	}
	EXPECT_EQ(checked, 88);
}

TEST_F(EasingEquationsTest, EndsAndMidpointsAreWhereTheCurvesPromise) {
	const float b = 2, c = -5, d = 3;
	for (int trans = 0; trans < int(Tween::TRANS_COUNT); trans++) {
		for (int e = 0; e < int(Tween::EASE_COUNT); e++) {
			SCOPED_TRACE(std::to_string(trans) + "/" + EASE_NAMES[e]);
			EXPECT_NEAR(ease(trans, e, 0, b, c, d), b, 1e-5);
			float end = b + c;
			if (trans == Tween::TRANS_EXPO && e == Tween::EASE_IN) {
				end = b + 0.999f * c;
			} else if (trans == Tween::TRANS_EXPO && e == Tween::EASE_OUT_IN) {
				end = b + 0.9995f * c;
			}
			EXPECT_NEAR(ease(trans, e, d, b, c, d), end, 1e-5);
			if (e == Tween::EASE_OUT_IN) {
				EXPECT_NEAR(ease(trans, e, d / 2, b, c, d), b + c / 2, 1e-5);
			}
		}
	}
	// Exact where the curves test the ends themselves.
	EXPECT_EQ(ease(Tween::TRANS_ELASTIC, Tween::EASE_IN, 0, b, c, d), b);
	EXPECT_EQ(ease(Tween::TRANS_ELASTIC, Tween::EASE_IN, d, b, c, d), b + c);
	EXPECT_EQ(ease(Tween::TRANS_ELASTIC, Tween::EASE_OUT, 0, b, c, d), b);
	EXPECT_EQ(ease(Tween::TRANS_ELASTIC, Tween::EASE_OUT, d, b, c, d), b + c);
	EXPECT_EQ(ease(Tween::TRANS_EXPO, Tween::EASE_OUT, d, b, c, d), b + c);
	EXPECT_EQ(ease(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, d, b, c, d), b + c);
}

TEST_F(EasingEquationsTest, OvershootsDipsAndBouncesHaveTheirSizes) {
	// expo: half way in_out is a little past half; out overshoots just
	// before its end.
	EXPECT_NEAR(ease(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, 0.5f, 0, 1, 1), 0.50025f, 1e-6);
	EXPECT_GT(ease(Tween::TRANS_EXPO, Tween::EASE_OUT, 0.999f, 0, 1, 1), 1.0f);
	// back dips below b by about a tenth of c near u = 0.42 and overshoots
	// b + c by as much near u = 0.58.
	float low = 1, high = 0;
	for (int i = 0; i <= 100; i++) {
		low = std::min(low, ease(Tween::TRANS_BACK, Tween::EASE_IN, i / 100.0f, 0, 1, 1));
		high = std::max(high, ease(Tween::TRANS_BACK, Tween::EASE_OUT, i / 100.0f, 0, 1, 1));
	}
	EXPECT_NEAR(low, -0.1f, 0.002);
	EXPECT_NEAR(high, 1.1f, 0.002);
	// bounce out touches the end at each breakpoint; its arcs bottom out at
	// 0.75, 0.9375 and 0.984375.
	const float touches[] = { 1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f };
	for (float u : touches) {
		EXPECT_NEAR(ease(Tween::TRANS_BOUNCE, Tween::EASE_OUT, u, 0, 1, 1), 1.0f, 1e-5) << u;
	}
	const float bottoms[][2] = { { 1.5f / 2.75f, 0.75f }, { 2.25f / 2.75f, 0.9375f }, { 2.625f / 2.75f, 0.984375f } };
	for (const auto &bottom : bottoms) {
		EXPECT_NEAR(ease(Tween::TRANS_BOUNCE, Tween::EASE_OUT, bottom[0], 0, 1, 1), bottom[1], 1e-6) << bottom[0];
	}
}

TEST_F(EasingEquationsTest, ANegativeChangeMirrorsEveryCurve) {
	for (int trans = 0; trans < int(Tween::TRANS_COUNT); trans++) {
		for (int e = 0; e < int(Tween::EASE_COUNT); e++) {
			for (int i = 0; i <= 20; i++) {
				const float t = i * 0.1f;
				const float up = ease(trans, e, t, 1, 4, 2) - 1;
				const float down = ease(trans, e, t, 1, -4, 2) - 1;
				EXPECT_NEAR(down, -up, 1e-5) << trans << "/" << EASE_NAMES[e] << " at " << t;
			}
		}
	}
}

} // namespace
