// Regular expressions over arbitrary input: a pattern compiled from random
// text, then searched, walked and substituted over a random subject with a
// random replacement, offset and end. Layout: one byte of switches, a signed
// byte each for offset and end, then pattern, subject and replacement
// separated by NUL bytes (characters are the input's bytes). Every search
// must end (the match limits) and every match must lie inside its subject.
#include "fuzz_target.h"

#include "core/array.h"
#include "modules/regex/regex.h"
#include "modules/regex/regex_match.h"

#include <cstdlib>

namespace {

String regex_fuzz_text(const uint8_t *p_data, size_t p_size, size_t &r_at) {
	String text;
	while (r_at < p_size && p_data[r_at] != 0) {
		text += CharType(p_data[r_at]);
		r_at++;
	}
	r_at++;
	return text;
}

void regex_fuzz_check(const Ref<RegExMatch> &p_match, const String &p_subject) {
	if (p_match.is_null()) {
		return;
	}
	for (int g = 0; g <= p_match->get_group_count(); g++) {
		int start = p_match->get_start(g);
		int end = p_match->get_end(g);
		if (start == -1 && end == -1) {
			continue;
		}
		if (start < 0 || end < start || end > p_subject.length()) {
			abort();
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(regex) {
	if (size < 3) {
		return 0;
	}
	uint8_t switches = data[0];
	int offset = int8_t(data[1]);
	int end = int8_t(data[2]);
	size_t at = 3;
	String pattern = regex_fuzz_text(data, size, at);
	String subject = regex_fuzz_text(data, size, at);
	String replacement = regex_fuzz_text(data, size, at);

	Ref<RegEx> re;
	re.instance();
	if (re->compile(pattern) != OK) {
		return 0;
	}
	re->get_group_count();
	re->get_names();
	regex_fuzz_check(re->search(subject, offset, end), subject);
	Array all = re->search_all(subject, switches & 1 ? offset : 0, end);
	for (int i = 0; i < all.size(); i++) {
		regex_fuzz_check(all[i], subject);
	}
	re->sub(subject, replacement, switches & 2, offset, end);
	return 0;
}
