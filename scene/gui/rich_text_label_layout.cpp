// RichTextLabel: the line routine (measure, draw, hit-test), tables, the
// line caches of the root frame, scrolling, drawing, input, selection and
// search.

#include "scene/gui/rich_text_label.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/object_db.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

namespace {
// A cache entry of a row, or 1 where the row has none (stale caches still
// advance).
inline int rich_text_row_cache(const Vector<int> &p_caches, int p_row) {
	return p_row < p_caches.size() ? p_caches[p_row] : 1;
}

// Both edges count, so a pointer exactly on the border of two touching rows is in the band of
// both. For a row at 0 that is 20 high, y = 20 still matches, and so does the next row that starts
// at 20. The walk goes from top to bottom, so the upper row gets the first chance to report a hit.
inline bool rich_text_in_band(const Vector2i &p_click, const Vector2 &p_ofs, int p_y, int p_height) {
	return p_click.y >= p_ofs.y + p_y && p_click.y <= p_ofs.y + p_y + p_height;
}
} // namespace

// One walk of a line (one paragraph) of a frame, in the mode the call gives:
// the call's arguments under their own names, the pen, the row being laid
// out and the line's caches. The walk's steps (a row ended, room made for a
// piece, an item of each kind) share it, so each is a method of its own while
// all three modes take the same decisions.
struct RichTextLabel::LineWalk {
	// Several members are references to the caller's arguments, so a walk must not outlive the
	// _process_line call that builds it. y is the caller's own running height, and every finished
	// row moves it on.
	RichTextLabel *label;
	ItemFrame *p_frame;
	const Vector2 &p_ofs;
	int &y;
	int p_width;
	int p_line;
	ProcessMode p_mode;
	const Ref<Font> &p_base_font;
	const Color &p_base_color;
	const Color &p_font_color_shadow;
	bool p_shadow_as_outline;
	const Point2 &p_shadow_ofs;
	const Vector2i &p_click_pos;
	Item **r_click_item;
	int *r_click_char;
	bool *r_outside;
	// The number of characters laid out before this line, passed by value. The draw pass counts on
	// from it to apply visible_characters over the whole text, not per line.
	int p_char_count;

	RID ci;
	// Refers straight into the frame's line vector, so nothing may add or remove lines of that
	// frame while the walk runs. Table cells keep their lines in frames of their own.
	Line &l;
	const bool caching;
	int line_ofs = 0;
	int margin = 0;
	Align align = ALIGN_LEFT;
	int line = 0; // The row number within the line.
	// Counts the words of the current row that end in a space, not the space characters. "a   b "
	// gives 2. Fill alignment uses it as the number of gaps to stretch.
	int spaces = 0;
	int height = 0;
	int line_separation = 0;
	// The measuring pass overwrites the row caches in place and trims them at
	// the end, so a relayout allocates nothing for lines that keep their
	// row count.
	int rows_recorded = 0;
	int wofs = 0; // The pen.
	int spaces_size = 0;
	int align_ofs = 0; // The fill shift.
	int begin = 0;
	// The font at the start of the line, or the base font. It is set once in start() and gives the
	// first row its least height; tables receive it as the base font of their cells.
	Ref<Font> cfont;
	int line_height = 0;
	int line_ascent = 0;
	int line_descent = 0;
	// Drawing needs the full height of a row before its last word is reached, so the draw and
	// pointer passes take it from the caches instead of gathering it as they go.
	int lh = 1; // The cached row height.
	int wofs_height = 0; // The word height.
	int nonblank_line_count = 0;
	bool is_blank = true;
	int rchar = 0;
	Color selection_fg;
	Color selection_bg;
	// The item reported when the pointer lies on the line's last row but beside its content.
	Item *last_visited = nullptr;

	// p_line must be a valid index into the frame's lines: l is bound to that entry through a raw
	// pointer, with no range check.
	LineWalk(RichTextLabel *p_label, ItemFrame *p_frame, const Vector2 &p_ofs, int &y, int p_width, int p_line, ProcessMode p_mode, const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_font_color_shadow, bool p_shadow_as_outline, const Point2 &p_shadow_ofs, const Vector2i &p_click_pos, Item **r_click_item, int *r_click_char, bool *r_outside, int p_char_count) :
			label(p_label), p_frame(p_frame), p_ofs(p_ofs), y(y), p_width(p_width), p_line(p_line), p_mode(p_mode), p_base_font(p_base_font), p_base_color(p_base_color), p_font_color_shadow(p_font_color_shadow), p_shadow_as_outline(p_shadow_as_outline), p_shadow_ofs(p_shadow_ofs), p_click_pos(p_click_pos), r_click_item(r_click_item), r_click_char(r_click_char), r_outside(r_outside), p_char_count(p_char_count), l(p_frame->lines.ptrw()[p_line]), caching(p_mode == PROCESS_CACHE) {}

	bool start(Item *p_from);
	int finish(Item *p_at_hand);
	void record(Vector<int> &r_caches, int p_value);
	// Ends a row. True when the pointer pass reported a hit and the call
	// must return.
	bool end_row(bool p_wrap, Item *p_at_hand);
	// Makes room for a piece of width p_w; true when the pointer pass
	// reported a hit.
	bool make_room(int p_w, Item *p_item);
	bool row_visible(float p_top, float p_height) const;
	// The items; each true when the pointer pass reported a hit.
	bool walk_text(ItemText *p_text);
	bool walk_image(ItemImage *p_image);
	bool walk_table(ItemTable *p_table);
};

// The line's first row: its margin, alignment, font and cached offsets.
// False when the line's caches are not there to read.
bool RichTextLabel::LineWalk::start(Item *p_from) {
	if (r_outside) {
		*r_outside = false;
	}
	if (p_mode == PROCESS_DRAW) {
		ci = label->get_canvas_item();
		if (r_click_item) {
			*r_click_item = nullptr;
		}
	}
	// Margin and alignment are looked up once, from the line's first item, and hold for every row
	// of it. An alignment opened in the middle of a line therefore shows from the next line on.
	margin = label->_find_margin(p_from, p_base_font);
	align = label->_find_align(p_from);
	height = label->get_size().y;
	line_separation = label->theme_cache.line_separation;

	if (!caching) {
		// A line that was never measured has no row offsets. The draw and pointer passes then give
		// up here and _process_line returns 0 without moving y.
		FAIL_INDEX_V(line, l.offset_caches.size(), false);
		line_ofs = l.offset_caches[line];
	}
	// These totals are built up with += and MAX during the measuring pass, so old values would
	// leak into a relayout. The row caches need no reset because record() overwrites them.
	if (caching) {
		l.char_count = 0;
		l.minimum_width = 0;
		l.maximum_width = 0;
	}
	wofs = margin;
	// For left, centre and right alignment the cached offset is where the row starts. For fill it
	// is the width left over, to be spread between the words, so adding it to the pen would push
	// the whole row aside.
	if (!caching && align != ALIGN_FILL) {
		wofs += line_ofs;
	}
	begin = wofs;

	cfont = label->_find_font(p_from);
	if (cfont.is_null()) {
		cfont = p_base_font;
	}
	// Starting from the font's height gives a line without any content the height of one text row.
	// Later rows start at 0 and take their height from what is put on them. Without a font the
	// first row starts at 0 as well.
	line_height = cfont.is_valid() ? int(cfont->get_height()) : 0;
	line_ascent = cfont.is_valid() ? int(cfont->get_ascent()) : 0;
	line_descent = cfont.is_valid() ? int(cfont->get_descent()) : 0;
	if (!caching) {
		lh = rich_text_row_cache(l.height_caches, 0);
	}
	if (p_mode == PROCESS_DRAW) {
		selection_fg = label->theme_cache.font_color_selected;
		selection_bg = label->theme_cache.selection_color;
	}
	return true;
}

// The end of the line ends its last row; an empty line has just that. The
// measuring pass trims the caches to the rows it recorded.
int RichTextLabel::LineWalk::finish(Item *p_at_hand) {
	// The last row is ended as not wrapped, which matters twice: fill alignment leaves it
	// unstretched, and a pointer beside it can be reported as outside the text. In the measuring
	// pass this call also adds the last row's height to y.
	if (end_row(false, p_at_hand)) {
		return nonblank_line_count;
	}
	if (caching) {
		// A paragraph that shrank from 3 rows to 2 would otherwise keep the third row's entries,
		// and the other passes use the cache sizes to tell how many rows there are.
		for (Vector<int> *caches : { &l.offset_caches, &l.height_caches, &l.ascent_caches, &l.descent_caches, &l.space_caches }) {
			if (caches->size() != rows_recorded) {
				FAIL_IF_V(caches->resize(rows_recorded) != OK, 0);
			}
		}
	}
	return nonblank_line_count;
}

// Called once for each of the five row caches before rows_recorded moves on, so that entry n of
// each cache describes the same row. An existing entry is overwritten; past the end a new one is
// added.
void RichTextLabel::LineWalk::record(Vector<int> &r_caches, int p_value) {
	if (rows_recorded < r_caches.size()) {
		r_caches.write_proxy[rows_recorded] = p_value;
	} else {
		r_caches.push_back(p_value);
	}
}

// Closes the current row and prepares the next, in this order: test for a pointer beside the last
// row, store or count the row, move y down, reset the row's state, then test for a pointer left of
// the new row. p_wrap tells a row broken for lack of width from the end of the line; p_at_hand is
// the item that comes next.
bool RichTextLabel::LineWalk::end_row(bool p_wrap, Item *p_at_hand) {
	// The pieces of the row were tested before this, so a pointer still in its band is beside
	// them. The hit is flagged as outside: a drag can still select up to here, but a link is not
	// followed.
	if (p_mode == PROCESS_POINTER && !p_wrap && r_click_item && rich_text_in_band(p_click_pos, p_ofs, y, lh)) {
		if (r_outside) {
			*r_outside = true;
		}
		*r_click_item = last_visited;
		*r_click_char = rchar;
		return true;
	}
	if (!caching) {
		line++;
		if (!is_blank) {
			nonblank_line_count++;
		}
		is_blank = true;
	} else {
		// With p_width 300, margin 20 and the pen at 200, used is 180 and avail is 280. Centre
		// then starts the row 50 further right, right alignment 100, and fill stores 100 to share
		// out, or 0 on the line's last row. Spaces after the last word count as used width.
		int used = wofs - margin;
		int avail = p_width - margin;
		int ofs = 0;
		switch (align) {
			case ALIGN_LEFT:
				ofs = 0;
				break;
			case ALIGN_CENTER:
				ofs = (avail - used) / 2;
				break;
			case ALIGN_RIGHT:
				ofs = avail - used;
				break;
			case ALIGN_FILL:
				ofs = p_wrap ? avail - used : 0;
				break;
		}
		// The space after the last word of a wrapped row is not a gap between words. Three words
		// that each end in a space leave two gaps, and with the right count the third word takes
		// the full shift.
		if (p_wrap && spaces > 0) {
			spaces--;
		}
		record(l.offset_caches, ofs);
		record(l.height_caches, line_height);
		record(l.ascent_caches, line_ascent);
		record(l.descent_caches, line_descent);
		record(l.space_caches, spaces);
		rows_recorded++;
	}
	// y moves by the height this pass gathered, not by the cached lh. The passes place the same
	// pieces, so they gather the same heights and their rows stay in step.
	y += line_height + line_separation;
	line_height = 0;
	line_ascent = 0;
	line_descent = 0;
	spaces = 0;
	spaces_size = 0;
	wofs = begin = margin;
	align_ofs = 0;
	if (!caching) {
		// line already names the new row here. After the last row it equals the cache size, so the
		// offset is skipped and the height falls back to 1.
		if (align != ALIGN_FILL && line < l.offset_caches.size()) {
			wofs += l.offset_caches[line];
			begin = wofs;
		}
		lh = rich_text_row_cache(l.height_caches, line);
		line_ascent = rich_text_row_cache(l.ascent_caches, line);
		line_descent = rich_text_row_cache(l.descent_caches, line);
	}
	// Catches a pointer left of a row that begins further in, as with centred text. It is reported
	// as outside, on the item about to be placed. The first row of a line is not tested here,
	// since no row end comes before it.
	if (p_mode == PROCESS_POINTER && r_click_item && rich_text_in_band(p_click_pos, p_ofs, y, lh) && p_click_pos.x < p_ofs.x + wofs) {
		if (r_outside) {
			*r_outside = true;
		}
		*r_click_item = p_at_hand;
		*r_click_char = rchar;
		return true;
	}
	return false;
}

// False means the piece may be placed, whether or not a new row was begun, so callers must read
// the pen and the row values afterwards. A piece that ends exactly at p_width still fits. At width
// 200 with the pen at 150, a piece 80 wide ends the row and goes on the next.
bool RichTextLabel::LineWalk::make_room(int p_w, Item *p_item) {
	if (caching) {
		// These two feed the column widths of tables: maximum_width is the furthest point a row
		// reaches, capped at the width given, and minimum_width is the widest single piece.
		l.maximum_width = MAX(l.maximum_width, MIN(p_width, wofs + p_w));
		l.minimum_width = MAX(l.minimum_width, p_w);
	}
	if (wofs + p_w > p_width) {
		// The piece does not fit, so the rest of this row stays empty. A pointer there is reported
		// as outside, with the item that moves to the next row.
		if (p_mode == PROCESS_POINTER && r_click_item && rich_text_in_band(p_click_pos, p_ofs, y, lh) && p_click_pos.x > p_ofs.x + wofs) {
			if (r_outside) {
				*r_outside = true;
			}
			*r_click_item = p_item;
			*r_click_char = rchar;
			return true;
		}
		return end_row(true, p_item);
	}
	return false;
}

// True when the first or last pixel row of the piece lies inside the label's height. In a label
// 100 high, a piece 20 high at -5 ends at 14 and is visible, while one at 100 is not. A piece
// without height is never visible.
bool RichTextLabel::LineWalk::row_visible(float p_top, float p_height) const {
	if (p_height <= 0) {
		return false;
	}
	float bottom = p_top + p_height - 1;
	return (p_top >= 0 && p_top < height) || (bottom >= 0 && bottom < height);
}

// Cuts the text into words, asks make_room for each one, then draws it or tests it against the
// pointer and moves the pen by its measured width. Text with no font at all takes no room and adds
// nothing to char_count.
bool RichTextLabel::LineWalk::walk_text(ItemText *p_text) {
	Ref<Font> font = label->_find_font(p_text);
	if (font.is_null()) {
		font = p_base_font;
	}
	if (font.is_null()) {
		return false;
	}
	int ascent = int(font->get_ascent());
	int descent = int(font->get_descent());
	Color color;
	bool underline = false;
	bool strikethrough = false;
	// Each of these look-ups climbs the open tags, so they run once per text item and only when
	// drawing. Underline wins over strikethrough, so a word gets at most one line; links count as
	// underlined while meta_underlined is on.
	if (p_mode == PROCESS_DRAW) {
		color = label->_find_color(p_text, p_base_color);
		underline = label->_find_underline(p_text) || (label->meta_underlined && label->_find_meta(p_text, nullptr));
		strikethrough = !underline && label->_find_strikethrough(p_text);
	}
	// The draw pass sums these counts over the lines it skips, so they must follow the way the
	// walk counts: one per character, tabs and spaces included, and one per image.
	if (caching) {
		l.char_count += p_text->text.length();
	}

	const CharType *c = p_text->text.c_str();
	const int text_len = p_text->text.length();
	// A tab is a fixed advance, not a jump to the next tab stop: with tab_size 4 and a space 5
	// wide it adds 20 wherever the pen stands.
	const int tab_advance = int(label->tab_size * font->get_char_size(' ').x);
	FontDrawer drawer(font, Color(1, 1, 1));

	int from = 0;
	while (from < text_len) {
		// The row values are read again for each word because the row may have changed, and
		// because a table earlier in the line leaves lh at 0.
		if (!caching) {
			lh = rich_text_row_cache(l.height_caches, line);
			line_ascent = rich_text_row_cache(l.ascent_caches, line);
			line_descent = rich_text_row_cache(l.descent_caches, line);
		}
		int end = from;
		int w = 0;
		while (end < text_len) {
			// A word takes all the spaces that follow it: "ab  cd" becomes "ab  " and "cd". A
			// leading space forms a word of its own.
			if (end > from && c[end - 1] == ' ' && c[end] != ' ') {
				break;
			}
			// The next character is passed along so that the font can adjust the advance for the
			// pair. For the last character this reads the terminator of the string, so the index
			// stays valid.
			int cw = c[end] == '\t' ? tab_advance : int(font->get_char_size(c[end], c[end + 1]).x);
			// The end > from test lets at least one character through, so the loop moves on even
			// when a single glyph is wider than the row. At width 100 without margin, letters 8
			// wide are cut after 12: the 13th would reach 104.
			if (end > from && margin + w + cw > p_width) {
				// A word wider than the row is cut into pieces that fit.
				break;
			}
			w += cw;
			end++;
		}

		line_height = MAX(line_height, wofs_height);
		if (make_room(w, p_text)) {
			return true;
		}
		line_ascent = MAX(line_ascent, ascent);
		line_descent = MAX(line_descent, descent);
		wofs_height = line_ascent + line_descent;

		if (c[end - 1] == ' ') {
			// Spreads the row's leftover width over its gaps. With 30 left over and 2 gaps, the
			// words move by 0 * 30 / 2 = 0, 1 * 30 / 2 = 15 and 2 * 30 / 2 = 30. This must come
			// before spaces is raised, or the first word would move too. A row with no gap stores
			// 0, and the test avoids dividing by it.
			if (!caching && align == ALIGN_FILL && l.offset_caches.size() > 0) {
				int r = MIN(line, l.offset_caches.size() - 1);
				if (l.space_caches[r] != 0) {
					align_ofs = spaces * l.offset_caches[r] / l.space_caches[r];
				}
			}
			spaces++;
		}

		int o = 0;
		// The measuring pass is done with the word here.
		for (int i = caching ? end : from; i < end; i++) {
			CharType ch = c[i];
			CharType next = c[i + 1];
			if (p_mode == PROCESS_POINTER) {
				if (r_click_char && rich_text_in_band(p_click_pos, p_ofs, y, lh)) {
					int a = ch == '\t' ? tab_advance : int(font->get_char_size(ch, next).x);
					// Picks the last character whose middle lies left of the pointer. With
					// characters 10 wide starting at 0, x = 14 gives character 0 and x = 17 gives
					// character 1.
					if (p_click_pos.x - a / 2 > p_ofs.x + align_ofs + wofs + o) {
						rchar = i;
					}
					o += a;
				}
				continue;
			}
			if (p_mode != PROCESS_DRAW) {
				continue;
			}

			bool selected = false;
			// Items are compared by index, which stands for reading order, and both end characters
			// are included. From item 5, character 3 to item 8, character 2, items 6 and 7 are
			// selected whole and item 8 up to its third character. This relies on from coming
			// before to, which the mouse handler ensures by swapping.
			if (label->selection.active && label->selection.from_item && label->selection.to_item) {
				int cmp_from = label->selection.from_item->index;
				int cmp_to = label->selection.to_item->index;
				selected = (p_text->index > cmp_from || (p_text->index == cmp_from && i >= label->selection.from_char)) && (p_text->index < cmp_to || (p_text->index == cmp_to && i <= label->selection.to_char));
			}

			bool visible = label->visible_characters < 0;
			// With a limit of 10, characters 0 to 9 may show, and then only where their row
			// reaches into the view. A negative limit shows everything and skips the row test.
			if (!visible && p_char_count < label->visible_characters) {
				int h = line_ascent + line_descent;
				int t = y + lh - line_descent - line_ascent;
				visible = row_visible(t, h);
			}

			int cw = 0;
			if (visible && ch == '\t') {
				is_blank = false;
				cw = tab_advance;
			} else if (visible) {
				// The baseline is measured up from the bottom of the row by the row's greatest
				// descent, so words in different font sizes share it. In a row 20 high with
				// descent 4 it lies 16 below the top.
				int baseline = y + lh - line_descent;
				Point2 pos = p_ofs + Point2(align_ofs + wofs + o, baseline);
				// The width is measured ahead of the glyph because the background has to be
				// painted first. The shadow follows, then the glyph on top; another order would
				// cover the text.
				if (selected) {
					cw = int(font->get_char_size(ch, next).x);
					label->draw_rect(Rect2(p_ofs.x + align_ofs + wofs + o, p_ofs.y + y, cw, lh), selection_bg);
				}
				if (p_font_color_shadow.a > 0) {
					font->draw_char(ci, pos + p_shadow_ofs, ch, next, p_font_color_shadow);
					if (p_shadow_as_outline) {
						font->draw_char(ci, pos + Point2(-p_shadow_ofs.x, p_shadow_ofs.y), ch, next, p_font_color_shadow);
						font->draw_char(ci, pos + Point2(p_shadow_ofs.x, -p_shadow_ofs.y), ch, next, p_font_color_shadow);
						font->draw_char(ci, pos + Point2(-p_shadow_ofs.x, -p_shadow_ofs.y), ch, next, p_font_color_shadow);
					}
				}
				Color glyph_color = selected && label->override_selected_font_color ? selection_fg : color;
				int drawn = int(drawer.draw_char(ci, pos, ch, next, glyph_color));
				if (!selected) {
					cw = drawn;
				}
				is_blank = false;
			} else if (ch == '\t') {
				cw = tab_advance;
			}
			p_char_count++;
			o += cw;
		}

		if (p_mode == PROCESS_DRAW && (underline || strikethrough)) {
			// Drawn word by word over the measured width, trailing spaces included, so that the
			// pieces join up. With lh 20 and descent 4, an underline lies 18 below the top of the
			// row and a strikethrough 8 below it.
			Color uc = color;
			uc.a *= 0.5;
			int uy = underline ? y + lh - line_descent + 2 : y + lh / 2 - line_descent + 2;
			DodazoRuzudu::get_singleton()->canvas_item_add_line(ci, p_ofs + Point2(align_ofs + wofs, uy), p_ofs + Point2(align_ofs + wofs + w, uy), uc, 1.0, false);
		}

		// The left edge counts and the right edge does not, so words that touch are never both
		// hit. The character was chosen in the loop above, and outside is false because the
		// pointer is on the text itself.
		if (p_mode == PROCESS_POINTER && r_click_item && rich_text_in_band(p_click_pos, p_ofs, y, lh) && p_click_pos.x >= p_ofs.x + wofs && p_click_pos.x < p_ofs.x + wofs + w) {
			if (r_outside) {
				*r_outside = false;
			}
			*r_click_item = p_text;
			*r_click_char = rchar;
			return true;
		}

		// The pen moves by the measured width, not by the widths drawn, so characters held back by
		// visible_characters keep their room and the text does not shift as more of it appears.
		wofs += w;
		line_height = MAX(line_height, wofs_height);
		from = end;
	}
	return false;
}

// Places an image as one unbreakable piece standing on the text baseline. In a row 40 high with
// descent 4, an image 32 high starts 4 below the top and ends 36 below it. The item must hold an
// image, as its size is read without a test.
bool RichTextLabel::LineWalk::walk_image(ItemImage *p_image) {
	Ref<Font> font = label->_find_font(p_image);
	if (font.is_null()) {
		font = p_base_font;
	}
	float d = font.is_valid() ? font->get_descent() : 0;
	if (!caching) {
		lh = rich_text_row_cache(l.height_caches, line);
	} else {
		l.char_count++;
	}
	int tw = p_image->image->get_width();
	int th = p_image->image->get_height();
	if (make_room(tw, p_image)) {
		return true;
	}
	if (!caching) {
		bool visible = label->visible_characters < 0;
		if (!visible && p_char_count < label->visible_characters) {
			visible = row_visible(y + lh - d - th, th);
		}
		if (visible) {
			if (p_mode == PROCESS_DRAW) {
				p_image->image->draw(ci, p_ofs + Point2(align_ofs + wofs, y + lh - d - th));
			}
			is_blank = false;
		}
		p_char_count++;
	}
	if (p_mode == PROCESS_POINTER && r_click_item && rich_text_in_band(p_click_pos, p_ofs, y, lh) && p_click_pos.x >= p_ofs.x + wofs && p_click_pos.x < p_ofs.x + wofs + tw) {
		if (r_outside) {
			*r_outside = false;
		}
		*r_click_item = p_image;
		*r_click_char = rchar;
		return true;
	}
	wofs += tw;
	// The row needs the image's height plus the descent kept free below the baseline. The height
	// only grows, so a taller neighbour on the same row keeps its room.
	if (d + th > line_height) {
		line_height = int(d + th);
	}
	return false;
}

// Lays the table at the pen without asking make_room, so a table does not wrap to a new row. It
// widens the pen by its total width and stretches the current row to its height.
bool RichTextLabel::LineWalk::walk_table(ItemTable *p_table) {
	int table_height = 0;
	int rows = 0;
	bool any_visible = false;
	int *click_char = r_click_char;
	int dummy_char = 0;
	// The row-end tests write the character whenever an item is wanted, so the cells need
	// somewhere to put it even if the caller did not ask for it.
	if (!click_char) {
		click_char = &dummy_char;
	}
	if (label->_process_table(p_table, p_mode, p_ofs, y, p_width, wofs, align_ofs, cfont, p_base_color, p_click_pos, r_click_item, click_char, r_outside, table_height, rows, any_visible)) {
		return true;
	}
	nonblank_line_count += rows;
	if (any_visible) {
		is_blank = false;
	}
	wofs += p_table->total_width;
	line_height = MAX(line_height, table_height);
	// The cells have already been tested against the pointer. With no cached height, the test at
	// the end of the line shrinks to the row's top edge, so the space beside the table is not
	// taken for its last item. Text, images and line breaks that follow load the height again.
	lh = 0;
	return false;
}

// Walks the items in tree order from the line's first one until it meets the first item of the
// next line. y is moved past the line's rows. The result is the number of rows with something on
// them, which the draw pass adds up; the measuring pass delivers its results through the line's
// caches and y.
int RichTextLabel::_process_line(ItemFrame *p_frame, const Vector2 &p_ofs, int &y, int p_width, int p_line, ProcessMode p_mode, const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_font_color_shadow, bool p_shadow_as_outline, const Point2 &p_shadow_ofs, const Vector2i &p_click_pos, Item **r_click_item, int *r_click_char, bool *r_outside, int p_char_count) {
	LineWalk walk(this, p_frame, p_ofs, y, p_width, p_line, p_mode, p_base_font, p_base_color, p_font_color_shadow, p_shadow_as_outline, p_shadow_ofs, p_click_pos, r_click_item, r_click_char, r_outside, p_char_count);
	Item *it = walk.l.from;
	if (!walk.start(it)) {
		return 0;
	}
	while (it) {
		walk.last_visited = it;
		bool hit = false;
		switch (it->type) {
			case ITEM_TEXT:
				hit = walk.walk_text(static_cast<ItemText *>(it));
				break;
			case ITEM_IMAGE:
				hit = walk.walk_image(static_cast<ItemImage *>(it));
				break;
			// A line break takes no width. It loads the row height so that an empty line, or one
			// that ends after a table, has a band the pointer can hit.
			case ITEM_NEWLINE:
				if (!walk.caching) {
					walk.lh = rich_text_row_cache(walk.l.height_caches, walk.line);
				}
				break;
			case ITEM_TABLE:
				hit = walk.walk_table(static_cast<ItemTable *>(it));
				break;
			// Fonts, colours, alignment and the like take up no room. They act through the _find_
			// look-ups, which the items below them make.
			default:
				break;
		}
		if (hit) {
			return walk.nonblank_line_count;
		}

		it = _get_next_item(it);
		if (it && p_line + 1 < p_frame->lines.size() && p_frame->lines[p_line + 1].from == it) {
			break;
		}
	}
	// The last row's pointer test needs the item that follows. For the last line of the frame this
	// stays null, so no hit is reported for what lies beyond it.
	Item *at_hand = it;
	if (!at_hand && p_line + 1 < p_frame->lines.size()) {
		at_hand = p_frame->lines[p_line + 1].from;
	}
	return walk.finish(at_hand);
}

// The measuring pass first finds the column widths and measures every cell again at them. All
// passes then place the cells row by row, and the draw and pointer passes run the line routine on
// cells in view. There must be at least one column, as cells are assigned with idx % columns, and
// each cell needs at least one line.
bool RichTextLabel::_process_table(ItemTable *p_table, ProcessMode p_mode, const Vector2 &p_ofs, int p_y, int p_width, int p_pen, int p_fill_shift, const Ref<Font> &p_font, const Color &p_base_color, const Vector2i &p_click, Item **r_click_item, int *r_click_char, bool *r_outside, int &r_height, int &r_rows, bool &r_visible) {
	const int hseparation = theme_cache.table_hseparation;
	const int vseparation = theme_cache.table_vseparation;
	Color ccolor = _find_color(p_table, p_base_color);
	const Color font_color_shadow = theme_cache.font_color_shadow;
	const bool use_outline = theme_cache.shadow_as_outline;
	const Point2 shadow_ofs = theme_cache.shadow_offset;
	const int columns = p_table->columns.size();
	ItemTable::Column *cols = p_table->columns.ptrw();
	r_rows = 0;
	r_visible = false;
	r_height = 0;

	if (p_mode == PROCESS_CACHE) {
		for (int i = 0; i < columns; i++) {
			cols[i].min_width = 0;
			cols[i].max_width = 0;
			cols[i].width = 0;
		}
		// What the columns can share: the width minus the gaps between them and what already
		// stands before the table. At 400 wide with 3 columns, gaps of 10 and the pen at 0, that
		// is 380.
		int available_width = p_width - hseparation * (columns - 1) - p_pen;

		int idx = 0;
		for (List<Item *>::Element *E = p_table->subitems.front(); E; E = E->next()) {
			// Cells are the frames below the table. idx counts frames alone, so another kind of
			// item among them does not shift the columns. With 3 columns, the fifth cell (idx 4)
			// falls in the second column.
			CONTINUE_IF(E->get()->type != ITEM_FRAME);
			ItemFrame *frame = static_cast<ItemFrame *>(E->get());
			int column = idx % columns;
			for (int i = 0; i < frame->lines.size(); i++) {
				int ly = 0;
				_process_line(frame, Point2(), ly, available_width, i, PROCESS_CACHE, p_font, Color(0, 0, 0, 1), font_color_shadow, use_outline, shadow_ofs);
				cols[column].min_width = MAX(cols[column].min_width, frame->lines[i].minimum_width);
				cols[column].max_width = MAX(cols[column].max_width, frame->lines[i].maximum_width);
			}
			idx++;
		}

		int remaining_width = available_width;
		int total_ratio = 0;
		p_table->total_width = hseparation;
		for (int i = 0; i < columns; i++) {
			remaining_width -= cols[i].min_width;
			// A column with content that could use more than its widest piece takes part in
			// sharing out the spare width, even if it was not set to expand.
			if (cols[i].max_width > cols[i].min_width) {
				cols[i].expand = true;
			}
			if (cols[i].expand) {
				total_ratio += cols[i].expand_ratio;
			}
		}
		// Take 300 available, gaps of 10, minimums 40 and 60, maximums 200 and 60. 200 remain, and
		// only the first column expands, so it gets 40 + 200 = 240 and the second stays at 60.
		// total_width counts a gap on either side of each column: 10 + 250 + 70 = 330.
		for (int i = 0; i < columns; i++) {
			cols[i].width = cols[i].min_width;
			if (cols[i].expand && total_ratio > 0) {
				cols[i].width += cols[i].expand_ratio * remaining_width / total_ratio;
			}
			p_table->total_width += cols[i].width + hseparation;
		}

		// Cut columns past their widest line and give the freed width to
		// the others, until no column is cut.
		bool table_need_fit = true;
		// In the example above, the first column is cut from 240 to 200 and the total drops to
		// 290. A cut column stands at its maximum and growth stops at the maximum too, so no
		// column is cut twice and the loop ends. Its ratio leaves total_ratio, so later shares go
		// by the columns still open.
		while (table_need_fit) {
			table_need_fit = false;
			for (int i = 0; i < columns; i++) {
				if (cols[i].expand && cols[i].width > cols[i].max_width) {
					int dif = cols[i].width - cols[i].max_width;
					cols[i].width = cols[i].max_width;
					p_table->total_width -= dif;
					total_ratio -= cols[i].expand_ratio;
					table_need_fit = true;
				}
			}
			remaining_width = available_width - p_table->total_width;
			if (remaining_width > 0 && total_ratio > 0) {
				for (int i = 0; i < columns; i++) {
					if (cols[i].expand && cols[i].width < cols[i].max_width) {
						int dif = cols[i].max_width - cols[i].width;
						// Shares round down, so a few pixels may stay unused: 50 split by ratios 1
						// and 2 gives 16 and 33.
						int slice = cols[i].expand_ratio * remaining_width / total_ratio;
						int incr = MIN(dif, slice);
						cols[i].width += incr;
						p_table->total_width += incr;
					}
				}
			}
		}

		idx = 0;
		for (List<Item *>::Element *E = p_table->subitems.front(); E; E = E->next()) {
			CONTINUE_IF(E->get()->type != ITEM_FRAME);
			ItemFrame *frame = static_cast<ItemFrame *>(E->get());
			int column = idx % columns;
			for (int i = 0; i < frame->lines.size(); i++) {
				int ly = 0;
				// This second measurement replaces the row caches made at the full width with
				// those for the final column width, which the other passes will use. ly starts at
				// 0, so afterwards it is the height of the line.
				_process_line(frame, Point2(), ly, cols[column].width, i, PROCESS_CACHE, p_font, Color(0, 0, 0, 1), font_color_shadow, use_outline, shadow_ofs);
				frame->lines.ptrw()[i].height_cache = ly;
			}
			idx++;
		}
	}

	Point2 offset(p_pen, p_y);
	Point2 draw_ofs(p_fill_shift + hseparation, vseparation);
	int row_height = 0;
	const int view_height = get_size().y;

	int idx = 0;
	for (List<Item *>::Element *E = p_table->subitems.front(); E; E = E->next()) {
		CONTINUE_IF(E->get()->type != ITEM_FRAME);
		ItemFrame *frame = static_cast<ItemFrame *>(E->get());
		int column = idx % columns;

		const Line &first = frame->lines[0];
		int lines_h = frame->lines[frame->lines.size() - 1].height_accum_cache - (first.height_accum_cache - first.height_cache);
		int lines_ofs = int(p_ofs.y + offset.y + draw_ofs.y);
		bool visible = lines_ofs < view_height && lines_ofs + lines_h >= 0;
		// One visible cell makes the table's row count as not blank. Cells outside the view are
		// still placed, because their heights position the rows below them.
		if (visible) {
			r_visible = true;
		}

		int v = 0;
		for (int i = 0; i < frame->lines.size(); i++) {
			if (visible) {
				if (p_mode == PROCESS_DRAW) {
					int ly = 0;
					r_rows += _process_line(frame, p_ofs + offset + draw_ofs + Vector2(0, v), ly, cols[column].width, i, PROCESS_DRAW, p_font, ccolor, font_color_shadow, use_outline, shadow_ofs);
				} else if (p_mode == PROCESS_POINTER) {
					int ly = 0;
					_process_line(frame, p_ofs + offset + draw_ofs + Vector2(0, v), ly, cols[column].width, i, PROCESS_POINTER, p_font, ccolor, font_color_shadow, use_outline, shadow_ofs, p_click, r_click_item, r_click_char, r_outside);
					// The first hit ends the whole search. True travels up through walk_table and
					// _process_line, also out of nested tables.
					if (r_click_item && *r_click_item) {
						return true;
					}
				}
			}
			if (p_mode == PROCESS_CACHE) {
				// For a cell's line, this value minus height_cache is the top of the cell within
				// the enclosing line. search() adds it up frame by frame to find where a match
				// lies.
				frame->lines.ptrw()[i].height_accum_cache = int(offset.y + draw_ofs.y + frame->lines[i].height_cache);
			}
			v += frame->lines[i].height_cache;
		}
		row_height = MAX(row_height, v);
		draw_ofs.x += cols[column].width + hseparation;
		// The last column closes the table row: the next one starts below the tallest cell and
		// back at the left gap.
		if (column == columns - 1) {
			draw_ofs.y += row_height + vseparation;
			draw_ofs.x = hseparation;
			row_height = 0;
		}
		idx++;
	}

	r_height = int(draw_ofs.y);
	// Adds a last row that has fewer cells than columns. With a separation of 5, full rows of 20
	// and 30 and a last one of 10, draw_ofs.y reaches 65 and the table is 80 high.
	if (row_height) {
		r_height += row_height + vseparation;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Caches, scrolling and drawing of the root frame.

void RichTextLabel::_update_theme_cache() {
	// Whoever starts a walk on the root frame has to run this first, since the line routine and
	// the tables read these copies and not the theme.
	theme_cache.line_separation = get_constant("line_separation");
	theme_cache.table_hseparation = get_constant("table_hseparation");
	theme_cache.table_vseparation = get_constant("table_vseparation");
	theme_cache.font_color_selected = get_color("font_color_selected");
	theme_cache.selection_color = get_color("selection_color");
	theme_cache.font_color_shadow = get_color("font_color_shadow");
	theme_cache.shadow_as_outline = get_constant("shadow_as_outline");
	theme_cache.shadow_offset = Point2(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));
}

Rect2 RichTextLabel::_get_text_rect() {
	Ref<StyleBox> style = get_stylebox("normal");
	if (style.is_null()) {
		return Rect2(Point2(), get_size());
	}
	return Rect2(style->get_offset(), get_size() - style->get_minimum_size());
}

// Adds the style's own height to the bottom of the last line. It only reads the caches, so the
// result is current only when no line is stale. A frame without lines gives 0.
int RichTextLabel::get_content_height() {
	int total_height = 0;
	if (main_frame->lines.size()) {
		Ref<StyleBox> style = get_stylebox("normal");
		float style_height = style.is_valid() ? style->get_minimum_size().y : 0;
		total_height = int(main_frame->lines[main_frame->lines.size() - 1].height_accum_cache + style_height);
	}
	return total_height;
}

// Measures from the first stale line to the end and refreshes the range of the scroll bar. Lines
// above keep their caches, and the later ones must be redone because each accumulated height
// builds on the one before: heights 20, 30 and 20 add up to 20, 50 and 70.
void RichTextLabel::_validate_line_caches(ItemFrame *p_frame) {
	if (p_frame->first_invalid_line == p_frame->lines.size()) {
		return;
	}

	_update_theme_cache();
	Size2 size = get_size();
	Rect2 text_rect = _get_text_rect();
	Color font_color_shadow = get_color("font_color_shadow");
	bool use_outline = get_constant("shadow_as_outline");
	Point2 shadow_ofs(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));
	Ref<Font> base_font = get_font("normal_font");

	for (int i = p_frame->first_invalid_line; i < p_frame->lines.size(); i++) {
		int y = 0;
		_process_line(p_frame, text_rect.position, y, int(text_rect.size.x - scroll_width), i, PROCESS_CACHE, base_font, Color(0, 0, 0, 1), font_color_shadow, use_outline, shadow_ofs);
		Line *lines = p_frame->lines.ptrw();
		lines[i].height_cache = y;
		lines[i].height_accum_cache = y;
		if (i > 0) {
			lines[i].height_accum_cache += lines[i - 1].height_accum_cache;
		}
	}

	int total_height = get_content_height();
	p_frame->first_invalid_line = p_frame->lines.size();

	// Changing the range may make the bar report a change. The flag keeps _scroll_changed from
	// judging keep_at_end by a range that is only half updated and from asking for another redraw.
	updating_scroll = true;
	if (VScrollBar *bar = _bar()) {
		bar->set_max(total_height);
		bar->set_page(size.y);
	}
	if (scroll_follow && keep_at_end) {
		_scroll_to(total_height - size.y);
	}
	updating_scroll = false;
}

// Shows or hides the bar by whether the content is higher than the label. It needs valid line
// caches, so it runs after _validate_line_caches, and it lays the text out once more when the
// bar's width is taken from the rows or given back.
void RichTextLabel::_update_scroll() {
	int total_height = get_content_height();
	// A label whose bar a script freed shows its top and does not scroll.
	VScrollBar *bar = _bar();
	bool exceeds = total_height > get_size().y && scroll_active && bar;

	if (exceeds != scroll_visible) {
		if (exceeds) {
			scroll_visible = true;
			scroll_width = int(bar->get_combined_minimum_size().x);
			bar->show();
			// Showing the bar can run handlers of a script, which may free it, so it is looked up
			// again before it is used.
			if (_bar()) {
				bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -scroll_width, true);
			}
		} else {
			scroll_visible = false;
			scroll_width = 0;
			if (bar) {
				bar->hide();
			}
		}
		// The text width changed: lay everything out again.
		main_frame->first_invalid_line = 0;
		_validate_line_caches(main_frame);
	}
	// Set on every draw, whether or not the bar changed. A mouse press clears it, and a release
	// that finds it set again does not emit meta_clicked.
	scroll_updated = true;
}

void RichTextLabel::_scroll_changed(double) {
	if (updating_scroll) {
		return;
	}
	// The view counts as being at the end from max minus page on: with a maximum of 1000 and a
	// page of 200, from 800. Scrolling up thus stops the following, and scrolling back down
	// resumes it.
	keep_at_end = scroll_follow && _scroll_value() >= _scroll_max() - _scroll_page();
	update();
}

void RichTextLabel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_RESIZED: {
			main_frame->first_invalid_line = 0;
			update();
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (bbcode != "") {
				set_bbcode(bbcode);
			}
			main_frame->first_invalid_line = 0;
			update();
		} break;
		case NOTIFICATION_THEME_CHANGED: {
			if (is_inside_tree() && use_bbcode) {
				parse_bbcode(bbcode);
			}
		} break;
		case NOTIFICATION_DRAW: {
			// The order matters: the scroll bar is decided from the content height, and both calls
			// can move the scroll position or change the row width. Position and width must be
			// read after them.
			_validate_line_caches(main_frame);
			_update_scroll();

			RID ci = get_canvas_item();
			Size2 size = get_size();
			Rect2 text_rect = _get_text_rect();

			Ref<StyleBox> normal = get_stylebox("normal");
			if (normal.is_valid()) {
				normal->draw(ci, Rect2(Point2(), size));
			}
			if (has_focus()) {
				Ref<StyleBox> focus = get_stylebox("focus");
				if (focus.is_valid()) {
					// Lets the focus style reach past the label's clipping. It is switched back
					// right after, so that the text is clipped again.
					DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, true);
					focus->draw(ci, Rect2(Point2(), size));
					DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, false);
				}
			}

			// Needed even after the layout above, which returns before refreshing these values
			// when no line is stale.
			_update_theme_cache();
			int ofs = int(_scroll_value());

			// The first line that reaches the view: a scan of the
			// accumulated heights.
			int from_line = 0;
			// Characters of the lines scrolled past still count towards visible_characters, so the
			// limit runs from the start of the text, not from the top of the view.
			int total_chars = 0;
			while (from_line < main_frame->lines.size()) {
				if (main_frame->lines[from_line].height_accum_cache + text_rect.position.y >= ofs) {
					break;
				}
				total_chars += main_frame->lines[from_line].char_count;
				from_line++;
			}
			if (from_line >= main_frame->lines.size()) {
				break;
			}

			// Negative when the line starts above the view: with an accumulated height of 120, a
			// height of 50 and an offset of 100, it starts at -30 and its last 20 pixels show.
			int y = main_frame->lines[from_line].height_accum_cache - main_frame->lines[from_line].height_cache - ofs;
			Ref<Font> base_font = get_font("normal_font");
			Color base_color = get_color("default_color");
			Color font_color_shadow = get_color("font_color_shadow");
			bool use_outline = get_constant("shadow_as_outline");
			Point2 shadow_ofs(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));

			visible_line_count = 0;
			while (y < size.y && from_line < main_frame->lines.size()) {
				// y is passed by reference and comes back at the top of the next line, which is
				// what ends this loop. The sum of the rows is kept for get_visible_line_count, so
				// that reports the state of the last draw.
				visible_line_count += _process_line(main_frame, text_rect.position, y, int(text_rect.size.x - scroll_width), from_line, PROCESS_DRAW, base_font, base_color, font_color_shadow, use_outline, shadow_ofs, Vector2i(), nullptr, nullptr, nullptr, total_chars);
				total_chars += main_frame->lines[from_line].char_count;
				from_line++;
			}
		} break;
	}
}

// Runs the pointer pass over the lines in view, placed as the draw placed them, and stops at the
// first hit. The caches must be valid. Without a hit the item is null and the character is left as
// it was, so callers set it beforehand.
void RichTextLabel::_find_click(ItemFrame *p_frame, const Vector2i &p_click, Item **r_click_item, int *r_click_char, bool *r_outside) {
	if (r_click_item) {
		*r_click_item = nullptr;
	}
	_update_theme_cache();
	Rect2 text_rect = _get_text_rect();
	int ofs = int(_scroll_value());
	Color font_color_shadow = get_color("font_color_shadow");
	bool use_outline = get_constant("shadow_as_outline");
	Point2 shadow_ofs(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));

	int from_line = 0;
	while (from_line < p_frame->lines.size()) {
		if (p_frame->lines[from_line].height_accum_cache >= ofs) {
			break;
		}
		from_line++;
	}
	if (from_line >= p_frame->lines.size()) {
		return;
	}

	int y = p_frame->lines[from_line].height_accum_cache - p_frame->lines[from_line].height_cache - ofs;
	Ref<Font> base_font = get_font("normal_font");
	Color base_color = get_color("default_color");

	while (y < text_rect.size.y && from_line < p_frame->lines.size()) {
		_process_line(p_frame, text_rect.position, y, int(text_rect.size.x - scroll_width), from_line, PROCESS_POINTER, base_font, base_color, font_color_shadow, use_outline, shadow_ofs, p_click, r_click_item, r_click_char, r_outside);
		if (r_click_item && *r_click_item) {
			return;
		}
		from_line++;
	}
}

Control::CursorShape RichTextLabel::get_cursor_shape(const Point2 &p_pos) const {
	// Stale lines would be tested against outdated rows, and a query for the cursor should not
	// start a layout. During a drag the arrow stays, even over links.
	if (!meta_underlined || selection.click_item || main_frame->first_invalid_line < main_frame->lines.size()) {
		return CURSOR_ARROW;
	}
	RichTextLabel *self = const_cast<RichTextLabel *>(this);
	int line = 0;
	Item *item = nullptr;
	self->_find_click(main_frame, Vector2i(int(p_pos.x), int(p_pos.y)), &item, &line);
	if (item && _find_meta(item, nullptr)) {
		return CURSOR_POINTING_HAND;
	}
	return CURSOR_ARROW;
}

// ---------------------------------------------------------------------------
// Input.

void RichTextLabel::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	if (p_event.is_null()) {
		return;
	}
	Ref<InputEventMouseButton> b = p_event;
	if (b.is_valid()) {
		if (main_frame->first_invalid_line < main_frame->lines.size()) {
			return;
		}
		Vector2i point(int(b->get_position().x), int(b->get_position().y));
		if (b->get_button_index() == BUTTON_LEFT) {
			if (b->is_pressed() && !b->is_doubleclick()) {
				scroll_updated = false;
				int line = 0;
				Item *item = nullptr;
				bool outside = false;
				_find_click(main_frame, point, &item, &line, &outside);
				// The pressed item becomes the fixed end of a drag, and a set click_item is what
				// marks a drag in progress. A press that hits nothing leaves an existing selection
				// alone.
				if (item && selection.enabled) {
					selection.click_item = item;
					selection.click_char = line;
					if (selection.active) {
						selection.from_item = nullptr;
						selection.from_char = 0;
						selection.to_item = nullptr;
						selection.to_char = 0;
						selection.active = false;
						update();
					}
				}
			} else if (b->is_pressed() && b->is_doubleclick() && selection.enabled) {
				Item *item = nullptr;
				int line = 0;
				bool outside = false;
				_find_click(main_frame, point, &item, &line, &outside);
				// A double click on something other than text, such as an image, moves on to the
				// next text item in the tree.
				while (item && item->type != ITEM_TEXT) {
					item = _get_next_item(item, true);
				}
				if (item) {
					String text = static_cast<ItemText *>(item)->text;
					int beg = 0;
					int end = 0;
					if (select_word(text, line, beg, end)) {
						selection.from_item = item;
						selection.to_item = item;
						selection.from_char = beg;
						// to_char names the last selected character, while end is one past it: a
						// word from 4 up to 9 is stored as 4 and 8.
						selection.to_char = end - 1;
						selection.active = true;
						update();
					}
				}
			} else if (!b->is_pressed()) {
				// Letting go ends the drag; the selection itself stays. A link is reported on
				// release, and only when the pointer is on its content, not beside it.
				selection.click_item = nullptr;
				if (!b->is_doubleclick() && !scroll_updated) {
					Item *item = nullptr;
					int line = 0;
					bool outside = false;
					_find_click(main_frame, point, &item, &line, &outside);
					if (item && !outside) {
						Variant meta;
						if (_find_meta(item, &meta)) {
							// The value goes out as written; handlers check a
							// link's scheme before following it.
							emit_signal("meta_clicked", meta);
						}
					}
				}
			}
		}
		if (b->get_button_index() == BUTTON_WHEEL_UP && scroll_active) {
			// A wheel step is a sixteenth of the page: 20 pixels for a page of 320 at factor 1.
			_scroll_to(_scroll_value() - _scroll_page() * b->get_factor() * 0.0625);
		}
		if (b->get_button_index() == BUTTON_WHEEL_DOWN && scroll_active) {
			_scroll_to(_scroll_value() + _scroll_page() * b->get_factor() * 0.0625);
		}
		return;
	}

	Ref<InputEventPanGesture> pan_gesture = p_event;
	if (pan_gesture.is_valid()) {
		if (scroll_active) {
			_scroll_to(_scroll_value() + _scroll_page() * pan_gesture->get_delta().y * 0.0625);
		}
		return;
	}

	Ref<InputEventKey> k = p_event;
	if (k.is_valid()) {
		// The navigation keys are accepted even when the bar is hidden and nothing moves. Presses
		// with Alt or Shift are left for others, and so are C and Insert without the command key.
		if (k->is_pressed() && !k->get_alt() && !k->get_shift()) {
			bool handled = false;
			bool can_scroll = _scroll_shown();
			switch (k->get_scancode()) {
				case KEY_PAGEUP: {
					if (can_scroll) {
						_scroll_to(_scroll_value() - _scroll_page());
					}
					handled = true;
				} break;
				case KEY_PAGEDOWN: {
					if (can_scroll) {
						_scroll_to(_scroll_value() + _scroll_page());
					}
					handled = true;
				} break;
				case KEY_UP: {
					if (can_scroll) {
						Ref<Font> font = get_font("normal_font");
						_scroll_to(_scroll_value() - (font.is_valid() ? font->get_height() : 0));
					}
					handled = true;
				} break;
				case KEY_DOWN: {
					if (can_scroll) {
						Ref<Font> font = get_font("normal_font");
						_scroll_to(_scroll_value() + (font.is_valid() ? font->get_height() : 0));
					}
					handled = true;
				} break;
				case KEY_HOME: {
					if (can_scroll) {
						_scroll_to(0);
					}
					handled = true;
				} break;
				case KEY_END: {
					if (can_scroll) {
						_scroll_to(_scroll_max());
					}
					handled = true;
				} break;
				case KEY_INSERT:
				case KEY_C: {
					if (k->get_command()) {
						selection_copy();
						handled = true;
					}
				} break;
				default:
					break;
			}
			if (handled) {
				accept_event();
			}
		}
		return;
	}

	Ref<InputEventMouseMotion> m = p_event;
	if (m.is_valid()) {
		if (main_frame->first_invalid_line < main_frame->lines.size()) {
			return;
		}
		Vector2i point(int(m->get_position().x), int(m->get_position().y));
		int line = 0;
		Item *item = nullptr;
		bool outside = false;
		_find_click(main_frame, point, &item, &line, &outside);

		if (selection.click_item) {
			if (!item) {
				return;
			}
			selection.from_item = selection.click_item;
			selection.from_char = selection.click_char;
			selection.to_item = item;
			selection.to_char = line;
			bool swap = false;
			// Dragging backwards puts the pointer before the anchor. With the anchor at item 9,
			// character 4 and the pointer at item 6, character 2, the ends are swapped so that
			// from is 6/2 and to is 9/4. Drawing and copying both depend on this order.
			if (selection.from_item->index > selection.to_item->index) {
				swap = true;
			} else if (selection.from_item->index == selection.to_item->index && selection.from_char > selection.to_char) {
				swap = true;
			}
			if (swap) {
				SWAP(selection.from_item, selection.to_item);
				SWAP(selection.from_char, selection.to_char);
			}
			if (selection.from_item == selection.to_item && selection.from_char == selection.to_char) {
				selection.active = false;
				return;
			}
			selection.active = true;
			update();
		}

		Variant meta;
		ItemMeta *item_meta = nullptr;
		if (item && !outside && _find_meta(item, &meta, &item_meta)) {
			// Links are told apart by their item, not their value, so moving between two links
			// with equal values still ends one hover and starts another. current_meta keeps the
			// value because meta_hover_ended must name the link that was left.
			if (meta_hovering != item_meta) {
				if (meta_hovering) {
					emit_signal("meta_hover_ended", current_meta);
				}
				meta_hovering = item_meta;
				current_meta = meta;
				emit_signal("meta_hover_started", meta);
			}
		} else if (meta_hovering) {
			meta_hovering = nullptr;
			emit_signal("meta_hover_ended", current_meta);
			current_meta = false;
		}
	}
}

// ---------------------------------------------------------------------------
// Scrolling, selection and search.

VScrollBar *RichTextLabel::_bar() const {
	// The pointers are compared before anything is read through scroll_bar, which may point at a
	// bar already freed.
	return ObjectDB::get_instance(scroll_bar_id) == scroll_bar ? scroll_bar : nullptr;
}

VScrollBar *RichTextLabel::get_v_scroll() const {
	return _bar();
}

double RichTextLabel::_scroll_value() const {
	const VScrollBar *bar = _bar();
	return bar ? bar->get_value() : 0;
}

double RichTextLabel::_scroll_page() const {
	const VScrollBar *bar = _bar();
	return bar ? bar->get_page() : 0;
}

double RichTextLabel::_scroll_max() const {
	const VScrollBar *bar = _bar();
	return bar ? bar->get_max() : 0;
}

bool RichTextLabel::_scroll_shown() const {
	const VScrollBar *bar = _bar();
	return bar && bar->is_visible_in_tree();
}

void RichTextLabel::_scroll_to(double p_value) {
	if (VScrollBar *bar = _bar()) {
		bar->set_value(p_value);
	}
}

void RichTextLabel::set_scroll_follow(bool p_follow) {
	// If the text fits or the view is at its end, the next layout keeps it there. Otherwise
	// following waits until the user scrolls to the end. keep_at_end has no effect while
	// scroll_follow is off.
	scroll_follow = p_follow;
	if (!_scroll_shown() || _scroll_value() >= _scroll_max() - _scroll_page()) {
		keep_at_end = true;
	}
}

bool RichTextLabel::is_scroll_following() const {
	return scroll_follow;
}

void RichTextLabel::scroll_to_line(int p_line) {
	// The root frame under the name its index report has always given.
	ItemFrame *main = main_frame;
	FAIL_INDEX(p_line, main->lines.size());
	// The heights have to be current before the line's top is worked out. p_line counts lines of
	// the root frame, not the rows they wrap into.
	_validate_line_caches(main);
	_scroll_to(main->lines[p_line].height_accum_cache - main->lines[p_line].height_cache);
}

int RichTextLabel::get_visible_line_count() const {
	if (!is_visible()) {
		return 0;
	}
	return visible_line_count;
}

Size2 RichTextLabel::get_minimum_size() const {
	if (fixed_width == -1) {
		return Size2();
	}
	// The height depends on how the text wraps, so this const query has to lay out the stale lines
	// first. With fixed_width at -1 the label asks for no size of its own.
	RichTextLabel *self = const_cast<RichTextLabel *>(this);
	self->_validate_line_caches(main_frame);
	return Size2(fixed_width, self->get_content_height());
}

void RichTextLabel::selection_copy() {
	if (!selection.active || !selection.enabled || !selection.from_item || !selection.to_item) {
		return;
	}
	String text;
	// Walks the tree from one end of the selection to the other, taking text and line breaks;
	// images and tags add nothing. The walk stops at to_item, so from_item must come first in the
	// tree.
	Item *item = selection.from_item;
	while (item) {
		if (item->type == ITEM_TEXT) {
			String itext = static_cast<ItemText *>(item)->text;
			if (item == selection.from_item && item == selection.to_item) {
				// Both ends are included, hence the + 1: from 4 to 8 copies 5 characters.
				text += itext.substr(selection.from_char, selection.to_char - selection.from_char + 1);
			} else if (item == selection.from_item) {
				text += itext.substr(selection.from_char, itext.length());
			} else if (item == selection.to_item) {
				text += itext.substr(0, selection.to_char + 1);
			} else {
				text += itext;
			}
		} else if (item->type == ITEM_NEWLINE) {
			text += "\n";
		}
		if (item == selection.to_item) {
			break;
		}
		item = _get_next_item(item, true);
	}
	// A selection without text, such as a single image, leaves the clipboard as it is.
	if (text != "") {
		OS::get_singleton()->set_clipboard(text);
	}
}

bool RichTextLabel::search(const String &p_string, bool p_from_selection, bool p_search_previous) {
	// A match is shown by selecting it, so searching requires selection to be enabled.
	FAIL_IF_V(!selection.enabled, false);
	Item *it = main_frame;
	int charidx = 0;
	// Going on one character past the last match keeps a repeated search from finding the same
	// place again. The start position applies to this first item alone; the others are searched
	// from 0.
	if (p_from_selection && selection.active && selection.to_item) {
		it = selection.to_item;
		charidx = selection.to_char + 1;
	}

	while (it) {
		if (it->type == ITEM_TEXT) {
			ItemText *t = static_cast<ItemText *>(it);
			int sp = t->text.find(p_string, charidx);
			if (sp != -1) {
				selection.from_item = it;
				selection.from_char = sp;
				selection.to_item = it;
				selection.to_char = sp + p_string.length() - 1;
				selection.active = true;
				update();
				// The scroll target below is read from line heights, which may be stale at this
				// point.
				_validate_line_caches(main_frame);

				Ref<Font> font = _find_font(it);
				if (font.is_null()) {
					font = get_font("normal_font");
				}
				int fh = font.is_valid() ? int(font->get_height()) : 0;

				// The item's top: its line's top in each enclosing frame.
				float offset = 0;
				// For text in a table cell, the cell's top within its line is added first, then
				// frame->line leads to the line that holds the table. A cell 40 down in a line
				// that starts at 300 gives 340.
				int line = t->line;
				for (Item *item = t; item; item = item->parent) {
					if (item->type == ITEM_FRAME) {
						ItemFrame *frame = static_cast<ItemFrame *>(item);
						if (line >= 0 && line < frame->lines.size()) {
							offset += frame->lines[line].height_accum_cache - frame->lines[line].height_cache;
							line = frame->line;
						}
					}
				}
				// Leaves one row of text above the match: with 340 from the frames and a font 16
				// high, the view starts at 324.
				_scroll_to(offset - fh);
				return true;
			}
		}
		it = p_search_previous ? _get_prev_item(it, true) : _get_next_item(it, true);
		charidx = 0;
	}
	return false;
}
