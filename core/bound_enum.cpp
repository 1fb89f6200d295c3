/*
 * Records the values bound for each enum type and decides whether a number from outside is one of
 * them. Adding keeps one list sorted by value and two bit masks in step with it; the checks read
 * the masks first and search the list only for values outside 0 to 63. Filled records are chained
 * together so that empty_all can find and reset them.
 */
#include "core/bound_enum.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

struct BoundEnum::Named {
	int64_t value = 0;
	StringName name;
	// Named by a constant, not by a property.
	bool constant = false;
};

BoundEnum *BoundEnum::first_filled = nullptr;

void BoundEnum::add_constant(int64_t p_value, const char *p_name) {
	_add(p_value, StringName(StaticCString::create(p_name)), true);
}

void BoundEnum::add_property_value(int64_t p_value, const StringName &p_name) {
	_add(p_value, p_name, false);
}

void BoundEnum::_add(int64_t p_value, const StringName &p_name, bool p_constant) {
	if (!named) {
		named = memnew(Vector<Named>);
		next_filled = first_filled;
		first_filled = this;
	}
	int at = 0;
	while (at < named->size() && (*named)[at].value < p_value) {
		at++;
	}
	// A value has one entry. When two constants share it, the first one bound keeps the name.
	if (at < named->size() && (*named)[at].value == p_value) {
		// A constant's name before a property's: the one a script writes.
		if (p_constant && !(*named)[at].constant) {
			Named &entry = named->ptrw()[at];
			entry.name = p_name;
			entry.constant = true;
		}
		return;
	}
	Named entry;
	entry.value = p_value;
	entry.name = p_name;
	entry.constant = p_constant;
	FAIL_IF(named->insert(at, entry) != OK);
	// The cast makes a negative value huge, so it fails this test and is never used as a shift.
	// Both masks change only after the insert succeeded.
	if (uint64_t(p_value) < 64) {
		low_values |= uint64_t(1) << p_value;
	}
	all_bits |= uint64_t(p_value);
}

bool BoundEnum::_takes_beyond(int64_t p_value) const {
	if (!named) {
		return true;
	}
	// With 1, 2 and 4 bound, all_bits is 7: 5 is taken, 8 is not, and 0 is taken as the empty
	// combination.
	if (flags) {
		return p_value >= 0 && (uint64_t(p_value) & ~all_bits) == 0;
	}
	// takes() has already tested the bit for this range, so a miss there is final.
	if (uint64_t(p_value) < 64) {
		return false;
	}
	int low = 0;
	int high = named->size() - 1;
	while (low <= high) {
		const int middle = (low + high) / 2;
		const int64_t value = (*named)[middle].value;
		if (value == p_value) {
			return true;
		}
		if (value < p_value) {
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	return false;
}

String BoundEnum::taken_values() const {
	if (!named) {
		return String();
	}
	const int count = named->size();
	auto shown = [&](int i) {
		return itos((*named)[i].value) + " (" + String((*named)[i].name) + ")";
	};
	// As the property rule names a long run of values: by its ends.
	const int MAX_LISTED_VALUES = 8;
	// Nine values from 0 to 8 are shown as their two ends; eight values, or nine with a gap, are
	// listed in full.
	bool run = !flags && count > MAX_LISTED_VALUES;
	for (int i = 1; run && i < count; i++) {
		run = (*named)[i].value == (*named)[i - 1].value + 1;
	}
	if (run) {
		return shown(0) + " to " + shown(count - 1);
	}
	String text = flags ? "any combination of " : "";
	for (int i = 0; i < count; i++) {
		text += i == 0 ? "" : (i == count - 1 ? (flags ? " and " : " or ") : ", ");
		text += shown(i);
	}
	return text;
}

void BoundEnum::empty_all() {
	while (first_filled) {
		BoundEnum *record = first_filled;
		// The link and the list must be used before the reset below, which clears both pointers
		// along with the masks and the flag mark.
		first_filled = record->next_filled;
		memdelete(record->named);
		*record = BoundEnum();
	}
}
