#pragma once

#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/method_info.h"
#include "core/variant.h"

#include "variant_test_util.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

// Helpers of the tests of the built-in method tables of the value types.

struct BuiltinCall {
	Variant result;
	Variant::CallError error;
};

// Calls by name through call_ptr; the result starts as a marker so that a
// result left untouched shows.
inline BuiltinCall call_builtin(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args = {}) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	BuiltinCall out;
	out.result = "untouched";
	p_self.call_ptr(StringName(p_method), ptrs.data(), (int)ptrs.size(), &out.result, out.error);
	return out;
}

// The components of a math value, in a fixed order; empty for other types.
inline std::vector<double> variant_components(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL:
		case Variant::INT:
			return { p_value.operator double() };
		case Variant::VECTOR2: {
			Vector2 v = p_value;
			return { v.x, v.y };
		}
		case Variant::RECT2: {
			Rect2 r = p_value;
			return { r.position.x, r.position.y, r.size.x, r.size.y };
		}
		case Variant::VECTOR3: {
			Vector3 v = p_value;
			return { v.x, v.y, v.z };
		}
		case Variant::PLANE: {
			Plane p = p_value;
			return { p.normal.x, p.normal.y, p.normal.z, p.d };
		}
		case Variant::QUAT: {
			Quat q = p_value;
			return { q.x, q.y, q.z, q.w };
		}
		case Variant::AABB: {
			AABB b = p_value;
			return { b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z };
		}
		case Variant::COLOR: {
			Color c = p_value;
			return { c.r, c.g, c.b, c.a };
		}
		case Variant::TRANSFORM2D: {
			Transform2D t = p_value;
			return { t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y };
		}
		case Variant::BASIS: {
			Basis b = p_value;
			std::vector<double> out;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					out.push_back(b[i][j]);
				}
			}
			return out;
		}
		case Variant::TRANSFORM: {
			Transform t = p_value;
			std::vector<double> out = variant_components(t.basis);
			out.push_back(t.origin.x);
			out.push_back(t.origin.y);
			out.push_back(t.origin.z);
			return out;
		}
		default:
			return {};
	}
}

// The same type and, for math values, every component within p_tolerance;
// other types must be the same value.
inline ::testing::AssertionResult NearVariant(const Variant &p_actual, const Variant &p_expected, double p_tolerance = 1e-5) {
	if (p_actual.get_type() != p_expected.get_type()) {
		return ::testing::AssertionFailure() << variant_text(p_actual) << " is not " << variant_text(p_expected);
	}
	std::vector<double> a = variant_components(p_actual);
	std::vector<double> e = variant_components(p_expected);
	if (a.empty()) {
		return SameVariant(p_actual, p_expected);
	}
	for (size_t i = 0; i < a.size(); i++) {
		if (!(std::fabs(a[i] - e[i]) <= p_tolerance)) {
			return ::testing::AssertionFailure() << variant_text(p_actual) << " is not near " << variant_text(p_expected);
		}
	}
	return ::testing::AssertionSuccess();
}

// The names of the methods of a value's type.
inline std::set<std::string> builtin_method_names(const Variant &p_value) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		names.insert(utf8(E->get().name));
	}
	return names;
}

// What the registry reports of one method.
struct BuiltinSignature {
	const char *method;
	std::vector<Variant::Type> arguments;
	std::vector<Variant> defaults;
	Variant::Type result;
	bool has_return;
};

// Compares a type's registered records with the expected rows: the same
// names, argument types, defaults and results, every row const.
inline void expect_builtin_signatures(Variant::Type p_type, const Variant &p_sample, const std::vector<BuiltinSignature> &p_rows) {
	std::set<std::string> expected_names;
	for (const BuiltinSignature &row : p_rows) {
		expected_names.insert(row.method);
		const StringName name(row.method);

		Vector<Variant::Type> types = Variant::get_method_argument_types(p_type, name);
		ASSERT_EQ(types.size(), (int)row.arguments.size()) << row.method;
		for (int i = 0; i < types.size(); i++) {
			EXPECT_EQ(types[i], row.arguments[i]) << row.method << " argument " << i;
		}

		Vector<Variant> defaults = Variant::get_method_default_arguments(p_type, name);
		ASSERT_EQ(defaults.size(), (int)row.defaults.size()) << row.method;
		for (int i = 0; i < defaults.size(); i++) {
			EXPECT_TRUE(SameVariant(defaults[i], row.defaults[i])) << row.method << " default " << i;
		}

		bool has_return = !row.has_return;
		EXPECT_EQ(Variant::get_method_return_type(p_type, name, &has_return), row.result) << row.method;
		EXPECT_EQ(has_return, row.has_return) << row.method;
		EXPECT_TRUE(Variant::is_method_const(p_type, name)) << row.method;
		EXPECT_TRUE(Variant::get_method_argument_names(p_type, name).empty()) << row.method;
	}
	EXPECT_EQ(builtin_method_names(p_sample), expected_names) << Variant::get_type_name(p_type).utf8().get_data();
}

// One call of a built-in method by name and the result it must give.
struct BuiltinCase {
	const char *method;
	Variant self;
	std::vector<Variant> args;
	Variant expected;
};

// Runs each case, expecting CALL_OK, the result (within float rounding) and
// the called value unchanged.
inline void run_builtin_cases(const std::vector<BuiltinCase> &p_cases) {
	for (const BuiltinCase &c : p_cases) {
		Variant self = c.self;
		BuiltinCall out = call_builtin(self, c.method, c.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK) << c.method;
		EXPECT_TRUE(NearVariant(out.result, c.expected)) << c.method << " on " << variant_text(c.self);
		EXPECT_TRUE(SameVariant(self, c.self)) << c.method << " changed its value";
	}
}
