// Themes: look-ups and their fallbacks, "changed" on set and clear, the
// relay of held items' changes, the property form and copying.

#include "scene/resources/theme.h"

#include "core/class_db.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Counts the "changed" signals of the resource it watches.
class ChangeCounter : public Object {
	TDCLASS(ChangeCounter, Object);

public:
	int count = 0;
	void on_changed() { count++; }
	// Signals reach their slot by name, so the method has to be bound here before
	// connect("changed", counter, "on_changed") can call it.
	static void _bind_methods() { ClassDB::bind_method("on_changed", &ChangeCounter::on_changed); }
};

// Gives each test an empty theme, a counter on its "changed" signal and no process-wide fallbacks.
// Members are built in declaration order and destroyed in reverse, so the server exists before the
// theme and outlives it.
class ThemeTest : public ::testing::Test {
protected:
	RecordingVisualServer server;
	Ref<Theme> theme = memnew(Theme);
	// A plain pointer, not a Ref: nothing frees it but the memdelete in TearDown.
	ChangeCounter *counter = memnew(ChangeCounter);

	// The fallbacks installed when the test began, put back at its end.
	Ref<Texture> saved_icon = Theme::get_default_icon();
	// Member initialisers run before SetUp, so these hold the values from before SetUp empties the
	// fallbacks.
	Ref<StyleBox> saved_style = Theme::get_default_style();
	Ref<Font> saved_font = Theme::get_process_default_font();

	// With the fallbacks null, a look-up that misses gives a null Ref unless the test installs
	// something. Connecting comes last, and the count starts at 0.
	void SetUp() override {
		Theme::set_default_icon(Ref<Texture>());
		Theme::set_default_style(Ref<StyleBox>());
		Theme::set_default_font(Ref<Font>());
		theme->connect("changed", counter, "on_changed");
	}
	void TearDown() override {
		// Disconnect before the delete: the theme member is destroyed only after TearDown and must
		// not keep a connection to a freed counter.
		theme->disconnect("changed", counter, "on_changed");
		memdelete(counter);
		Theme::set_default_icon(saved_icon);
		Theme::set_default_style(saved_style);
		Theme::set_default_font(saved_font);
	}
	// The changes counted since the last call.
	int changes() {
		// Reading resets the count, so each check covers just the steps since the previous call. A
		// bare changes() throws away the signals of the set-up steps.
		const int n = counter->count;
		counter->count = 0;
		return n;
	}
};

// Keeps the list's own order, so comparing the result checks order as well as content.
std::vector<std::string> theme_names(const List<StringName> &p_list) {
	std::vector<std::string> out;
	for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(String(E->get()).utf8().get_data());
	}
	return out;
}

TEST_F(ThemeTest, EmptyThemeAnswersTheFallbacks) {
	// Colours and constants have no process-wide fallback here: a missing colour is opaque black
	// and a missing constant is 0.
	EXPECT_EQ(theme->get_color("font_color", "Label"), Color(0, 0, 0, 1));
	EXPECT_EQ(theme->get_constant("separation", "HBox"), 0);
	EXPECT_TRUE(theme->get_icon("x", "T").is_null());
	EXPECT_TRUE(theme->get_stylebox("x", "T").is_null());
	EXPECT_TRUE(theme->get_font("x", "T").is_null());
	EXPECT_TRUE(theme->get_shader("x", "T").is_null());
	EXPECT_FALSE(theme->has_color("x", "T") || theme->has_constant("x", "T") || theme->has_icon("x", "T") || theme->has_stylebox("x", "T") || theme->has_font("x", "T") || theme->has_shader("x", "T"));

	// Process-wide fallbacks answer missing items, never properties.
	Ref<ImageTexture> icon = memnew(ImageTexture);
	Ref<StyleBoxEmpty> style = memnew(StyleBoxEmpty);
	Ref<BitmapFont> process_font = memnew(BitmapFont);
	Ref<BitmapFont> theme_font = memnew(BitmapFont);
	Theme::set_default_icon(icon);
	Theme::set_default_style(style);
	Theme::set_default_font(process_font);
	EXPECT_EQ(theme->get_icon("x", "T"), icon);
	EXPECT_EQ(theme->get_stylebox("x", "T"), style);
	EXPECT_EQ(theme->get_font("x", "T"), process_font);
	// The theme's own default font comes before the process-wide one, so the same missing font now
	// gives theme_font.
	theme->set_default_theme_font(theme_font);
	EXPECT_EQ(theme->get_font("x", "T"), theme_font);
	bool valid = false;
	// The read counts as valid though T has no icon x: it gives an object Variant holding null,
	// not the icon installed above.
	const Variant v = theme->get("T/icons/x", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_TRUE(Ref<Texture>(v).is_null());

	// An empty entry is an entry: listed and clearable, but not "had".
	theme->set_icon("blank", "T", Ref<Texture>());
	EXPECT_FALSE(theme->has_icon("blank", "T"));
	// A null entry does not stop the fallback: the look-up passes over it and gives the
	// process-wide icon.
	EXPECT_EQ(theme->get_icon("blank", "T"), icon);
	List<StringName> list;
	theme->get_icon_list("T", &list);
	EXPECT_EQ(theme_names(list), std::vector<std::string>{ "blank" });
	EXPECT_NO_REPORT(theme->clear_icon("blank", "T"));
}

TEST_F(ThemeTest, SetsAndClearsAnnounceAsEachKindDoes) {
	Ref<ImageTexture> a = memnew(ImageTexture);
	Ref<ImageTexture> b = memnew(ImageTexture);
	Ref<StyleBoxEmpty> s1 = memnew(StyleBoxEmpty);
	Ref<StyleBoxEmpty> s2 = memnew(StyleBoxEmpty);
	Ref<Shader> shader = memnew(Shader);
	Ref<BitmapFont> f1 = memnew(BitmapFont);
	Ref<BitmapFont> f2 = memnew(BitmapFont);

	// The actions capture the test's locals by reference, so they must run while those are in
	// scope. The changes field is the exact number of signals expected from that one action.
	struct Step {
		const char *what;
		std::function<void()> action;
		int changes;
	};
	// The steps share one theme and build on each other, so their order matters: "icon replaced"
	// needs the entry "new icon" made. A new key gives 1 signal and a replaced value 0, except
	// that a style box gives 1 on every set, even for the same object. Clearing the whole theme
	// gives 1, however many items it drops.
	const std::vector<Step> steps = {
		{ "new icon", [&] { theme->set_icon("i", "T", a); }, 1 },
		{ "icon replaced", [&] { theme->set_icon("i", "T", b); }, 0 },
		{ "new style", [&] { theme->set_stylebox("s", "T", s1); }, 1 },
		{ "style replaced", [&] { theme->set_stylebox("s", "T", s2); }, 1 },
		{ "style set again", [&] { theme->set_stylebox("s", "T", s2); }, 1 },
		{ "new font", [&] { theme->set_font("f", "T", f1); }, 1 },
		{ "font replaced", [&] { theme->set_font("f", "T", f2); }, 0 },
		{ "new shader", [&] { theme->set_shader("sh", "T", shader); }, 1 },
		{ "shader replaced", [&] { theme->set_shader("sh", "T", Ref<Shader>()); }, 0 },
		{ "new colour", [&] { theme->set_color("c", "T", Color(1, 0, 0)); }, 1 },
		{ "colour replaced", [&] { theme->set_color("c", "T", Color(0, 1, 0)); }, 0 },
		{ "new constant", [&] { theme->set_constant("k", "T", 3); }, 1 },
		{ "constant replaced", [&] { theme->set_constant("k", "T", 4); }, 0 },
		{ "default font set", [&] { theme->set_default_theme_font(f1); }, 1 },
		{ "same default font", [&] { theme->set_default_theme_font(f1); }, 0 },
		{ "colour cleared", [&] { theme->clear_color("c", "T"); }, 1 },
		{ "whole theme cleared", [&] { theme->clear(); }, 1 },
	};
	for (const Step &step : steps) {
		step.action();
		EXPECT_EQ(changes(), step.changes) << step.what;
	}
	EXPECT_EQ(theme->get_default_theme_font(), f1) << "clear keeps the theme's default font";
	// f1 lost its place as item "f" to f2, so the theme now holds it just as its default font. One
	// signal shows that clear() left that connection in place.
	f1->emit_changed();
	EXPECT_EQ(changes(), 1) << "and its relay";
}

TEST_F(ThemeTest, ClearsOfMissingItemsAreReportedAndChangeNothing) {
	EXPECT_REPORT(theme->clear_color("c", "T"), "Condition ' !color_map.has(p_type) ' is true.");
	// Gives T a colour entry, so the next clear passes the type check and fails on the name
	// instead.
	theme->set_color("other", "T", Color());
	changes();
	EXPECT_REPORT(theme->clear_color("c", "T"), "Condition ' !color_map[p_type].has(p_name) ' is true.");
	// Each kind has its own map: T is known to the colours by now, yet the icons still report the
	// type as missing.
	EXPECT_REPORT(theme->clear_icon("c", "T"), "Condition ' !icon_map.has(p_type) ' is true.");
	EXPECT_REPORT(theme->clear_stylebox("c", "T"), "Condition ' !style_map.has(p_type) ' is true.");
	EXPECT_REPORT(theme->clear_font("c", "T"), "Condition ' !font_map.has(p_type) ' is true.");
	EXPECT_REPORT(theme->clear_shader("c", "T"), "Condition ' !shader_map.has(p_type) ' is true.");
	EXPECT_REPORT(theme->clear_constant("c", "T"), "Condition ' !constant_map.has(p_type) ' is true.");
	EXPECT_EQ(changes(), 0);
}

TEST_F(ThemeTest, HeldItemsRelayTheirChangesOnceWhileHeld) {
	Ref<ImageTexture> shared = memnew(ImageTexture);
	theme->set_icon("one", "T", shared);
	theme->set_icon("two", "U", shared);
	changes();
	// One object under two names and two types still gives a single "changed", so the theme
	// connects to an object once, not once per entry.
	shared->emit_changed();
	EXPECT_EQ(changes(), 1);
	theme->clear_icon("one", "T");
	// The clear has announced itself; dropping that signal leaves only what the relay adds.
	changes();
	shared->emit_changed();
	EXPECT_EQ(changes(), 1) << "still held under one name";
	theme->clear_icon("two", "U");
	changes();
	shared->emit_changed();
	EXPECT_EQ(changes(), 0);

	// Setting the same object again stays connected once.
	Ref<StyleBoxEmpty> style = memnew(StyleBoxEmpty);
	theme->set_stylebox("panel", "T", style);
	// Replacing an object by itself must neither drop the connection, which would give 0 below,
	// nor double it, which would give 2.
	theme->set_stylebox("panel", "T", style);
	changes();
	style->emit_changed();
	EXPECT_EQ(changes(), 1);
	theme->clear();
	changes();
	style->emit_changed();
	EXPECT_EQ(changes(), 0);

	// Types stay known after their last item goes.
	theme->set_stylebox("panel", "Panel", style);
	// The list below holds Panel but not T, whose style box went with clear(). Clearing one item
	// keeps its type, while clearing the theme forgets its types.
	theme->clear_stylebox("panel", "Panel");
	List<StringName> types;
	theme->get_stylebox_types(&types);
	EXPECT_EQ(theme_names(types), std::vector<std::string>{ "Panel" });
	// Emptied before reuse, so that each comparison sees the names from one call alone.
	types.clear();
	theme->get_type_list(&types);
	EXPECT_EQ(theme_names(types), std::vector<std::string>{ "Panel" });
	theme->set_shader("only", "ShaderType", memnew(Shader));
	types.clear();
	theme->get_type_list(&types);
	EXPECT_EQ(theme_names(types), std::vector<std::string>{ "Panel" }) << "shaders name no type";
	// The bound method takes an argument, but its value makes no difference to the answer.
	EXPECT_EQ(theme->call("get_type_list", "anything"), theme->call("get_type_list", ""));
}

TEST_F(ThemeTest, PropertyFormListsSortedItemsAndReadsThemBack) {
	Ref<ImageTexture> icon = memnew(ImageTexture);
	Ref<StyleBoxEmpty> style = memnew(StyleBoxEmpty);
	Ref<BitmapFont> font = memnew(BitmapFont);
	theme->set_stylebox("panel", "Button", style);
	theme->set_icon("checked", "Button", icon);
	theme->set_font("font", "Button", font);
	theme->set_constant("hseparation", "Button", 2);
	theme->set_color("font_color", "Button", Color(1, 0, 0));
	// Sorting goes by character code, so "Upper" comes before "font_color" although u follows f in
	// the alphabet.
	theme->set_color("Upper", "Button", Color(0, 0, 1));
	theme->set_icon("empty", "Button", Ref<Texture>());
	theme->set_shader("sh", "Button", memnew(Shader));

	List<PropertyInfo> props;
	theme->get_property_list(&props);
	std::vector<std::string> listed;
	// Properties listed before the "Theme" category entry are not the theme's items, so collecting
	// starts after it.
	bool after_category = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "Theme" && E->get().usage == PROPERTY_USAGE_CATEGORY) {
			after_category = true;
			continue;
		}
		if (after_category && E->get().name != "script") {
			listed.push_back(E->get().name.utf8().get_data());
			if (E->get().name.find("/icons/") != -1) {
				EXPECT_EQ(E->get().usage, 16391u);
				EXPECT_EQ(E->get().hint_string, "Texture");
			}
		}
	}
	// The default font comes first, then the paths in order of type, kind and name. The null icon
	// is listed, the shader is not.
	EXPECT_EQ(listed, (std::vector<std::string>{ "default_font", "Button/colors/Upper", "Button/colors/font_color", "Button/constants/hseparation", "Button/fonts/font", "Button/icons/checked", "Button/icons/empty", "Button/styles/panel" }));

	// Stored and read back through the property hooks alone.
	Ref<Theme> copy = memnew(Theme);
	for (const std::string &name : listed) {
		copy->set(String(name.c_str()), theme->get(String(name.c_str())));
	}
	EXPECT_EQ(copy->get_stylebox("panel", "Button"), style);
	EXPECT_EQ(copy->get_icon("checked", "Button"), icon);
	EXPECT_EQ(copy->get_color("font_color", "Button"), Color(1, 0, 0));
	EXPECT_EQ(copy->get_constant("hseparation", "Button"), 2);
	List<StringName> icons;
	copy->get_icon_list("Button", &icons);
	EXPECT_EQ(icons.size(), 2) << "the empty entry comes back too";
	EXPECT_FALSE(copy->has_shader("sh", "Button")) << "shaders are not stored";

	// Names the theme does not handle, and extra segments.
	struct Case {
		const char *name;
		bool handled;
	};
	// A path needs a type, a known kind and a name. Segments after the third are ignored, so
	// "T/constants/k/extra" stores 7 under k.
	const Case cases[] = { { "plain", false }, { "T/shaders/x", false }, { "T/bogus/x", false }, { "T/constants/k/extra", true } };
	for (const Case &c : cases) {
		bool set_valid = false;
		bool get_valid = false;
		theme->set(c.name, 7, &set_valid);
		theme->get(c.name, &get_valid);
		EXPECT_EQ(set_valid, c.handled) << c.name;
		EXPECT_EQ(get_valid, c.handled) << c.name;
	}
	EXPECT_EQ(theme->get_constant("k", "T"), 7);
	// A value of the wrong kind makes an empty entry.
	theme->set("T/icons/wrong", 5);
	// 5 is no texture, so the entry holds null, and has_icon answers false for null entries.
	EXPECT_FALSE(theme->has_icon("wrong", "T"));
}

TEST_F(ThemeTest, CopyingMergesObjectsAndReplacesValues) {
	Ref<ImageTexture> shared = memnew(ImageTexture);
	Ref<ImageTexture> own = memnew(ImageTexture);
	Ref<BitmapFont> font = memnew(BitmapFont);
	Ref<Theme> source = memnew(Theme);
	source->set_icon("shared", "T", shared);
	source->set_color("c", "T", Color(1, 1, 1));
	theme->set_icon("own", "T", own);
	theme->set_color("mine", "T", Color(0, 1, 0));
	theme->set_constant("k", "T", 9);
	theme->set_default_theme_font(font);
	changes();

	// Icons are merged, so "own" stays beside "shared". Colours and constants are replaced as
	// whole maps: "mine" goes, and k goes because the source has no constants. The source has no
	// default font either, and the theme keeps its own.
	theme->copy_theme(source);
	EXPECT_EQ(changes(), 2) << "one new icon, one at the end";
	EXPECT_TRUE(theme->has_icon("own", "T"));
	EXPECT_EQ(theme->get_icon("shared", "T"), shared);
	EXPECT_TRUE(theme->has_color("c", "T"));
	EXPECT_FALSE(theme->has_color("mine", "T"));
	EXPECT_FALSE(theme->has_constant("k", "T"));
	EXPECT_EQ(theme->get_default_theme_font(), font);

	ChangeCounter *source_counter = memnew(ChangeCounter);
	source->connect("changed", source_counter, "on_changed");
	// Both themes hold the icon and each has its own connection, so one change reaches both
	// counters.
	shared->emit_changed();
	EXPECT_EQ(changes(), 1);
	EXPECT_EQ(source_counter->count, 1);
	// The source lives until the end of the test, so it has to let go of the counter before the
	// counter is deleted.
	source->disconnect("changed", source_counter, "on_changed");
	memdelete(source_counter);

	// Onto itself: nothing changes, one "changed" per style box and one more.
	theme->set_stylebox("a", "T", memnew(StyleBoxEmpty));
	theme->set_stylebox("b", "T", memnew(StyleBoxEmpty));
	changes();
	theme->copy_theme(theme);
	// Two style boxes set again give 2, the closing signal 1. The icons are already present and
	// add nothing.
	EXPECT_EQ(changes(), 3);
	// The colour map has to survive being replaced by itself.
	EXPECT_TRUE(theme->has_color("c", "T"));

	EXPECT_REPORT(theme->copy_theme(Ref<Theme>()), "Parameter ' p_other.ptr() ' is null.");
}

} // namespace
