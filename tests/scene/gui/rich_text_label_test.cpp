// Rich text end to end: the item tree built by calls and by markup (as dumps
// of the tree), resource paths named by markup through a loader double,
// line layout and tables with a fixed-advance font, selection, copy,
// search, and links driven by events pushed through the root viewport.

#include "scene/gui/popup_test_util.h"

#include "core/io/resource_loader.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace rich_text_label_test {

using namespace tandu_test;
// Shorthand for the label class, whose item and line types the tests read directly.
typedef RichTextLabel RTL;

// Every character advances 10 pixels; the font is 12 high (9 up, 3 down).
static const int ADVANCE = 10;
static const int FONT_H = 12;

// Serves "res://*.png" as 8x6 textures and "res://*.fnt" as a font; counts
// the paths it was asked for, so a refused path shows as never loaded.
class MarkupLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> asked;
	Ref<Font> font;

	// Claims any path, so a request that passes the label's own checks is recorded here whatever
	// its extension.
	bool recognize_path(const String &, const String &) const override { return true; }
	Ref<Resource> load(const String &p_path, const String &, Error *r_error) override {
		// The path is noted before anything else, so a request that ends in an error counts as
		// asked too.
		asked.push_back(utf8(p_path));
		if (r_error) {
			*r_error = OK;
		}
		if (p_path.get_extension() == "png") {
			return make_blank_icon(8, 6);
		}
		if (p_path.get_extension() == "fnt") {
			return font;
		}
		// An extension other than the two served turns the earlier OK into an error. The caller
		// may pass no error pointer, hence the check.
		if (r_error) {
			*r_error = ERR_FILE_NOT_FOUND;
		}
		return Ref<Resource>();
	}
};

class RichTextTest : public PopupInputTest {
protected:
	RTL *label = nullptr;
	// Names fonts by address, so a dump can say which theme font an item uses. This works because
	// each name gets a font object of its own, even though all five measure the same.
	std::map<const Font *, std::string> font_names;
	Ref<MarkupLoader> loader;

	void SetUp() override {
		// The base goes first, since it provides the theme and the tree that the rest of the setup
		// relies on.
		PopupInputTest::SetUp();
		for (const char *name : { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" }) {
			Ref<BitmapFont> font = make_fixed_advance_font(FONT_H, 9, ADVANCE);
			theme->set_font(name, "RichTextLabel", font);
			font_names[font.ptr()] = name;
		}
		theme->set_color("default_color", "RichTextLabel", Color(1, 1, 1));
		// With no margins and no separations, positions in the tests are plain multiples of 10
		// across and 12 down.
		theme->set_stylebox("normal", "RichTextLabel", make_margin_box(0, 0, 0, 0));
		theme->set_stylebox("focus", "RichTextLabel", make_margin_box(0, 0, 0, 0));
		theme->set_constant("line_separation", "RichTextLabel", 0);
		theme->set_constant("table_hseparation", "RichTextLabel", 0);
		theme->set_constant("table_vseparation", "RichTextLabel", 0);
		loader.instance();
		Ref<BitmapFont> loaded = make_fixed_advance_font(20, 15, 12);
		loader->font = loaded;
		font_names[loaded.ptr()] = "loaded";
		// The second argument puts this loader ahead of those already registered, so it is the one
		// that gets asked.
		ResourceLoader::add_resource_format_loader(loader, true);
		label = add(memnew(RTL));
		label->set_size(Size2(200, 300));
	}
	void TearDown() override {
		// Removed while the reference is still held, and before the base tears down, so no later
		// test loads through it.
		ResourceLoader::remove_resource_format_loader(loader);
		loader.unref();
		PopupInputTest::TearDown();
	}

	// The tree under the root frame: each item as kind(payload)@line, the
	// subitems of a container in braces.
	std::string dump(const RTL::Item *p_item) {
		// Walks the subitems depth first, separated by spaces. The item passed in is not printed
		// itself, which is why an empty label dumps as an empty string. For example, underlined b
		// after a gives "text(a)@0 u@0{text(b)@0}".
		std::string out;
		for (const List<RTL::Item *>::Element *E = p_item->subitems.front(); E; E = E->next()) {
			const RTL::Item *it = E->get();
			if (!out.empty()) {
				out += " ";
			}
			switch (it->type) {
				case RTL::ITEM_TEXT:
					out += "text(" + utf8(static_cast<const RTL::ItemText *>(it)->text) + ")";
					break;
				case RTL::ITEM_NEWLINE:
					out += "nl";
					break;
				case RTL::ITEM_IMAGE:
					out += "img";
					break;
				case RTL::ITEM_FONT: {
					const Font *f = static_cast<const RTL::ItemFont *>(it)->font.ptr();
					// Looks the font up with count() first, because indexing the map with an
					// unknown font would add an empty name for it.
					out += "font(" + (font_names.count(f) ? font_names[f] : std::string("?")) + ")";
				} break;
				case RTL::ITEM_COLOR:
					out += "color(" + utf8(static_cast<const RTL::ItemColor *>(it)->color.to_html(false)) + ")";
					break;
				case RTL::ITEM_UNDERLINE:
					out += "u";
					break;
				case RTL::ITEM_STRIKETHROUGH:
					out += "s";
					break;
				case RTL::ITEM_ALIGN:
					out += "align(" + std::to_string(static_cast<const RTL::ItemAlign *>(it)->align) + ")";
					break;
				case RTL::ITEM_INDENT:
					out += "indent(" + std::to_string(static_cast<const RTL::ItemIndent *>(it)->level) + ")";
					break;
				case RTL::ITEM_LIST:
					out += "list(" + std::to_string(static_cast<const RTL::ItemList *>(it)->list_type) + ")";
					break;
				case RTL::ITEM_TABLE: {
					const RTL::ItemTable *t = static_cast<const RTL::ItemTable *>(it);
					out += "table(" + std::to_string(t->columns.size());
					for (int i = 0; i < t->columns.size(); i++) {
						// Only columns that expand are listed, as index and ratio, so
						// "table(2,x1:3)" is two columns of which column 1 expands with ratio 3.
						if (t->columns[i].expand) {
							out += ",x" + std::to_string(i) + ":" + std::to_string(t->columns[i].expand_ratio);
						}
					}
					out += ")";
				} break;
				case RTL::ITEM_META:
					out += "meta(" + utf8(String(static_cast<const RTL::ItemMeta *>(it)->meta)) + ")";
					break;
				// The main frame is where the walk starts and is not printed, so a frame met here
				// is a table cell.
				case RTL::ITEM_FRAME:
					out += "cell";
					break;
			}
			out += "@" + std::to_string(it->line);
			if (it->subitems.size()) {
				out += "{" + dump(it) + "}";
			}
		}
		return out;
	}
	std::string dump() { return dump(label->get_main_frame()); }

	const RTL::Line &line(int p_index) { return label->get_main_frame()->lines[p_index]; }
	// Copies the row offsets of one line into a vector that can be compared in one check. They are
	// filled by the layout, so update_layout() has to run first.
	std::vector<int> offsets(int p_line) {
		std::vector<int> out;
		for (int i = 0; i < line(p_line).offset_caches.size(); i++) {
			out.push_back(line(p_line).offset_caches[i]);
		}
		return out;
	}
};

TEST_F(RichTextTest, BuildingCallsMakeTheItemTree) {
	// Besides the tree, each row gives the number of lines and the plain text, which can differ
	// from one another. Alignment pushed after "x" starts a second line, yet the plain text is
	// "xy" with no line feed. An indent shows in the plain text as a tab although no text item
	// holds one.
	struct Case {
		const char *what;
		std::function<void(RTL *)> build;
		const char *tree;
		int lines;
		const char *text;
	};
	const Case cases[] = {
		{ "empty text adds nothing", [](RTL *l) { l->add_text(""); }, "", 1, "" },
		{ "a line feed", [](RTL *l) { l->add_text("\n"); }, "nl@0", 2, "\n" },
		{ "text merges", [](RTL *l) { l->add_text("a"); l->add_text("a"); }, "text(aa)@0", 1, "aa" },
		{ "a, b, c over lines", [](RTL *l) { l->add_text("a\nb\n\nc"); }, "text(a)@0 nl@0 text(b)@1 nl@1 nl@2 text(c)@3", 4, "a\nb\n\nc" },
		{ "no merge across levels", [](RTL *l) {
			 // The underline item now stands between "a" and "c", so "c" becomes an item of its
			 // own. Text is merged only into a text item directly before it at the same level.
			 l->add_text("a");
			 l->push_underline();
			 l->add_text("b");
			 l->pop();
			 l->add_text("c"); },
				"text(a)@0 u@0{text(b)@0} text(c)@0", 1, "abc" },
		{ "align after text breaks the line", [](RTL *l) {
			 l->add_text("x");
			 l->push_align(RTL::ALIGN_CENTER);
			 l->add_text("y"); },
				"text(x)@0 align(1)@1{text(y)@1}", 2, "xy" },
		{ "indent shows as a tab", [](RTL *l) { l->push_indent(1); l->add_text("x"); }, "indent(1)@0{text(x)@0}", 1, "\tx" },
		{ "text outside cells is ignored", [](RTL *l) {
			 l->push_table(2);
			 // While a table is the current item, text and line feeds have no cell to go to and
			 // are dropped without moving to another line.
			 l->add_text("lost");
			 l->add_newline();
			 l->push_cell();
			 l->add_text("p");
			 l->pop();
			 l->push_cell();
			 l->add_text("q");
			 l->pop();
			 l->pop(); },
				"table(2)@0{cell@0{text(p)@0} cell@0{text(q)@0}}", 1, "pq" },
	};
	for (const Case &c : cases) {
		label->clear();
		c.build(label);
		EXPECT_EQ(dump(), c.tree) << c.what;
		EXPECT_EQ(label->get_line_count(), c.lines) << c.what;
		EXPECT_EQ(utf8(label->get_text()), c.text) << c.what;
	}
}

TEST_F(RichTextTest, RefusedBuildingCallsReportAndChangeNothing) {
	struct Case {
		std::function<void(RTL *)> call;
		const char *report;
	};
	const Case cases[] = {
		{ [](RTL *l) { l->pop(); }, "Condition ' !current->parent ' is true." },
		{ [](RTL *l) { l->push_table(0); }, "Condition ' p_columns < 1 ' is true." },
		{ [](RTL *l) { l->push_table(65); }, "Condition ' p_columns > MAX_TABLE_COLUMNS ' is true." },
		{ [](RTL *l) { l->push_cell(); }, "Condition ' current->type != ITEM_TABLE ' is true." },
		{ [](RTL *l) { l->push_indent(-1); }, "Condition ' p_level < 0 ' is true." },
		{ [](RTL *l) { l->push_font(Ref<Font>()); }, "Condition ' p_font.is_null() ' is true." },
		{ [](RTL *l) { l->add_image(Ref<Texture>()); }, "Condition ' p_image.is_null() ' is true." },
		{ [](RTL *l) { l->push_list(RTL::ListType(3)); }, "Index p_list = 3 is out of bounds (3 = 3)." },
	};
	for (const Case &c : cases) {
		// Starts from the bare main frame, which is what makes pop() and push_cell() invalid here.
		// The capture is created afterwards, so it holds only the reports of the call under test.
		label->clear();
		ReportCapture capture;
		c.call(label);
		ASSERT_EQ(capture.messages().size(), 1u) << c.report;
		// Searching backwards from position 0 tests for a prefix. For the index error only the
		// number of reports is checked, not its wording.
		if (std::string(c.report).rfind("Index", 0) != 0) {
			EXPECT_EQ(capture.messages()[0], c.report);
		}
		EXPECT_EQ(dump(), "") << c.report;
	}
	// Nested tables stop at the depth limit.
	label->clear();
	label->set_size(Size2(200, 300));
	// A table inside a table has to sit in a cell, so each level pushes both. The loop reaches the
	// allowed depth exactly and the table after it is the first to be refused.
	for (int i = 0; i < RTL::MAX_TABLE_DEPTH; i++) {
		label->push_table(1);
		label->push_cell();
	}
	EXPECT_REPORT(label->push_table(1), "Condition ' _table_depth() >= MAX_TABLE_DEPTH ' is true.");
	// Columns of the next cell; push_cell twice needs a pop in between.
	label->clear();
	label->push_table(3);
	label->push_cell();
	label->pop();
	label->push_cell();
	label->pop();
	// Two cells are finished, so the next one goes to the third column, which has index 2.
	EXPECT_EQ(label->get_current_table_column(), 2);
}

TEST_F(RichTextTest, BbcodeBecomesBuildingCalls) {
	// Tags are matched exactly: "[B]", "[b ]" and unknown names stay text, and so does a closing
	// tag that does not match the innermost open one. Numbers are made usable, so 0 and -3 columns
	// become 1 and 2.9 becomes 2. A colour name that is not known, "Teal" with a capital included,
	// falls back to the theme's white.
	struct Case {
		const char *markup;
		const char *tree;
	};
	const Case cases[] = {
		{ "plain\ntext", "text(plain)@0 nl@0 text(text)@1" },
		{ "[B]x[/B]", "text([B]x[/B])@0" },
		{ "[b ]x", "text([b ]x)@0" },
		{ "[b]x[/i]y", "font(bold_font)@0{text(x[/i]y)@0}" },
		{ "[b]x[i]y[/i]z[/b]w", "font(bold_font)@0{text(x)@0 font(bold_italics_font)@0{text(y)@0} text(z)@0} text(w)@0" },
		{ "[i][b]y[/b][/i]", "font(italics_font)@0{font(bold_italics_font)@0{text(y)@0}}" },
		{ "[code]c[/code]", "font(mono_font)@0{text(c)@0}" },
		{ "[table=0][cell]a[/cell][/table]", "table(1)@0{cell@0{text(a)@0}}" },
		{ "[table=-3][/table]", "table(1)@0" },
		{ "[table=2.9][/table]", "table(2)@0" },
		{ "[table=2][cell]a[/cell][cell=3]b[/cell][/table]", "table(2,x1:3)@0{cell@0{text(a)@0} cell@0{text(b)@0}}" },
		{ "[url]p[/url]", "meta(p)@0{text(p)@0}" },
		{ "[url=q]link[/url]", "meta(q)@0{text(link)@0}" },
		{ "[img]res://a.png[/img]", "img@0" },
		{ "[color=teal]t[/color]", "color(008080)@0{text(t)@0}" },
		{ "[color=Teal]t", "color(ffffff)@0{text(t)@0}" },
		{ "[color=orange]t", "color(ffffff)@0{text(t)@0}" },
		{ "[color=#ff0000]r", "color(ff0000)@0{text(r)@0}" },
		{ "[font=res://f.fnt]f[/font]", "font(loaded)@0{text(f)@0}" },
		{ "[u]u[/u][s]s[/s]", "u@0{text(u)@0} s@0{text(s)@0}" },
		{ "[center]c[/center][right]r[/right][fill]f[/fill]", "align(1)@0{text(c)@0} align(2)@1{text(r)@1} align(3)@2{text(f)@2}" },
		{ "[ul]a[/ul][ol]b[/ol]", "list(2)@0{text(a)@0} list(0)@1{text(b)@1}" },
		{ "[indent][indent]x[/indent][/indent]", "indent(1)@0{indent(2)@1{text(x)@1}}" },
		{ "[/b]x", "text([/b]x)@0" },
		{ "a[b", "text(a[b)@0" },
		{ "[unknown]", "text([unknown])@0" },
	};
	label->set_use_bbcode(true);
	for (const Case &c : cases) {
		// Parsing replaces the whole tree, so tags left open by one row do not carry over into the
		// next.
		EXPECT_EQ(label->parse_bbcode(c.markup), OK);
		EXPECT_EQ(dump(), c.tree) << c.markup;
	}
}

// Markup opens tags at most MAX_MARKUP_DEPTH deep, counting what is open
// already; deeper tags are kept as text with one line naming the label.
TEST_F(RichTextTest, MarkupNestsTagsToABoundedDepth) {
	// The rows are derived from the limit, so they stay valid if it changes to another even
	// number. With "[indent][u]" repeated limit / 2 + 1 times there are limit + 2 tags, of which
	// the last 2 become text.
	const int limit = RTL::MAX_MARKUP_DEPTH;
	const std::string refused = "RichTextLabel '" + utf8(String(label->get_path())) + "': markup opens tags at most " + std::to_string(limit) + " deep; the tags past that are kept as text.";
	struct Case {
		const char *tag;
		int open_before; // by building calls
		int tags;
		int depth;
		int as_text;
	} cases[] = {
		{ "[b]", 0, limit, limit, 0 },
		{ "[b]", 0, limit + 3, limit, 3 },
		{ "[ul]", 0, limit + 1, limit, 1 },
		{ "[indent][u]", 0, limit / 2 + 1, limit, 2 },
		{ "[color=red]", limit - 1, 2, limit, 1 },
	};
	label->set_use_bbcode(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.tag) + " x" + std::to_string(c.tags));
		label->clear();
		// Levels opened by calls use up the same allowance. With limit - 1 of them open, the first
		// "[color=red]" still fits and the second is kept as text.
		for (int i = 0; i < c.open_before; i++) {
			label->push_underline();
		}
		std::string markup;
		for (int i = 0; i < c.tags; i++) {
			markup += c.tag;
		}
		markup += "x";
		ReportCapture capture;
		// Appending keeps the levels opened above, whereas parse_bbcode() would replace them.
		EXPECT_EQ(label->append_bbcode(String::utf8(markup.c_str())), OK);
		// There is one report per append, however many tags were refused.
		EXPECT_EQ(capture.messages(), c.as_text ? std::vector<std::string>{ refused } : std::vector<std::string>{});
		// Down the first items to the text.
		const RTL::Item *item = label->get_main_frame();
		int depth = 0;
		// Each step goes into the first subitem and counts one open tag. It stops at text or a
		// line feed, since those hold no further tags.
		while (!item->subitems.empty() && item->subitems.front()->get()->type != RTL::ITEM_TEXT && item->subitems.front()->get()->type != RTL::ITEM_NEWLINE) {
			item = item->subitems.front()->get();
			depth++;
		}
		EXPECT_EQ(depth, c.depth);
		std::string text = utf8(label->get_text());
		size_t shown = 0;
		// The letter "x" is the only other text in the markup, so each opening bracket found
		// belongs to one refused tag.
		for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
			shown++;
		}
		EXPECT_EQ(shown, size_t(c.as_text));
	}
}

TEST_F(RichTextTest, BbcodeKeepsOpenTagsAndStoredText) {
	label->set_use_bbcode(true);
	// The bold tag is still open when the second piece arrives, so "y" lands inside it and merges
	// with "x".
	label->append_bbcode("[b]x");
	label->append_bbcode("y");
	EXPECT_EQ(dump(), "font(bold_font)@0{text(xy)@0}");
	label->set_bbcode("[u]k[/u]");
	EXPECT_EQ(dump(), "u@0{text(k)@0}");
	// Parsing changes what is shown but not the stored markup. That is why switching markup off
	// brings back "[u]k[/u]" as text and not the strikethrough.
	label->parse_bbcode("[s]z[/s]");
	EXPECT_EQ(utf8(label->get_bbcode()), "[u]k[/u]");
	label->set_use_bbcode(false);
	EXPECT_EQ(dump(), "text([u]k[/u])@0");
	// Outside the tree markup shows as text until the control enters.
	root()->remove_child(label);
	label->set_use_bbcode(true);
	label->set_bbcode("[u]k[/u]");
	EXPECT_EQ(dump(), "text([u]k[/u])@0");
	// Entering the tree parses the stored markup. It also hands the label back to the tree, which
	// had no hold on it since remove_child().
	root()->add_child(label);
	EXPECT_EQ(dump(), "u@0{text(k)@0}");
}

TEST_F(RichTextTest, MarkupLoadsOnlyGameResourcesAndCanBeTurnedOff) {
	struct Case {
		const char *markup;
		bool loads;
		const char *tree;
	};
	const Case cases[] = {
		{ "[img]res://icons/a.png[/img]", true, "img@0" },
		{ "[img]user://a.png[/img]", false, "" },
		{ "[img]/etc/a.png[/img]", false, "" },
		{ "[img]res://../a.png[/img]", false, "" },
		{ "[img]res://x/../../a.png[/img]", false, "" },
		{ "[img]res:///etc/a.png[/img]", false, "" },
		{ "[img]res://a\\..\\b.png[/img]", false, "" },
		{ "[font=user://f.fnt]x", false, "font(normal_font)@0{text(x)@0}" },
		{ "[font=res://f.fnt]x", true, "font(loaded)@0{text(x)@0}" },
	};
	label->set_use_bbcode(true);
	for (bool enabled : { true, false }) {
		label->set_markup_resources_enabled(enabled);
		for (const Case &c : cases) {
			loader->asked.clear();
			ReportCapture capture;
			label->parse_bbcode(c.markup);
			bool loaded = !loader->asked.empty();
			EXPECT_EQ(loaded, c.loads && enabled) << c.markup;
			// With resources switched off, the rows that would have loaded something have no
			// matching tree to compare. The refused rows look the same either way, so they are
			// checked in both rounds.
			if (enabled || !c.loads) {
				EXPECT_EQ(dump(), c.tree) << c.markup;
			}
		}
	}
}

TEST_F(RichTextTest, RemoveLineKeepsLinesAndForgetsSelection) {
	label->set_selection_enabled(true);
	label->set_text("a\nb\nc");
	// There are three lines, so index 5 is refused and nothing changes.
	EXPECT_FALSE(label->remove_line(5));
	label->update_layout();
	// Select b, then remove its line: the selection must not survive.
	ASSERT_TRUE(label->search("b"));
	EXPECT_TRUE(label->get_selection().active);
	EXPECT_TRUE(label->remove_line(1));
	EXPECT_EQ(label->get_line_count(), 2);
	EXPECT_EQ(utf8(label->get_text()), "a\nc");
	EXPECT_EQ(dump(), "text(a)@0 nl@0 text(c)@1");
	EXPECT_FALSE(label->get_selection().active);
	// The item the selection began at was freed with its line, so a pointer kept here would
	// dangle.
	EXPECT_EQ(label->get_selection().from_item, nullptr);
	label->update_layout();
	label->selection_copy(); // Nothing to copy, nothing followed.
	// Removing every line leaves one.
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_TRUE(label->remove_line(0));
	EXPECT_GE(label->get_line_count(), 1);
	// The line that is left must still accept text and be laid out.
	label->add_text("z");
	label->update_layout();
	EXPECT_EQ(utf8(label->get_text()), "z");
	// A span over two lines: removing the first takes the span whole, and
	// the line that began inside it no longer starts at a freed item.
	label->clear();
	label->push_underline();
	label->add_text("a\nb");
	label->pop();
	label->add_text("c");
	EXPECT_TRUE(label->remove_line(0));
	label->update_layout();
	EXPECT_EQ(utf8(label->get_text()), "c");
}

TEST_F(RichTextTest, RowsWrapAndAlign) {
	// The words take 60 and 50 pixels, together more than 100, so each gets a row. Right alignment
	// leaves 100 - 60 = 40 and 100 - 50 = 50, and centring halves those. For fill the number is
	// the width left to spread over the row, 40, and the last row is not stretched, so it has 0.
	struct Case {
		RTL::Align align;
		std::vector<int> offsets;
	};
	// Two words of 60 (trailing space included) in 100: two rows.
	const Case cases[] = {
		{ RTL::ALIGN_LEFT, { 0, 0 } },
		{ RTL::ALIGN_RIGHT, { 40, 50 } },
		{ RTL::ALIGN_CENTER, { 20, 25 } },
		{ RTL::ALIGN_FILL, { 40, 0 } },
	};
	label->set_size(Size2(100, 300));
	for (const Case &c : cases) {
		label->clear();
		label->push_align(c.align);
		label->add_text("aaaaa bbbbb");
		label->update_layout();
		EXPECT_EQ(offsets(0), c.offsets) << c.align;
		EXPECT_EQ(line(0).height_cache, 2 * FONT_H) << c.align;
	}
	// A word wider than the row is cut into pieces that fit.
	label->clear();
	// Ten letters fit in 100 pixels, so 26 are cut into 10, 10 and 6.
	label->add_text("abcdefghijklmnopqrstuvwxyz");
	label->update_layout();
	EXPECT_EQ(line(0).offset_caches.size(), 3);
	EXPECT_EQ(line(0).char_count, 26);
	EXPECT_EQ(line(0).minimum_width, 100);
	// An empty line is one row of the font's height.
	label->clear();
	label->update_layout();
	EXPECT_EQ(line(0).height_cache, FONT_H);
	// Tabs advance by tab_size spaces.
	label->set_text("\tx");
	label->update_layout();
	// One tab is four spaces of 10, plus 10 for the letter: 50.
	EXPECT_EQ(line(0).maximum_width, 4 * ADVANCE + ADVANCE);
}

TEST_F(RichTextTest, TableColumnsShareTheWidthByRatio) {
	// Spaces advance 0 here, so "x " is a word of 10.
	Ref<BitmapFont> font = make_fixed_advance_font(FONT_H, 9, ADVANCE);
	// Replaces the space glyph of this font with one that has no width, so that the widths below
	// count letters only.
	font->add_char(' ', -1, Rect2(0, 0, 0, FONT_H), Size2(), 0);
	theme->set_font("normal_font", "RichTextLabel", font);
	label->set_size(Size2(200, 300));
	label->push_table(2);
	// The ratios would favour column 1 by 3 to 1, but its three words need just 30 and a column
	// does not grow past its widest content. What it cannot use goes to column 0, which takes its
	// full 100. The table ends at 130 of the 200 available.
	label->set_table_column_expand(0, true, 1);
	label->set_table_column_expand(1, true, 3);
	label->push_cell();
	label->add_text("x x x x x x x x x x");
	label->pop();
	label->push_cell();
	label->add_text("x x x");
	label->pop();
	label->push_cell();
	label->add_text("y");
	label->pop();
	label->pop();
	label->update_layout();
	const RTL::ItemTable *table = static_cast<const RTL::ItemTable *>(label->get_main_frame()->subitems.front()->get());
	ASSERT_EQ(table->type, RTL::ITEM_TABLE);
	EXPECT_EQ(table->columns[0].min_width, 10);
	EXPECT_EQ(table->columns[0].max_width, 100);
	EXPECT_EQ(table->columns[1].max_width, 30);
	EXPECT_EQ(table->columns[0].width, 100);
	EXPECT_EQ(table->columns[1].width, 30);
	EXPECT_EQ(table->total_width, 130);
	// Two rows of cells, one row of text each.
	EXPECT_EQ(line(1).height_cache, 2 * FONT_H);
}

// The margin of a line sums its indents, each measured with the font
// around it; a line under thousands of indents is measured in a bounded run.
TEST_F(RichTextTest, MarginsSumIndentsByTheirFontsAtAnyDepth) {
	// Twice as wide as the theme's font, so an indent measured with it counts as two normal tabs.
	Ref<BitmapFont> wide = make_fixed_advance_font(FONT_H, 9, 2 * ADVANCE);
	const int TAB = ADVANCE * 4; // tab_size 4 spaces of the theme's font.
	// An indent uses the font that surrounds it, not one pushed after it. One tab, a wide font and
	// another tab make 40 + 80 = 120, while a wide font after both indents leaves the margin alone
	// and only widens the word to 20.
	struct Case {
		const char *what;
		std::function<void(RTL *)> build;
		int margin;
		int word;
	};
	const Case cases[] = {
		{ "no indent", [](RTL *) {}, 0, ADVANCE },
		{ "indent 2", [](RTL *l) { l->push_indent(2); }, 2 * TAB, ADVANCE },
		{ "indent 1 then 3", [](RTL *l) { l->push_indent(1); l->push_indent(3); }, 4 * TAB, ADVANCE },
		{ "a wide font between two indents", [&](RTL *l) { l->push_indent(1); l->push_font(wide); l->push_indent(1); }, TAB + 2 * TAB, 2 * ADVANCE },
		{ "a wide font inside two indents", [&](RTL *l) { l->push_indent(1); l->push_indent(2); l->push_font(wide); }, 3 * TAB, 2 * ADVANCE },
		{ "fonts between three indents", [&](RTL *l) { l->push_font(wide); l->push_indent(1); l->push_font(wide); l->push_indent(1); l->push_color(Color()); l->push_indent(1); }, 6 * TAB, 2 * ADVANCE },
		{ "ten thousand indents", [](RTL *l) { for (int i = 0; i < 10000; i++) { l->push_indent(1); } }, 10000 * TAB, ADVANCE },
	};
	const int WIDTH = 1000000; // Room for the deepest margin.
	label->set_size(Size2(WIDTH, 300));
	for (const Case &c : cases) {
		label->clear();
		// Right alignment is what makes the margin visible, because the row's offset then depends
		// on the width left after it.
		label->push_align(RTL::ALIGN_RIGHT);
		c.build(label);
		label->add_text("x");
		label->update_layout();
		// Right-aligned, the row's offset is (width - margin) - the word.
		const RTL::ItemFrame *frame = label->get_main_frame();
		// Some items begin a new line when pushed, so the letter is on the last line and not
		// always on the first.
		const RTL::Line &last = frame->lines[frame->lines.size() - 1];
		ASSERT_EQ(last.offset_caches.size(), 1) << c.what;
		// For an indent of 1 followed by one of 3, the margin is 4 * 40 = 160 and the offset
		// 1000000 - 160 - 10 = 999830.
		EXPECT_EQ(last.offset_caches[0], WIDTH - c.margin - c.word) << c.what;
	}
}

// A tab size from a file or a script is held to 0 .. MAX_TAB_SIZE spaces:
// the least int made the indent's margin past the int range, and the row's
// offset (the width less the margin) overflowed.
TEST_F(RichTextTest, TabSizesPastTheirRangeAreHeldToIt) {
	struct Case {
		int tab_size;
		int held;
	};
	const Case cases[] = {
		{ INT32_MIN, 0 },
		{ -1, 0 },
		{ 3, 3 },
		{ RTL::MAX_TAB_SIZE + 1, RTL::MAX_TAB_SIZE },
		{ INT32_MAX, RTL::MAX_TAB_SIZE },
	};
	const int WIDTH = 1000000;
	label->set_size(Size2(WIDTH, 300));
	for (const Case &c : cases) {
		// The getter is checked as well as the layout, so the limit is known to apply to the
		// stored size and not just while measuring.
		label->set_tab_size(c.tab_size);
		EXPECT_EQ(label->get_tab_size(), c.held) << c.tab_size;
		label->clear();
		label->push_align(RTL::ALIGN_RIGHT);
		label->push_indent(2);
		label->add_text("x");
		label->update_layout();
		const RTL::ItemFrame *frame = label->get_main_frame();
		const RTL::Line &last = frame->lines[frame->lines.size() - 1];
		ASSERT_EQ(last.offset_caches.size(), 1) << c.tab_size;
		// Two indent levels of the held size come off the width, then the letter. For size 3 this
		// is 1000000 - 60 - 10 = 999930, and for a negative size, held at 0, it is 999990.
		EXPECT_EQ(last.offset_caches[0], WIDTH - 2 * c.held * ADVANCE - ADVANCE) << c.tab_size;
	}
}

// The deepest nest of tables allowed is measured in a bounded run.
TEST_F(RichTextTest, TablesNestedToTheLimitAreMeasured) {
	label->set_size(Size2(200, 300));
	for (int i = 0; i < RTL::MAX_TABLE_DEPTH; i++) {
		label->push_table(1);
		label->push_cell();
	}
	label->add_text("x");
	label->update_layout();
	const RTL::Item *item = label->get_main_frame();
	// Goes down one table and one cell per round. The checks for emptiness come first because
	// front() of an empty list is null.
	for (int i = 0; i < RTL::MAX_TABLE_DEPTH; i++) {
		ASSERT_FALSE(item->subitems.empty());
		item = item->subitems.front()->get(); // The table.
		ASSERT_EQ(item->type, RTL::ITEM_TABLE);
		ASSERT_FALSE(item->subitems.empty());
		item = item->subitems.front()->get(); // Its cell.
	}
	// The innermost column fits its word.
	EXPECT_EQ(static_cast<const RTL::ItemTable *>(item->parent)->columns[0].width, ADVANCE);
	EXPECT_EQ(utf8(label->get_text()), "x");
}

TEST_F(RichTextTest, VisibleCharactersAndPercent) {
	label->set_text("hello world");
	EXPECT_EQ(label->get_total_character_count(), 0); // Not measured yet.
	// Half of a count that is still 0 is 0 characters. The number is worked out when the fraction
	// is set, so the fraction has to be set again after the layout.
	label->set_percent_visible(0.5);
	EXPECT_EQ(label->get_visible_characters(), 0);
	label->update_layout();
	EXPECT_EQ(label->get_total_character_count(), 11);
	label->set_percent_visible(0.5);
	// Half of 11 is 5.5, and the fraction is dropped.
	EXPECT_EQ(label->get_visible_characters(), 5);
	// A fraction that is not a number is not below 1 either: all shows.
	for (float p : { 1.0f, -0.1f, NAN, INFINITY, -INFINITY }) {
		// Going back to one half first makes each value start from partly hidden text, so the -1
		// below, which means no limit, must come from the call under test.
		label->set_percent_visible(0.5);
		label->set_percent_visible(p);
		EXPECT_EQ(label->get_visible_characters(), -1);
		EXPECT_EQ(label->get_percent_visible(), 1.0f);
	}
}

TEST_F(RichTextTest, SearchSelectsAndCopyJoinsParagraphs) {
	EXPECT_REPORT(EXPECT_FALSE(label->search("x")), "Condition ' !selection.enabled ' is true. returned: false");
	label->set_selection_enabled(true);
	label->set_text("one two\nthree two");
	label->update_layout();
	ASSERT_TRUE(label->search("two"));
	// A reference, so the checks below follow the label's selection as later searches move it.
	// Both ends are included: "two" in "one two" is characters 4 to 6.
	const RTL::Selection &s = label->get_selection();
	EXPECT_EQ(s.from_char, 4);
	EXPECT_EQ(s.to_char, 6);
	// With true the search goes on from the current selection instead of the start, and so finds
	// the second paragraph's "two" at character 6.
	ASSERT_TRUE(label->search("two", true));
	EXPECT_EQ(static_cast<const RTL::ItemText *>(s.from_item)->text, "three two");
	EXPECT_EQ(s.from_char, 6);
	// A search without a match keeps the previous selection.
	EXPECT_FALSE(label->search("two", true));
	EXPECT_EQ(s.from_char, 6);

	// Copy across the paragraphs: the second word to the second line's first.
	OS::get_singleton()->set_clipboard("before");
	label->clear();
	label->set_text("ab\ncd");
	label->update_layout();
	ASSERT_TRUE(label->search("b"));
	// The search selects only "b", so the end is moved by hand to the first character of the last
	// item. The copy then runs from "b" over the line break to "c".
	RTL::Selection &w = const_cast<RTL::Selection &>(label->get_selection());
	w.to_item = label->get_main_frame()->subitems.back()->get();
	w.to_char = 0;
	label->selection_copy();
	EXPECT_EQ(utf8(OS::get_singleton()->get_clipboard()), "b\nc");
}

TEST_F(RichTextTest, LinksReportClicksAndHoversThroughEvents) {
	SignalLog log;
	log.watch(label, {}, { "meta_clicked", "meta_hover_started", "meta_hover_ended" });
	label->set_use_bbcode(true);
	label->set_bbcode("[url=first]aaa[/url][url=second]bbb[/url] plain");
	// Pointer positions are matched against laid out rows, so the layout has to be done before the
	// first event.
	label->update_layout();
	// Row 0: "aaa" at x 0-29, "bbb " at 30-69, "plain" beyond.
	motion(Point2(5, 5));
	motion(Point2(35, 5));
	motion(Point2(150, 5));
	// Moving straight from one link to the next ends the first hover before the second starts, and
	// moving onto plain text only ends one.
	EXPECT_EQ(log.take(), (std::vector<std::string>{ "meta_hover_started(first)", "meta_hover_ended(first)", "meta_hover_started(second)", "meta_hover_ended(second)" }));
	click(Point2(12, 6));
	EXPECT_EQ(log.take(), (std::vector<std::string>{ "meta_clicked(first)" }));
	EXPECT_EQ(label->get_cursor_shape(Point2(12, 6)), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(label->get_cursor_shape(Point2(150, 6)), Control::CURSOR_ARROW);
	// A click on plain text emits nothing.
	click(Point2(120, 6));
	EXPECT_EQ(log.take(), (std::vector<std::string>{}));
}

TEST_F(RichTextTest, DragSelectsInDocumentOrderAndDoubleClickSelectsAWord) {
	label->set_selection_enabled(true);
	label->set_text("alpha beta gamma");
	label->update_layout();
	const RTL::Selection &s = label->get_selection();
	// Drag from "gamma" back into "alpha".
	mouse(BUTTON_LEFT, true, Point2(125, 5));
	motion(Point2(22, 5));
	EXPECT_TRUE(s.active);
	EXPECT_EQ(s.from_char, 1);
	EXPECT_EQ(s.to_char, 11);
	// Back over the press point: no selection.
	motion(Point2(125, 5));
	EXPECT_FALSE(s.active);
	mouse(BUTTON_LEFT, false, Point2(125, 5));

	Ref<InputEventMouseButton> dbl;
	dbl.instance();
	dbl->set_button_index(BUTTON_LEFT);
	dbl->set_pressed(true);
	// The flag on the event makes it a double click, so no pair of presses or timing is needed.
	dbl->set_doubleclick(true);
	dbl->set_position(Point2(72, 5));
	dbl->set_global_position(Point2(72, 5));
	tree->input_event(dbl);
	EXPECT_TRUE(s.active);
	// "beta" fills characters 6 to 9, and the position 72 falls inside it. The spaces on both
	// sides are left out.
	EXPECT_EQ(s.from_char, 6);
	EXPECT_EQ(s.to_char, 9);
}

// A font whose glyphs draw (one textured rectangle each, 10 by 12), so the
// draw pass can be read back from the recording server.
static Ref<BitmapFont> make_drawing_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(FONT_H);
	font->set_ascent(9);
	font->add_texture(make_blank_icon(16, 16));
	// Covers the printable ASCII characters. They all use the same piece of texture 0, since the
	// tests count rectangles and do not look at shapes.
	for (CharType c = ' '; c < 127; c++) {
		font->add_char(c, 0, Rect2(0, 0, ADVANCE, FONT_H), Size2(), ADVANCE);
	}
	return font;
}

class RichTextDrawTest : public RichTextTest {
protected:
	void SetUp() override {
		RichTextTest::SetUp();
		// Replaces the font set by the base fixture, so this must come after its SetUp().
		theme->set_font("normal_font", "RichTextLabel", make_drawing_font());
		theme->set_color("selection_color", "RichTextLabel", Color(0, 0, 1, 1));
		theme->set_color("font_color_selected", "RichTextLabel", Color(1, 0, 0, 1));
		// A shadow colour with no opacity means no shadow is drawn, so glyph counts are not
		// doubled unless a case asks for it.
		theme->set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 0));
		theme->set_constant("shadow_offset_x", "RichTextLabel", 1);
		theme->set_constant("shadow_offset_y", "RichTextLabel", 1);
		theme->set_constant("shadow_as_outline", "RichTextLabel", 0);
	}

	// The label's drawing commands of the last draw that start with p_kind.
	std::vector<std::string> drawn(const char *p_kind) {
		// Runs a frame first, so that pending layout and drawing reach the recording server before
		// its commands are read.
		step();
		std::vector<std::string> out;
		for (const std::string &c : server->commands[label->get_canvas_item()]) {
			// Only commands that begin with the given text match, so "rect" does not pick up
			// "texture_rect_region", and a longer text can fix coordinates too.
			if (c.rfind(p_kind, 0) == 0) {
				out.push_back(c);
			}
		}
		return out;
	}
};

TEST_F(RichTextDrawTest, VisibleCharactersSelectionShadowsAndUnderlines) {
	// Two glyphs with a plain shadow make 2 * 2 = 4 rectangles. As an outline there are four
	// shadows and the glyph itself, 2 * 5 = 10. The underline runs to x 60, the full six letters,
	// although only three of them are visible.
	struct Case {
		const char *what;
		std::function<void(RTL *, Ref<Theme>)> set_up;
		const char *kind;
		size_t count;
	};
	const Case cases[] = {
		{ "all glyphs", [](RTL *l, Ref<Theme>) { l->set_text("abcdef"); }, "texture_rect_region", 6 },
		{ "three visible", [](RTL *l, Ref<Theme>) { l->set_text("abcdef"); l->set_visible_characters(3); }, "texture_rect_region", 3 },
		{ "tabs draw nothing", [](RTL *l, Ref<Theme>) { l->set_text("\t\tx"); }, "texture_rect_region", 1 },
		{ "shadow once per glyph", [](RTL *l, Ref<Theme> t) {
			 t->set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 1));
			 l->set_text("ab"); },
				"texture_rect_region", 4 },
		{ "shadow as outline four times", [](RTL *l, Ref<Theme> t) {
			 t->set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 1));
			 t->set_constant("shadow_as_outline", "RichTextLabel", 1);
			 l->set_text("ab"); },
				"texture_rect_region", 10 },
		{ "underline spans the word", [](RTL *l, Ref<Theme>) {
			 l->push_underline();
			 l->add_text("abcdef");
			 l->set_visible_characters(3); },
				"line 0, 11 60, 11", 1 },
		{ "strikethrough under underline is dropped", [](RTL *l, Ref<Theme>) {
			 // With both decorations open, a single line command is expected for the text.
			 l->push_strikethrough();
			 l->push_underline();
			 l->add_text("ab"); },
				"line", 1 },
		{ "link underlined", [](RTL *l, Ref<Theme>) {
			 l->push_meta("m");
			 l->add_text("ab"); },
				"line 0, 11 20, 11", 1 },
		{ "selection behind two glyphs", [](RTL *l, Ref<Theme>) {
			 // This row has to stay last: the check after the loop counts the background
			 // rectangles of the selection it leaves behind.
			 l->set_selection_enabled(true);
			 l->set_text("abcd");
			 l->update_layout();
			 l->search("bc"); },
				"rect 10, 0, 10, 12", 1 },
	};
	for (const Case &c : cases) {
		// Clearing the label removes its items, but the limit on visible characters and the
		// theme's shadow settings carry over from the row before, so they are reset one by one.
		label->clear();
		label->set_visible_characters(-1);
		theme->set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 0));
		theme->set_constant("shadow_as_outline", "RichTextLabel", 0);
		c.set_up(label, theme);
		std::vector<std::string> got = drawn(c.kind);
		EXPECT_EQ(got.size(), c.count) << c.what;
	}
	// The second selected glyph's background follows the first.
	EXPECT_EQ(drawn("rect").size(), 2u);
}

TEST_F(RichTextDrawTest, TheScrollBarShowsOnlyForTallerContentAndFollowsTheEnd) {
	// Three rows of 12 fill a 36-pixel label exactly.
	label->set_size(Size2(200, 36));
	label->set_text("a\nb\nc");
	// The bar is updated as part of a frame, so each change to the text is followed by a step
	// before the bar is read.
	step();
	VScrollBar *bar = label->get_v_scroll();
	EXPECT_FALSE(bar->is_visible());
	EXPECT_EQ(label->get_content_height(), 36);
	label->add_text("\nd");
	step();
	EXPECT_TRUE(bar->is_visible());
	// Four rows of 12 make 48, one row more than the label can show.
	EXPECT_EQ(bar->get_max(), 48);
	// Keys and the wheel move the view (the label takes no focus here, so
	// the keys go to it straight).
	Ref<InputEventKey> end;
	end.instance();
	end->set_scancode(KEY_END);
	end->set_pressed(true);
	label->call("_gui_input", end);
	EXPECT_EQ(bar->get_value(), 12); // max less the page
	Ref<InputEventMouseButton> wheel;
	wheel.instance();
	wheel->set_button_index(BUTTON_WHEEL_UP);
	wheel->set_pressed(true);
	wheel->set_factor(1);
	wheel->set_position(Point2(20, 20));
	label->call("_gui_input", wheel);
	// One notch moves the view by a sixteenth of the page, 36 * 0.0625 = 2.25. The tolerance of 1
	// allows for the value being snapped to the bar's step.
	EXPECT_NEAR(bar->get_value(), 12 - 36 * 0.0625, 1.0);
	// Following: appending while at the end keeps the view at the end.
	label->set_scroll_follow(true);
	// The wheel has just moved the view away from the end, and following applies only while the
	// view is there, so it is sent back before more text is added.
	label->call("_gui_input", end);
	label->add_text("\ne\nf");
	step();
	EXPECT_EQ(bar->get_value(), bar->get_max() - bar->get_page());
	// With scrolling off the bar hides and the wheel does nothing.
	label->set_scroll_active(false);
	step();
	EXPECT_FALSE(bar->is_visible());
	// Remembered after the step that hides the bar, so the comparison sees the effect of the wheel
	// event alone.
	double before = bar->get_value();
	label->call("_gui_input", wheel);
	EXPECT_EQ(bar->get_value(), before);
}

} // namespace rich_text_label_test
