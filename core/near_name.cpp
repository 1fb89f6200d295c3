#include "core/near_name.h"

#include "core/class_db.h"
#include "core/object.h"

namespace {

// Edits allowed for a name of this length: one for short names, two from
// six characters on; names under three characters get no suggestion.
int allowed_edits(int p_length) {
	if (p_length < 3) {
		return -1;
	}
	return p_length < 6 ? 1 : 2;
}

} // namespace

int near_name_distance(const String &p_a, const String &p_b, int p_limit, int *r_cells) {
	const int la = p_a.length();
	const int lb = p_b.length();
	if (r_cells) {
		*r_cells = 0;
	}
	if (p_limit < 0 || ABS(la - lb) > p_limit) {
		return p_limit + 1;
	}
	// Only the cells within p_limit of the diagonal can hold p_limit or less;
	// the others count as p_limit + 1, so a row computes at most
	// 2 * p_limit + 1 cells. Each row also sets the cell just outside its
	// band on either side, the only ones the next two rows read beyond it,
	// so nothing an earlier row left in the buffer is read.
	const int beyond = p_limit + 1;
	Vector<int> rows;
	FAIL_IF_V(rows.resize(3 * (lb + 2)) != OK, beyond);
	int *before = rows.ptrw();
	int *prev = before + (lb + 2);
	int *cur = prev + (lb + 2);
	for (int j = 0; j <= MIN(lb, p_limit); j++) {
		prev[j] = j;
	}
	prev[MIN(lb, p_limit) + 1] = beyond;
	int cells = 0;
	int result = la == 0 ? lb : beyond;
	for (int i = 1; i <= la; i++) {
		const int lo = MAX(1, i - p_limit);
		const int hi = MIN(lb, i + p_limit);
		cur[lo - 1] = lo == 1 ? i : beyond;
		int row_best = cur[lo - 1];
		const CharType ca = p_a[i - 1];
		for (int j = lo; j <= hi; j++) {
			const CharType cb = p_b[j - 1];
			int d = MIN(MIN(prev[j] + 1, cur[j - 1] + 1), prev[j - 1] + (ca == cb ? 0 : 1));
			if (i > 1 && j > 1 && ca == p_b[j - 2] && p_a[i - 2] == cb) {
				d = MIN(d, before[j - 2] + 1);
			}
			cur[j] = MIN(d, beyond);
			row_best = MIN(row_best, d);
		}
		cur[hi + 1] = beyond;
		cells += MAX(0, hi - lo + 1);
		if (row_best > p_limit) {
			// Every later row is at least as far.
			break;
		}
		if (i == la) {
			result = cur[lb];
		}
		int *spare = before;
		before = prev;
		prev = cur;
		cur = spare;
	}
	if (r_cells) {
		*r_cells = cells;
	}
	return result;
}

namespace {

// The names of the properties a user sets: shown or stored ones.
Vector<String> settable_names(const List<PropertyInfo> &p_properties) {
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = p_properties.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE)) {
			names.push_back(E->get().name);
		}
	}
	return names;
}

} // namespace

String near_name(const String &p_name, const Vector<String> &p_candidates) {
	if (p_name.length() > NEAR_NAME_MAX_LENGTH) {
		return String();
	}
	const int limit = allowed_edits(p_name.length());
	const String lower_name = p_name.to_lower();
	// Case-only differences come first, as distance 0.
	int best = limit + 1;
	int best_count = 0;
	String found;
	for (int i = 0; i < p_candidates.size(); i++) {
		const String &candidate = p_candidates[i];
		// A case-only difference keeps the length; a nearer spelling is
		// within the allowed edits of it. Others are not even lower-cased.
		if (ABS(candidate.length() - p_name.length()) > MAX(limit, 0) || candidate == p_name || candidate.empty()) {
			continue;
		}
		const String lower_candidate = candidate.to_lower();
		int distance;
		if (lower_candidate == lower_name) {
			distance = 0;
		} else if (limit < 0) {
			continue;
		} else {
			distance = near_name_distance(lower_name, lower_candidate, limit);
		}
		if (distance < best) {
			best = distance;
			best_count = 1;
			found = candidate;
		} else if (distance == best && candidate != found) {
			best_count++;
		}
	}
	return best_count == 1 ? found : String();
}

String did_you_mean(const String &p_name, const Vector<String> &p_candidates) {
	const String near = near_name(p_name, p_candidates);
	return near.empty() ? String() : " (did you mean \"" + near + "\"?)";
}

String did_you_mean_property(const Object *p_object, const String &p_property) {
	List<PropertyInfo> properties;
	p_object->get_property_list(&properties);
	return did_you_mean(p_property, settable_names(properties));
}

String did_you_mean_class_property(const StringName &p_class, const String &p_property) {
	List<PropertyInfo> properties;
	ClassDB::get_property_list(p_class, &properties);
	return did_you_mean(p_property, settable_names(properties));
}
