// RegEx.search on a short subject against the library's own matcher with its
// match data made once and reused (the peer): the engine's search builds a
// match object, registered as every object is, for each search. The core is
// up as start-up brings it (the object registry with its lock), so the row
// alone measures what it measures inside the whole run.
#include "bench_engine.h"
#include "bench_pair.h"

#include "modules/regex/regex.h"
#include "modules/regex/regex_match.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

namespace {

const char *const REGEX_BENCH_PATTERN = "(?<key>\\w+)\\s*=\\s*(?<value>\\d+)";
const char *const REGEX_BENCH_SUBJECT = "  width = 1280";

void regex_search_engine(benchmark::State &state) {
	bench_ensure_core();
	Ref<RegEx> re;
	re.instance();
	re->compile(REGEX_BENCH_PATTERN);
	String subject = REGEX_BENCH_SUBJECT;
	for (auto _ : state) {
		Ref<RegExMatch> m = re->search(subject);
		benchmark::DoNotOptimize(m.ptr());
	}
}

void regex_search_pcre2(benchmark::State &state) {
	String pattern = REGEX_BENCH_PATTERN;
	String subject = REGEX_BENCH_SUBJECT;
	int error = 0;
	PCRE2_SIZE offset = 0;
	pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.length(), PCRE2_DUPNAMES, &error, &offset, nullptr);
	pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
	for (auto _ : state) {
		int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.c_str()), subject.length(), 0, 0, data, nullptr);
		benchmark::DoNotOptimize(result);
		benchmark::DoNotOptimize(pcre2_get_ovector_pointer(data)[1]);
	}
	pcre2_match_data_free(data);
	pcre2_code_free(code);
}

} // namespace

TANDU_BENCH_PEER(regex_search_vs_pcre2, regex_search_engine, regex_search_pcre2);
