#pragma once

#include "core/map.h"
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
	// Names of groups that took part, to their group number.
	Map<String, int> names;
	// Every group name of the pattern (shared with the RegEx that made the
	// match, not copied): asking for one whose group did not take part is not
	// a mistake, so it reads empty without a report.
	Vector<String> pattern_names;

	// The entry of data a group argument (number or name) selects, or -1
	// after a report when there is no such group.
	int _find(const Variant &p_group) const;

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
