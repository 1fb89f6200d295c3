// The pooled-array entries of every kind, called from a C library through
// their slots: each step's array equals what the engine's PoolVector gives
// for the same steps. The library (tests/data/redozevi/pool_cases_library.c)
// takes the same steps for every kind, so the kinds are one table here.

#include "core/color.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, Variant> *pool_cases_recorded = nullptr;

void pool_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*pool_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

template <class T>
void pool_cases_expect(const std::map<std::string, Variant> &p_recorded, const std::string &p_name, const PoolVector<T> &p_engine) {
	auto found = p_recorded.find(p_name);
	ASSERT_NE(found, p_recorded.end()) << p_name;
	PoolVector<T> got = found->second;
	ASSERT_EQ(got.size(), p_engine.size()) << p_name;
	for (int i = 0; i < got.size(); i++) {
		EXPECT_TRUE(got.read()[i] == p_engine.read()[i]) << p_name << " element " << i;
	}
}

// One kind's steps as the library takes them, each array checked against
// the engine's for the same steps: p_a and p_b are the kind's two values,
// p_from reads an element from a Variant, and the write step swaps the first
// two elements where p_swap_on_write is set (the kinds held by value) or
// copies the second over the first (the numbers).
template <class T>
void pool_cases_steps(const std::map<std::string, Variant> &p_recorded, const std::string &p_kind, const T &p_a, const T &p_b, T (*p_from)(const Variant &), bool p_swap_on_write) {
	const auto step = [&](const char *p_step) { return p_kind + "/" + p_step; };
	PoolVector<T> p;
	p.push_back(p_a);
	p.push_back(p_b);
	pool_cases_expect(p_recorded, step("append_push_back"), p);
	p.insert(1, p_a);
	pool_cases_expect(p_recorded, step("insert"), p);
	p.invert();
	pool_cases_expect(p_recorded, step("invert"), p);
	p.set(0, p_b);
	pool_cases_expect(p_recorded, step("set"), p);
	p.remove(1);
	pool_cases_expect(p_recorded, step("remove"), p);
	PoolVector<T> q = p;
	q.append_array(p);
	pool_cases_expect(p_recorded, step("append_array"), q);
	EXPECT_EQ(q.resize(5), OK);
	q.set(4, p_a);
	q.set(2, p_a);
	q.set(3, p_b);
	pool_cases_expect(p_recorded, step("resize"), q);
	PoolVector<T> r;
	r.push_back(p_from(Variant(3)));
	r.push_back(p_from(Variant("beta")));
	pool_cases_expect(p_recorded, step("new_with_array"), r);
	PoolVector<T> g;
	g.push_back(q.read()[4]);
	pool_cases_expect(p_recorded, step("get_size_5"), g);
	{
		typename PoolVector<T>::Write w = q.write();
		if (p_swap_on_write) {
			T tmp = w[0];
			w[0] = w[1];
			w[1] = tmp;
		} else {
			w[0] = w[1];
		}
	}
	pool_cases_expect(p_recorded, step("write_access"), q);
	pool_cases_expect(p_recorded, step("read_access_1"), q);
}

TEST(RedozeviPoolCases, EveryPooledArrayEntryAnswersAsTheEngine) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "pool_cases_library.c", "libpool_cases.so");
	ASSERT_FALSE(library.empty());
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "pool_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	pool_cases_recorded = &recorded;
	{
		tandu_test::ReportCapture reports;
		cases(&api_struct, pool_cases_record);
	}
	pool_cases_recorded = nullptr;
	dlclose(handle);
	EXPECT_EQ(recorded.size(), 7u * 11);

	// Text that is no colour reads as black, with the engine's report.
	tandu_test::ReportCapture reports;
	pool_cases_steps<uint8_t>(recorded, "byte", 7, 200, [](const Variant &p_v) { return (uint8_t)(int)p_v; }, false);
	pool_cases_steps<int>(recorded, "int", -5, 1000, [](const Variant &p_v) { return (int)p_v; }, false);
	pool_cases_steps<real_t>(recorded, "real", 0.5f, -2.25f, [](const Variant &p_v) { return (real_t)p_v; }, false);
	pool_cases_steps<String>(recorded, "string", String("alpha"), String("beta"), [](const Variant &p_v) { return (String)p_v; }, true);
	pool_cases_steps<Vector2>(recorded, "vector2", Vector2(1, 2), Vector2(-3, 4), [](const Variant &p_v) { return (Vector2)p_v; }, true);
	pool_cases_steps<Vector3>(recorded, "vector3", Vector3(1, 2, 3), Vector3(-1, 0.5f, 9), [](const Variant &p_v) { return (Vector3)p_v; }, true);
	pool_cases_steps<Color>(recorded, "color", Color(1, 0, 0, 1), Color(0.25f, 0.5f, 0.75f, 1), [](const Variant &p_v) { return (Color)p_v; }, true);
}

} // namespace
