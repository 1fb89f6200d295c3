// Theme look-ups of controls: overrides, the owners' themes along the class
// chain, the default theme; owners kept current as themes are set and
// controls move; the override properties.

#include "scene/2d/canvas_test_util.h"

#include "core/project_run_warnings.h"
#include "scene/2d/node_2d.h"
#include "scene/gui/control.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "support/freed_memory_poison_scope.h"

#include <cstring>
#include <map>

using namespace tandu_test;

namespace control_theme_test {

// Traces its theme notifications and minimum-size changes. Armed with a
// victim, its next theme notification frees it, as a script's might.
class ThemedControl : public Control {
	TDCLASS(ThemedControl, Control);

public:
	int minimum_changes = 0;
	ObjectID frees_on_theme = 0;

	void _notification(int p_what) {
		if (p_what == NOTIFICATION_THEME_CHANGED) {
			trace().push_back(utf8(String(get_name())) + ":theme");
			if (Object *victim = ObjectDB::get_instance(frees_on_theme)) {
				frees_on_theme = 0;
				memdelete(victim);
			}
		}
	}
	void on_minimum() { minimum_changes++; }
	static void _bind_methods() { ClassDB::bind_method("on_minimum", &ThemedControl::on_minimum); }
};

class ControlThemeTest : public CanvasTreeTest {
protected:
	Ref<Theme> default_theme;
	Ref<Theme> previous_default;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ThemedControl>();
			registered = true;
		}
		previous_default = Theme::get_default();
		default_theme.instance();
		Theme::set_default(default_theme);
	}
	void TearDown() override {
		Theme::set_default(previous_default);
		default_theme.unref();
		CanvasTreeTest::TearDown();
	}

	ThemedControl *make(Node *p_parent, const char *p_name) {
		ThemedControl *c = memnew(ThemedControl);
		c->set_name(p_name);
		p_parent->add_child(c);
		return c;
	}
	static Ref<Theme> theme_with(const char *p_type, const char *p_name, const Color &p_color) {
		Ref<Theme> t;
		t.instance();
		t->set_color(p_name, p_type, p_color);
		return t;
	}
};

TEST_F(ControlThemeTest, LookUpsFollowOverridesOwnersClassesAndTheDefault) {
	const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
	// Grandparent A and parent B own themes; C looks up.
	ThemedControl *a = make(root(), "A");
	ThemedControl *b = make(a, "B");
	ThemedControl *c = make(b, "C");
	Ref<Theme> theme_a = theme_with("ThemedControl", "only_a", red);
	theme_a->set_color("both", "ThemedControl", red);
	theme_a->set_constant("gap", "ThemedControl", 7);
	Ref<Theme> theme_b = theme_with("Control", "both", green);
	a->set_theme(theme_a);
	b->set_theme(theme_b);
	default_theme->set_color("from_default", "ThemedControl", blue);
	default_theme->set_color("default_base", "Control", blue);
	c->add_color_override("overridden", white);

	struct Case {
		const char *name;
		const char *type;
		Color expected;
	};
	const Case cases[] = {
		{ "overridden", "", white },
		// A type given skips the overrides.
		{ "overridden", "ThemedControl", Color(0, 0, 0, 1) },
		{ "only_a", "", red },
		// B's theme under the parent class wins over A's exact class.
		{ "both", "", green },
		{ "from_default", "", blue },
		// The default theme is asked for the type alone.
		{ "default_base", "", Color(0, 0, 0, 1) },
		{ "default_base", "Control", blue },
		{ "nowhere", "", Color(0, 0, 0, 1) },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(c->get_color(k.name, k.type), k.expected) << k.name << " " << k.type;
		EXPECT_EQ(c->call("get_color", String(k.name), String(k.type)), Variant(k.expected)) << k.name;
	}
	EXPECT_EQ(c->get_color("overridden", StringName()), white);
	EXPECT_EQ(c->get_constant("gap"), 7);
	EXPECT_EQ(c->get_constant("nowhere"), 0);
	EXPECT_TRUE(c->has_color("overridden"));
	EXPECT_FALSE(c->has_color("overridden", "ThemedControl"));
	EXPECT_TRUE(c->has_color("both"));
	EXPECT_FALSE(c->has_color("default_base"));
	EXPECT_TRUE(c->has_color_override("overridden"));
	EXPECT_EQ(c->get_theme_owner(), b);

	// A font missing from every map but with an owner's own default font.
	Ref<BitmapFont> font;
	font.instance();
	theme_b->set_default_theme_font(font);
	EXPECT_EQ(c->get_font("any"), Ref<Font>(font));
	EXPECT_FALSE(c->has_font("any"));

	// A style box filed in the default theme under a parent class only.
	Ref<StyleBoxEmpty> box;
	box.instance();
	default_theme->set_stylebox("panel", "Control", box);
	EXPECT_EQ(c->get_stylebox("panel"), Ref<StyleBox>(box));
	EXPECT_FALSE(c->has_stylebox("panel"));
}

TEST_F(ControlThemeTest, OwnersReachThroughCanvasItemsButNotPlainNodes) {
	ThemedControl *top = make(root(), "Top");
	Node2D *item = memnew(Node2D);
	top->add_child(item);
	ThemedControl *under_item = make(item, "UnderItem");
	Node *plain = memnew(Node);
	top->add_child(plain);
	ThemedControl *under_plain = make(plain, "UnderPlain");
	ThemedControl *own = make(top, "Own");
	ThemedControl *below_own = make(own, "BelowOwn");
	own->set_theme(theme_with("ThemedControl", "x", Color(0, 1, 0)));

	trace().clear();
	top->set_theme(theme_with("ThemedControl", "x", Color(1, 0, 0)));
	EXPECT_EQ(under_item->get_color("x"), Color(1, 0, 0));
	EXPECT_EQ(under_plain->get_color("x"), Color(0, 0, 0, 1));
	EXPECT_EQ(below_own->get_color("x"), Color(0, 1, 0));
	// Post-order, and only the controls served.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "UnderItem:theme", "Top:theme" }));

	// The same theme again: nothing. Cleared: the subtree goes back to the
	// parent's owner (none), children first.
	trace().clear();
	top->set_theme(top->get_theme());
	EXPECT_TRUE(trace().empty());
	top->set_theme(Ref<Theme>());
	EXPECT_EQ(trace(), (std::vector<std::string>{ "UnderItem:theme", "Top:theme" }));
	EXPECT_EQ(under_item->get_theme_owner(), nullptr);

	// A theme's own change (a new item) reaches every control it serves.
	Ref<Theme> t = theme_with("ThemedControl", "x", Color(1, 0, 0));
	top->set_theme(t);
	trace().clear();
	t->set_color("y", "ThemedControl", Color(0, 0, 1));
	EXPECT_EQ(trace(), (std::vector<std::string>{ "UnderItem:theme", "Top:theme" }));
	EXPECT_EQ(under_item->get_color("y"), Color(0, 0, 1));
}

TEST_F(ControlThemeTest, AnOwnerFreedOrLeftBehindIsNoLongerReached) {
	ThemedControl *owner = make(root(), "Owner");
	owner->set_theme(theme_with("ThemedControl", "x", Color(1, 0, 0)));
	default_theme->set_color("x", "ThemedControl", Color(0, 0, 1));
	ThemedControl *child = make(owner, "Child");
	Node2D *item = memnew(Node2D);
	child->add_child(item);
	ThemedControl *grandchild = make(item, "Grandchild");
	EXPECT_EQ(grandchild->get_color("x"), Color(1, 0, 0));

	// The branch below the 2D node leaves; its owner is freed.
	child->remove_child(item);
	EXPECT_EQ(grandchild->get_theme_owner(), nullptr);
	memdelete(owner);
	EXPECT_EQ(grandchild->get_color("x"), Color(0, 0, 1));
	// Put back under a control without an owner, it stays without.
	ThemedControl *bare = make(root(), "Bare");
	bare->add_child(item);
	EXPECT_EQ(grandchild->get_theme_owner(), nullptr);
	EXPECT_EQ(grandchild->get_color("x"), Color(0, 0, 1));
}

TEST_F(ControlThemeTest, AnOwnerLeftBehindOutsideTheTreeIsNotReached) {
	// Built and taken apart outside the tree: the branch below the 2D node
	// keeps its owner link when it leaves, but a look-up no longer reaches
	// the owner, neither while it lives nor once it is freed.
	const Color red(1, 0, 0), blue(0, 0, 1);
	default_theme->set_color("x", "ThemedControl", blue);
	ThemedControl *owner = memnew(ThemedControl);
	Node2D *item = memnew(Node2D);
	ThemedControl *below = memnew(ThemedControl);
	item->add_child(below);
	owner->add_child(item);
	Ref<Theme> t = theme_with("ThemedControl", "x", red);
	t->set_color("owners_only", "ThemedControl", red);
	owner->set_theme(t);
	ASSERT_EQ(below->get_theme_owner(), owner);
	EXPECT_EQ(below->get_color("x"), red);
	EXPECT_TRUE(below->has_color("owners_only"));

	owner->remove_child(item);
	EXPECT_EQ(below->get_color("x"), blue);
	EXPECT_FALSE(below->has_color("owners_only"));
	memdelete(owner);
	EXPECT_EQ(below->get_color("x"), blue);
	memdelete(item);
}

TEST_F(ControlThemeTest, OverridesNotifyAndResourceChangesMarkTheMinimumSize) {
	ThemedControl *c = make(root(), "C");
	c->connect("minimum_size_changed", c, "on_minimum");
	MessageQueue::get_singleton()->flush();
	Ref<StyleBoxFlat> box;
	box.instance();

	trace().clear();
	c->add_color_override("font_color", Color(1, 1, 1));
	c->add_constant_override("gap", 3);
	c->add_style_override("panel", box);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:theme", "C:theme", "C:theme" }));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(c->minimum_changes, 0);

	// A change inside the held box: notified and the minimum size marked.
	// (The minimum stays (0, 0), so no signal; the cache is what is marked.)
	trace().clear();
	c->get_combined_minimum_size();
	box->set_bg_color(Color(0, 1, 0));
	EXPECT_EQ(trace(), std::vector<std::string>{ "C:theme" });

	// The property form: refused objects, removal, read back.
	EXPECT_REPORT(c->set("custom_icons/x", box), "Condition ' p_icon.is_null() ' is true.");
	EXPECT_FALSE(c->has_icon_override("x"));
	EXPECT_EQ(c->get("custom_styles/panel"), Variant(box));
	EXPECT_EQ(c->get("custom_colors/font_color"), Variant(Color(1, 1, 1)));
	EXPECT_EQ(c->get("custom_constants/none"), Variant());
	trace().clear();
	c->set("custom_styles/panel", Variant());
	c->set("custom_constants/never_set", Variant());
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:theme", "C:theme" }));
	EXPECT_FALSE(c->has_stylebox_override("panel"));
	// The box is no longer followed.
	trace().clear();
	box->set_bg_color(Color(1, 0, 0));
	EXPECT_TRUE(trace().empty());
	EXPECT_REPORT(c->add_font_override("f", Ref<Font>()), "Condition ' p_font.is_null() ' is true.");

	// Only names the default theme lists for the class are stored.
	default_theme->set_constant("gap", "ThemedControl", 1);
	default_theme->set_constant("other", "ThemedControl", 1);
	List<PropertyInfo> list;
	c->get_property_list(&list);
	std::map<std::string, uint32_t> usage;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		usage[utf8(E->get().name)] = E->get().usage;
	}
	EXPECT_EQ(usage["custom_constants/gap"], 51u);
	EXPECT_EQ(usage["custom_constants/other"], 18u);
	EXPECT_EQ(usage.count("custom_colors/font_color"), 0u);
}

// A theme notification may free the control whose change sent it, or one
// above it: the change goes on to the end of the notices it had started and
// the control goes once it is over; nothing freed is read.
TEST_F(ControlThemeTest, AThemeNoticeMayFreeTheControlItWasSentFor) {
	FreedMemoryPoisonScope poison;
	struct Row {
		const char *name;
		const char *freer;
		const char *victim;
		bool set_theme; // else an override
		std::vector<std::string> trace;
		bool top_goes; // the child goes in every row
	};
	const Row rows[] = {
		{ "an override's notice frees its control", "Top", "Top", false, { "Top:theme" }, true },
		{ "a theme's notice frees the control it was set on", "Top", "Top", true, { "Child:theme", "Top:theme" }, true },
		{ "a theme's notice frees the control above", "Child", "Top", true, { "Child:theme", "Top:theme" }, true },
		{ "a theme's notice frees the control below", "Child", "Child", true, { "Child:theme", "Top:theme" }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::map<std::string, ThemedControl *> controls;
		controls["Top"] = make(root(), "Top");
		controls["Child"] = make(controls["Top"], "Child");
		const ObjectID top = controls["Top"]->get_instance_id();
		const ObjectID child = controls["Child"]->get_instance_id();
		controls[row.freer]->frees_on_theme = controls[row.victim]->get_instance_id();
		trace().clear();
		if (row.set_theme) {
			controls["Top"]->set_theme(theme_with("ThemedControl", "x", Color(1, 0, 0)));
		} else {
			controls["Top"]->add_color_override("x", Color(0, 1, 0));
		}
		EXPECT_EQ(trace(), row.trace);
		EXPECT_EQ(ObjectDB::get_instance(top) == nullptr, row.top_goes);
		EXPECT_EQ(ObjectDB::get_instance(child), nullptr);
		if (Object *left = ObjectDB::get_instance(top)) {
			memdelete(left);
		}
	}
}

// Theme item names given through the script-facing forms are checked: one
// that no item of its kind for the control's class chain (or the type
// asked), in its owners' themes or the default theme, has is told once, with
// the near name among the class's items; known names, the control's own
// overrides and an owner theme's items are not, nor the engine's own asks.
TEST_F(ControlThemeTest, ItemNamesNoThemeKnowsAreToldOncePerName) {
	ProjectRunWarnings::set_enabled(true);
	default_theme->set_color("font_color", "ThemedControl", Color(1, 1, 1));
	default_theme->set_constant("line_spacing", "Control", 3);
	ThemedControl *c = make(root(), "Title");
	c->set_theme(theme_with("ThemedControl", "glow", Color(0, 1, 0)));
	const std::string shown = "ThemedControl \"/root/Title\"";
	struct Row {
		const char *method;
		const char *name;
		Variant value; // Nil for a get.
		std::vector<std::string> reports;
	};
	const Row rows[] = {
		{ "add_color_override", "font_colour", Color(1, 0, 0), { shown + " overrides the color \"font_colour\", which neither ThemedControl nor its theme has; nothing reads the override. (did you mean \"font_color\"?)" } },
		{ "add_color_override", "font_colour", Color(0, 0, 1), {} },
		{ "get_color", "fnt_color", Variant(), { shown + " asks for the color \"fnt_color\", which neither ThemedControl nor its theme has; it gets the fallback. (did you mean \"font_color\"?)" } },
		{ "get_color", "fnt_color", Variant(), {} },
		{ "get_color", "font_color", Variant(), {} },
		{ "get_color", "glow", Variant(), {} },
		{ "get_constant", "line_spacing", Variant(), {} },
		{ "get_constant", "line_spasing", Variant(), { shown + " asks for the constant \"line_spasing\", which neither ThemedControl nor its theme has; it gets the fallback. (did you mean \"line_spacing\"?)" } },
		// A name near none of the class's items is the game's own.
		{ "add_constant_override", "margin", 4, {} },
		{ "get_constant", "margin", Variant(), {} },
		{ "get_constant", "padding", Variant(), { shown + " asks for the constant \"padding\", which neither ThemedControl nor its theme has; it gets the fallback." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.method) + " " + row.name);
		ReportCapture capture;
		if (row.value.get_type() == Variant::NIL) {
			c->call(row.method, StringName(row.name));
		} else {
			c->call(row.method, StringName(row.name), row.value);
		}
		EXPECT_EQ(capture.messages(), row.reports);
	}
	// The engine's own look-ups say nothing.
	EXPECT_NO_REPORT(c->get_color("never_asked_by_a_script"));
	ProjectRunWarnings::set_enabled(false);
}

// The items the engine's controls draw with are known whether or not the
// default theme has a value for them (here it has only Label's font
// colour): a button's icon, an option button's arrow tint, a text edit's
// search colours, for the class that reads them and those made from it. A
// game's own override name is its own, and reads back; misspellings of the
// items still get their near name, from a script or from the override
// properties a scene file sets.
TEST_F(ControlThemeTest, ItemsAClassReadsAndAGamesOwnNamesAreNotTold) {
	ProjectRunWarnings::set_enabled(true);
	default_theme->set_color("font_color", "Label", Color(1, 1, 1));
	Ref<ImageTexture> icon;
	icon.instance();
	Ref<StyleBoxEmpty> box;
	box.instance();
	std::map<std::string, Control *> controls;
	for (const char *type : { "Button", "CheckBox", "ToolButton", "OptionButton", "TextEdit", "Label" }) {
		Control *made = Object::cast_to<Control>(ClassDB::instance(type));
		ASSERT_NE(made, nullptr) << type;
		made->set_name(type);
		root()->add_child(made);
		controls[type] = made;
	}
	struct Row {
		const char *type;
		const char *method; // a property set when it holds a '/'
		const char *name;
		Variant value; // Nil for a get.
		std::vector<std::string> reports;
	};
	const Row rows[] = {
		{ "Button", "add_icon_override", "icon", icon, {} },
		{ "ToolButton", "add_stylebox_override", "hover_pressed", box, {} },
		{ "OptionButton", "add_constant_override", "modulate_arrow", 1, {} },
		{ "TextEdit", "add_color_override", "search_result_color", Color(1, 1, 0), {} },
		{ "CheckBox", "get_icon", "icon", Variant(), {} },
		{ "TextEdit", "get_color", "keyword_color", Variant(), {} },
		{ "TextEdit", "custom_colors/search_result_border_color", "", Color(1, 1, 0), {} },
		{ "Label", "add_color_override", "my_highlight", Color(0, 1, 1), {} },
		{ "Label", "get_color", "my_highlight", Variant(), {} },
		{ "Label", "custom_colors/my_shade", "", Color(0, 0, 1), {} },
		{ "Label", "add_color_override", "font_colour", Color(1, 0, 0), { "Label \"/root/Label\" overrides the color \"font_colour\", which neither Label nor its theme has; nothing reads the override. (did you mean \"font_color\"?)" } },
		{ "Button", "add_icon_override", "icn", icon, { "Button \"/root/Button\" overrides the icon \"icn\", which neither Button nor its theme has; nothing reads the override. (did you mean \"icon\"?)" } },
		{ "TextEdit", "get_color", "keyword_colour", Variant(), { "TextEdit \"/root/TextEdit\" asks for the color \"keyword_colour\", which neither TextEdit nor its theme has; it gets the fallback. (did you mean \"keyword_color\"?)" } },
		{ "OptionButton", "custom_constants/modulate_arow", "", 1, { "OptionButton \"/root/OptionButton\" overrides the constant \"modulate_arow\", which neither OptionButton nor its theme has; nothing reads the override. (did you mean \"modulate_arrow\"?)" } },
		{ "Label", "get_color", "unheard_of", Variant(), { "Label \"/root/Label\" asks for the color \"unheard_of\", which neither Label nor its theme has; it gets the fallback." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + " " + row.method + " " + row.name);
		Control *c = controls[row.type];
		ReportCapture capture;
		if (strchr(row.method, '/')) {
			c->set(row.method, row.value);
			EXPECT_EQ(c->get(row.method), row.value);
		} else if (row.value.get_type() == Variant::NIL) {
			c->call(row.method, StringName(row.name));
		} else {
			c->call(row.method, StringName(row.name), row.value);
		}
		EXPECT_EQ(capture.messages(), row.reports);
	}
	// An override the game named reads back as it was given.
	EXPECT_EQ(controls["Label"]->get_color("my_highlight"), Color(0, 1, 1));
	ProjectRunWarnings::set_enabled(false);
}

} // namespace control_theme_test
