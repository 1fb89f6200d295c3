#include "modules/regex/regex.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/os/memory.h"
#include "drivers/unix/system_library.h"
#include "modules/regex/regex_match.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

static_assert(sizeof(CharType) == sizeof(PCRE2_UCHAR32), "strings pass to the library without conversion");

// PCRE2 is opened by the first expression made, not at start-up. The list
// names the 32-bit build's functions: the header's generic names are macros
// for them, so calls read as usual.
#define PCRE2_FUNCTIONS(F)                      \
	F(pcre2_code_free_32)                   \
	F(pcre2_compile_32)                     \
	F(pcre2_compile_context_create_32)      \
	F(pcre2_compile_context_free_32)        \
	F(pcre2_general_context_create_32)      \
	F(pcre2_general_context_free_32)        \
	F(pcre2_get_error_message_32)           \
	F(pcre2_get_ovector_count_32)           \
	F(pcre2_get_ovector_pointer_32)         \
	F(pcre2_match_32)                       \
	F(pcre2_match_context_create_32)        \
	F(pcre2_match_context_free_32)          \
	F(pcre2_match_data_create_from_pattern_32)\
	F(pcre2_match_data_free_32)             \
	F(pcre2_pattern_info_32)                \
	F(pcre2_set_depth_limit_32)             \
	F(pcre2_set_match_limit_32)             \
	F(pcre2_substitute_32)

struct PCRE2Functions {
	PCRE2_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { PCRE2_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

static SystemLibraryFunctions<PCRE2Functions> pcre2_library("libpcre2-32.so.0");

namespace {

void *_regex_malloc(PCRE2_SIZE p_size, void *p_user) {
	return Memory::alloc_static(p_size, false);
}

void _regex_free(void *p_ptr, void *p_user) {
	if (p_ptr) {
		Memory::free_static(p_ptr, false);
	}
}

String _library_message(const PCRE2Functions &p_pcre2, int p_code) {
	PCRE2_UCHAR32 buffer[256];
	int length = p_pcre2.pcre2_get_error_message(p_code, buffer, 256);
	if (length < 0) {
		return "error " + itos(p_code);
	}
	return String(reinterpret_cast<const CharType *>(buffer));
}

// The length the library is given: end when it cuts the subject short, the
// whole subject otherwise (any negative end, any end at or past the length).
PCRE2_SIZE _effective_end(const String &p_subject, int p_end) {
	int length = p_subject.length();
	return (p_end >= 0 && p_end < length) ? p_end : length;
}

PCRE2_SPTR _units(const String &p_text) {
	return reinterpret_cast<PCRE2_SPTR>(p_text.c_str());
}

// The match data a thread's searches and substitutions run with, kept
// between them so that a search in a loop makes none, whatever expression it
// runs: one block serves every pattern with at most as many groups as it was
// made for, and a larger pattern replaces it. Kept per thread, so taking it
// and giving it back costs no atomic step (an expression shared by threads
// would need two); freed when the thread ends. The block's allocator is the
// engine's, copied into it from the general context that made it, so it
// outlives that context and its RegEx.
struct ThreadMatchData {
	const PCRE2Functions *pcre2 = nullptr;
	pcre2_match_data *data = nullptr;
	uint32_t pairs = 0;

	~ThreadMatchData() {
		if (data) {
			pcre2->pcre2_match_data_free(data);
		}
	}
};

thread_local ThreadMatchData thread_match_data;

// One call's match data: the thread's kept block when it has enough pairs,
// made for the pattern otherwise; kept for the thread's next call afterwards.
class MatchScope {
	const PCRE2Functions &pcre2;
	uint32_t pairs = 0;

public:
	pcre2_match_data *data = nullptr;

	MatchScope(const PCRE2Functions &p_pcre2, uint32_t p_pairs, const pcre2_code *p_code, pcre2_general_context *p_general) :
			pcre2(p_pcre2) {
		ThreadMatchData &kept = thread_match_data;
		// Taken out while in use: a call made inside this one would make its own.
		data = kept.data;
		pairs = kept.pairs;
		kept.data = nullptr;
		if (data && pairs < p_pairs) {
			kept.pcre2->pcre2_match_data_free(data);
			data = nullptr;
		}
		if (!data) {
			data = pcre2.pcre2_match_data_create_from_pattern(p_code, p_general);
			pairs = data ? pcre2.pcre2_get_ovector_count(data) : 0;
		}
	}
	~MatchScope() {
		if (!data) {
			return;
		}
		ThreadMatchData &kept = thread_match_data;
		if (kept.data) {
			pcre2.pcre2_match_data_free(data);
			return;
		}
		kept.pcre2 = &pcre2;
		kept.data = data;
		kept.pairs = pairs;
	}
	MatchScope(const MatchScope &) = delete;
	MatchScope &operator=(const MatchScope &) = delete;
};

} // namespace

void RegEx::clear() {
	if (code) {
		pcre2->pcre2_code_free(code);
		code = nullptr;
	}
	match_pairs = 0;
}

Error RegEx::compile(const String &p_pattern) {
	pattern = p_pattern;
	clear();
	if (!pcre2) {
		return ERR_UNAVAILABLE;
	}

	pcre2_compile_context *compile_ctx = pcre2->pcre2_compile_context_create(general_ctx);
	FAIL_NULL_V(compile_ctx, ERR_OUT_OF_MEMORY);
	int error_code = 0;
	PCRE2_SIZE error_offset = 0;
	code = pcre2->pcre2_compile(_units(pattern), pattern.length(), PCRE2_DUPNAMES, &error_code, &error_offset, compile_ctx);
	pcre2->pcre2_compile_context_free(compile_ctx);

	if (!code) {
		REPORT_ERROR(itos(error_offset) + ": " + _library_message(*pcre2, error_code));
		return FAILED;
	}
	uint32_t capture_count = 0;
	pcre2->pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
	match_pairs = capture_count + 1;
	_read_name_table();
	return OK;
}

Ref<RegExMatch> RegEx::search(const String &p_subject, int p_offset, int p_end) const {
	FAIL_IF_V(!is_valid(), NULL);
	return _search(p_subject, p_offset, p_end);
}

Ref<RegExMatch> RegEx::_search(const String &p_subject, int p_offset, int p_end) const {
	// Every path returns this one handle, so it is built in the caller's
	// place: a handle returned by copy would raise and drop the new match's
	// count, two atomic steps a search.
	Ref<RegExMatch> match;

	// Nothing lies past the end: an offset there (a negative one read as a
	// huge one) finds no match, as a loop searching on from its last match
	// expects, and is not reported; the library would call it a bad offset.
	const PCRE2_SIZE end = _effective_end(p_subject, p_end);
	if (p_offset < 0 || PCRE2_SIZE(p_offset) > end) {
		return match;
	}

	MatchScope scope(*pcre2, match_pairs, code, general_ctx);
	FAIL_IF_V_MSG(!scope.data || !match_ctx, match, "Out of memory for a search.");

	int result = pcre2->pcre2_match(code, _units(p_subject), end, PCRE2_SIZE(p_offset), 0, scope.data, match_ctx);
	if (result < 0) {
		// No match is an answer; anything else (a limit hit) is a failure
		// the caller should hear about, or it would read as no match.
		if (result != PCRE2_ERROR_NOMATCH) {
			REPORT_ERROR(_library_message(*pcre2, result));
		}
		return match;
	}

	match.instance();
	FAIL_IF_V_MSG(match.is_null(), match, "Out of memory for a search.");
	match->subject = p_subject;
	// The kept block may have more pairs than the pattern: the match gets the
	// pattern's.
	const PCRE2_SIZE *ovector = pcre2->pcre2_get_ovector_pointer(scope.data);
	RegExMatch::Range *ranges = match->data.make(int(match_pairs));
	if (!ranges) {
		match.unref();
		FAIL_NOW_V_MSG(match, "Out of memory for a search.");
	}
	for (uint32_t i = 0; i < match_pairs; i++) {
		// The library's unset offset, read as a signed 32-bit value, is -1.
		ranges[i].start = int32_t(ovector[i * 2]);
		ranges[i].end = int32_t(ovector[i * 2 + 1]);
	}

	// Shared, not copied: the match reads names against them when asked.
	match->names = name_table;
	return match;
}

Array RegEx::search_all(const String &p_subject, int p_offset, int p_end) const {
	Array result;
	int last_end = -1;
	Ref<RegExMatch> match = search(p_subject, p_offset, p_end);
	while (match.is_valid()) {
		// The search after an empty match finds it again: that ends the walk.
		int end = match->get_end(0);
		if (end == last_end) {
			break;
		}
		result.push_back(match);
		last_end = end;
		match = search(p_subject, end, p_end);
	}
	return result;
}

String RegEx::sub(const String &p_subject, const String &p_replacement, bool p_all, int p_offset, int p_end) const {
	FAIL_IF_V(!is_valid(), String());

	uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
	if (p_all) {
		flags |= PCRE2_SUBSTITUTE_GLOBAL;
	}

	PCRE2_SIZE length = p_subject.length() + 1;
	Vector<CharType> output;
	FAIL_IF_V(output.resize(length + 1) != OK, String());

	MatchScope scope(*pcre2, match_pairs, code, general_ctx);
	FAIL_IF_V_MSG(!scope.data || !match_ctx, String(), "Out of memory for a substitution.");

	PCRE2_SIZE subject_end = _effective_end(p_subject, p_end);
	// As for a search, an offset past the end is no error of the caller's:
	// nothing is substituted and the result is empty, unreported.
	if (p_offset < 0 || PCRE2_SIZE(p_offset) > subject_end) {
		return String();
	}
	int result = pcre2->pcre2_substitute(code, _units(p_subject), subject_end, PCRE2_SIZE(p_offset), flags, scope.data, match_ctx,
			_units(p_replacement), p_replacement.length(), reinterpret_cast<PCRE2_UCHAR *>(output.ptrw()), &length);
	if (result == PCRE2_ERROR_NOMEMORY) {
		// The library stored the length it needs: try once more with exactly that.
		FAIL_IF_V(output.resize(length + 1) != OK, String());
		result = pcre2->pcre2_substitute(code, _units(p_subject), subject_end, PCRE2_SIZE(p_offset), flags, scope.data, match_ctx,
				_units(p_replacement), p_replacement.length(), reinterpret_cast<PCRE2_UCHAR *>(output.ptrw()), &length);
	}
	if (result < 0) {
		REPORT_ERROR(_library_message(*pcre2, result));
		return String();
	}
	return String(output.ptr(), int(length));
}

bool RegEx::is_valid() const {
	return code != nullptr;
}

String RegEx::get_pattern() const {
	return pattern;
}

int RegEx::get_group_count() const {
	FAIL_IF_V(!is_valid(), 0);
	uint32_t count = 0;
	pcre2->pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
	return int(count);
}

Array RegEx::get_names() const {
	Array result;
	FAIL_IF_V(!is_valid(), result);
	for (int i = 0; i < unique_names.size(); i++) {
		result.push_back(unique_names[i]);
	}
	return result;
}

void RegEx::_read_name_table() {
	name_table.clear();
	unique_names.clear();
	uint32_t name_count = 0;
	uint32_t entry_size = 0;
	PCRE2_SPTR table = nullptr;
	pcre2->pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &name_count);
	pcre2->pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
	pcre2->pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
	// Each entry: the group number in its first code unit, then the name,
	// NUL-terminated.
	for (uint32_t i = 0; i < name_count; i++) {
		PCRE2_SPTR entry = table + i * entry_size;
		RegExMatch::Name named;
		named.group = int(entry[0]);
		named.name = String(reinterpret_cast<const CharType *>(entry + 1));
		const String &name = named.name;
		name_table.push_back(named);
		if (unique_names.find(name) == -1) {
			unique_names.push_back(name);
		}
	}
}

RegEx::RegEx() {
	pcre2 = pcre2_library.get("Regular expressions");
	if (pcre2) {
		general_ctx = pcre2->pcre2_general_context_create(&_regex_malloc, &_regex_free, nullptr);
		match_ctx = pcre2->pcre2_match_context_create(general_ctx);
		if (match_ctx) {
			pcre2->pcre2_set_match_limit(match_ctx, MATCH_LIMIT);
			pcre2->pcre2_set_depth_limit(match_ctx, DEPTH_LIMIT);
		}
	}
}

RegEx::RegEx(const String &p_pattern) :
		RegEx() {
	compile(p_pattern);
}

RegEx::~RegEx() {
	clear();
	if (pcre2) {
		pcre2->pcre2_match_context_free(match_ctx);
		pcre2->pcre2_general_context_free(general_ctx);
	}
}

void RegEx::_bind_methods() {
	ClassDB::bind_method("clear", &RegEx::clear);
	ClassDB::bind_method("compile", &RegEx::compile);
	ClassDB::bind_method("search", &RegEx::search, 0, -1);
	ClassDB::bind_method("search_all", &RegEx::search_all, 0, -1);
	ClassDB::bind_method("sub", &RegEx::sub, false, 0, -1);
	ClassDB::bind_method("is_valid", &RegEx::is_valid);
	ClassDB::bind_method("get_pattern", &RegEx::get_pattern);
	ClassDB::bind_method("get_group_count", &RegEx::get_group_count);
	ClassDB::bind_method("get_names", &RegEx::get_names);
}
