/*
 * Draws a scrollable list of text and icon items in one or more columns, and handles selection,
 * keyboard movement and search by typing. Most changes to items or layout settings only mark the
 * layout dirty and ask for a redraw; _draw then runs _layout once, which gives each item its
 * rectangle, sets the column count and sizes the scroll bar. Hit tests, arrow keys and scrolling
 * read the results of that last layout, so they follow a change only after the next draw. The
 * selected flag lives in each item, while current is the index the keyboard moves from; in single
 * selection select() sets the two together, in multiple selection they can differ. Input ends in
 * signals whose handlers may free the list or change its items, so members are touched after a
 * signal only once that has been ruled out.
 */
#include "scene/gui/item_list.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/object_db.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>
#include <cstdint>

namespace {

const char *const ITEM_LIST_SEARCH_INTERVAL_SETTING = "gui/timers/incremental_search_max_interval_msec";
// The longest pause between typed characters that still extends a search.
constexpr int ITEM_LIST_SEARCH_INTERVAL_DEFAULT_MSEC = 2000;
// column_count while a layout has put every item into one row.
constexpr int ITEM_LIST_UNLIMITED_COLUMNS = INT32_MAX;
// A page key moves this many rows, or as many as there are that way.
constexpr int64_t ITEM_LIST_PAGE_ROWS = 4;
// A wheel notch or a pan step scrolls this part of the visible page, so a
// long list and a short one move by the same share of what is shown.
constexpr int ITEM_LIST_WHEEL_PAGE_DIVISOR = 8;

// The setting's value, or its default when no project defines it.
int item_list_search_interval() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Both cases fall back to the default, so a search also works before the setting is registered
	// or without any project settings.
	if (!settings || !settings->has_setting(ITEM_LIST_SEARCH_INTERVAL_SETTING)) {
		return ITEM_LIST_SEARCH_INTERVAL_DEFAULT_MSEC;
	}
	// Callers cast the result to uint64_t, where a negative value would turn into a huge interval
	// and a search would never expire. Hence the floor of 0.
	return MAX(int(settings->get(ITEM_LIST_SEARCH_INTERVAL_SETTING)), 0);
}

// Opaque black stands for "no custom colour", so an item given exactly that colour is drawn in the
// theme's font_color.
bool item_list_has_custom_fg(const Color &p_color) {
	return p_color != Color(0, 0, 0, 1);
}

} // namespace

// The size the icon takes on screen before any scaling. A region with a zero width or height means
// the whole texture. A negative region size counts by its absolute value here, while its sign
// stays in icon_region for drawing. A 16 by 32 region that is transposed gives 32 by 16.
Size2 ItemList::Item::get_icon_size() const {
	if (icon.is_null()) {
		return Size2();
	}
	Size2 size;
	if (icon_region[2] != 0 && icon_region[3] != 0) {
		size = Size2(std::abs(icon_region[2]), std::abs(icon_region[3]));
	} else {
		size = icon->get_size();
	}
	if (icon_transposed) {
		SWAP(size.x, size.y);
	}
	return size;
}

// Items.

void ItemList::_relayout() {
	// Rectangles are not computed here. The flag makes the next _draw lay the list out, so a
	// thousand add_item calls in a row cost one layout, not a thousand.
	layout_dirty = true;
	update();
}

// The item goes to the end, so indices held elsewhere, current among them, stay valid.
void ItemList::add_item(const String &p_item, const Ref<Texture> &p_texture, bool p_selectable) {
	Item item;
	item.icon = p_texture;
	item.text = p_item;
	item.selectable = p_selectable;
	items.push_back(item);
	_relayout();
}

void ItemList::add_icon_item(const Ref<Texture> &p_item, bool p_selectable) {
	add_item(String(), p_item, p_selectable);
}

// Guards the getters: for an index out of range it reports the error and returns the given
// fallback. It reads p_idx from the function around it, so it works only where the parameter has
// that name.
#define ITEM_LIST_CHECK(m_retval) FAIL_INDEX_V(p_idx, items.size(), m_retval)

void ItemList::set_item_text(int p_idx, const String &p_text) {
	FAIL_INDEX(p_idx, items.size());
	// items hands out elements for reading only; writes go through write_proxy. The same holds for
	// the other setters.
	items.write_proxy[p_idx].text = p_text;
	_relayout();
}

String ItemList::get_item_text(int p_idx) const {
	ITEM_LIST_CHECK(String());
	return items[p_idx].text;
}

void ItemList::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].icon = p_icon;
	_relayout();
}

Ref<Texture> ItemList::get_item_icon(int p_idx) const {
	ITEM_LIST_CHECK(Ref<Texture>());
	return items[p_idx].icon;
}

void ItemList::set_item_icon_transposed(int p_idx, bool p_transposed) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].icon_transposed = p_transposed;
	_relayout();
}

bool ItemList::is_item_icon_transposed(int p_idx) const {
	ITEM_LIST_CHECK(false);
	return items[p_idx].icon_transposed;
}

void ItemList::set_item_icon_region(int p_idx, const Rect2 &p_region) {
	FAIL_INDEX(p_idx, items.size());
	int *region = items.write_proxy[p_idx].icon_region;
	// The region is kept as whole numbers, so fractions are cut off: a width of 10.9 reads back as
	// 10.
	region[0] = int(p_region.position.x);
	region[1] = int(p_region.position.y);
	region[2] = int(p_region.size.x);
	region[3] = int(p_region.size.y);
	_relayout();
}

Rect2 ItemList::get_item_icon_region(int p_idx) const {
	ITEM_LIST_CHECK(Rect2());
	const int *region = items[p_idx].icon_region;
	return Rect2(region[0], region[1], region[2], region[3]);
}

void ItemList::set_item_icon_modulate(int p_idx, const Color &p_modulate) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].icon_modulate = p_modulate;
	// A tint changes no sizes, so a redraw is enough and the layout is kept.
	update();
}

Color ItemList::get_item_icon_modulate(int p_idx) const {
	ITEM_LIST_CHECK(Color());
	return items[p_idx].icon_modulate;
}

void ItemList::set_item_tag_icon(int p_idx, const Ref<Texture> &p_tag_icon) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].tag_icon = p_tag_icon;
	_relayout();
}

Ref<Texture> ItemList::get_item_tag_icon(int p_idx) const {
	ITEM_LIST_CHECK(Ref<Texture>());
	return items[p_idx].tag_icon;
}

void ItemList::set_item_selectable(int p_idx, bool p_selectable) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].selectable = p_selectable;
}

bool ItemList::is_item_selectable(int p_idx) const {
	ITEM_LIST_CHECK(false);
	return items[p_idx].selectable;
}

// Disabling leaves the selected flag alone: an item that was selected stays so, and is still
// returned by get_selected_items. What changes is that select() refuses it from now on and that it
// is drawn at half opacity.
void ItemList::set_item_disabled(int p_idx, bool p_disabled) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].disabled = p_disabled;
	update();
}

bool ItemList::is_item_disabled(int p_idx) const {
	ITEM_LIST_CHECK(false);
	return items[p_idx].disabled;
}

void ItemList::set_item_metadata(int p_idx, const Variant &p_metadata) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].metadata = p_metadata;
	_relayout();
}

Variant ItemList::get_item_metadata(int p_idx) const {
	ITEM_LIST_CHECK(Variant());
	return items[p_idx].metadata;
}

void ItemList::set_item_custom_bg_color(int p_idx, const Color &p_color) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].custom_bg = p_color;
}

Color ItemList::get_item_custom_bg_color(int p_idx) const {
	ITEM_LIST_CHECK(Color());
	return items[p_idx].custom_bg;
}

void ItemList::set_item_custom_fg_color(int p_idx, const Color &p_color) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].custom_fg = p_color;
}

Color ItemList::get_item_custom_fg_color(int p_idx) const {
	ITEM_LIST_CHECK(Color());
	return items[p_idx].custom_fg;
}

void ItemList::set_item_tooltip_enabled(int p_idx, bool p_enabled) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].tooltip_enabled = p_enabled;
}

bool ItemList::is_item_tooltip_enabled(int p_idx) const {
	ITEM_LIST_CHECK(false);
	return items[p_idx].tooltip_enabled;
}

void ItemList::set_item_tooltip(int p_idx, const String &p_tooltip) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].tooltip = p_tooltip;
	_relayout();
}

String ItemList::get_item_tooltip(int p_idx) const {
	ITEM_LIST_CHECK(String());
	return items[p_idx].tooltip;
}

// Selection.

void ItemList::select(int p_idx, bool p_single) {
	// A call that passes this check but names an unselectable or disabled item changes neither the
	// selection nor current, and reports no error.
	FAIL_INDEX(p_idx, items.size());
	// With several selectable, select() adds to the selection unless asked
	// for a single one; the current item stays.
	if (!p_single && select_mode == SELECT_MULTI) {
		if (items[p_idx].selectable && !items[p_idx].disabled) {
			items.write_proxy[p_idx].selected = true;
		}
		update();
		return;
	}
	if (!items[p_idx].selectable || items[p_idx].disabled) {
		return;
	}
	// One pass sets the chosen item and clears the others, so exactly one item is selected
	// afterwards, also in a list that allows several.
	for (int i = 0; i < items.size(); i++) {
		items.write_proxy[i].selected = i == p_idx;
	}
	current = p_idx;
	// Drops a scroll asked for earlier, which was meant for the former current item. A caller that
	// wants the new one in view has to call ensure_current_is_visible after select(), not before
	// it.
	scroll_to_current_pending = false;
	update();
}

void ItemList::unselect(int p_idx) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].selected = false;
	// With one selection, current and the selected item go together, so losing one clears the
	// other. In multiple selection current stays, as the place the keyboard moves from.
	if (select_mode == SELECT_SINGLE) {
		current = -1;
	}
	update();
}

void ItemList::unselect_all() {
	if (items.empty()) {
		return;
	}
	for (int i = 0; i < items.size(); i++) {
		items.write_proxy[i].selected = false;
	}
	current = -1;
	update();
}

bool ItemList::is_selected(int p_idx) const {
	ITEM_LIST_CHECK(false);
	return items[p_idx].selected;
}

Vector<int> ItemList::get_selected_items() {
	Vector<int> selected;
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			selected.push_back(i);
			// A single-select list holds one selection at most; stop at it.
			if (select_mode == SELECT_SINGLE) {
				break;
			}
		}
	}
	return selected;
}

bool ItemList::is_anything_selected() {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			return true;
		}
	}
	return false;
}

// In single selection this is the same as selecting the item. In multiple selection only the
// cursor moves and the selected flags are left as they are. An index of -1 is refused;
// unselect_all and clear are what reset current to none.
void ItemList::set_current(int p_current) {
	FAIL_INDEX(p_current, items.size());
	if (select_mode == SELECT_SINGLE) {
		select(p_current, true);
	} else {
		current = p_current;
		update();
	}
}

// The first match from the top wins when several items hold equal metadata; -1 means none does.
int ItemList::find_metadata(const Variant &p_metadata) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].metadata == p_metadata) {
			return i;
		}
	}
	return -1;
}

void ItemList::move_item(int p_from_idx, int p_to_idx) {
	FAIL_INDEX(p_from_idx, items.size());
	FAIL_INDEX(p_to_idx, items.size());
	// The current item follows the item moved when it was the (first)
	// selected one.
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			if (i == p_from_idx) {
				current = p_to_idx;
			}
			break;
		}
	}
	// A copy: the reference would dangle once the item is removed.
	const Item item = items[p_from_idx];
	items.remove(p_from_idx);
	// p_to_idx is the index the item ends up at, counted without the item itself. Moving 1 to 3 in
	// A B C D first leaves A C D, then gives A C D B. The index checked above is at most the
	// shortened list's size, so the insert is in range.
	items.insert(p_to_idx, item);
	_relayout();
}

void ItemList::remove_item(int p_idx) {
	FAIL_INDEX(p_idx, items.size());
	items.remove(p_idx);
	_relayout();
	// The index waiting for a mouse release may now name another item, or none, so that click is
	// dropped.
	pending_single_select = -1;
}

void ItemList::clear() {
	items.clear();
	// Indices and pending requests mean nothing without the items they refer to, so they are reset
	// along with them.
	current = -1;
	scroll_to_current_pending = false;
	pending_single_select = -1;
	_relayout();
}

void ItemList::sort_items_by_text() {
	items.sort();
	_relayout();
	// Sorting moves the selected item: make it the current one again where
	// it now is.
	if (select_mode == SELECT_SINGLE) {
		for (int i = 0; i < items.size(); i++) {
			if (items[i].selected) {
				select(i, true);
				break;
			}
		}
	}
}

// Saved form.

void ItemList::_set_items(const Array &p_items) {
	// Saved as triples: text, icon (or nil), disabled.
	FAIL_IF(p_items.size() % 3);
	// The array's length is checked before this, so a malformed one leaves the present items
	// untouched.
	clear();
	for (int i = 0; i < p_items.size(); i += 3) {
		const Ref<Texture> icon = Object::cast_to<Texture>(p_items[i + 1].operator Object *());
		add_item(p_items[i], icon);
		// add_item has just appended the item, so the last index is the one to disable.
		set_item_disabled(items.size() - 1, p_items[i + 2]);
	}
}

// Writes the triples that _set_items reads, in the same order. Only text, icon and the disabled
// flag are kept: tooltips, metadata, colours, icon regions and the selection do not survive
// saving.
Array ItemList::_get_items() const {
	Array saved;
	for (int i = 0; i < items.size(); i++) {
		saved.push_back(items[i].text);
		saved.push_back(items[i].icon.is_valid() ? Variant(items[i].icon) : Variant());
		saved.push_back(items[i].disabled);
	}
	return saved;
}

// Layout settings.

void ItemList::set_fixed_column_width(int p_size) {
	// Zero is allowed and means that columns take their measured width.
	FAIL_IF(p_size < 0);
	fixed_column_width = p_size;
	_relayout();
}

void ItemList::set_same_column_width(bool p_enable) {
	same_column_width = p_enable;
	_relayout();
}

void ItemList::set_max_text_lines(int p_lines) {
	FAIL_IF(p_lines < 1);
	max_text_lines = p_lines;
	_relayout();
}

void ItemList::set_max_columns(int p_amount) {
	FAIL_IF(p_amount < 0);
	max_columns = p_amount;
	update();
}

void ItemList::set_select_mode(SelectMode p_mode) {
	select_mode = p_mode;
	update();
}

void ItemList::set_icon_mode(IconMode p_mode) {
	icon_mode = p_mode;
	_relayout();
}

void ItemList::set_fixed_icon_size(const Size2 &p_size) {
	fixed_icon_size = p_size;
	update();
}

void ItemList::set_auto_height(bool p_enable) {
	auto_height = p_enable;
	_relayout();
}

// The height is the one found by the last layout, as it depends on how the items fell into rows.
// _layout announces the change when it is done. The width is never asked for, so a parent may make
// the list narrower than its items.
Size2 ItemList::get_minimum_size() const {
	return auto_height ? Size2(0, auto_height_size) : Size2();
}

// Only records the wish: the current item's rectangle may be out of date until the next layout, so
// _draw does the scrolling once the layout is fresh.
void ItemList::ensure_current_is_visible() {
	scroll_to_current_pending = true;
	update();
}

// Layout and drawing.

Size2 ItemList::_scaled_icon_size(const Item &p_item) const {
	if (fixed_icon_size.x > 0 && fixed_icon_size.y > 0) {
		return fixed_icon_size * icon_scale;
	}
	return p_item.get_icon_size() * icon_scale;
}

// Measures the items, breaks them into rows and sets up the scroll bar. It fills layout_rect,
// column_count, row_guides and auto_height_size, all in content coordinates that start at 0, 0
// before the background's offset and the scrolling are applied.
void ItemList::_layout(const Ref<StyleBox> &p_bg, int p_scroll_width) {
	const Ref<Font> font = get_font("font");
	const int hseparation = theme_length(get_constant("hseparation"));
	const int vseparation = theme_length(get_constant("vseparation"));
	const int icon_margin = theme_length(get_constant("icon_margin"));
	const int line_separation = theme_length(get_constant("line_separation"));
	const int line_height = font.is_valid() ? int(font->get_height()) : 0;
	const Size2 bg_min = p_bg.is_valid() ? p_bg->get_minimum_size() : Size2();

	float widest = 0;
	for (int i = 0; i < items.size(); i++) {
		Item &item = items.write_proxy[i];
		Size2 size;
		if (item.icon.is_valid()) {
			size = _scaled_icon_size(item);
			// The margin separates icon from text, so it is added only when the item has both.
			if (!item.text.empty()) {
				if (icon_mode == ICON_MODE_TOP) {
					size.y += icon_margin;
				} else {
					size.x += icon_margin;
				}
			}
		}
		if (!item.text.empty() && font.is_valid()) {
			const Size2 s = font->get_string_size(item.text);
			if (icon_mode == ICON_MODE_TOP) {
				// With the icon on top, text and icon share the width. The height always holds
				// room for max_text_lines lines, however short the text: a line height of 14, a
				// separation of 2 and two lines reserve 32.
				size.x = MAX(size.x, s.x);
				// In reals: the count of lines is a property as large as an int.
				size.y += max_text_lines > 0 ? (real_t(line_height) + line_separation) * max_text_lines : s.y;
			} else {
				// With the icon at the left, the widths add up and the taller of the two sets the
				// height.
				size.y = MAX(size.y, s.y);
				size.x += s.x;
			}
		}
		// A fixed column width overrides the measured width, text or not.
		if (fixed_column_width > 0) {
			size.x = fixed_column_width;
		}
		widest = MAX(widest, size.x);
		item.layout_rect.size = Size2(size.x + hseparation, size.y + vseparation);
		// layout_rect is stretched below to the common width and the row's height. This copy keeps
		// the item's own size, from which _draw_item_icon works out how much of the cell's height
		// is spare.
		item.min_layout_rect.size = item.layout_rect.size;
	}

	// The bar's width is held back even while the bar is hidden, so showing or hiding it does not
	// change how many columns fit.
	const int fit_width = int(get_size().x - bg_min.x - p_scroll_width);
	// Lay the items out in rows of column_count; when a row runs wider than
	// the list, start again with as many columns as fitted in it. Each pass
	// can only lower the count, and one column always fits, so this ends.
	column_count = max_columns > 0 ? max_columns : ITEM_LIST_UNLIMITED_COLUMNS;

	// For example, with a fit width of 300, cells 100 wide and an hseparation of 4, the offsets in
	// the first row are 0, 104 and 208. The third cell would end at 308, so the pass is dropped
	// and the next one runs with 2 columns.
	for (;;) {
		// Guides of an abandoned pass belong to rows that no longer exist.
		row_guides.clear();
		Vector2 offset;
		int col = 0;
		int row_height = 0;
		bool abandoned = false;
		for (int i = 0; i < items.size(); i++) {
			Item &item = items.write_proxy[i];
			// In a single column the width is not tested: an item wider than the list is accepted
			// as it is, or the loop would never end.
			if (column_count > 1 && offset.x + item.layout_rect.size.x > fit_width) {
				// col is 0 when the very first item of a row is too wide; the count must still not
				// fall below one, as other code divides by it.
				column_count = MAX(col, 1);
				abandoned = true;
				break;
			}
			if (same_column_width) {
				item.layout_rect.size.x = widest;
			}
			item.layout_rect.position = offset;
			row_height = MAX(row_height, int(item.layout_rect.size.y));
			col++;
			if (col == column_count) {
				// A guide goes between two rows, so none follows the last item.
				if (i < items.size() - 1) {
					row_guides.push_back(int(offset.y + vseparation / 2 + row_height));
				}
				// Every item of a row is as tall as the row's tallest.
				for (int j = i; j >= 0 && j > i - col; j--) {
					// Walks back over the col items of the row just closed: with 3 columns and i
					// at 5, those are 5, 4 and 3. The common height also keeps bottom edges in
					// order from item to item, which the bisection in _draw needs.
					items.write_proxy[j].layout_rect.size.y = row_height;
				}
				offset.y += row_height + vseparation;
				offset.x = 0;
				col = 0;
				row_height = 0;
			} else {
				offset.x += item.layout_rect.size.x + hseparation;
			}
		}
		if (abandoned) {
			continue;
		}
		// And the last, unfinished row.
		for (int j = items.size() - 1; j >= 0 && j >= items.size() - col; j--) {
			// col now counts the items left in that row: with 8 items and col at 2 these are 7 and
			// 6. When the last row was full, col is 0 and nothing is done.
			items.write_proxy[j].layout_rect.size.y = row_height;
		}
		const float page = get_size().y - bg_min.y;
		// After a full last row, row_height is 0 and the height is already in offset.y. After an
		// unfinished one, offset.y is that row's top, so its height has to be added.
		const float content = offset.y + row_height;
		const float range = MAX(content, page);
		if (auto_height) {
			auto_height_size = content + bg_min.y;
		}
		// Without its bar the list shows its top and does not scroll.
		if (VScrollBar *bar = _bar()) {
			bar->set_max(range);
			bar->set_page(page);
			// range is never less than page, so this is the case where all the content fits: 200
			// of content in a page of 300 gives a range of 300. The value goes back to 0 so that a
			// list that has shrunk does not stay scrolled with no bar to undo it.
			if (page >= range) {
				bar->set_value(0);
				bar->hide();
			} else {
				bar->show();
				// A log-like list follows what is added at the end.
				if (autoscroll_to_bottom) {
					// This runs on each layout, so changing a text or resizing the list also jumps
					// to the end. A pending scroll to the current item is handled later, in _draw,
					// and wins over it.
					bar->set_value(range);
				}
			}
		}
		break;
	}
	// The height reported by get_minimum_size may have changed with the rows, and the parent has
	// to ask for it again.
	minimum_size_changed();
	layout_dirty = false;
}

// Draws the icon inside its cell and reports through r_text_offset where the text starts, relative
// to the cell's corner. Only one axis is written: y for an icon on top, x for one at the left.
void ItemList::_draw_item_icon(const Item &p_item, const Point2 &p_base, Vector2 &r_text_offset) {
	const Rect2 &cell = p_item.layout_rect;
	const Size2 size = _scaled_icon_size(p_item);
	const int icon_margin = theme_length(get_constant("icon_margin"));
	Point2 pos = cell.position + p_base;
	if (icon_mode == ICON_MODE_TOP) {
		pos.x += std::floor((cell.size.x - size.x) / 2);
		// Above the text: centred, but never pushing the text out of the cell
		// when the row is taller than this item needs.
		pos.y += MIN(std::floor((cell.size.y - size.y) / 2), cell.size.y - p_item.min_layout_rect.size.y);
		// The text starts below all the spare height, wherever the icon ended up. In a cell 80
		// high for an item that needs 60, with an icon of 32 and a margin of 4, the spare is 20:
		// the icon goes to 20 instead of the centred 24, and the text starts at 56, just under it.
		r_text_offset.y = size.y + icon_margin + (cell.size.y - p_item.min_layout_rect.size.y);
	} else {
		pos.y += std::floor((cell.size.y - size.y) / 2);
		r_text_offset.x = size.x + icon_margin;
	}

	Rect2 dest(pos, size);
	// In a fixed icon size the icon is fitted whole, its aspect kept, and
	// centred.
	if (fixed_icon_size.x > 0 && fixed_icon_size.y > 0) {
		const Size2 natural = p_item.get_icon_size() * icon_scale;
		// A side of zero has no aspect to keep: nothing is drawn for it.
		if (!(natural.x > 0 && natural.y > 0)) {
			return;
		}
		// The icon first takes the full height, and the width follows from its aspect; if that is
		// too wide, the width is the limit instead. A 100 by 50 icon in 32 by 32 would be 64 wide,
		// so it becomes 32 by 16, moved down by 8.
		int w = int(natural.x * size.y / natural.y);
		int h = int(size.y);
		if (w > size.x) {
			w = int(size.x);
			h = int(natural.y * w / natural.x);
		}
		dest.position += Point2(int((size.x - w) / 2), int((size.y - h) / 2));
		dest.size = Size2(w, h);
	}
	Color modulate = p_item.icon_modulate;
	if (p_item.disabled) {
		// The alpha is halved on a copy, so the item's own tint is unchanged when it is enabled
		// again.
		modulate.a *= 0.5;
	}
	if (p_item.icon_transposed) {
		// get_icon_size has already swapped the sides for a transposed icon. They are swapped back
		// here because the draw call turns the rectangle itself when told to transpose.
		SWAP(dest.size.x, dest.size.y);
	}
	const int *region = p_item.icon_region;
	const Rect2 source = region[2] != 0 && region[3] != 0 ? Rect2(region[0], region[1], region[2], region[3]) : Rect2(Point2(), p_item.icon->get_size());
	draw_texture_rect_region(p_item.icon, dest, source, modulate, p_item.icon_transposed);
}

// Draws the text in one of two ways: wrapped and centred line by line under an icon, or as a
// single clipped line. p_text_offset comes from _draw_item_icon and is zero for an item without an
// icon.
void ItemList::_draw_item_text(const Item &p_item, const Ref<Font> &p_font, const Point2 &p_base, const Vector2 &p_text_offset, const Color &p_color) {
	const Rect2 &cell = p_item.layout_rect;
	const String &text = p_item.text;
	Size2 s = p_font->get_string_size(text);
	int limit;
	// Text is cut to the column: the fixed width, the common width, or its
	// own (nothing to cut).
	if (fixed_column_width != 0) {
		limit = fixed_column_width;
	} else if (same_column_width) {
		limit = int(cell.size.x);
	} else {
		limit = int(s.x);
	}

	// Under an icon the text wraps by character into up to max_text_lines
	// lines, each centred; what does not fit in them is not drawn.
	if (icon_mode == ICON_MODE_TOP && max_text_lines > 0) {
		const int line_height = int(p_font->get_height());
		const int line_separation = theme_length(get_constant("line_separation"));
		// Where each line ends and how wide it is, up to max_text_lines.
		Vector<int> line_ends;
		// Two passes are needed: a line can be centred only when its whole width is known, so
		// breaks and widths are gathered before any character is drawn.
		Vector<int> line_widths;
		float o = 0;
		const int length = text.length();
		// j runs one past the last character, so that the final line is closed as well and gets
		// its end and width.
		for (int j = 0; j <= length && line_ends.size() < max_text_lines; j++) {
			const int c = j < length ? int(p_font->get_char_size(text[j], j + 1 < length ? text[j + 1] : 0).x) : 0;
			if (o + c > limit || j == length) {
				line_ends.push_back(j);
				line_widths.push_back(int(o));
				o = 0;
			} else {
				o += c;
			}
		}
		const Point2 origin = Point2(std::floor(p_text_offset.x), std::floor(p_text_offset.y + p_font->get_ascent())) + p_base + cell.position;
		FontDrawer drawer(p_font, Color(1, 1, 1));
		int line = 0;
		o = 0;
		for (int j = 0; j < length; j++) {
			if (j == line_ends[line]) {
				line++;
				o = 0;
				// The text goes on beyond the last line allowed. Leaving here drops the rest and
				// keeps line within line_ends, which is read at the top of the loop.
				if (line == line_ends.size()) {
					break;
				}
			}
			const Point2 at = origin + Point2(std::floor(o + (limit - line_widths[line]) / 2), std::floor(line * real_t(line_height + line_separation)));
			o += drawer.draw_char(get_canvas_item(), at, text[j], j + 1 < length ? text[j + 1] : 0, p_color);
		}
		return;
	}

	Vector2 offset = p_text_offset;
	if (fixed_column_width > 0) {
		s.x = MIN(s.x, fixed_column_width);
	}
	if (icon_mode == ICON_MODE_TOP) {
		offset.x += (cell.size.x - s.x) / 2;
	} else {
		offset.y += (cell.size.y - s.y) / 2;
	}
	const Point2 origin = Point2(std::floor(offset.x), std::floor(offset.y + p_font->get_ascent())) + p_base + cell.position;
	// limit is a whole number, so a text 40.6 wide gives 40; the extra one makes the clip width
	// 41, no narrower than the text itself.
	draw_string(p_font, origin, text, p_color, limit + 1);
}

// The bar is a child node that other code can reach through get_v_scroll and free, which would
// leave scroll_bar dangling. Looking its id up in ObjectDB tells whether it still exists without
// following the pointer. Users of the bar go through here and expect null.
VScrollBar *ItemList::_bar() const {
	return ObjectDB::get_instance(scroll_bar_id) == scroll_bar ? scroll_bar : nullptr;
}

VScrollBar *ItemList::get_v_scroll() const {
	return _bar();
}

float ItemList::_scroll_offset() const {
	const VScrollBar *bar = _bar();
	return bar ? float(bar->get_value()) : 0.0f;
}

// p_pages is a share of the visible page, negative for up. With a page of 400, one wheel notch of
// factor 1 passes 1/8 and scrolls by 50.
void ItemList::_scroll_by(float p_pages) {
	if (VScrollBar *bar = _bar()) {
		bar->set_value(bar->get_value() + bar->get_page() * p_pages);
	}
}

// The order matters here: the background goes first, then a layout if one is due, then the pending
// scroll, which needs fresh rectangles, and only then is the scroll offset read and the items
// drawn.
void ItemList::_draw() {
	const Ref<StyleBox> bg = get_stylebox("bg");
	VScrollBar *bar = _bar();
	const int scroll_width = bar ? int(bar->get_minimum_size().x) : 0;
	const float bg_top = bg.is_valid() ? bg->get_margin(MARGIN_TOP) : 0;
	const float bg_bottom = bg.is_valid() ? bg->get_margin(MARGIN_BOTTOM) : 0;
	if (bar) {
		// The bar hangs on the right edge, as wide as its own minimum, and is kept inside the
		// background's top and bottom margins.
		bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -scroll_width, true);
		bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0, true);
		bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, bg_top, true);
		bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, -bg_bottom, true);
	}

	const Size2 size = get_size();
	const Size2 bg_min = bg.is_valid() ? bg->get_minimum_size() : Size2();
	int width = int(size.x - bg_min.x);
	if (_bar() && _bar()->is_visible()) {
		width -= scroll_width;
	}
	const RID ci = get_canvas_item();
	if (bg.is_valid()) {
		bg->draw(ci, Rect2(Point2(), size));
	}

	const int hseparation = theme_length(get_constant("hseparation"));
	const int vseparation = theme_length(get_constant("vseparation"));
	const bool focused = has_focus();
	const Ref<StyleBox> selected_box = get_stylebox(focused ? "selected_focus" : "selected");
	const Ref<StyleBox> cursor_box = get_stylebox(focused ? "cursor" : "cursor_unfocused");
	const Ref<Font> font = get_font("font");
	const Color guide_color = get_color("guide_color");
	const Color font_color = get_color("font_color");
	const Color font_color_selected = get_color("font_color_selected");

	if (focused) {
		const Ref<StyleBox> bg_focus = get_stylebox("bg_focus");
		if (bg_focus.is_valid()) {
			// Clipping to the list is lifted for this one box, so that a focus frame may reach
			// outside the control, and is turned on again before the items are drawn.
			DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, true);
			bg_focus->draw(ci, Rect2(Point2(), size));
			DodazoRuzudu::get_singleton()->canvas_item_add_clip_ignore(ci, false);
		}
	}

	// Laid out at draw time, once however many items changed since.
	if (layout_dirty) {
		_layout(bg, scroll_width);
	}

	// The least scroll that shows the current item, now that its rectangle
	// is known.
	bar = _bar();
	if (scroll_to_current_pending && current >= 0 && current < items.size() && bar) {
		const Rect2 &r = items[current].layout_rect;
		// With a page of 100 scrolled to 0, an item from 120 to 140 ends below the view, so the
		// value becomes 140 - 100 = 40 and the item sits at the bottom edge. An item above the
		// view is put at the top edge, and one already inside does not move the list.
		const int from = int(bar->get_value());
		const int to = int(from + bar->get_page());
		if (r.position.y < from) {
			bar->set_value(r.position.y);
		} else if (r.position.y + r.size.y > to) {
			bar->set_value(r.position.y + r.size.y - (to - from));
		}
	}
	// Cleared even when there was nothing to scroll to, so that an old request cannot move the
	// list at some later redraw.
	scroll_to_current_pending = false;

	// base turns content coordinates into control coordinates, and visible is the control's area
	// expressed in content coordinates. With a background offset of 4 and a scroll of 100, base.y
	// is -96, so content at 96 is drawn at 0.
	Point2 base = bg.is_valid() ? bg->get_offset() : Point2();
	base.y -= int(_scroll_offset());
	const Rect2 visible(-base.x, -base.y, size.x, size.y);

	// Rows lie in order down the list, so the first item that reaches into
	// the view is found by bisection, then moved back to its row's start;
	// drawing stops at the first item below the view.
	int lo = 0;
	int hi = items.size();
	while (lo < hi) {
		const int mid = (lo + hi) / 2;
		const Rect2 &r = items[mid].layout_rect;
		if (r.position.y + r.size.y < visible.position.y) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	while (lo > 0 && lo < items.size() && items[lo - 1].layout_rect.position.y == items[lo].layout_rect.position.y) {
		lo--;
	}

	for (int i = lo; i < items.size(); i++) {
		const Item &item = items[i];
		Rect2 rc = item.layout_rect;
		if (rc.position.y > visible.position.y + visible.size.y) {
			break;
		}
		if (!rc.intersects(visible)) {
			continue;
		}
		// In one column an item's highlight spans the list's width.
		if (column_count == 1) {
			rc.size.x = width - rc.position.x;
		}
		// Grown by half the separation on each side, so that highlights of neighbouring rows meet.
		// With rows 20 high and a vseparation of 4, the first spans -2 to 22 and the next starts
		// at 22, where the guide between them lies too.
		const Rect2 highlight(base.x + rc.position.x - hseparation / 2, base.y + rc.position.y - vseparation / 2, rc.size.x + hseparation, rc.size.y + vseparation);
		if (item.selected && selected_box.is_valid()) {
			selected_box->draw(ci, highlight);
		}
		// Drawn after the selection box, so an opaque custom colour covers it. A nearly
		// transparent one is skipped.
		if (item.custom_bg.a > 0.001) {
			draw_rect(highlight, item.custom_bg);
		}
		Vector2 text_offset;
		if (item.icon.is_valid()) {
			_draw_item_icon(item, base, text_offset);
		}
		// The tag icon lies over the cell's top left corner in its own size. _layout reserves no
		// room for it, so it may overlap the icon or the text.
		if (item.tag_icon.is_valid()) {
			draw_texture(item.tag_icon, item.layout_rect.position + base);
		}
		if (!item.text.empty() && font.is_valid()) {
			// Selection takes precedence over an item's custom colour, and that over the theme's.
			Color color = item.selected ? font_color_selected : (item_list_has_custom_fg(item.custom_fg) ? item.custom_fg : font_color);
			if (item.disabled) {
				color.a *= 0.5;
			}
			_draw_item_text(item, font, base, text_offset, color);
		}
		// Only multiple selection needs a cursor box, since the current item may be an unselected
		// one there. It is drawn last, on top of the item.
		if (select_mode == SELECT_MULTI && i == current && cursor_box.is_valid()) {
			cursor_box->draw(ci, highlight);
		}
	}

	lo = 0;
	// The guides between rows, by the same bisection.
	hi = row_guides.size();
	while (lo < hi) {
		const int mid = (lo + hi) / 2;
		if (row_guides[mid] < visible.position.y) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	const float guide_left = bg.is_valid() ? bg->get_margin(MARGIN_LEFT) : 0;
	for (int i = lo; i < row_guides.size(); i++) {
		if (row_guides[i] > visible.position.y + visible.size.y) {
			break;
		}
		const int y = int(base.y + row_guides[i]);
		draw_line(Point2(guide_left, y), Point2(width, y), guide_color, 1, false);
	}
}

void ItemList::_notification(int p_what) {
	if (p_what == NOTIFICATION_RESIZED) {
		// The number of columns that fit depends on the control's size, so a redraw alone would
		// not do.
		_relayout();
	} else if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

// Hit tests and input.

int ItemList::_hit(const Point2 &p_pos, bool p_exact) const {
	// Brings the point into content coordinates, the reverse of base in _draw. The rectangles are
	// those of the last layout, so an item added since the last draw is not found in its place
	// yet.
	const Ref<StyleBox> bg = get_stylebox("bg");
	Point2 p = p_pos - (bg.is_valid() ? bg->get_offset() : Point2());
	p.y += _scroll_offset();
	int closest = -1;
	int closest_dist = INT32_MAX;
	for (int i = 0; i < items.size(); i++) {
		Rect2 rc = items[i].layout_rect;
		// The last item of a row reaches to the list's right edge.
		if (i % column_count == column_count - 1) {
			rc.size.x = get_size().x;
		}
		if (rc.has_point(p)) {
			return i;
		}
		if (p_exact) {
			continue;
		}
		// Not exact: the nearest item by its distance along the axis it is off
		// by, so a click in the gaps or past the end still finds one.
		float dist = 1e20f;
		if (p.x < rc.position.x) {
			dist = MIN(dist, rc.position.x - p.x);
		}
		if (p.y < rc.position.y) {
			dist = MIN(dist, rc.position.y - p.y);
		}
		if (p.x >= rc.position.x + rc.size.x) {
			dist = MIN(dist, p.x - (rc.position.x + rc.size.x));
		}
		if (p.y >= rc.position.y + rc.size.y) {
			dist = MIN(dist, p.y - (rc.position.y + rc.size.y));
		}
		// Strictly less, so the earlier item wins when two are equally near. An empty list leaves
		// the result at -1.
		if (dist < closest_dist) {
			closest = i;
			closest_dist = int(dist);
		}
	}
	return closest;
}

int ItemList::get_item_at_position(const Point2 &p_pos, bool p_exact) const {
	return _hit(p_pos, p_exact);
}

// Compares only the height: a point beside the last item, within its row, is not past the end.
bool ItemList::is_pos_at_end_of_items(const Point2 &p_pos) const {
	if (items.empty()) {
		return true;
	}
	const Ref<StyleBox> bg = get_stylebox("bg");
	const float y = p_pos.y - (bg.is_valid() ? bg->get_offset().y : 0) + _scroll_offset();
	const Rect2 &last = items[items.size() - 1].layout_rect;
	return y > last.position.y + last.size.y;
}

String ItemList::get_tooltip(const Point2 &p_pos) const {
	// An exact hit, so that the gaps between items show the control's own tooltip and not that of
	// the nearest item.
	const int i = get_item_at_position(p_pos, true);
	if (i == -1) {
		return Control::get_tooltip(p_pos);
	}
	const Item &item = items[i];
	if (!item.tooltip_enabled) {
		// An empty string shows nothing for this item. Falling through would show the control's
		// tooltip instead, as happens for an enabled item with neither tooltip nor text.
		return String();
	}
	if (!item.tooltip.empty()) {
		return item.tooltip;
	}
	if (!item.text.empty()) {
		return item.text;
	}
	return Control::get_tooltip(p_pos);
}

void ItemList::_move_to(int p_index) {
	// An "item_selected" handler may free the list.
	const CallOutScope call_out(this);
	// This order is needed: in single selection set_current goes through select(), which clears a
	// pending scroll, so asking for the scroll first would lose it.
	set_current(p_index);
	ensure_current_is_visible();
	if (select_mode == SELECT_SINGLE) {
		emit_signal("item_selected", current);
		if (call_out.freed()) {
			return;
		}
	}
	accept_event();
}

// Moves to the next item, up or down, that starts with the text typed before. Returns true when it
// has dealt with the key, even if no further item matches, so that the caller does not also move
// by a row; false leaves the key to the normal movement.
bool ItemList::_search_step(bool p_up) {
	if (search_text.empty()) {
		return false;
	}
	// Counted from the last typed character; stepping between matches does not extend it. With an
	// interval of 2000 the arrows keep searching for 4000 milliseconds.
	const uint64_t elapsed = OS::get_singleton()->get_ticks_msec() - last_search_msec;
	// The arrows step between matches of a typed search for a while after
	// it; later they move as arrows do.
	if (elapsed >= uint64_t(item_list_search_interval()) * 2) {
		return false;
	}
	// An "item_selected" handler may free the list.
	const CallOutScope call_out(this);
	const int from = p_up ? current - 1 : current + 1;
	for (int i = from; i >= 0 && i < items.size(); i += p_up ? -1 : 1) {
		if (items[i].text.begins_with(search_text)) {
			set_current(i);
			ensure_current_is_visible();
			if (select_mode == SELECT_SINGLE) {
				emit_signal("item_selected", current);
				if (call_out.freed()) {
					// The list is gone here, and true also stops the caller: after false it would
					// go on to read current.
					return true;
				}
			}
			break;
		}
	}
	accept_event();
	return true;
}

// Adds a character to the search text and goes to the first item, counted from the top, that
// starts with it. At an interval of 2000, "a" and then "b" after 500 milliseconds look for "ab",
// while a "b" after 2500 starts over with "b".
void ItemList::_typed_search(CharType p_char) {
	const CallOutScope call_out(this);
	const uint64_t now = OS::get_singleton()->get_ticks_msec();
	const uint64_t elapsed = now - last_search_msec;
	last_search_msec = now;
	// A pause longer than the setting starts a new search; quicker keys add
	// to the one running.
	if (elapsed > uint64_t(item_list_search_interval())) {
		search_text = String();
	}
	search_text += p_char;
	for (int i = 0; i < items.size(); i++) {
		if (items[i].text.begins_with(search_text)) {
			set_current(i);
			ensure_current_is_visible();
			if (select_mode == SELECT_SINGLE) {
				emit_signal("item_selected", current);
			}
			// The handler may have freed the list, so the loop is left before items is read again.
			break;
		}
	}
}

void ItemList::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	if (p_event.is_null()) {
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	const Ref<InputEventMouseButton> mb = p_event;
	// A plain click on an item of a multiple selection narrows the selection
	// to it at the release, unless the mouse moves first (it may be dragging
	// them all).
	if (pending_single_select >= 0 && mm.is_valid()) {
		// The event ends here: the motion does nothing else in this list.
		pending_single_select = -1;
		return;
	}
	if (pending_single_select >= 0 && mb.is_valid() && mb->get_button_index() == BUTTON_LEFT && !mb->is_pressed()) {
		const int pending = pending_single_select;
		// Reset before select() and the signal, so that a handler finds no click still waiting.
		pending_single_select = -1;
		select(pending, true);
		emit_signal("multi_selected", pending, true);
		return;
	}

	if (mb.is_valid() && mb->is_pressed() && (mb->get_button_index() == BUTTON_LEFT || (allow_rmb_select && mb->get_button_index() == BUTTON_RIGHT))) {
		// A click ends a typed search, so the arrows move by rows again right after it.
		search_text = String();
		const bool right = mb->get_button_index() == BUTTON_RIGHT;
		const int i = _hit(mb->get_position(), true);
		if (i >= 0) {
			// Held by index: a handler may clear or shorten the list.
			if (select_mode == SELECT_MULTI && items[i].selected && mb->get_command()) {
				unselect(i);
				emit_signal("multi_selected", i, false);
				return;
			}
			// Shift adds the range from the current item to the click.
			if (select_mode == SELECT_MULTI && mb->get_shift() && current >= 0 && current < items.size() && current != i) {
				const int from = MIN(current, i);
				const int to = MAX(current, i);
				for (int j = from; j <= to && j < items.size(); j++) {
					const bool was = items[j].selected;
					// select() leaves current alone here, so it stays the anchor: with current at
					// 2, a shift click on 5 covers 2 to 5, and a further one on 8 covers 2 to 8.
					// Items already selected send no signal.
					select(j, false);
					if (!was) {
						emit_signal("multi_selected", j, true);
						if (call_out.freed()) {
							return;
						}
					}
				}
				if (right) {
					emit_signal("item_rmb_selected", i, mb->get_position());
				}
				return;
			}
			if (!mb->is_doubleclick() && !mb->get_command() && select_mode == SELECT_MULTI && items[i].selectable && !items[i].disabled && items[i].selected && !right) {
				// Nothing changes yet and nothing is signalled; the release handled above finishes
				// the click.
				pending_single_select = i;
				return;
			}
			// A right click on a selected item keeps the selection, for its menu.
			if (items[i].selected && right) {
				emit_signal("item_rmb_selected", i, mb->get_position());
				return;
			}
			const bool was = items[i].selected;
			// With the command modifier in multiple selection the item is added and current stays.
			// Otherwise it replaces the selection and becomes current.
			select(i, select_mode == SELECT_SINGLE || !mb->get_command());
			// An item that was selected before the click is signalled again only if allow_reselect
			// is set.
			if (!was || allow_reselect) {
				if (select_mode == SELECT_SINGLE) {
					emit_signal("item_selected", i);
				} else {
					emit_signal("multi_selected", i, true);
				}
				if (call_out.freed()) {
					return;
				}
			}
			if (right) {
				// Sent after the selection signal, so that a handler opening a menu already finds
				// the clicked item selected.
				emit_signal("item_rmb_selected", i, mb->get_position());
			} else if (mb->is_doubleclick()) {
				emit_signal("item_activated", i);
			}
			return;
		}
		// The click hit no item. The selection is left as it is; clearing it is up to whoever
		// handles the signal.
		if (right) {
			emit_signal("rmb_clicked", mb->get_position());
			return;
		}
		emit_signal("nothing_selected");
		if (call_out.freed()) {
			return;
		}
	}

	if (mb.is_valid() && mb->is_pressed() && mb->get_button_index() == BUTTON_WHEEL_UP) {
		// Up is toward smaller values, hence the minus. The factor scales the step for devices
		// that report partial or several notches.
		_scroll_by(-mb->get_factor() / ITEM_LIST_WHEEL_PAGE_DIVISOR);
	}
	if (mb.is_valid() && mb->is_pressed() && mb->get_button_index() == BUTTON_WHEEL_DOWN) {
		_scroll_by(mb->get_factor() / ITEM_LIST_WHEEL_PAGE_DIVISOR);
	}

	if (p_event->is_pressed() && !items.empty()) {
		// In 64 bits because column_count may be INT32_MAX while everything is in one row: four
		// such rows are 8589934588, more than an int can hold.
		const int64_t count = items.size();
		const int64_t columns = column_count;
		if (p_event->is_action("ui_up")) {
			if (!_search_step(true) && current >= column_count) {
				_move_to(current - column_count);
			}
		} else if (p_event->is_action("ui_down")) {
			// Moves only if an item lies directly below. With 8 items in 3 columns, 4 goes to 7,
			// but 5 stays, as there is no item 8.
			if (!_search_step(false) && current < count - columns) {
				_move_to(current + column_count);
			}
		} else if (p_event->is_action("ui_page_up")) {
			search_text = String();
			// Tries the longest jump first and shortens it row by row, so the column is kept. From
			// item 7 in 3 columns, four and three rows up would be negative, so it goes two rows
			// up, to item 1.
			for (int64_t k = ITEM_LIST_PAGE_ROWS; k > 0; k--) {
				if (current - columns * k >= 0) {
					_move_to(int(current - columns * k));
					break;
				}
			}
		} else if (p_event->is_action("ui_page_down")) {
			search_text = String();
			// The same downward: from item 10 of 20 in 3 columns, four rows would give 22, so
			// three rows lead to 19.
			for (int64_t k = ITEM_LIST_PAGE_ROWS; k > 0; k--) {
				if (current + columns * k < count) {
					_move_to(int(current + columns * k));
					break;
				}
			}
		} else if (p_event->is_action("ui_left")) {
			search_text = String();
			// With no current item the move would name -2: the list stays.
			if (current % column_count != 0 && current > 0) {
				_move_to(current - 1);
			}
		} else if (p_event->is_action("ui_right")) {
			search_text = String();
			// Stops at the end of a row and does not wrap into the next. With no current item, -1
			// passes the test when there are several columns, and the key goes to item 0.
			if (current % column_count != column_count - 1 && current + 1 < count) {
				_move_to(current + 1);
			}
		} else if (p_event->is_action("ui_cancel")) {
			search_text = String();
		} else if (select_mode == SELECT_MULTI && p_event->is_action("ui_select")) {
			if (current >= 0 && current < count) {
				if (items[current].selectable && !items[current].disabled && !items[current].selected) {
					select(current, false);
					emit_signal("multi_selected", current, true);
				} else if (items[current].selected) {
					unselect(current);
					emit_signal("multi_selected", current, false);
				}
			}
		} else if (p_event->is_action("ui_accept")) {
			search_text = String();
			if (current >= 0 && current < count) {
				emit_signal("item_activated", current);
			}
		} else {
			// Only keys bound to none of the actions above get here. Keys that produce no
			// character, such as the modifiers, have a unicode value of 0 and do not disturb a
			// running search.
			const Ref<InputEventKey> k = p_event;
			if (k.is_valid() && k->get_unicode() != 0) {
				_typed_search(CharType(k->get_unicode()));
			}
		}
	}

	const Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		// A pan moves the same share of the page per unit as the wheel, in the direction of its
		// vertical delta.
		_scroll_by(pan->get_delta().y / ITEM_LIST_WHEEL_PAGE_DIVISOR);
	}
}

// Script interface and construction.

void ItemList::_bind_methods() {
	// The trailing arguments are defaults for the last parameters, so scripts may leave out the
	// texture and the selectable flag. Methods that properties or connections refer to by name
	// have to be bound here.
	ClassDB::bind_method("add_item", &ItemList::add_item, Variant(), true);
	ClassDB::bind_method("add_icon_item", &ItemList::add_icon_item, true);
	ClassDB::bind_method("set_item_text", &ItemList::set_item_text);
	ClassDB::bind_method("get_item_text", &ItemList::get_item_text);
	ClassDB::bind_method("set_item_icon", &ItemList::set_item_icon);
	ClassDB::bind_method("get_item_icon", &ItemList::get_item_icon);
	ClassDB::bind_method("set_item_icon_transposed", &ItemList::set_item_icon_transposed);
	ClassDB::bind_method("is_item_icon_transposed", &ItemList::is_item_icon_transposed);
	ClassDB::bind_method("set_item_icon_region", &ItemList::set_item_icon_region);
	ClassDB::bind_method("get_item_icon_region", &ItemList::get_item_icon_region);
	ClassDB::bind_method("set_item_icon_modulate", &ItemList::set_item_icon_modulate);
	ClassDB::bind_method("get_item_icon_modulate", &ItemList::get_item_icon_modulate);
	ClassDB::bind_method("set_item_selectable", &ItemList::set_item_selectable);
	ClassDB::bind_method("is_item_selectable", &ItemList::is_item_selectable);
	ClassDB::bind_method("set_item_disabled", &ItemList::set_item_disabled);
	ClassDB::bind_method("is_item_disabled", &ItemList::is_item_disabled);
	ClassDB::bind_method("set_item_metadata", &ItemList::set_item_metadata);
	ClassDB::bind_method("get_item_metadata", &ItemList::get_item_metadata);
	ClassDB::bind_method("set_item_custom_bg_color", &ItemList::set_item_custom_bg_color);
	ClassDB::bind_method("get_item_custom_bg_color", &ItemList::get_item_custom_bg_color);
	ClassDB::bind_method("set_item_custom_fg_color", &ItemList::set_item_custom_fg_color);
	ClassDB::bind_method("get_item_custom_fg_color", &ItemList::get_item_custom_fg_color);
	ClassDB::bind_method("set_item_tooltip_enabled", &ItemList::set_item_tooltip_enabled);
	ClassDB::bind_method("is_item_tooltip_enabled", &ItemList::is_item_tooltip_enabled);
	ClassDB::bind_method("set_item_tooltip", &ItemList::set_item_tooltip);
	ClassDB::bind_method("get_item_tooltip", &ItemList::get_item_tooltip);
	ClassDB::bind_method("select", &ItemList::select, true);
	ClassDB::bind_method("unselect", &ItemList::unselect);
	ClassDB::bind_method("unselect_all", &ItemList::unselect_all);
	ClassDB::bind_method("is_selected", &ItemList::is_selected);
	ClassDB::bind_method("get_selected_items", &ItemList::get_selected_items);
	ClassDB::bind_method("move_item", &ItemList::move_item);
	ClassDB::bind_method("get_item_count", &ItemList::get_item_count);
	ClassDB::bind_method("remove_item", &ItemList::remove_item);
	ClassDB::bind_method("clear", &ItemList::clear);
	ClassDB::bind_method("sort_items_by_text", &ItemList::sort_items_by_text);
	ClassDB::bind_method("set_fixed_column_width", &ItemList::set_fixed_column_width);
	ClassDB::bind_method("get_fixed_column_width", &ItemList::get_fixed_column_width);
	ClassDB::bind_method("set_same_column_width", &ItemList::set_same_column_width);
	ClassDB::bind_method("is_same_column_width", &ItemList::is_same_column_width);
	ClassDB::bind_method("set_max_text_lines", &ItemList::set_max_text_lines);
	ClassDB::bind_method("get_max_text_lines", &ItemList::get_max_text_lines);
	ClassDB::bind_method("set_max_columns", &ItemList::set_max_columns);
	ClassDB::bind_method("get_max_columns", &ItemList::get_max_columns);
	ClassDB::bind_method("set_select_mode", &ItemList::set_select_mode);
	ClassDB::bind_method("get_select_mode", &ItemList::get_select_mode);
	ClassDB::bind_method("set_icon_mode", &ItemList::set_icon_mode);
	ClassDB::bind_method("get_icon_mode", &ItemList::get_icon_mode);
	ClassDB::bind_method("set_fixed_icon_size", &ItemList::set_fixed_icon_size);
	ClassDB::bind_method("get_fixed_icon_size", &ItemList::get_fixed_icon_size);
	ClassDB::bind_method("set_icon_scale", &ItemList::set_icon_scale);
	ClassDB::bind_method("get_icon_scale", &ItemList::get_icon_scale);
	ClassDB::bind_method("set_allow_rmb_select", &ItemList::set_allow_rmb_select);
	ClassDB::bind_method("get_allow_rmb_select", &ItemList::get_allow_rmb_select);
	ClassDB::bind_method("set_allow_reselect", &ItemList::set_allow_reselect);
	ClassDB::bind_method("get_allow_reselect", &ItemList::get_allow_reselect);
	ClassDB::bind_method("set_auto_height", &ItemList::set_auto_height);
	ClassDB::bind_method("has_auto_height", &ItemList::has_auto_height);
	ClassDB::bind_method("is_anything_selected", &ItemList::is_anything_selected);
	ClassDB::bind_method("get_item_at_position", &ItemList::get_item_at_position, false);
	ClassDB::bind_method("ensure_current_is_visible", &ItemList::ensure_current_is_visible);
	ClassDB::bind_method("get_v_scroll", &ItemList::get_v_scroll);
	// Bound because the constructor connects the bar's "value_changed" to this name.
	ClassDB::bind_method("_scroll_changed", &ItemList::_scroll_changed);
	ClassDB::bind_method("_gui_input", &ItemList::_gui_input);
	ClassDB::bind_method("_set_items", &ItemList::_set_items);
	ClassDB::bind_method("_get_items", &ItemList::_get_items);

	// Saved with the scene, but kept out of the editor's inspector.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");
	// The names in an enum hint stand for the values 0, 1 and so on, so their order has to follow
	// that of the enum. The same goes for icon_mode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "select_mode", PROPERTY_HINT_ENUM, "Single,Multi"), "set_select_mode", "get_select_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_reselect"), "set_allow_reselect", "get_allow_reselect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_rmb_select"), "set_allow_rmb_select", "get_allow_rmb_select");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_text_lines"), "set_max_text_lines", "get_max_text_lines");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_height"), "set_auto_height", "has_auto_height");
	ADD_GROUP("Columns", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_columns"), "set_max_columns", "get_max_columns");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "same_column_width"), "set_same_column_width", "is_same_column_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_column_width"), "set_fixed_column_width", "get_fixed_column_width");
	ADD_GROUP("Icon", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "icon_mode", PROPERTY_HINT_ENUM, "Top,Left"), "set_icon_mode", "get_icon_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "icon_scale"), "set_icon_scale", "get_icon_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "fixed_icon_size"), "set_fixed_icon_size", "get_fixed_icon_size");

	BIND_CONSTANT(ICON_MODE_TOP);
	BIND_CONSTANT(ICON_MODE_LEFT);
	BIND_CONSTANT(SELECT_SINGLE);
	BIND_CONSTANT(SELECT_MULTI);

	ADD_SIGNAL(MethodInfo("item_selected", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("item_rmb_selected", PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::VECTOR2, "at_position")));
	ADD_SIGNAL(MethodInfo("multi_selected", PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::BOOL, "selected")));
	ADD_SIGNAL(MethodInfo("item_activated", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("rmb_clicked", PropertyInfo(Variant::VECTOR2, "at_position")));
	ADD_SIGNAL(MethodInfo("nothing_selected"));

	GLOBAL_DEF(ITEM_LIST_SEARCH_INTERVAL_SETTING, ITEM_LIST_SEARCH_INTERVAL_DEFAULT_MSEC);
	if (ProjectSettings::get_singleton()) {
		// The hint starts at 0, in line with the floor in item_list_search_interval, and
		// "or_greater" lets longer intervals be typed in.
		ProjectSettings::get_singleton()->set_custom_property_info(ITEM_LIST_SEARCH_INTERVAL_SETTING, PropertyInfo(Variant::INT, ITEM_LIST_SEARCH_INTERVAL_SETTING, PROPERTY_HINT_RANGE, "0,10000,1,or_greater"));
	}
}

ItemList::ItemList() {
	scroll_bar = memnew(VScrollBar);
	// Taken while the bar is surely alive; _bar compares against it later.
	scroll_bar_id = scroll_bar->get_instance_id();
	scroll_bar->set_h_size_flags(0);
	// As a child node the bar is freed together with the list, so the destructor has nothing to
	// release.
	add_child(scroll_bar);
	scroll_bar->connect("value_changed", this, "_scroll_changed");
	// Without focus the list would get no key events, and so neither arrow movement nor typed
	// search.
	set_focus_mode(FOCUS_ALL);
	// Items partly scrolled out of view are drawn whole, so the control has to cut them off at its
	// edges.
	set_clip_contents(true);
}

ItemList::~ItemList() {
}
