// Theme property names and values from arbitrary text: each line is
// "name=value" with the value an integer, a colour name or nothing (an
// empty object). Every property the theme then lists must read back.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "core/color.h"
#include "scene/resources/theme.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(theme) {
	tandu_fuzz::visual_server();
	String text;
	text.parse_utf8((const char *)data, size);
	Ref<Theme> theme;
	theme.instance();
	Ref<StyleBoxEmpty> style;
	style.instance();
	const Vector<String> lines = text.split("\n");
	for (int i = 0; i < lines.size() && i < 256; i++) {
		const String name = lines[i].get_slicec('=', 0);
		const String value = lines[i].get_slicec('=', 1);
		Variant v;
		if (value.is_valid_integer()) {
			v = value.to_int();
		} else if (value == "style") {
			v = style;
		} else if (!value.empty()) {
			v = Color((value.hash() & 0xFF) / 255.0, 0.5, 0.25);
		}
		theme->set(name, v);
		theme->get(name);
	}
	List<PropertyInfo> props;
	theme->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP)) {
			continue;
		}
		bool valid = false;
		theme->get(E->get().name, &valid);
		if (!valid) {
			abort();
		}
	}
	List<StringName> types;
	theme->get_type_list(&types);
	Ref<Theme> copy;
	copy.instance();
	copy->copy_theme(theme);
	theme->clear();
	return 0;
}
