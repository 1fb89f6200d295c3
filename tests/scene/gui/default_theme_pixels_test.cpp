// Controls drawn with the default theme through the GLES2 back end into the
// test context's window, at scales 1 and 2, against goldens in
// tests/data/golden/gui/ (every channel within 2/255, see
// support/gl_test_context.h): a panel, a panel container around a control,
// both separators, a label, and a line in the built-in font with the label's
// colour. Any GL error fails the test.

#include "core/image.h"
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/label.h"
#include "scene/gui/link_button.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/box_container.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/texture_progress.h"
#include "scene/resources/texture.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/separator.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include "drivers/png/image_loader_png.h"
#include "scene/gui/gui_gl_test_util.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

// Draws "Hello" in the label's font and colour of the theme it finds.
class ThemeTextLine : public Control {
	TDCLASS(ThemeTextLine, Control);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_DRAW) {
			Ref<Font> font = get_font("font", "Label");
			draw_string(font, Point2(0, font->get_ascent()), "Hello", get_color("font_color", "Label"));
		}
	}
};

class DefaultThemePixelTest : public GuiGLTest {
protected:
	ImageLoaderPNG png; // The pictures' decoder, in place at start-up.
	// The defaults the scene classes installed, put back at the end.
	Ref<Theme> saved_theme;
	Ref<Texture> saved_icon;
	Ref<StyleBox> saved_style;
	Ref<Font> saved_font;

	// A blue grey, so the dark lines and borders show.
	Color clear_color() const override { return Color(0.3, 0.35, 0.45); }

	// The themes built here live on this test's server.
	void release_server_objects() override {
		Theme::set_default(saved_theme);
		Theme::set_default_icon(saved_icon);
		Theme::set_default_style(saved_style);
		Theme::set_default_font(saved_font);
	}

	void SetUp() override {
		GuiGLTest::SetUp();
		saved_theme = Theme::get_default();
		saved_icon = Theme::get_default_icon();
		saved_style = Theme::get_default_style();
		saved_font = Theme::get_process_default_font();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ThemeTextLine>();
			registered = true;
		}
	}

	template <class T>
	T *add(const Point2 &p_position, const Size2 &p_size) {
		T *control = memnew(T);
		control->set_position(p_position);
		control->set_size(p_size);
		tree->get_root()->add_child(control);
		return control;
	}
};

TEST_F(DefaultThemePixelTest, PanelsSeparatorsAndTextMatchTheirGoldens) {
	for (bool hidpi : { false, true }) {
		SCOPED_TRACE(hidpi ? "hidpi" : "lodpi");
		make_default_theme(hidpi, Ref<Font>());
		const int s = hidpi ? 2 : 1;
		Panel *panel = add<Panel>(Point2(4, 4), Size2(72, 40));
		PanelContainer *container = add<PanelContainer>(Point2(84, 4), Size2(10, 10));
		Control *content = memnew(Control);
		content->set_custom_minimum_size(Size2(40, 20));
		container->add_child(content);
		HSeparator *hsep = add<HSeparator>(Point2(4, 50), Size2(72, 8));
		VSeparator *vsep = add<VSeparator>(Point2(140, 50), Size2(8, 60));
		ThemeTextLine *text = add<ThemeTextLine>(Point2(4, 64), Size2(120, 30));
		Label *label = add<Label>(Point2(4, 96), Size2(100, 20));
		label->set_text("Hello");

		const Pixels &window = frame();
		EXPECT_TRUE(GLTestContext::take_errors().empty());
		EXPECT_TRUE(matches_golden("gui", hidpi ? "default_theme_scale_2" : "default_theme_scale_1", window));
		// The container wraps its content in the panel's content margins.
		EXPECT_EQ(container->get_size(), Size2(40 + 14 * s, 20 + 14 * s));
		EXPECT_EQ(hsep->get_combined_minimum_size().y, 4 * s);

		for (Node *n : { (Node *)panel, (Node *)container, (Node *)hsep, (Node *)vsep, (Node *)text, (Node *)label }) {
			memdelete(n);
		}
		MessageQueue::get_singleton()->flush();
	}
}

// Labels in the default theme: each alignment of a wrapped paragraph, the
// vertical placements, a shadow drawn as an outline, upper case, a clip and
// a typewriter cut to visible characters.
TEST_F(DefaultThemePixelTest, LabelsMatchTheirGoldens) {
	make_default_theme(false, Ref<Font>());
	struct Placed {
		Label::Align align;
		Label::VAlign valign;
		Rect2 rect;
	};
	const Placed placed[] = {
		{ Label::ALIGN_LEFT, Label::VALIGN_TOP, Rect2(2, 2, 76, 36) },
		{ Label::ALIGN_CENTER, Label::VALIGN_CENTER, Rect2(82, 2, 76, 36) },
		{ Label::ALIGN_RIGHT, Label::VALIGN_BOTTOM, Rect2(2, 42, 76, 36) },
		{ Label::ALIGN_FILL, Label::VALIGN_FILL, Rect2(82, 42, 76, 36) },
	};
	Vector<Node *> made;
	for (const Placed &p : placed) {
		Label *label = add<Label>(p.rect.position, p.rect.size);
		label->set_autowrap(true);
		label->set_align(p.align);
		label->set_valign(p.valign);
		label->set_text("One two three four");
		made.push_back(label);
	}
	Label *outlined = add<Label>(Point2(2, 82), Size2(60, 16));
	outlined->set_text("Shadow up");
	outlined->set_uppercase(true);
	outlined->add_color_override("font_color_shadow", Color(0.9, 0.2, 0.1));
	outlined->add_constant_override("shadow_as_outline", 1);
	outlined->add_constant_override("shadow_offset_x", 1);
	outlined->add_constant_override("shadow_offset_y", 1);
	Label *typed = add<Label>(Point2(82, 82), Size2(76, 16));
	typed->set_text("Typewriter text");
	typed->set_visible_characters(6);
	Label *clipped = add<Label>(Point2(2, 100), Size2(40, 16));
	clipped->set_clip_text(true);
	clipped->set_text("Clipped at forty");
	made.push_back(outlined);
	made.push_back(typed);
	made.push_back(clipped);

	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "labels", window));
	EXPECT_EQ(clipped->get_size().x, 40);
	for (int i = 0; i < made.size(); i++) {
		memdelete(made[i]);
	}
	MessageQueue::get_singleton()->flush();
}

// Buttons in the default theme: a push button in each of its five draw
// modes (hover through a real pointer motion, hover-pressed through the
// focus), a tool button, check boxes and a radio box, check buttons on and
// off, and a link.
TEST_F(DefaultThemePixelTest, ButtonsMatchTheirGoldens) {
	make_default_theme(false, Ref<Font>());
	Vector<Node *> made;
	auto button = [&](const Point2 &p_at, bool p_toggled, bool p_disabled) {
		Button *b = add<Button>(p_at, Size2(50, 24));
		b->set_text("Ok");
		b->set_toggle_mode(p_toggled);
		b->set_pressed(p_toggled);
		b->set_disabled(p_disabled);
		made.push_back(b);
		return b;
	};
	button(Point2(2, 2), false, false);
	button(Point2(54, 2), true, false);
	Button *hovered = button(Point2(106, 2), false, false);
	button(Point2(2, 28), false, true);
	Button *focused = button(Point2(54, 28), true, false);
	ToolButton *tool = add<ToolButton>(Point2(106, 28), Size2(50, 24));
	tool->set_text("Tool");
	made.push_back(tool);

	Ref<ButtonGroup> group;
	group.instance();
	const struct {
		Point2 at;
		bool pressed, radio;
	} boxes[] = {
		{ Point2(2, 54), false, false },
		{ Point2(82, 54), true, false },
		{ Point2(2, 78), true, true },
	};
	for (const auto &c : boxes) {
		CheckBox *box = add<CheckBox>(c.at, Size2(76, 24));
		box->set_text(c.radio ? "Radio" : "Check");
		if (c.radio) {
			box->set_button_group(group);
		}
		box->set_pressed(c.pressed);
		made.push_back(box);
	}
	for (bool on : { true, false }) {
		CheckButton *check = add<CheckButton>(on ? Point2(2, 98) : Point2(82, 98), Size2(76, 20));
		check->set_pressed(on);
		made.push_back(check);
	}
	LinkButton *link = add<LinkButton>(Point2(86, 80), Size2(60, 16));
	link->set_text("A link");
	made.push_back(link);

	Ref<InputEventMouseMotion> motion;
	motion.instance();
	motion->set_position(hovered->get_position() + Point2(10, 10));
	motion->set_global_position(motion->get_position());
	tree->input_event(motion);
	focused->grab_focus();
	EXPECT_EQ(hovered->get_draw_mode(), BaseButton::DRAW_HOVER);
	EXPECT_EQ(focused->get_draw_mode(), BaseButton::DRAW_HOVER_PRESSED);

	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "buttons", window));
	for (int i = 0; i < made.size(); i++) {
		memdelete(made[i]);
	}
	MessageQueue::get_singleton()->flush();
}

// Textured progress in all nine fill modes (columns) at ratios 0, 0.37 and
// 1 (rows), a nine-patch stretched fill, and two progress bars of the
// default theme with their percentages.
TEST_F(DefaultThemePixelTest, ProgressBarsMatchTheirGoldens) {
	make_default_theme(false, Ref<Font>());
	const int side = 16;
	auto texture = [&](bool p_pattern) {
		Ref<Image> image;
		image.instance();
		image->create(side, side, false, Image::FORMAT_RGBA8);
		image->lock();
		for (int y = 0; y < side; y++) {
			for (int x = 0; x < side; x++) {
				image->set_pixel(x, y, p_pattern ? Color(x / 15.0f, y / 15.0f, 0.8f) : Color(0.1f, 0.1f, 0.1f));
			}
		}
		image->unlock();
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image, 0); // Sampled nearest.
		return t;
	};
	const Ref<ImageTexture> under = texture(false);
	const Ref<ImageTexture> fill = texture(true);
	Vector<Node *> made;
	const double ratios[] = { 0, 0.37, 1 };
	for (int row = 0; row < 3; row++) {
		for (int mode = 0; mode < 9; mode++) {
			TextureProgress *tp = add<TextureProgress>(Point2(2 + mode * 17, 2 + row * 17), Size2(side, side));
			tp->set_under_texture(under);
			tp->set_progress_texture(fill);
			tp->set_fill_mode(mode);
			tp->set_max(1);
			tp->set_step(0);
			tp->set_value(ratios[row]);
			made.push_back(tp);
		}
	}
	TextureProgress *stretched = add<TextureProgress>(Point2(2, 56), Size2(100, 12));
	stretched->set_under_texture(under);
	stretched->set_progress_texture(fill);
	stretched->set_nine_patch_stretch(true);
	stretched->set_stretch_margin(MARGIN_LEFT, 4);
	stretched->set_stretch_margin(MARGIN_RIGHT, 4);
	stretched->set_value(37);
	made.push_back(stretched);
	for (int i = 0; i < 2; i++) {
		ProgressBar *bar = add<ProgressBar>(Point2(2, 72 + i * 24), Size2(150, 20));
		bar->set_value(i ? 100 : 37);
		made.push_back(bar);
	}

	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "progress", window));
	for (int i = 0; i < made.size(); i++) {
		memdelete(made[i]);
	}
	MessageQueue::get_singleton()->flush();
}

// Sliders with ticks (on and off the borders) in both orientations, and
// scroll bars of both kinds with their grabbers part way.
TEST_F(DefaultThemePixelTest, SlidersAndScrollBarsMatchTheirGoldens) {
	make_default_theme(false, Ref<Font>());
	Vector<Node *> made;
	for (int i = 0; i < 2; i++) {
		HSlider *h = add<HSlider>(Point2(4, 4 + i * 24), Size2(120, 16));
		h->set_ticks(5);
		h->set_ticks_on_borders(i == 1);
		h->set_value(i ? 100 : 30);
		made.push_back(h);
	}
	VSlider *v = add<VSlider>(Point2(134, 4), Size2(16, 100));
	v->set_ticks(3);
	v->set_ticks_on_borders(true);
	v->set_value(60);
	made.push_back(v);
	HScrollBar *hs = add<HScrollBar>(Point2(4, 60), Size2(120, 12));
	hs->set_page(25);
	hs->set_value(40);
	made.push_back(hs);
	VScrollBar *vs = add<VScrollBar>(Point2(112, 76), Size2(12, 40));
	vs->set_page(50);
	vs->set_value(10);
	made.push_back(vs);

	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "sliders", window));
	for (int i = 0; i < made.size(); i++) {
		memdelete(made[i]);
	}
	MessageQueue::get_singleton()->flush();
}

} // namespace

// An open menu in the default theme: check and radio items, a labelled
// separator, a disabled item and a highlighted item whose submenu (with an
// accelerator) opens beside it. The 160 by 120 window is too small for
// both: the menu is pulled up inside it and the submenu, not fitting on the
// right, opens on the left and is pulled back to the right edge.
TEST_F(DefaultThemePixelTest, AnOpenMenuWithASubmenuMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	InputMap input_map; // Menus test events against the "ui_*" actions.
	input_map.load_default();
	Control *holder = add<Control>(Point2(), Size2(10, 10));
	PopupMenu *menu = memnew(PopupMenu);
	holder->add_child(menu);
	menu->add_item("Open", 1);
	menu->add_check_item("Wrap", 2);
	menu->set_item_checked(1, true);
	menu->add_radio_check_item("Left", 3);
	menu->add_separator("Tools");
	menu->add_submenu_item("More", "Sub");
	menu->add_item("Off", 5);
	menu->set_item_disabled(5, true);
	PopupMenu *sub = memnew(PopupMenu);
	sub->set_name("Sub");
	menu->add_child(sub);
	sub->add_item("In", -1, KEY_F1);
	sub->add_radio_check_item("Picked");
	sub->set_item_checked(1, true);

	menu->set_position(Point2(2, 2));
	menu->popup();
	menu->set_size(menu->get_combined_minimum_size());
	frame(); // Lays the rows out.
	// The pointer on "More" highlights it; its submenu then opens.
	float more_y = 0;
	while (menu->_get_mouse_over(Point2(10, more_y)) != 4 && more_y < menu->get_size().y) {
		more_y++;
	}
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	motion->set_position(menu->get_position() + Point2(10, more_y + 2));
	motion->set_global_position(motion->get_position());
	tree->input_event(motion);
	menu->_activate_submenu(4);

	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(sub->is_visible());
	EXPECT_TRUE(matches_golden("gui", "popup_menu", window));
	memdelete(holder);
	MessageQueue::get_singleton()->flush();
}

// A tab container of three pages (the second current, the third disabled)
// above a tab bar with a close button on its current tab, in the default
// theme.
TEST_F(DefaultThemePixelTest, TabsAndATabContainerMatchTheirGolden) {
	make_default_theme(false, Ref<Font>());
	TabContainer *container = add<TabContainer>(Point2(4, 4), Size2(150, 60));
	for (const char *name : { "A", "B", "C" }) {
		ColorRect *page = memnew(ColorRect);
		page->set_frame_color(Color(0.2, 0.5, 0.3));
		page->set_name(name);
		container->add_child(page);
	}
	container->set_current_tab(1);
	container->set_tab_disabled(2, true);
	Tabs *bar = add<Tabs>(Point2(4, 72), Size2(150, 30));
	bar->set_tab_align(Tabs::ALIGN_LEFT);
	bar->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ACTIVE_ONLY);
	for (const char *title : { "L", "M" }) {
		bar->add_tab(title);
	}
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "tabs", window));
	memdelete(container);
	memdelete(bar);
	MessageQueue::get_singleton()->flush();
}

// A graph of two nodes joined by a wire over the snap grid, in the default
// theme; the first node is selected.
TEST_F(DefaultThemePixelTest, AGraphWithAWireMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	GraphEdit *graph = add<GraphEdit>(Point2(), Size2(160, 120));
	graph->get_zoom_hbox()->hide();
	const char *names[] = { "A", "B" };
	const Vector2 offsets[] = { Vector2(4, 40), Vector2(96, 56) };
	for (int i = 0; i < 2; i++) {
		GraphNode *node = memnew(GraphNode);
		node->set_name(names[i]);
		node->set_title(names[i]);
		Control *row = memnew(Control);
		row->set_custom_minimum_size(Size2(20, 12));
		node->add_child(row);
		node->set_slot(0, true, 0, Color(0.9, 0.5, 0.2), true, 0, Color(0.3, 0.7, 1));
		graph->add_child(node);
		node->set_offset(offsets[i]);
		node->set_selected(i == 0);
	}
	graph->connect_node("A", 0, "B", 0);
	frame();
	MessageQueue::get_singleton()->flush();
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "graph", window));
	memdelete(graph);
	MessageQueue::get_singleton()->flush();
}

// A code editor in the default theme: line numbers, the breakpoint and fold
// gutters, a breakpoint line, keywords and a comment region coloured, a
// folded block with its ellipsis, and a selection across two lines.
TEST_F(DefaultThemePixelTest, ACodeEditorWithGuttersSelectionAndAFoldMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	// The fold arrows and the folded-line marker come from the editor
	// icons, which the default theme leaves to the embedding application:
	// the tree's arrows and the option button's arrow stand in here.
	Ref<Theme> theme = Theme::get_default();
	theme->set_icon("GuiTreeArrowDown", "EditorIcons", theme->get_icon("arrow", "Tree"));
	theme->set_icon("GuiTreeArrowRight", "EditorIcons", theme->get_icon("arrow_collapsed", "Tree"));
	theme->set_icon("GuiEllipsis", "EditorIcons", theme->get_icon("select_arrow", "Tree"));
	TextEdit *edit = add<TextEdit>(Point2(2, 2), Size2(156, 116));
	edit->set_show_line_numbers(true);
	edit->set_breakpoint_gutter_enabled(true);
	edit->set_draw_fold_gutter(true);
	edit->set_hiding_enabled(true);
	edit->set_syntax_coloring(true);
	edit->add_keyword_color("if", Color(1, 0.55, 0.3));
	edit->add_color_region("#", "", Color(0.5, 0.8, 0.5));
	edit->set_text("if a:\n\tb = 1\n\tc = 2\n# note\nd = f(3)\nif e:\n\tg\nh = 1");
	edit->set_line_as_breakpoint(4, true);
	edit->fold_line(5);
	edit->select(3, 2, 4, 3);
	frame();
	MessageQueue::get_singleton()->flush();
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "text_edit", window));
	memdelete(edit);
	MessageQueue::get_singleton()->flush();
}

// A tree in the default theme: two columns with titles, a check cell, a
// number cell with its arrows, a cell button, a collapsed branch and a
// selected row.
TEST_F(DefaultThemePixelTest, ATreeWithCheckRangeAndButtonCellsMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	Tree *tree_control = add<Tree>(Point2(2, 2), Size2(156, 116));
	tree_control->set_columns(2);
	tree_control->set_column_titles_visible(true);
	tree_control->set_column_title(0, "Name");
	tree_control->set_column_title(1, "Value");
	TreeItem *root = tree_control->create_item();
	root->set_text(0, "root");
	TreeItem *check = tree_control->create_item(root);
	check->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	check->set_checked(0, true);
	check->set_text(0, "on");
	TreeItem *number = tree_control->create_item(root);
	number->set_text(0, "n");
	number->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	number->set_range_config(1, 0, 10, 0.5);
	number->set_range(1, 2.5);
	number->set_editable(1, true);
	TreeItem *branch = tree_control->create_item(root);
	branch->set_text(0, "branch");
	branch->add_button(1, Theme::get_default()->get_icon("checked", "Tree"), 3);
	tree_control->create_item(branch)->set_text(0, "hidden");
	branch->set_collapsed(true);
	number->select(0);
	frame();
	MessageQueue::get_singleton()->flush();
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "tree", window));
	memdelete(tree_control);
	MessageQueue::get_singleton()->flush();
}

// Rich text in the default theme: a bold and coloured run, an underlined
// link, a centred line, a two-column table, and a one-cell table holding an
// image beside a word.
TEST_F(DefaultThemePixelTest, RichTextWithATableAndAnImageMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	RichTextLabel *label = add<RichTextLabel>(Point2(4, 4), Size2(150, 110));
	label->set_use_bbcode(true);
	label->set_bbcode("[b]Bold[/b] [color=#ff8040]warm[/color] [url=x]link[/url]\n[center]centred[/center]\n[table=2][cell]left[/cell][cell]img [/cell][/table]");
	Ref<Image> image;
	image.instance();
	image->create(12, 10, false, Image::FORMAT_RGBA8);
	image->fill(Color(0.2, 0.9, 0.4));
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image);
	label->push_table(1);
	label->push_cell();
	label->add_image(texture);
	label->add_text(" after");
	label->pop();
	label->pop();
	frame();
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "rich_text", window));
	memdelete(label);
	MessageQueue::get_singleton()->flush();
}

// The colour picker in the default theme at an orange with half alpha: the
// sample over its checker, the saturation/value square with its marker and
// the hue strip with its line (the square made small to fit the window).
TEST_F(DefaultThemePixelTest, TheColorPickerMatchesItsGolden) {
	make_default_theme(false, Ref<Font>());
	ColorPicker *picker = add<ColorPicker>(Point2(2, 2), Size2(150, 100));
	picker->get_sv_area()->set_custom_minimum_size(Size2(64, 48));
	picker->set_pick_color(Color(1, 0.5, 0.1, 0.5));
	picker->set_size(Size2(150, 100));
	frame();
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("gui", "color_picker", window));
	memdelete(picker);
	MessageQueue::get_singleton()->flush();
}
