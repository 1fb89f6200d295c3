#include "scene/gui/gui_test_util.h"

#include "scene/gui/label.h"
#include "scene/resources/font.h"

#include <cmath>
#include <limits>

using namespace tandu_test;

namespace {

// Every character 10 pixels wide, lines 20 high, 3 pixels between them.
const int LABEL_ADVANCE = 10;
const int LABEL_FONT_HEIGHT = 20;
const int LABEL_LINE_SPACING = 3;

class LabelTest : public GuiTreeTest {
protected:
	void SetUp() override {
		GuiTreeTest::SetUp();
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(LABEL_FONT_HEIGHT);
		font->set_ascent(15);
		const String chars = String(" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + String(L"\u4e00\u4e8c\u4e09\u56db\u4e94");
		for (int i = 0; i < chars.length(); i++) {
			font->add_char(chars[i], -1, Rect2(0, 0, 0, LABEL_FONT_HEIGHT), Size2(), LABEL_ADVANCE);
		}
		theme->set_font("font", "Label", font);
		theme->set_stylebox("normal", "Label", make_margin_box(2, 1, 4, 3));
		theme->set_constant("line_spacing", "Label", LABEL_LINE_SPACING);
	}

	// The word cache as text: words with "+n" for n spaces before them,
	// "/n" for a newline break and "/w" for a wrap, separated by spaces.
	static std::string layout(Label *p_label) {
		std::string out;
		const String text = p_label->get_text();
		const Vector<Label::WordCache> &words = p_label->get_word_cache();
		for (int i = 0; i < words.size(); i++) {
			const Label::WordCache &w = words[i];
			if (!out.empty()) {
				out += " ";
			}
			if (w.first_char == Label::WordCache::BREAK_NEWLINE) {
				out += "/n";
			} else if (w.first_char == Label::WordCache::BREAK_WRAP) {
				out += "/w";
			} else {
				if (w.spaces_before) {
					out += "+" + std::to_string(w.spaces_before);
				}
				out += utf8(text.substr(w.first_char, w.char_count));
				if (w.width != w.char_count * LABEL_ADVANCE) {
					out += "(width " + std::to_string(w.width) + ")";
				}
			}
		}
		return out;
	}
};

TEST_F(LabelTest, WordsBreakAtNewlinesAndWrapAtTheWidth) {
	struct Case {
		const wchar_t *text;
		bool autowrap;
		int wrap_width; // Inside the style box's 6 pixels of margins.
		const char *expected;
		int lines, chars;
	};
	const Case cases[] = {
		{ L"", false, 0, "", 1, 0 },
		{ L"a\n\nb", false, 0, "a /n /n b", 3, 2 },
		// The space at the wrap is dropped: the next line starts flush.
		{ L"ab cd ef", true, 55, "ab +1cd /w ef", 2, 6 },
		// A line breaks as soon as its width reaches the wrapping width.
		{ L"ab cd", true, 50, "ab /w cd", 2, 4 },
		{ L"ab cd", true, 51, "ab +1cd", 1, 4 },
		// A word wider than the label overflows whole on its own line; the
		// line it fills is closed like any full line.
		{ L"abcdefgh", true, 30, "abcdefgh /w", 2, 8 },
		{ L"xy abcdefgh", true, 30, "xy /w abcdefgh /w", 3, 10 },
		// Separable characters break between any two.
		{ L"\u4e00\u4e8c\u4e09\u56db\u4e94", true, 30, "\xe4\xb8\x80\xe4\xba\x8c /w \xe4\xb8\x89\xe5\x9b\x9b /w \xe4\xba\x94", 3, 5 },
		// Spaces after a newline indent, spaces after a wrap do not.
		{ L"ab\n  cd", false, 0, "ab /n +2cd", 2, 4 },
		{ L"ab  cd", true, 30, "ab /w cd", 2, 4 },
		// Tabs count as characters though they are not drawn.
		{ L"a\tb c", false, 0, "a b +1c", 1, 4 },
		{ L" \n", false, 0, "/n", 2, 0 },
	};
	for (const Case &c : cases) {
		Label *label = add(memnew(Label));
		label->set_autowrap(c.autowrap);
		label->set_size(Size2(c.wrap_width + 6, 200));
		label->set_text(c.text);
		SCOPED_TRACE(utf8(String(c.text)));
		EXPECT_EQ(layout(label), c.expected);
		EXPECT_EQ(label->get_line_count(), c.lines);
		EXPECT_EQ(label->get_total_character_count(), c.chars);
		memdelete(label);
	}
}

TEST_F(LabelTest, MinimumSizeFollowsTheTextTheClipAndTheLineLimit) {
	Label *label = add(memnew(Label("abc\nde")));
	EXPECT_EQ(label->get_v_size_flags(), Control::SIZE_SHRINK_CENTER);
	EXPECT_EQ(label->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
	// The longest line, two lines with spacing, and the style box.
	EXPECT_EQ(label->get_minimum_size(), Size2(30 + 6, 2 * LABEL_FONT_HEIGHT + LABEL_LINE_SPACING + 4));
	label->set_clip_text(true);
	EXPECT_EQ(label->get_minimum_size(), Size2(1 + 6, 2 * LABEL_FONT_HEIGHT + LABEL_LINE_SPACING + 4));
	label->set_autowrap(true);
	EXPECT_EQ(label->get_minimum_size(), Size2(1 + 6, 1 + 4));
	label->set_clip_text(false);
	label->set_autowrap(false);

	// The line limit reaches the minimum height at the next rebuild.
	label->set_text("a\nb\nc\nd\ne");
	label->set_max_lines_visible(2);
	label->set_text("a\nb\nc\nd\nf");
	EXPECT_EQ(label->get_minimum_size().y, 2 * LABEL_FONT_HEIGHT + LABEL_LINE_SPACING + 4);
	EXPECT_EQ(label->get_line_count(), 5);
	label->set_size(Size2(100, 4 + 3 * (LABEL_FONT_HEIGHT + LABEL_LINE_SPACING)));
	EXPECT_EQ(label->get_visible_line_count(), 2);
	label->set_max_lines_visible(-1);
	EXPECT_EQ(label->get_visible_line_count(), 3);

	Label *outside = memnew(Label("a\nb"));
	EXPECT_EQ(outside->get_line_count(), 1);
	memdelete(outside);
}

TEST_F(LabelTest, VisibleCharactersAndTheirShareFollowEachOther) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	Label *label = add(memnew(Label("abcde fghij")));
	struct Case {
		float percent;
		int visible;
		float stored;
	};
	const Case cases[] = {
		{ 0.5f, 5, 0.5f },
		{ 0, 0, 0 },
		{ 1, -1, 1 },
		{ -0.25f, -1, 1 },
		{ 7, -1, 1 },
		{ nan, -1, 1 },
	};
	for (const Case &c : cases) {
		label->set_percent_visible(c.percent);
		EXPECT_EQ(label->get_visible_characters(), c.visible) << c.percent;
		EXPECT_EQ(label->get_percent_visible(), c.stored) << c.percent;
	}
	label->set_visible_characters(4);
	EXPECT_FLOAT_EQ(label->get_percent_visible(), 0.4f);
	// A new text keeps the share, not the count.
	label->set_percent_visible(0.5f);
	label->set_text("abcdefghijklmnopqrst");
	EXPECT_EQ(label->get_visible_characters(), 10);

	// Scenes keep the count only as its share: each count comes back from
	// it, and from a new text of the same length. (These shares as floats
	// are a hair below the count, which truncation lost a character of.)
	struct RoundTrip {
		int visible, total;
	};
	const RoundTrip trips[] = { { 13, 22 }, { 15, 29 }, { 30, 43 }, { 41, 71 }, { 0, 22 }, { 21, 22 }, { 99999, 100003 } };
	for (const RoundTrip &t : trips) {
		SCOPED_TRACE(std::to_string(t.visible) + " of " + std::to_string(t.total));
		String text;
		for (int i = 0; i < t.total; i++) {
			text += String::chr('a' + i % 26);
		}
		Label *saved = add(memnew(Label(text)));
		saved->set_visible_characters(t.visible);
		Label *loaded = add(memnew(Label(text)));
		loaded->set("percent_visible", saved->get("percent_visible"));
		EXPECT_EQ(loaded->get_visible_characters(), t.visible);
		saved->set_text(text.to_upper());
		EXPECT_EQ(saved->get_visible_characters(), t.visible);
		memdelete(saved);
		memdelete(loaded);
	}
	// A negative count shows everything, and so does its share.
	label->set_text("abcdefghij");
	label->set_visible_characters(-1);
	label->set_text("klmnopqrst");
	EXPECT_EQ(label->get_visible_characters(), -1);
}

TEST_F(LabelTest, AlignmentsOutsideTheirEnumsAreRefused) {
	Label *label = add(memnew(Label("a")));
	label->set_align(Label::ALIGN_RIGHT);
	label->set_valign(Label::VALIGN_FILL);
	EXPECT_REPORT(label->set_align(Label::Align(4)), "Index (int)p_align=4 out of size (4=4)");
	EXPECT_REPORT(label->set_valign(Label::VAlign(-1)), "Index (int)p_align=-1 out of size (4=4)");
	EXPECT_EQ(label->get_align(), Label::ALIGN_RIGHT);
	EXPECT_EQ(label->get_valign(), Label::VALIGN_FILL);
}

TEST_F(LabelTest, ALabelWithoutItsFontOrStyleBoxShowsNothing) {
	// No fallbacks either, so the lookups find nothing.
	const Ref<Theme> saved_theme = Theme::get_default();
	const Ref<StyleBox> saved_style = Theme::get_default_style();
	const Ref<Font> saved_font = Theme::get_process_default_font();
	Theme::set_default(Ref<Theme>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
	for (const char *missing : { "font", "normal" }) {
		Ref<Theme> bare;
		bare.instance();
		if (String(missing) == "font") {
			bare->set_stylebox("normal", "Label", make_margin_box(2, 2, 2, 2));
		} else {
			bare->set_font("font", "Label", theme->get_font("font", "Label"));
		}
		Label *label = memnew(Label("abc def\nghi"));
		label->set_theme(bare);
		root()->add_child(label);
		label->set_autowrap(true);
		EXPECT_EQ(label->get_minimum_size(), Size2()) << missing;
		EXPECT_EQ(label->get_word_cache().size(), 0) << missing;
		label->set_visible_characters(2);
		label->update();
		MessageQueue::get_singleton()->flush();
		memdelete(label);
	}
	Theme::set_default(saved_theme);
	Theme::set_default_style(saved_style);
	Theme::set_default_font(saved_font);
}

} // namespace

namespace {

// Sizes past the int range: the label wraps at no width and fits every
// line, where their conversion gave the least int (each word wrapped on
// its own, no line was counted or drawn).
TEST_F(LabelTest, ALabelLargerThanTheIntRangeWrapsNothingAndShowsEveryLine) {
	// Glyphs that draw: one textured rectangle each.
	Ref<Image> page;
	page.instance();
	page->create(16, 16, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> page_texture;
	page_texture.instance();
	page_texture->create_from_image(page);
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(LABEL_FONT_HEIGHT);
	font->set_ascent(15);
	font->add_texture(page_texture);
	for (CharType c = ' '; c <= 'z'; c++) {
		font->add_char(c, 0, Rect2(0, 0, LABEL_ADVANCE, LABEL_FONT_HEIGHT), Size2(), LABEL_ADVANCE);
	}
	for (Label::VAlign valign : { Label::VALIGN_TOP, Label::VALIGN_CENTER, Label::VALIGN_BOTTOM, Label::VALIGN_FILL }) {
		SCOPED_TRACE(int(valign));
		Label *label = add(memnew(Label("ab cd\nef")));
		label->add_font_override("font", font);
		label->set_autowrap(true);
		label->set_valign(valign);
		label->set_size(Size2(1e30, 1e30));
		EXPECT_EQ(layout(label), "ab +1cd /n ef");
		EXPECT_EQ(label->get_visible_line_count(), 2);
		step();
		std::vector<std::string> glyphs;
		for (const std::string &command : server->commands[label->get_canvas_item()]) {
			if (command.rfind("texture_rect_region", 0) == 0) {
				glyphs.push_back(command);
			}
		}
		ASSERT_EQ(glyphs.size(), 6u);
		if (valign == Label::VALIGN_TOP) {
			// The second line one line height and its spacing below the first.
			EXPECT_EQ(glyphs[4], "texture_rect_region 2, 24, 10, 20 0, 0, 10, 20");
		}
		memdelete(label);
	}
}

} // namespace
