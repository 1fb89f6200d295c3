// The control base's theme look-up: a colour found in the outermost of 8
// nested controls that each own a theme, filed under the last class of the
// chain, looked up from the innermost (every owner's whole class chain is
// probed, 32 probes), against the floor of one probe of a hash map keyed by
// interned names.
#include "bench_engine.h"
#include "bench_pair.h"

#include "scene/gui/control.h"
#include "scene/resources/theme.h"

#include <vector>

namespace {

const int OWNER_LEVELS = 8;

void theme_color_through_owners(benchmark::State &state) {
	bench_ensure_gui();
	std::vector<Control *> chain;
	std::vector<Ref<Theme>> themes;
	Control *parent = nullptr;
	for (int i = 0; i < OWNER_LEVELS; i++) {
		Control *c = memnew(Control);
		Ref<Theme> theme;
		theme.instance();
		// Each theme holds other items of the class, so every probe meets a
		// populated map.
		theme->set_color("other_" + itos(i), "Control", Color(0, 0, 0));
		theme->set_constant("separation", "Control", i);
		if (i == 0) {
			theme->set_color("font_color", "Object", Color(1, 0, 0));
		}
		c->set_theme(theme);
		themes.push_back(theme);
		if (parent) {
			parent->add_child(c);
		}
		parent = c;
		chain.push_back(c);
	}
	Control *innermost = chain.back();
	const StringName name = "font_color";
	if (innermost->get_color(name) != Color(1, 0, 0)) {
		state.SkipWithError("the look-up does not reach the outermost owner");
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(innermost->get_color(name));
	}
	memdelete(chain.front());
}

void hash_probe_color_floor(benchmark::State &state) {
	bench_ensure_gui();
	HashMap<StringName, Color> map;
	for (int i = 0; i < OWNER_LEVELS; i++) {
		map[StringName("other_" + itos(i))] = Color(0, 0, 0);
	}
	map["font_color"] = Color(1, 0, 0);
	const StringName key = "font_color";
	for (auto _ : state) {
		const Color *found = map.getptr(key);
		benchmark::DoNotOptimize(found ? *found : Color());
	}
}

} // namespace

TANDU_BENCH_FLOOR(control_theme_color_8_owners, theme_color_through_owners, hash_probe_color_floor);
