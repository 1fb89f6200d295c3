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

// The edit distance of two names (given in lower case), with a swap of two
// neighbouring characters counted as one edit; past p_limit it answers
// p_limit + 1 without finishing.
int edit_distance(const String &p_a, const String &p_b, int p_limit) {
	const int la = p_a.length();
	const int lb = p_b.length();
	if (ABS(la - lb) > p_limit) {
		return p_limit + 1;
	}
	Vector<int> rows;
	rows.resize(3 * (lb + 1));
	int *row = rows.ptrw();
	int *before = row;
	int *prev = row + (lb + 1);
	int *cur = row + 2 * (lb + 1);
	for (int j = 0; j <= lb; j++) {
		prev[j] = j;
	}
	for (int i = 1; i <= la; i++) {
		cur[0] = i;
		int row_best = cur[0];
		const CharType ca = p_a[i - 1];
		for (int j = 1; j <= lb; j++) {
			const CharType cb = p_b[j - 1];
			int d = MIN(MIN(prev[j] + 1, cur[j - 1] + 1), prev[j - 1] + (ca == cb ? 0 : 1));
			if (i > 1 && j > 1 && ca == p_b[j - 2] && p_a[i - 2] == cb) {
				d = MIN(d, before[j - 2] + 1);
			}
			cur[j] = d;
			row_best = MIN(row_best, d);
		}
		if (row_best > p_limit) {
			return p_limit + 1;
		}
		int *spare = before;
		before = prev;
		prev = cur;
		cur = spare;
	}
	return prev[lb];
}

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
	const int limit = allowed_edits(p_name.length());
	const String lower_name = p_name.to_lower();
	// Case-only differences come first, as distance 0.
	int best = limit + 1;
	int best_count = 0;
	String found;
	for (int i = 0; i < p_candidates.size(); i++) {
		const String &candidate = p_candidates[i];
		if (candidate == p_name || candidate.empty()) {
			continue;
		}
		const String lower_candidate = candidate.to_lower();
		int distance;
		if (lower_candidate == lower_name) {
			distance = 0;
		} else if (limit < 0) {
			continue;
		} else {
			distance = edit_distance(lower_name, lower_candidate, limit);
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
