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

	// One entry of a pattern's name table: a group's number and its name.
	struct Name {
		int group = 0;
		String name;
	};

private:
	friend class RegEx;

	// Per group, where it matched. The ranges of a pattern of up to
	// INLINE_RANGES groups (the whole match and seven groups, as most
	// patterns have) stay in the match itself, so a search allocates only
	// the match; more go to a vector.
	class Ranges {
		static const int INLINE_RANGES = 8;
		int count = 0;
		Range inline_ranges[INLINE_RANGES];
		Vector<Range> more;

	public:
		int size() const { return count; }
		bool empty() const { return count == 0; }
		const Range &operator[](int p_index) const { return count <= INLINE_RANGES ? inline_ranges[p_index] : more[p_index]; }
		// Room for p_count ranges, to be filled; null (and still empty) when
		// the memory could not be had.
		Range *make(int p_count);
	};

	String subject;
	Ranges data;
	// The pattern's name table in the library's order (shared with the
	// RegEx that made the match, not copied). A name stands for the first of
	// its entries whose group took part; asking for one whose group did not
	// take part is not a mistake, so it reads empty without a report.
	Vector<Name> names;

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
