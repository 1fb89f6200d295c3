/*
 * Answers questions about one finished search from the subject, offsets and name table that
 * RegEx::_search stored in the match. A group argument goes through _find, which turns a name into
 * a number with _group_of, and the getters then read the offsets at that index. Text is cut from
 * the subject only when asked for, and the regex library is not called again.
 */
#include "modules/regex/regex_match.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/map.h"

// The count is set only once the storage exists, and it later tells operator[] which storage to
// read: 8 ranges stay inline, 9 go to the vector.
RegExMatch::Range *RegExMatch::Ranges::make(int p_count) {
	if (p_count <= INLINE_RANGES) {
		count = p_count;
		return inline_ranges;
	}
	if (more.resize(p_count) != OK) {
		return nullptr;
	}
	count = p_count;
	return more.ptrw();
}

int RegExMatch::_group_of(const String &p_name, bool &r_known) const {
	r_known = false;
	for (int i = 0; i < names.size(); i++) {
		const Name &entry = names[i];
		if (entry.name != p_name) {
			continue;
		}
		r_known = true;
		// Duplicate names are allowed by RegEx::compile: if a name stands for groups 1 and 2 and
		// only 2 matched, entry 1 is passed over and 2 is returned.
		if (entry.group < data.size() && data[entry.group].start != -1) {
			return entry.group;
		}
	}
	return -1;
}

int RegExMatch::_find(const Variant &p_group) const {
	switch (p_group.get_type()) {
		case Variant::INT:
		case Variant::REAL: {
			int id = p_group;
			// Index 0 is the whole match, so a pattern with 2 groups accepts 0 to 2.
			FAIL_INDEX_V(id, data.size(), -1);
			return id;
		}
		case Variant::STRING: {
			String name = p_group;
			bool known = false;
			const int group = _group_of(name, known);
			if (!known) {
				REPORT_ERROR("The pattern has no group named '" + name + "'.");
			}
			return group;
		}
		default:
			REPORT_ERROR("A group is selected by its number or its name, not by a " + Variant::get_type_name(p_group.get_type()) + ".");
			return -1;
	}
}

String RegExMatch::get_subject() const {
	return subject;
}

int RegExMatch::get_group_count() const {
	// The whole match is not counted: 3 ranges give 2 groups. A match that was never filled gives
	// 0, not -1.
	return data.empty() ? 0 : data.size() - 1;
}

Dictionary RegExMatch::get_names() const {
	// Sorted by name, each name once, only those whose groups took part.
	Map<String, int> taking_part;
	for (int i = 0; i < names.size(); i++) {
		bool known = false;
		const int group = _group_of(names[i].name, known);
		if (group != -1) {
			// A duplicated name comes up once per entry, but every lookup gives the same group, so
			// storing it again changes nothing.
			taking_part[names[i].name] = group;
		}
	}
	Dictionary result;
	for (const Map<String, int>::Element *e = taking_part.front(); e; e = e->next()) {
		result[e->key()] = e->get();
	}
	return result;
}

Array RegExMatch::get_strings() const {
	Array result;
	for (int i = 0; i < data.size(); i++) {
		const Range &range = data[i];
		// A group that took no part keeps its place as an empty string, so array indexes stay
		// group numbers.
		result.push_back(range.start == -1 ? String() : subject.substr(range.start, range.end - range.start));
	}
	return result;
}

String RegExMatch::get_string(const Variant &p_group) const {
	int id = _find(p_group);
	// The id is tested first, since -1 must not index data.
	if (id < 0 || data[id].start == -1) {
		return String();
	}
	return subject.substr(data[id].start, data[id].end - data[id].start);
}

int RegExMatch::get_start(const Variant &p_group) const {
	int id = _find(p_group);
	return id < 0 ? -1 : data[id].start;
}

int RegExMatch::get_end(const Variant &p_group) const {
	int id = _find(p_group);
	return id < 0 ? -1 : data[id].end;
}

void RegExMatch::_bind_methods() {
	ClassDB::bind_method("get_subject", &RegExMatch::get_subject);
	ClassDB::bind_method("get_group_count", &RegExMatch::get_group_count);
	ClassDB::bind_method("get_names", &RegExMatch::get_names);
	ClassDB::bind_method("get_strings", &RegExMatch::get_strings);
	ClassDB::bind_method("get_string", &RegExMatch::get_string, 0);
	ClassDB::bind_method("get_start", &RegExMatch::get_start, 0);
	ClassDB::bind_method("get_end", &RegExMatch::get_end, 0);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "subject"), "", "get_subject");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "names"), "", "get_names");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "strings"), "", "get_strings");
}
