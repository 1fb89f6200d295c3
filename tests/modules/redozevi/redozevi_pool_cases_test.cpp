// The pooled-array entries of every kind, called from a C library through
// their slots: each step's array equals what the engine's PoolVector gives
// for the same steps. Generated from the entry list beside
// tests/data/redozevi/pool_cases_library.c.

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
void pool_cases_expect(const std::map<std::string, Variant> &p_recorded, const char *p_name, const PoolVector<T> &p_engine) {
	auto found = p_recorded.find(p_name);
	ASSERT_NE(found, p_recorded.end()) << p_name;
	PoolVector<T> got = found->second;
	ASSERT_EQ(got.size(), p_engine.size()) << p_name;
	for (int i = 0; i < got.size(); i++) {
		EXPECT_TRUE(got.read()[i] == p_engine.read()[i]) << p_name << " element " << i;
	}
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
	{
		const uint8_t a = 7, b = 200;
		PoolByteArray p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "byte/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "byte/insert", p);
		p.invert();
		pool_cases_expect(recorded, "byte/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "byte/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "byte/remove", p);
		PoolByteArray q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "byte/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "byte/resize", q);
		PoolByteArray r;
		r.push_back((uint8_t)(int)Variant(3));
		r.push_back((uint8_t)(int)Variant("beta"));
		pool_cases_expect(recorded, "byte/new_with_array", r);
		PoolByteArray g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "byte/get_size_5", g);
		{
			PoolByteArray::Write w = q.write();
			w[0] = w[1];
		}
		pool_cases_expect(recorded, "byte/write_access", q);
		pool_cases_expect(recorded, "byte/read_access_1", q);
	}
	{
		const int a = -5, b = 1000;
		PoolIntArray p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "int/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "int/insert", p);
		p.invert();
		pool_cases_expect(recorded, "int/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "int/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "int/remove", p);
		PoolIntArray q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "int/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "int/resize", q);
		PoolIntArray r;
		r.push_back((int)Variant(3));
		r.push_back((int)Variant("beta"));
		pool_cases_expect(recorded, "int/new_with_array", r);
		PoolIntArray g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "int/get_size_5", g);
		{
			PoolIntArray::Write w = q.write();
			w[0] = w[1];
		}
		pool_cases_expect(recorded, "int/write_access", q);
		pool_cases_expect(recorded, "int/read_access_1", q);
	}
	{
		const real_t a = 0.5f, b = -2.25f;
		PoolRealArray p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "real/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "real/insert", p);
		p.invert();
		pool_cases_expect(recorded, "real/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "real/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "real/remove", p);
		PoolRealArray q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "real/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "real/resize", q);
		PoolRealArray r;
		r.push_back((real_t)Variant(3));
		r.push_back((real_t)Variant("beta"));
		pool_cases_expect(recorded, "real/new_with_array", r);
		PoolRealArray g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "real/get_size_5", g);
		{
			PoolRealArray::Write w = q.write();
			w[0] = w[1];
		}
		pool_cases_expect(recorded, "real/write_access", q);
		pool_cases_expect(recorded, "real/read_access_1", q);
	}
	{
		const String a = String("alpha"), b = String("beta");
		PoolStringArray p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "string/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "string/insert", p);
		p.invert();
		pool_cases_expect(recorded, "string/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "string/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "string/remove", p);
		PoolStringArray q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "string/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "string/resize", q);
		PoolStringArray r;
		r.push_back((String)Variant(3));
		r.push_back((String)Variant("beta"));
		pool_cases_expect(recorded, "string/new_with_array", r);
		PoolStringArray g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "string/get_size_5", g);
		{
			PoolStringArray::Write w = q.write();
			String tmp = w[0];
			w[0] = w[1];
			w[1] = tmp;
		}
		pool_cases_expect(recorded, "string/write_access", q);
		pool_cases_expect(recorded, "string/read_access_1", q);
	}
	{
		const Vector2 a = Vector2(1, 2), b = Vector2(-3, 4);
		PoolVector2Array p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "vector2/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "vector2/insert", p);
		p.invert();
		pool_cases_expect(recorded, "vector2/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "vector2/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "vector2/remove", p);
		PoolVector2Array q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "vector2/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "vector2/resize", q);
		PoolVector2Array r;
		r.push_back((Vector2)Variant(3));
		r.push_back((Vector2)Variant("beta"));
		pool_cases_expect(recorded, "vector2/new_with_array", r);
		PoolVector2Array g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "vector2/get_size_5", g);
		{
			PoolVector2Array::Write w = q.write();
			Vector2 tmp = w[0];
			w[0] = w[1];
			w[1] = tmp;
		}
		pool_cases_expect(recorded, "vector2/write_access", q);
		pool_cases_expect(recorded, "vector2/read_access_1", q);
	}
	{
		const Vector3 a = Vector3(1, 2, 3), b = Vector3(-1, 0.5f, 9);
		PoolVector3Array p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "vector3/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "vector3/insert", p);
		p.invert();
		pool_cases_expect(recorded, "vector3/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "vector3/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "vector3/remove", p);
		PoolVector3Array q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "vector3/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "vector3/resize", q);
		PoolVector3Array r;
		r.push_back((Vector3)Variant(3));
		r.push_back((Vector3)Variant("beta"));
		pool_cases_expect(recorded, "vector3/new_with_array", r);
		PoolVector3Array g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "vector3/get_size_5", g);
		{
			PoolVector3Array::Write w = q.write();
			Vector3 tmp = w[0];
			w[0] = w[1];
			w[1] = tmp;
		}
		pool_cases_expect(recorded, "vector3/write_access", q);
		pool_cases_expect(recorded, "vector3/read_access_1", q);
	}
	{
		const Color a = Color(1, 0, 0, 1), b = Color(0.25f, 0.5f, 0.75f, 1);
		PoolColorArray p;
		p.push_back(a);
		p.push_back(b);
		pool_cases_expect(recorded, "color/append_push_back", p);
		p.insert(1, a);
		pool_cases_expect(recorded, "color/insert", p);
		p.invert();
		pool_cases_expect(recorded, "color/invert", p);
		p.set(0, b);
		pool_cases_expect(recorded, "color/set", p);
		p.remove(1);
		pool_cases_expect(recorded, "color/remove", p);
		PoolColorArray q = p;
		q.append_array(p);
		pool_cases_expect(recorded, "color/append_array", q);
		q.resize(5);
		q.set(4, a);
		q.set(2, a);
		q.set(3, b);
		pool_cases_expect(recorded, "color/resize", q);
		PoolColorArray r;
		r.push_back((Color)Variant(3));
		r.push_back((Color)Variant("beta"));
		pool_cases_expect(recorded, "color/new_with_array", r);
		PoolColorArray g;
		g.push_back(q.read()[4]);
		pool_cases_expect(recorded, "color/get_size_5", g);
		{
			PoolColorArray::Write w = q.write();
			Color tmp = w[0];
			w[0] = w[1];
			w[1] = tmp;
		}
		pool_cases_expect(recorded, "color/write_access", q);
		pool_cases_expect(recorded, "color/read_access_1", q);
	}
}

} // namespace
