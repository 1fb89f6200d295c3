// The core entries, called from a C library through their slots
// (tests/data/redozevi/core_cases_library.c): objects, bound methods,
// singletons, constructors, constants, call types, memory and printing.

#include "core/engine.h"
#include "core/global_constants.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Runs the C library's core cases against a registered module and a local engine, then checks the
// recorded answers, the captured reports and a call type the library registered. Results arrive
// through this pointer, which is set just for the duration of the library call. The library stays
// open to the end, because the registered handler is code inside it.
std::map<std::string, Variant> *core_cases_recorded = nullptr;

// Stores the value as it is, without the deep copy a container would need to survive later
// changes.
void core_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*core_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

TEST(RedozeviCoreCases, CoreEntriesAnswerAsTheEngine) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "core_cases_library.c", "libcore_cases.so");
	ASSERT_FALSE(library.empty());
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "core_cases"));
	ASSERT_NE(cases, nullptr);
	register_redozevi_types();
	Engine engine;
	Object published;
	// Publishes a plain object under the name "Engine", which gives the singleton lookup something
	// to find. Both locals outlive the library call.
	engine.add_singleton(Engine::Singleton("Engine", &published));
	std::map<std::string, Variant> recorded;
	core_cases_recorded = &recorded;
	// Must exist before the library runs, as its warning, error and printed text are checked
	// afterwards.
	tandu_test::ReportCapture reports;
	cases(&api_struct, core_cases_record);
	core_cases_recorded = nullptr;

	struct Case {
		const char *name;
		Variant engine;
	} expected[] = {
		{ "core/constructor", 1 },
		{ "core/constructor_of_virtual", 1 },
		{ "core/is_instance_valid", 1 },
		{ "core/method_bind_call", "Reference" },
		{ "core/method_bind_call_error", 0 },
		{ "core/method_bind_ptrcall", "Reference" },
		{ "core/missing_method", 1 },
		{ "core/destroyed", 0 },
		{ "core/singleton", 1 },
		{ "core/global_constants", GlobalConstants::get_global_constant_count() },
		{ "core/realloc_keeps", 1 },
		{ "core/realloc_zero", 1 },
	};
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const Case &c : expected) {
		auto found = recorded.find(c.name);
		ASSERT_NE(found, recorded.end()) << c.name;
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.engine))) << c.name;
	}
	// Stops the test on any other count, so the indexing below stays in range.
	ASSERT_EQ(reports.reports.size(), 2u);
	EXPECT_EQ(reports.reports[0].type, Logger::ERR_WARNING);
	EXPECT_EQ(reports.reports[0].line, 77);
	EXPECT_EQ(reports.reports[1].message, "broken");
	EXPECT_EQ(reports.printed, "printed from C\n");

	// The library's call type is registered and reaches its handler.
	ASSERT_NE(REDozeviCallRegistry::singleton, nullptr);
	native_call_cb handler = REDozeviCallRegistry::singleton->get_native_call("core_cases_call");
	ASSERT_NE(handler, nullptr);
	Array arguments;
	arguments.push_back(1);
	arguments.push_back(2);
	// The handler is called directly with no procedure handle. The array [1, 2] is passed as the C
	// type, and the answer reads 2.
	tandu_variant answer = handler(nullptr, reinterpret_cast<tandu_array *>(&arguments));
	EXPECT_EQ(int(redozevi_value<Variant>(&answer)), 2);
	// The returned variant belongs to the caller and is released through the same table C code
	// uses.
	api_struct.tandu_variant_destroy(&answer);
	// Comes before dlclose, so that the registry is gone while the handler it points to is still
	// mapped.
	unregister_redozevi_types();
	dlclose(handle);
}

} // namespace
