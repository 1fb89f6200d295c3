#pragma once

#include "core/reference.h"
#include "core/vector.h"

class Array;
class Dictionary;

// The result of one successful search: the subject and, per group, where it
// matched. It never changes after the search that filled it and shares nothing
// with its RegEx, which may be recompiled or freed meanwhile.
class RegExMatch : public Reference {
	TDCLASS(RegExMatch, Reference);

public:
	// Character offsets into the subject, end exclusive; both -1 for a group
	// that did not take part.
	struct Range {
		int start = -1;
		int end = -1;
	};

private:
	friend class RegEx;

	String subject;
	Vector<Range> data;
	// The pattern's name table, per entry its group number and name in the
	// library's order (shared with the RegEx that made the match, not
	// copied). A name stands for the first of its entries whose group took
	// part; asking for one whose group did not take part is not a mistake,
	// so it reads empty without a report.
	Vector<int> name_groups;
	Vector<String> name_strings;

	// The entry of data a group argument (number or name) selects, or -1
	// after a report when there is no such group.
	int _find(const Variant &p_group) const;
	// The group a name stands for, -1 when none of its groups took part;
	// r_known tells whether the pattern has the name at all.
	int _group_of(const String &p_name, bool &r_known) const;

protected:
	static void _bind_methods();

public:
	String get_subject() const;
	int get_group_count() const;
	Dictionary get_names() const;
	Array get_strings() const;
	String get_string(const Variant &p_group = 0) const;
	int get_start(const Variant &p_group = 0) const;
	int get_end(const Variant &p_group = 0) const;
};
