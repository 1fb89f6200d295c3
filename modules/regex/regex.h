#pragma once

#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "modules/regex/regex_match.h"


class Array;

struct pcre2_real_general_context_32;
struct pcre2_real_code_32;
struct pcre2_real_match_context_32;
struct PCRE2Functions;

// One compiled Perl-compatible pattern, searched and substituted with by the
// 32-bit build of PCRE2, so the engine's strings pass to it as they are: one
// character is one code unit and every offset is a character index. All the
// library's memory for this object comes from the engine allocator, through
// the general context.
//
// Matching runs under a match limit and a depth limit well below the
// library's defaults, so a catastrophic pattern typed by a player or
// downloaded costs a short stall and a report, not seconds per search.
class RegEx : public Reference {
	TDCLASS(RegEx, Reference);

	// The library's functions, opened by the first expression made; null
	// when this system cannot open it (every call then fails).
	const PCRE2Functions *pcre2 = nullptr;
	pcre2_real_general_context_32 *general_ctx = nullptr;
	// The limits every search runs under: made once, only read by the
	// library, so searches on any thread share it.
	pcre2_real_match_context_32 *match_ctx = nullptr;
	pcre2_real_code_32 *code = nullptr;
	// Output pairs a match of the compiled pattern has: one per group and
	// one for the whole match; 0 while none is compiled. Searches run with
	// match data kept per thread (regex.cpp), at least this large.
	uint32_t match_pairs = 0;
	String pattern;
	// The compiled pattern's name table, read once per compile, in the
	// library's order (sorted by name); every match shares it.
	Vector<RegExMatch::Name> name_table;
	// Each name once, in that order.
	Vector<String> unique_names;

	void _read_name_table();
	// search() past its validity check.
	Ref<RegExMatch> _search(const String &p_subject, int p_offset, int p_end) const;

protected:
	static void _bind_methods();

public:
	// Backtracking steps one search may take before it gives up and reports.
	static const uint32_t MATCH_LIMIT = 1000000;
	// Nested backtracking depth one search may reach (kept small: each level
	// costs heap from the engine allocator).
	static const uint32_t DEPTH_LIMIT = 10000;

	void clear();
	Error compile(const String &p_pattern);
	Ref<RegExMatch> search(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	Array search_all(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	String sub(const String &p_subject, const String &p_replacement, bool p_all = false, int p_offset = 0, int p_end = -1) const;
	bool is_valid() const;
	String get_pattern() const;
	int get_group_count() const;
	Array get_names() const;

	RegEx();
	// Constructs, then compiles the pattern.
	explicit RegEx(const String &p_pattern);
	~RegEx();
};
