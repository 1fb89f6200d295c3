#include "scene/resources/node_tag_fields.h"

#include "scene/resources/packed_scene.h"

const NodeTagFields::FieldName NodeTagFields::field_names[FIELD_MAX] = {
	{ "name", 4 },
	{ "parent", 6 },
	{ "type", 4 },
	{ "instance", 8 },
	{ "instance_placeholder", 20 },
	{ "owner", 5 },
	{ "index", 5 },
	{ "groups", 6 },
};

// Whether the first p_length characters of p_a and p_b are the same.
static inline bool _same_chars(const CharType *p_a, const CharType *p_b, int p_length) {
	for (int i = 0; i < p_length; i++) {
		if (p_a[i] != p_b[i]) {
			return false;
		}
	}
	return true;
}

template <class T>
template <class F>
int NodeTagFields::TextCache<T>::find_or_add(const CharType *p_text, int p_length, F p_make) {
	// An empty text is no name and no path; not worth a place.
	if (p_length == 0) {
		return -1;
	}
	const uint32_t hash = String::hash(p_text, p_length);
	if (buckets.size()) {
		const uint32_t mask = buckets.size() - 1;
		const Bucket *b = buckets.ptr();
		const String *t = texts.ptr();
		for (uint32_t pos = hash & mask; b[pos].place >= 0; pos = (pos + 1) & mask) {
			if (b[pos].hash == hash && b[pos].length == p_length && _same_chars(t[b[pos].place].c_str(), p_text, p_length)) {
				return b[pos].place;
			}
		}
	}

	if (texts.size() >= MAX_ENTRIES || ((texts.size() + 1) * 2 > buckets.size() && !_grow())) {
		return -1;
	}
	const String text(p_text, p_length);
	const int place = texts.size();
	// push_back is true when it failed.
	if (texts.push_back(text) || values.push_back(p_make(text))) {
		texts.resize_shrink(place);
		return -1;
	}
	const uint32_t mask = buckets.size() - 1;
	Bucket *b = buckets.ptrw();
	uint32_t pos = hash & mask;
	while (b[pos].place >= 0) {
		pos = (pos + 1) & mask;
	}
	b[pos].hash = hash;
	b[pos].place = place;
	b[pos].length = p_length;
	return place;
}

template <class T>
bool NodeTagFields::TextCache<T>::has_text(int p_place, const CharType *p_text, int p_length) const {
	const String &text = texts[p_place];
	return text.length() == p_length && _same_chars(text.c_str(), p_text, p_length);
}

// At most half the buckets are used, which keeps the runs short. False, with
// the table as it was, when there is no room for a larger one.
template <class T>
bool NodeTagFields::TextCache<T>::_grow() {
	Vector<Bucket> grown;
	if (grown.resize(buckets.size() ? buckets.size() * 2 : (int)MIN_CAPACITY) != OK) {
		return false;
	}
	const uint32_t mask = grown.size() - 1;
	Bucket *g = grown.ptrw();
	for (int i = 0; i < buckets.size(); i++) {
		const Bucket &o = buckets[i];
		if (o.place < 0) {
			continue;
		}
		uint32_t pos = o.hash & mask;
		while (g[pos].place >= 0) {
			pos = (pos + 1) & mask;
		}
		g[pos] = o;
	}
	buckets = grown;
	return true;
}

NodeTagFields::NodeTagFields() {
	tag_name = "node";
}

void NodeTagFields::begin_tag() {
	for (Slot &s : slots) {
		s.given = false;
	}
}

int NodeTagFields::get_slot(const CharType *p_name, int p_length) const {
	for (int i = 0; i < FIELD_MAX; i++) {
		if (field_names[i].length != p_length || p_name[0] != (CharType)field_names[i].text[0]) {
			continue;
		}
		const char *t = field_names[i].text;
		int j = 0;
		while (j < p_length && p_name[j] == (CharType)t[j]) {
			j++;
		}
		if (j == p_length) {
			return i;
		}
	}
	return -1;
}

// A path's text with a ":" names properties; such a text is kept as read and
// converted where it is used, as the reading of a whole tag does, so that a
// malformed one is reported as often, and after the same errors.
static inline bool _has_colon(const CharType *p_text, int p_length) {
	for (int i = 0; i < p_length; i++) {
		if (p_text[i] == ':') {
			return true;
		}
	}
	return false;
}

void NodeTagFields::take_text(int p_slot, const CharType *p_text, int p_length) {
	FAIL_INDEX(p_slot, FIELD_MAX);
	Slot &s = slots[p_slot];
	s.given = true;
	s.cached = -1;
	switch (p_slot) {
		case FIELD_NAME:
		case FIELD_TYPE: {
			if (s.last_cached >= 0 && names.has_text(s.last_cached, p_text, p_length)) {
				s.cached = s.last_cached;
			} else {
				s.cached = names.find_or_add(p_text, p_length, [](const String &p_string) { return StringName(p_string); });
			}
		} break;
		case FIELD_PARENT: {
			if (s.last_cached >= 0 && parents.has_text(s.last_cached, p_text, p_length)) {
				s.cached = s.last_cached;
			} else if (!_has_colon(p_text, p_length)) {
				s.cached = parents.find_or_add(p_text, p_length, [](const String &p_string) {
					NodePath np(p_string);
					np.prepend_period();
					return np;
				});
			}
		} break;
		case FIELD_OWNER: {
			if (s.last_cached >= 0 && owners.has_text(s.last_cached, p_text, p_length)) {
				s.cached = s.last_cached;
			} else if (!_has_colon(p_text, p_length)) {
				s.cached = owners.find_or_add(p_text, p_length, [](const String &p_string) { return NodePath(p_string); });
			}
		} break;
		default:
			break;
	}
	if (s.cached < 0) {
		s.value = String(p_text, p_length);
	} else {
		s.last_cached = s.cached;
	}
}

void NodeTagFields::take_value(int p_slot, const Variant &p_value) {
	FAIL_INDEX(p_slot, FIELD_MAX);
	Slot &s = slots[p_slot];
	s.given = true;
	s.cached = -1;
	s.value = p_value;
}

void NodeTagFields::take_tag(const VariantParser::Tag &p_tag) {
	begin_tag();
	for (int i = 0; i < FIELD_MAX; i++) {
		if (const Map<String, Variant>::Element *e = p_tag.fields.find(String(field_names[i].text))) {
			take_value(i, e->get());
		}
	}
}

const StringName &NodeTagFields::get_string_name(Field p_field) {
	const Slot &s = slots[p_field];
	if (s.cached >= 0) {
		return names.get(s.cached);
	}
	converted_name = StringName(s.value);
	return converted_name;
}

const NodePath &NodeTagFields::get_parent() {
	const Slot &s = slots[FIELD_PARENT];
	if (s.cached >= 0) {
		return parents.get(s.cached);
	}
	converted_path = s.value;
	converted_path.prepend_period();
	return converted_path;
}

const NodePath &NodeTagFields::get_owner() {
	const Slot &s = slots[FIELD_OWNER];
	if (s.cached >= 0) {
		return owners.get(s.cached);
	}
	converted_path = s.value;
	return converted_path;
}

// The table index of the value p_get gives: from its cache place when it
// has one and was added before (the value is not even fetched then), else by
// value, else added by p_add.
template <class T, class G, class F>
static int _table_index(int p_place, Vector<int> &r_index_of_place, HashMap<T, int> &r_indices, G p_get, F p_add) {
	const int had = r_index_of_place.size();
	if (p_place >= 0 && p_place < had && r_index_of_place.ptr()[p_place] >= 0) {
		return r_index_of_place.ptr()[p_place];
	}
	const T &value = p_get();
	int index;
	if (const int *found = r_indices.getptr(value)) {
		index = *found;
	} else {
		index = p_add(value);
		r_indices[value] = index;
	}
	if (p_place >= 0) {
		if (p_place >= had) {
			// A failed resize only costs the look-up by value next time.
			if (r_index_of_place.resize(p_place + 1) != OK) {
				return index;
			}
			int *w = r_index_of_place.ptrw();
			for (int i = had; i <= p_place; i++) {
				w[i] = -1;
			}
		}
		r_index_of_place.ptrw()[p_place] = index;
	}
	return index;
}

int NodeTagFields::add_to_state(Field p_field, SceneState *p_state) {
	const int place = slots[p_field].cached;
	auto add_name = [p_state](const StringName &p_name) { return p_state->add_name(p_name); };
	auto add_path = [p_state](const NodePath &p_path) { return p_state->add_node_path(p_path); };
	switch (p_field) {
		case FIELD_NAME:
		case FIELD_TYPE:
			return _table_index(place, name_index_of_place, name_indices, [this, p_field]() -> const StringName & { return get_string_name(p_field); }, add_name);
		case FIELD_PARENT:
			return _table_index(place, parent_index_of_place, path_indices, [this]() -> const NodePath & { return get_parent(); }, add_path);
		case FIELD_OWNER:
			return _table_index(place, owner_index_of_place, path_indices, [this]() -> const NodePath & { return get_owner(); }, add_path);
		default:
			FAIL_NOW_V_MSG(-1, "Only names and paths go into the tables.");
	}
}

int NodeTagFields::add_name_to_state(const StringName &p_name, SceneState *p_state) {
	return _table_index(
			-1, name_index_of_place, name_indices, [&p_name]() -> const StringName & { return p_name; }, [p_state](const StringName &p_n) { return p_state->add_name(p_n); });
}
