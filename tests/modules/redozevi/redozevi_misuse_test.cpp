// Blocks and accesses a library uses against the C rules
// (tests/data/redozevi/misuse_library.c): a text destroyed twice leaves the
// copies of its buffer alone, and an access ended twice, used after its end
// or ended as another kind is refused with a report, never freed again.

#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, Variant> *misuse_recorded = nullptr;

void misuse_record(const char *p_name, const tandu_variant *p_value) {
	(*misuse_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

TEST(RedozeviMisuse, BlocksAndAccessesEndOnlyOnce) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "misuse_library.c", "libmisuse.so");
	ASSERT_FALSE(library.empty());
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "misuse_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	misuse_recorded = &recorded;
	tandu_test::ReportCapture reports;
	cases(&api_struct, misuse_record);
	misuse_recorded = nullptr;
	dlclose(handle);

	const struct {
		const char *name;
		Variant value;
	} expected[] = {
		{ "string/destroyed_length", 0 },
		{ "string/copy", "kept" },
		{ "char_string/destroyed_length", 0 },
		{ "variant/destroyed_type", 0 },
		{ "variant/copy", "kept" },
		{ "byte/ptr_after_end", 1 },
		{ "byte/copy_after_end", 1 },
		{ "byte/size_while_written", 4 },
		{ "byte/size_after_end", 8 },
		{ "byte/written", 9 },
		{ "string_array/through_access", "element" },
	};
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const auto &c : expected) {
		auto found = recorded.find(c.name);
		ASSERT_NE(found, recorded.end()) << c.name;
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.value))) << c.name;
	}

	const std::string refused = "Pooled array access refused: it is no live access of this kind (ended already, or made for another kind).";
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  refused, // ended twice
										  refused, // its pointer after the end
										  refused, // copied after the end
										  refused, // a write access ended as a read access
										  "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED",
										  refused, // a string array's access ended twice
										  refused, // assigned from the ended one
								  }));
}

} // namespace
