// Tile set entries from arbitrary text: each line is "name=value", the value
// an integer, "v x y" (a vector), "a" and tokens (an array of integers,
// vectors "x,y" and triples "x,y,z"), "o" (an occluder), "d" (a shape
// dictionary) or other text. Every entry the set then lists must read back,
// and the stored entries must rebuild a set that lists the same.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "core/dictionary.h"
#include "scene/resources/tile_set.h"

#include <cstdlib>

// Lines read from one input: enough to build a few tiles of every mode.
static const int TILE_FUZZ_MAX_LINES = 256;

static Variant _tile_fuzz_value(const String &p_value, const Ref<OccluderPolygon2D> &p_occluder) {
	if (p_value.is_valid_integer()) {
		return p_value.to_int();
	}
	const Vector<String> tokens = p_value.split(" ", false);
	if (tokens.empty()) {
		return Variant();
	}
	if (tokens[0] == "v" && tokens.size() == 3) {
		return Vector2(tokens[1].to_double(), tokens[2].to_double());
	}
	if (tokens[0] == "o") {
		return p_occluder;
	}
	if (tokens[0] == "d") {
		Dictionary d;
		d["shape"] = p_occluder;
		d["one_way_margin"] = tokens.size() > 1 ? Variant(tokens[1].to_double()) : Variant(tokens);
		return d;
	}
	if (tokens[0] == "a") {
		Array array;
		for (int i = 1; i < tokens.size(); i++) {
			const Vector<String> parts = tokens[i].split(",");
			if (parts.size() == 1) {
				array.push_back(parts[0].to_int());
			} else if (parts.size() == 2) {
				array.push_back(Vector2(parts[0].to_double(), parts[1].to_double()));
			} else {
				array.push_back(Vector3(parts[0].to_double(), parts[1].to_double(), parts[2].to_double()));
			}
		}
		return array;
	}
	return p_value;
}

static void _tile_fuzz_stored(const Ref<TileSet> &p_set, List<PropertyInfo> *r_list) {
	p_set->get_property_list(r_list);
	for (const List<PropertyInfo>::Element *E = r_list->front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			continue;
		}
		bool valid = false;
		p_set->get(E->get().name, &valid);
		if (!valid && String(E->get().name).find("/") > 0) {
			abort();
		}
	}
}

TANDU_FUZZ_TARGET(tile_set) {
	tandu_fuzz::visual_server();
	String text;
	text.parse_utf8((const char *)data, size);
	Ref<TileSet> set;
	set.instance();
	Ref<OccluderPolygon2D> occluder;
	occluder.instance();
	const Vector<String> lines = text.split("\n");
	for (int i = 0; i < lines.size() && i < TILE_FUZZ_MAX_LINES; i++) {
		const String name = lines[i].get_slicec('=', 0);
		const Variant value = _tile_fuzz_value(lines[i].get_slicec('=', 1), occluder);
		set->set(name, value);
		set->get(name);
	}
	List<PropertyInfo> list;
	_tile_fuzz_stored(set, &list);

	Ref<TileSet> copy;
	copy.instance();
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && String(E->get().name).find("/") > 0) {
			copy->set(E->get().name, set->get(E->get().name));
		}
	}
	List<PropertyInfo> copy_list;
	_tile_fuzz_stored(copy, &copy_list);
	if (copy_list.size() != list.size()) {
		abort();
	}
	return 0;
}
