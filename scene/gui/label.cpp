/*
 * Turns a text into a flat list of words and line-break markers, then measures, aligns and draws
 * the text from that list. _regenerate_word_cache() builds the list together with the line count,
 * the character count and the minimum size; the getters and _draw() call _ensure_word_cache()
 * before they read these. Setters that change the text or its widths mark the list stale, while
 * those that only move or hide lines just ask for a redraw. The number of characters shown is held
 * twice, as a count and as a share of the total, and set_text() derives the count from the share
 * again when the text changes. Pixel arithmetic goes through helpers that clamp to the int range,
 * so extreme sizes and fonts stay defined.
 */
#include "scene/gui/label.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "servers/visual_server.h"

#include <cmath>

namespace {

// CJK and fullwidth ranges, whose characters may be broken between any two.
bool label_separable(CharType p_char) {
	return (p_char >= 0x2E08 && p_char <= 0xFAFF) || (p_char >= 0xFE30 && p_char <= 0xFE4F);
}

// Lengths measured from the control's size, held to the int range: a label
// sized 1e30 has a wrapping width and a count of lines that fit past it,
// whose plain conversion is undefined (it gave the least int, so that no
// line fitted and every word wrapped on its own).
int label_to_int(double p_length) {
	// Both limits are exact as doubles, so testing before the cast leaves only values that an int
	// can hold.
	if (p_length >= double(INT32_MAX)) {
		return INT32_MAX;
	}
	if (p_length <= double(INT32_MIN)) {
		return INT32_MIN;
	}
	// NaN fails both tests above and is the one value unequal to itself; it becomes 0.
	return p_length == p_length ? int(p_length) : 0;
}

// Widths of characters and their sums, held to the int range: a font's
// spacing or advance near it, or a long line of wide characters, would
// wrap the sums (undefined) and lay out words at the other end.
int label_round_up(float p_width) {
	// Rounds up to whole pixels, so 7.2 takes 8 and a laid-out word is not narrower than the sum
	// of its measured characters.
	return label_to_int(Math::ceil(double(p_width)));
}

// The sum is taken in double, where two ints add exactly, and clamped afterwards: INT32_MAX plus
// 10 stays INT32_MAX.
int label_add(int p_a, int p_b) {
	return label_to_int(double(p_a) + p_b);
}

// The characters a share of p_total shows. The share is kept as a float,
// and n / p_total stored that way comes back as a hair less than n (13 of
// 22 gave 12.99999, truncated to 12): a count set by visible_characters,
// which scenes keep only as its share, lost a character on every reload.
// The float's relative error (2^-24) is allowed for before truncating.
int label_chars_of_share(float p_share, int p_total) {
	const double exact = double(p_share) * p_total;
	// A negative share (from a negative count) truncates as it did.
	return exact < 0 ? int(exact) : int(exact + p_total * (1.0 / (1 << 23)));
}

} // namespace

// Reading at or past the end gives 0, so callers can ask for the character after the last one
// without a check of their own. A negative index is not caught.
CharType Label::_char_at(int p_index) const {
	return p_index < translated_text.length() ? translated_text[p_index] : 0;
}

// The width of the character at p_index followed by the stored next one
// (kerning is taken against it as written, not upper-cased).
int Label::_char_width(const Ref<Font> &p_font, int p_index) const {
	CharType c = _char_at(p_index);
	if (uppercase) {
		c = String::char_uppercase(c);
	}
	return label_round_up(p_font->get_char_size(c, _char_at(p_index + 1)).x);
}

// Measures the text as if it were broken at newlines only. With characters 10 wide, "ab\nabc"
// gives 20, then 30, and returns 30. Other control characters below 32 add no width, and the final
// MAX takes in the last line, which no newline closes.
int Label::_get_longest_line_width(const Ref<Font> &p_font) const {
	int longest = 0;
	int line = 0;
	const int n = translated_text.length();
	for (int i = 0; i < n; i++) {
		CharType c = translated_text[i];
		if (uppercase) {
			c = String::char_uppercase(c);
		}
		if (c == '\n') {
			longest = MAX(longest, line);
			line = 0;
		} else if (c >= 32) {
			line = label_add(line, _char_width(p_font, i));
		}
	}
	return MAX(longest, line);
}

// Walks the text once, closing a word at each space or control character and adding a marker
// wherever a line ends. With characters 10 wide, spaces 5 and a width of 40, "aa bb" reaches 45 at
// the second b, so the list becomes "aa", BREAK_WRAP, "bb" and line_count is 2.
void Label::_regenerate_word_cache() {
	word_cache.clear();
	line_count = 1;
	total_char_count = 0;
	min_size = Size2();
	// Cleared before the early return too: without a font or style the empty list with one line
	// counts as current until something marks it stale again.
	word_cache_dirty = false;

	const Ref<Font> font = get_font("font");
	const Ref<StyleBox> style = get_stylebox("normal");
	if (font.is_null() || style.is_null()) {
		minimum_size_changed();
		return;
	}
	const int space_width = label_round_up(font->get_char_size(' ').x);
	const int line_spacing = get_constant("line_spacing");
	const int n = translated_text.length();
	// When wrapping, this is the room left inside the style box. Otherwise it is the longest line,
	// which no wrap test uses but which becomes the minimum width below.
	const int width = autowrap ? label_to_int(double(get_size().x) - style->get_minimum_size().x) : _get_longest_line_width(font);

	int word_start = 0;
	int word_width = 0;
	int line_width = 0;
	int spaces = 0;
	auto append = [&](int p_first, int p_count, int p_width, int p_spaces) {
		WordCache wc;
		wc.first_char = p_first;
		wc.char_count = p_count;
		wc.width = p_width;
		wc.spaces_before = p_spaces;
		word_cache.push_back(wc);
	};
	// Tests the last entry and is false for an empty list, so the first word of the text has
	// nothing before it to wrap after.
	auto last_is = [&](auto p_test) {
		return word_cache.size() > 0 && p_test(word_cache[word_cache.size() - 1]);
	};

	for (int i = 0; i <= n; i++) {
		// Past the end a space closes the last word.
		CharType c = i < n ? translated_text[i] : CharType(' ');
		if (uppercase) {
			c = String::char_uppercase(c);
		}
		const bool separable = label_separable(c);
		bool newline = false;
		int char_width = 0;

		if (c < 33) {
			// The closed word takes the spaces counted before it; the count then starts again for
			// the next word.
			if (word_width > 0) {
				append(word_start, i - word_start, word_width, spaces);
				spaces = 0;
				word_width = 0;
			}
			if (c == '\n') {
				newline = true;
			} else if (c != ' ') {
				total_char_count++; // Tabs and other controls count, undrawn.
			}
			// The added space past the end is left out here, so it closes a word without widening
			// the line. Spaces are not in total_char_count either.
			if (i < n && translated_text[i] == ' ') {
				// Spaces opening a wrapped line are dropped; after a newline
				// they indent.
				if (line_width > 0 || !last_is([](const WordCache &w) { return w.first_char == WordCache::BREAK_WRAP; })) {
					spaces++;
					line_width = label_add(line_width, space_width);
				} else {
					spaces = 0;
				}
			}
		} else {
			if (word_width == 0) {
				word_start = i;
			}
			char_width = _char_width(font, i);
			word_width = label_add(word_width, char_width);
			line_width = label_add(line_width, char_width);
			total_char_count++;
		}

		// A word longer than the line moves whole to the next one and
		// overflows there, unless its characters are separable.
		const bool wrap = autowrap && line_width >= width && (last_is([](const WordCache &w) { return !w.is_break(); }) || separable);
		// At this point a word still being read has not been appended. A marker added now
		// therefore lands in front of it, which is how the whole word moves to the next line.
		if (newline || wrap) {
			// A separable character splits the word just before itself: the part already read
			// stays on this line and the character opens the next. Four such characters 10 wide in
			// a width of 30 reach 30 at the third, giving a word of two (20 wide), a marker, and a
			// word that starts again at 10.
			if (separable && word_width > 0) {
				append(word_start, i - word_start, word_width - char_width, spaces);
				word_start = i;
				word_width = char_width;
			}
			append(newline ? WordCache::BREAK_NEWLINE : WordCache::BREAK_WRAP, 0, 0, 0);
			// The unfinished word now stands on the new line, so its width is where that line
			// starts; after a newline it is 0.
			line_width = word_width;
			line_count++;
			spaces = 0;
		}
	}

	if (!autowrap) {
		min_size.x = width;
	}
	const int lines = (max_lines_visible > 0 && max_lines_visible < line_count) ? max_lines_visible : line_count;
	// Spacing lies between lines only: 3 lines of 14 with a spacing of 3 need 42 + 6 = 48.
	min_size.y = font->get_height() * lines + float(line_spacing) * (lines - 1);
	// With both wrapping and clipping on, get_minimum_size() uses nothing from this layout, so
	// there is no change to announce.
	if (!autowrap || !clip) {
		minimum_size_changed();
	}
}

const Vector<Label::WordCache> &Label::get_word_cache() const {
	const_cast<Label *>(this)->_ensure_word_cache();
	return word_cache;
}

// The const_cast lets a const getter bring the lazy layout up to date. A wrapped label asks for a
// width of only 1 plus the style's, since its lines adapt to the width it gets. Clipping gives up
// the direction in which text may overflow: the height when wrapped, the width when not.
Size2 Label::get_minimum_size() const {
	const_cast<Label *>(this)->_ensure_word_cache();
	const Ref<StyleBox> style = get_stylebox("normal");
	if (style.is_null() || get_font("font").is_null()) {
		return Size2();
	}
	const Size2 m = style->get_minimum_size();
	if (autowrap) {
		return Size2(1 + m.x, (clip ? 1 : min_size.y) + m.y);
	}
	return Size2((clip ? 1 : min_size.x) + m.x, min_size.y + m.y);
}

void Label::_draw() {
	const RID ci = get_canvas_item();
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (clip) {
		vs->canvas_item_set_clip(ci, true);
	}
	// Must come before line_count and the word list are read below.
	_ensure_word_cache();
	const Ref<StyleBox> style = get_stylebox("normal");
	const Ref<Font> font = get_font("font");
	if (style.is_null() || font.is_null()) {
		return;
	}
	const Size2 size = get_size();
	const Color font_color = get_color("font_color");
	const Color shadow_color = get_color("font_color_shadow");
	const bool shadow_as_outline = get_constant("shadow_as_outline");
	const int shadow_x = get_constant("shadow_offset_x");
	const int shadow_y = get_constant("shadow_offset_y");
	const int line_spacing = get_constant("line_spacing");
	const Color outline_modulate = get_color("font_outline_modulate");

	style->draw(ci, Rect2(Point2(), size));
	vs->canvas_item_set_distance_field_mode(ci, font->is_distance_field_hint());

	// Each line is counted with the spacing under it, and one extra spacing is added to the height
	// because the last line needs none. A height of 48 with a font of 14 and a spacing of 3 gives
	// 51 / 17 = 3 lines.
	const int font_h = label_to_int(double(font->get_height()) + line_spacing);
	// A font of height 0 (and no spacing) has room for no line.
	int lines_visible = font_h > 0 ? label_to_int((double(size.y) + line_spacing) / font_h) : 0;
	lines_visible = MIN(lines_visible, line_count);
	if (max_lines_visible >= 0) {
		lines_visible = MIN(lines_visible, max_lines_visible);
	}
	const int space_width = label_round_up(font->get_char_size(' ').x);

	// Wide: a filled label of a huge height moves each line by up to the
	// whole int range.
	int64_t begin = 0;
	int gap = 0;
	if (lines_visible > 0) {
		// Takes off the spacing after the last line again: 3 lines of 17 make 48. In a height of
		// 98 that leaves 50, so centring starts at 25, bottom at 50, and fill puts 25 more between
		// neighbouring lines.
		const double block = double(lines_visible) * font_h - line_spacing;
		switch (valign) {
			case VALIGN_TOP:
				break;
			case VALIGN_CENTER:
				begin = label_to_int((size.y - block) * 0.5f);
				break;
			case VALIGN_BOTTOM:
				begin = label_to_int(size.y - block);
				break;
			case VALIGN_FILL:
				gap = lines_visible > 1 ? label_to_int((size.y - block) / (lines_visible - 1)) : 0;
				break;
		}
	}
	if (word_cache.size() == 0) {
		return;
	}

	FontDrawer drawer(font, outline_modulate);
	const Point2 offset = style->get_offset();
	const int count = word_cache.size();
	const WordCache *words = word_cache.ptr();
	int at = 0;
	// Runs on from line to line, since the limit on visible characters covers the whole drawn
	// text. Skipped lines do not add to it.
	int chars_drawn = 0;
	// Wide, so a huge lines_skipped cannot wrap round.
	const int64_t line_end = int64_t(lines_skipped) + MAX(lines_visible, 1);
	auto shown = [&](int p_index) {
		CharType c = _char_at(p_index);
		return uppercase ? String::char_uppercase(c) : c;
	};

	// The end lies at least one line past lines_skipped, so a label too low for a full line still
	// draws one.
	for (int line = 0; at < count && line < line_end; line++, begin += gap) {
		// Moves past the marker that ends a skipped line. An empty line starts on its marker, so
		// the inner loop does nothing and just that marker is consumed, while the line still takes
		// up its height.
		if (line < lines_skipped || words[at].is_break()) {
			while (at < count && !words[at].is_break()) {
				at++;
			}
			at++; // The marker.
			continue;
		}
		const int from = at;
		int to = from;
		int64_t taken = 0;
		int spaces = 0;
		// A first pass over the line sums its widths and inner spaces, because alignment needs the
		// totals before the first word can be placed.
		while (to < count && !words[to].is_break()) {
			taken += words[to].width;
			if (to != from) {
				spaces += words[to].spaces_before;
			}
			to++;
		}
		// Only a line ended by wrapping is stretched; one that ends at a newline or at the end of
		// the text keeps its natural spacing.
		const bool can_fill = to < count && words[to].first_char == WordCache::BREAK_WRAP;

		float x = 0;
		switch (align) {
			case ALIGN_FILL:
			case ALIGN_LEFT:
				x = offset.x;
				break;
			case ALIGN_CENTER:
				// In a width of 100, words of 60 and two spaces of 5 leave 30, so the line starts
				// at 15.
				x = label_to_int(double(size.x) - (double(taken) + double(spaces) * space_width)) / 2;
				break;
			case ALIGN_RIGHT:
				x = label_to_int(double(size.x) - style->get_margin(MARGIN_RIGHT) - (double(taken) + double(spaces) * space_width));
				break;
		}
		const float y = offset.y + double(begin) + double(line - lines_skipped) * font_h + font->get_ascent();

		for (int w = from; w < to; w++) {
			const WordCache &word = words[w];
			if (word.spaces_before) {
				x += float(space_width) * word.spaces_before;
				if (can_fill && align == ALIGN_FILL && spaces) {
					// Shares out what is left of the width, cut to whole pixels: with a width of
					// 200, words of 150 and three single spaces of 5, 35 / 3 adds 11 to each gap.
					x += label_to_int((double(size.x) - (double(taken) + double(space_width) * spaces)) / spaces);
				}
			}
			// The shadow of the whole word is drawn first so that the word covers it. It works on
			// copies of the position and the character count, leaving the real ones where the word
			// itself must start.
			if (shadow_color.a > 0) {
				float sx = x;
				int shadow_drawn = chars_drawn;
				for (int k = 0; k < word.char_count && (visible_chars < 0 || shadow_drawn < visible_chars); k++, shadow_drawn++) {
					const CharType c = shown(word.first_char + k);
					const CharType next = shown(word.first_char + k + 1);
					const float advance = font->draw_char(ci, Point2(sx + shadow_x, y + shadow_y), c, next, shadow_color, false);
					// Three more copies at the mirrored offsets put a shadow at all four
					// diagonals, which together read as an outline.
					if (shadow_as_outline) {
						font->draw_char(ci, Point2(sx - shadow_x, y + shadow_y), c, next, shadow_color, false);
						font->draw_char(ci, Point2(sx + shadow_x, y - shadow_y), c, next, shadow_color, false);
						font->draw_char(ci, Point2(sx - shadow_x, y - shadow_y), c, next, shadow_color, false);
					}
					sx += advance;
				}
			}
			// A negative visible_chars means no limit. Spaces only move x and use up none of the
			// allowance, in step with total_char_count.
			for (int k = 0; k < word.char_count && (visible_chars < 0 || chars_drawn < visible_chars); k++, chars_drawn++) {
				const CharType c = shown(word.first_char + k);
				x += drawer.draw_char(ci, Point2(x, y), c, shown(word.first_char + k + 1), font_color);
			}
		}
		// Steps over the line's marker. After the last line this goes one past count, which the
		// loop's test accepts as the end.
		at = to + 1;
	}
}

void Label::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_TRANSLATION_CHANGED: {
			const String translated = String(tr(text));
			// An unchanged translation keeps the present layout and skips the redraw.
			if (translated == translated_text) {
				return;
			}
			translated_text = translated;
			_regenerate_word_cache();
			update();
		} break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_THEME_CHANGED:
			// The font, style box and line spacing all come from the theme and feed the layout.
			word_cache_dirty = true;
			update();
			break;
		case NOTIFICATION_RESIZED:
			// The wrapping width depends on the size, so the line breaks may change.
			word_cache_dirty = true;
			break;
	}
}

void Label::set_align(Align p_align) {
	// The 4 is the number of alignments; a new one also needs a case in _draw(), a constant and an
	// entry in the property hint.
	FAIL_INDEX((int)p_align, 4);
	align = p_align;
	update();
}

void Label::set_valign(VAlign p_align) {
	FAIL_INDEX((int)p_align, 4);
	valign = p_align;
	update();
}

void Label::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	translated_text = String(tr(p_text));
	word_cache_dirty = true;
	// The share is kept and the count follows the new text: at 0.5, going from 10 to 30 characters
	// moves the count from 5 to 15. The layout is rebuilt at once because the new total is needed
	// here.
	if (percent_visible < 1) {
		_regenerate_word_cache();
		visible_chars = label_chars_of_share(percent_visible, total_char_count);
	}
	update();
}

void Label::set_autowrap(bool p_autowrap) {
	autowrap = p_autowrap;
	word_cache_dirty = true;
	update();
}

void Label::set_clip_text(bool p_clip) {
	clip = p_clip;
	update();
	// Clipping does not alter the line breaks, only the minimum size, so the word list stays
	// valid.
	minimum_size_changed();
}

void Label::set_uppercase(bool p_uppercase) {
	uppercase = p_uppercase;
	// Capitals have other widths than small letters, so words must be measured again.
	word_cache_dirty = true;
	update();
}

// The font's height alone, without the theme's line spacing, cut to a whole number; 0 without a
// font.
int Label::get_line_height() const {
	const Ref<Font> font = get_font("font");
	return font.is_valid() ? int(font->get_height()) : 0;
}

int Label::get_line_count() const {
	// Outside the tree the answer is 1, without laying out the text.
	if (!is_inside_tree()) {
		return 1;
	}
	const_cast<Label *>(this)->_ensure_word_cache();
	return line_count;
}

int Label::get_visible_line_count() const {
	const Ref<Font> font = get_font("font");
	const Ref<StyleBox> style = get_stylebox("normal");
	if (font.is_null() || style.is_null()) {
		return 0;
	}
	const int line_spacing = get_constant("line_spacing");
	const int font_h = label_to_int(double(font->get_height()) + line_spacing);
	// Keeps the division below from meeting a zero or negative line height.
	if (font_h <= 0) {
		return 0;
	}
	// With a size of 60, a style taking 12, a font of 14 and a spacing of 3, 51 / 17 gives 3
	// lines.
	int lines = label_to_int((double(get_size().y) - style->get_minimum_size().y + line_spacing) / font_h);
	lines = MIN(lines, line_count);
	if (max_lines_visible >= 0) {
		lines = MIN(lines, max_lines_visible);
	}
	return lines;
}

int Label::get_total_character_count() const {
	const_cast<Label *>(this)->_ensure_word_cache();
	return total_char_count;
}

void Label::set_visible_characters(int p_amount) {
	visible_chars = p_amount;
	_ensure_word_cache();
	// An empty text would divide by zero, so the previous share is kept. Otherwise 13 of 22
	// characters is stored as about 0.59.
	if (total_char_count > 0) {
		percent_visible = float(p_amount) / float(total_char_count);
	}
	update();
}

void Label::set_percent_visible(float p_percent) {
	// NaN shows everything, as a fraction out of 0..1 does.
	if (!(p_percent >= 0 && p_percent < 1)) {
		visible_chars = -1;
		percent_visible = 1;
	} else {
		// The total must be current before the share is turned into a count: 0.5 of 22 characters
		// shows 11.
		_ensure_word_cache();
		visible_chars = label_chars_of_share(p_percent, total_char_count);
		percent_visible = p_percent;
	}
	update();
}

void Label::set_lines_skipped(int p_lines) {
	// The word list holds every line, so skipping some needs a redraw but no new layout.
	lines_skipped = p_lines;
	update();
}

void Label::set_max_lines_visible(int p_lines) {
	max_lines_visible = p_lines;
	update();
}

void Label::_bind_methods() {
	ClassDB::bind_method("set_align", &Label::set_align);
	ClassDB::bind_method("get_align", &Label::get_align);
	ClassDB::bind_method("set_valign", &Label::set_valign);
	ClassDB::bind_method("get_valign", &Label::get_valign);
	ClassDB::bind_method("set_text", &Label::set_text);
	ClassDB::bind_method("get_text", &Label::get_text);
	ClassDB::bind_method("set_autowrap", &Label::set_autowrap);
	ClassDB::bind_method("has_autowrap", &Label::has_autowrap);
	ClassDB::bind_method("set_clip_text", &Label::set_clip_text);
	ClassDB::bind_method("is_clipping_text", &Label::is_clipping_text);
	ClassDB::bind_method("set_uppercase", &Label::set_uppercase);
	ClassDB::bind_method("is_uppercase", &Label::is_uppercase);
	ClassDB::bind_method("get_line_height", &Label::get_line_height);
	ClassDB::bind_method("get_line_count", &Label::get_line_count);
	ClassDB::bind_method("get_visible_line_count", &Label::get_visible_line_count);
	ClassDB::bind_method("get_total_character_count", &Label::get_total_character_count);
	ClassDB::bind_method("set_visible_characters", &Label::set_visible_characters);
	ClassDB::bind_method("get_visible_characters", &Label::get_visible_characters);
	ClassDB::bind_method("set_percent_visible", &Label::set_percent_visible);
	ClassDB::bind_method("get_percent_visible", &Label::get_percent_visible);
	ClassDB::bind_method("set_lines_skipped", &Label::set_lines_skipped);
	ClassDB::bind_method("get_lines_skipped", &Label::get_lines_skipped);
	ClassDB::bind_method("set_max_lines_visible", &Label::set_max_lines_visible);
	ClassDB::bind_method("get_max_lines_visible", &Label::get_max_lines_visible);

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
	BIND_ENUM_CONSTANT(ALIGN_FILL);
	BIND_ENUM_CONSTANT(VALIGN_TOP);
	BIND_ENUM_CONSTANT(VALIGN_CENTER);
	BIND_ENUM_CONSTANT(VALIGN_BOTTOM);
	BIND_ENUM_CONSTANT(VALIGN_FILL);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	// The names in the hint stand for 0, 1, 2 and so on, so their order must match the enum's
	// values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "valign", PROPERTY_HINT_ENUM, "Top,Center,Bottom,Fill"), "set_valign", "get_valign");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autowrap"), "set_autowrap", "has_autowrap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "is_clipping_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "uppercase"), "set_uppercase", "is_uppercase");
	// Offered in the editor but not stored; percent_visible below carries the setting through a
	// save.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_characters", PROPERTY_HINT_RANGE, "-1,128000,1", PROPERTY_USAGE_EDITOR), "set_visible_characters", "get_visible_characters");
	// Loads correctly before or after the text: set_percent_visible() counts from the text
	// present, and set_text() recounts from a share below 1.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "lines_skipped", PROPERTY_HINT_RANGE, "0,999,1"), "set_lines_skipped", "get_lines_skipped");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_lines_visible", PROPERTY_HINT_RANGE, "-1,999,1"), "set_max_lines_visible", "get_max_lines_visible");
}

Label::Label(const String &p_text) {
	// Lets mouse events pass to whatever lies behind the text, so a label on top of another
	// control does not take its clicks.
	set_mouse_filter(MOUSE_FILTER_IGNORE);
	set_v_size_flags(SIZE_SHRINK_CENTER);
	set_text(p_text);
}

Label::~Label() {
}
