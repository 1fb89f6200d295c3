/*
 * Keeps rich text as a tree of items under one root frame and turns BBCode into such a tree.
 * Additions go under current_item; a push makes the new item current and pop goes back to its
 * parent, so the two must balance. Beside the tree, each frame keeps a list of lines that point at
 * their first item, and edits move the frame's first_invalid_line mark back to what must be laid
 * out again. A table cell is a frame with lines of its own, and current_frame follows current_item
 * into and out of it. The BBCode parser builds through these same public calls.
 */
#include "scene/gui/rich_text_label.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/math/math_defs.h"
#include "core/math/vector2i.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/scoped_owner.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// Defined where the texture and font headers are included, so the references these items hold are
// released with the full types known.
RichTextLabel::ItemImage::ItemImage() :
		Item(ITEM_IMAGE) {}
RichTextLabel::ItemImage::~ItemImage() {}
RichTextLabel::ItemFont::ItemFont() :
		Item(ITEM_FONT) {}
RichTextLabel::ItemFont::~ItemFont() {}

// ---------------------------------------------------------------------------
// Walks and lookups.

RichTextLabel::Item *RichTextLabel::_get_next_item(Item *p_item, bool p_free) const {
	// With p_free this is a pre-order walk of the whole tree, table cells included. For a frame
	// holding a colour item around text A, then text B, it gives frame, colour, A, B, then null.
	if (p_free) {
		if (p_item->subitems.size()) {
			return p_item->subitems.front()->get();
		} else if (!p_item->parent) {
			// The root has no list element, so the missing parent must be noticed before element
			// is read; the climb below tests in the same order.
			return nullptr;
		} else if (p_item->element->next()) {
			return p_item->element->next()->get();
		} else {
			// Climb until a parent has a next sibling.
			while (p_item->parent && !p_item->element->next()) {
				p_item = p_item->parent;
			}
			if (p_item->parent) {
				return p_item->element->next()->get();
			}
			return nullptr;
		}
	}

	// Without p_free the walk stays inside one frame: a table counts as a single item, so its
	// cells are passed over and its next sibling follows.
	if (p_item->subitems.size() && p_item->type != ITEM_TABLE) {
		return p_item->subitems.front()->get();
	} else if (p_item->type == ITEM_FRAME) {
		// Reached for a frame without items: it has nothing to walk, and stepping on to its
		// sibling would leave the frame.
		return nullptr;
	} else if (p_item->element->next()) {
		return p_item->element->next()->get();
	}
	// No null check is needed on the parent: the root is itself a frame, so the climb meets one
	// before it runs out.
	while (p_item->type != ITEM_FRAME && !p_item->element->next()) {
		p_item = p_item->parent;
	}
	if (p_item->type != ITEM_FRAME) {
		return p_item->element->next()->get();
	}
	return nullptr;
}

// Mirrors _get_next_item by taking last children and previous siblings. A container still comes
// before its contents, so this is not the exact reverse: a frame holding a colour item around text
// A, then text B, gives B, colour, A.
RichTextLabel::Item *RichTextLabel::_get_prev_item(Item *p_item, bool p_free) const {
	if (p_free) {
		if (p_item->subitems.size()) {
			return p_item->subitems.back()->get();
		} else if (!p_item->parent) {
			return nullptr;
		} else if (p_item->element->prev()) {
			return p_item->element->prev()->get();
		}
		while (p_item->parent && !p_item->element->prev()) {
			p_item = p_item->parent;
		}
		if (p_item->parent) {
			return p_item->element->prev()->get();
		}
		return nullptr;
	}

	if (p_item->subitems.size() && p_item->type != ITEM_TABLE) {
		return p_item->subitems.back()->get();
	} else if (p_item->type == ITEM_FRAME) {
		return nullptr;
	} else if (p_item->element->prev()) {
		return p_item->element->prev()->get();
	}
	// Stops at the enclosing frame, so a walk that starts inside a cell cannot slip into the cell
	// before it.
	while (p_item->type != ITEM_FRAME && !p_item->element->prev()) {
		p_item = p_item->parent;
	}
	if (p_item->type != ITEM_FRAME) {
		return p_item->element->prev()->get();
	}
	return nullptr;
}

// The innermost font wins, the item itself included. A null reference means no font item lies
// above, and the caller supplies its own base font.
Ref<Font> RichTextLabel::_find_font(Item *p_item) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_FONT) {
			return static_cast<ItemFont *>(item)->font;
		}
	}
	return Ref<Font>();
}

// The climb passes through cell frames too, so text in a cell takes the alignment set around its
// table unless something nearer sets another.
RichTextLabel::Align RichTextLabel::_find_align(Item *p_item) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_ALIGN) {
			return static_cast<ItemAlign *>(item)->align;
		}
	}
	return default_align;
}

Color RichTextLabel::_find_color(Item *p_item, const Color &p_default_color) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_COLOR) {
			return static_cast<ItemColor *>(item)->color;
		}
	}
	return p_default_color;
}

// Presence alone decides, so nothing nested inside an underline item can switch the underline off
// again.
bool RichTextLabel::_find_underline(Item *p_item) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_UNDERLINE) {
			return true;
		}
	}
	return false;
}

bool RichTextLabel::_find_strikethrough(Item *p_item) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_STRIKETHROUGH) {
			return true;
		}
	}
	return false;
}

// Finds the innermost meta item. Either output may be null when the caller doesn't want it, and
// both are left untouched when the result is false.
bool RichTextLabel::_find_meta(Item *p_item, Variant *r_meta, ItemMeta **r_item) const {
	for (Item *item = p_item; item; item = item->parent) {
		if (item->type == ITEM_META) {
			ItemMeta *meta = static_cast<ItemMeta *>(item);
			if (r_meta) {
				*r_meta = meta->meta;
			}
			if (r_item) {
				*r_item = meta;
			}
			return true;
		}
	}
	return false;
}

int RichTextLabel::_find_margin(Item *p_item, const Ref<Font> &p_base_font) const {
	int margin = 0;
	// Indents up to the next font item share one font: look it up once per
	// stretch, so a line under thousands of indents costs one climb.
	Ref<Font> font;
	bool font_known = false;
	for (Item *item = p_item; item; item = item->parent) {
		// Indents above this font item are measured in the font outside it, so the next one looks
		// its font up again.
		if (item->type == ITEM_FONT) {
			font_known = false;
		} else if (item->type == ITEM_INDENT) {
			if (!font_known) {
				font = _find_font(item);
				if (font.is_null()) {
					font = p_base_font;
				}
				font_known = true;
			}
			// Levels add up over nested indents: level 2 inside level 1, with a tab size of 4 and
			// a space 5 pixels wide, gives 40 + 20 = 60. Without a font the indent adds nothing.
			if (font.is_valid()) {
				ItemIndent *indent = static_cast<ItemIndent *>(item);
				margin = Math::truncate_to_int(double(margin) + indent->level * double(tab_size) * font->get_char_size(' ').x);
			}
		}
	}
	return margin;
}

// ---------------------------------------------------------------------------
// Building and editing the tree.

void RichTextLabel::_invalidate_current_line(ItemFrame *p_frame) {
	if (p_frame->lines.size() - 1 <= p_frame->first_invalid_line) {
		p_frame->first_invalid_line = p_frame->lines.size() - 1;
		update();
	}
}

// Links an item as the last child of current_item and records it on the last line of
// current_frame. The tree owns it from here on.
void RichTextLabel::_add_item(Item *p_item, bool p_enter, bool p_ensure_newline) {
	p_item->parent = current_item;
	p_item->depth = current_item->depth + 1;
	// The list element is kept so the item can later be unlinked or asked for its siblings without
	// a search.
	p_item->element = current_item->subitems.push_back(p_item);
	// Indices grow in the order items are added; the root has 0 and clear starts again from 1.
	p_item->index = next_index++;

	if (p_enter) {
		current_item = p_item;
	}

	// Starts a fresh line for items that shape whole lines, unless the last line is still empty.
	// The line being ended is marked first, because the mark is set by the last line and would
	// miss it after the push.
	if (p_ensure_newline && current_frame->lines[current_frame->lines.size() - 1].from) {
		_invalidate_current_line(current_frame);
		current_frame->lines.push_back(Line());
	}

	// Taken after the push above, which may move the array.
	Line *last = &current_frame->lines.ptrw()[current_frame->lines.size() - 1];
	// The first item to land on an empty line becomes its start; later ones leave it alone.
	if (!last->from) {
		last->from = p_item;
	}
	p_item->line = current_frame->lines.size() - 1;

	_invalidate_current_line(current_frame);
}

// Destroys an item and everything under it with an explicit stack: nesting
// comes from markup and may be far deeper than the call stack allows.
void RichTextLabel::_free_item(Item *p_item) {
	// The item must already be out of its parent's list, as clear sees to, or be the root: nothing
	// here unlinks it, and the parent would keep a pointer to freed memory.
	Vector<Item *> stack;
	stack.push_back(p_item);
	while (stack.size()) {
		Item *item = stack[stack.size() - 1];
		stack.resize_shrink(stack.size() - 1);
		_forget_item(item);
		// The children are put on the stack before their parent is destroyed, since its list is
		// the way to reach them.
		for (List<Item *>::Element *E = item->subitems.front(); E; E = E->next()) {
			stack.push_back(E->get());
		}
		item->subitems.clear();
		memdelete(item);
	}
}

// Drops the references that selection and hover keep to an item about to
// be destroyed, so nothing follows a freed item later.
void RichTextLabel::_forget_item(Item *p_item) {
	// The copied meta value is reset along with the pointer, so no value stays behind for an item
	// that is gone.
	if (meta_hovering == p_item) {
		meta_hovering = nullptr;
		current_meta = false;
	}
	if (selection.click_item == p_item) {
		selection.click_item = nullptr;
	}
	// Losing either end voids the whole selection, because the end that remains spans nothing by
	// itself.
	if (selection.from_item == p_item || selection.to_item == p_item) {
		selection.from_item = nullptr;
		selection.to_item = nullptr;
		selection.from_char = 0;
		selection.to_char = 0;
		// The redraw is asked for only when a selection was showing. The destructor relies on
		// this: it clears the flag first, so freeing the tree requests no update.
		if (selection.active) {
			selection.active = false;
			update();
		}
	}
}

// Takes one item and its contents out of the current frame. p_line is the line dropped if a
// newline goes, and p_subitem_line is the position among current_item's children from which line
// numbers shift down.
void RichTextLabel::_remove_item(Item *p_item, int p_line, int p_subitem_line) {
	// Containers are emptied first; a newline inside one takes its line.
	while (p_item->subitems.size()) {
		_remove_item(p_item->subitems.front()->get(), p_line, p_subitem_line);
	}
	bool newline = p_item->type == ITEM_NEWLINE;
	// A line that began inside a removed span must not start at a freed
	// item; it starts empty instead.
	Line *lines = current_frame->lines.ptrw();
	// All lines are searched, as the line numbers held by nested items aren't renumbered below and
	// can't be relied on to find the right one.
	for (int i = 0; i < current_frame->lines.size(); i++) {
		if (lines[i].from == p_item) {
			lines[i].from = nullptr;
		}
	}
	// Unlinking here is also what ends the loop above when this call came from it: the parent's
	// list shrinks by one each time.
	p_item->element->erase();
	p_item->element = nullptr;
	if (newline) {
		// A frame always keeps one line.
		if (p_line >= 0 && p_line < current_frame->lines.size() && current_frame->lines.size() > 1) {
			current_frame->lines.remove(p_line);
		}
		int position = 0;
		for (List<Item *>::Element *E = current_item->subitems.front(); E; E = E->next(), position++) {
			if (position >= p_subitem_line && E->get()->line > 0) {
				E->get()->line--;
			}
		}
	}
	_forget_item(p_item);
	memdelete(p_item);
}

// Counts the tables open around the insertion point, the current item included; push_table uses it
// to cap nesting.
int RichTextLabel::_table_depth() const {
	int depth = 0;
	for (Item *item = current_item; item; item = item->parent) {
		if (item->type == ITEM_TABLE) {
			depth++;
		}
	}
	return depth;
}

// Splits the text at line breaks, so no text item made here holds one: "a\nb" becomes text a, a
// newline item and text b, on two lines. Directly inside a table, where text has no cell to go
// into, it is dropped.
void RichTextLabel::add_text(const String &p_text) {
	if (current_item->type == ITEM_TABLE) {
		return;
	}
	int pos = 0;
	while (pos < p_text.length()) {
		int end = p_text.find("\n", pos);
		String line;
		bool eol = false;
		if (end == -1) {
			end = p_text.length();
		} else {
			eol = true;
		}
		line = p_text.substr(pos, end - pos);

		if (line.length() > 0) {
			// Only the last child of current_item is looked at, so text added after a pop starts a
			// new item instead of joining text inside the span just closed.
			if (current_item->subitems.size() && current_item->subitems.back()->get()->type == ITEM_TEXT) {
				// Merge with the text just before it.
				ItemText *ti = static_cast<ItemText *>(current_item->subitems.back()->get());
				ti->text += line;
				_invalidate_current_line(main_frame);
			} else {
				ItemText *item = memnew(ItemText);
				item->text = line;
				_add_item(item, false);
			}
		}

		if (eol) {
			// The newline item belongs to the line it ends. The empty line pushed after it gets
			// its start from the next item added, so a trailing line break leaves an empty last
			// line.
			ItemNewline *item = memnew(ItemNewline);
			_add_item(item, false);
			current_frame->lines.push_back(Line());
			_invalidate_current_line(current_frame);
		}

		// Steps over the line break. When none was found, end is the length, and this puts pos
		// past it and ends the loop.
		pos = end + 1;
	}
}

void RichTextLabel::add_image(const Ref<Texture> &p_image) {
	if (current_item->type == ITEM_TABLE) {
		return;
	}
	// A null image is refused before anything is allocated, so the tree and its lines stay as they
	// were.
	FAIL_IF(p_image.is_null());
	ItemImage *item = memnew(ItemImage);
	item->image = p_image;
	_add_item(item, false);
}

// Does what a line break in add_text does, but as a call of its own, so two calls in a row give an
// empty line.
void RichTextLabel::add_newline() {
	if (current_item->type == ITEM_TABLE) {
		return;
	}
	ItemNewline *item = memnew(ItemNewline);
	_add_item(item);
	current_frame->lines.push_back(Line());
	_invalidate_current_line(current_frame);
}

// Works on the children of current_item and the lines of current_frame, so with a cell open it
// removes a line of that cell. Out of range numbers return false and change nothing.
bool RichTextLabel::remove_line(const int p_line) {
	if (p_line >= current_frame->lines.size() || p_line < 0) {
		return false;
	}

	// Counts the children that stay in front of the removed line. As the ones behind are deleted,
	// this remains the position of the first survivor after it.
	int position = 0;
	List<Item *>::Element *E = current_item->subitems.front();
	while (E && E->get()->line < p_line) {
		E = E->next();
		position++;
	}

	bool had_newline = false;
	while (E) {
		Item *item = E->get();
		// Stepped on before the removal, which destroys the item and its list element.
		E = E->next();
		int lines_before = current_frame->lines.size();
		// Removal goes on item by item until the frame has fewer lines, which happens once a
		// newline has been taken out.
		_remove_item(item, item->line, position);
		// A newline, or a span holding one, ends the removed line.
		had_newline = current_frame->lines.size() < lines_before;
		if (had_newline) {
			break;
		}
	}

	// The last line has no newline to take it away, so it is dropped here, unless it is the only
	// one: a frame keeps at least one line.
	if (!had_newline && current_frame->lines.size() > 1 && p_line < current_frame->lines.size()) {
		current_frame->lines.remove(p_line);
	}

	if (p_line == 0 && current_item->subitems.size() > 0) {
		main_frame->lines.ptrw()[0].from = main_frame;
	}

	// Lines behind the removed one have shifted, so everything is laid out again from the top.
	main_frame->first_invalid_line = 0;
	update();
	return true;
}

void RichTextLabel::push_font(const Ref<Font> &p_font) {
	Item *current = current_item;
	// get_current_table_column counts a table's direct children as cells, so a font item among
	// them would shift the columns.
	FAIL_IF(current->type == ITEM_TABLE);
	FAIL_IF(p_font.is_null());
	ItemFont *item = memnew(ItemFont);
	item->font = p_font;
	_add_item(item, true);
}

void RichTextLabel::push_color(const Color &p_color) {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	ItemColor *item = memnew(ItemColor);
	item->color = p_color;
	_add_item(item, true);
}

void RichTextLabel::push_underline() {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	_add_item(memnew(ItemUnderline), true);
}

void RichTextLabel::push_strikethrough() {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	_add_item(memnew(ItemStrikethrough), true);
}

void RichTextLabel::push_align(Align p_align) {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	ItemAlign *item = memnew(ItemAlign);
	item->align = p_align;
	// The last argument ensures a new line, since alignment applies to whole lines; fonts, colours
	// and underlines go on within the current one.
	_add_item(item, true, true);
}

void RichTextLabel::push_indent(int p_level) {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	// A negative level would pull the line left of its margin in _find_margin. Level 0 is accepted
	// and adds nothing.
	FAIL_IF(p_level < 0);
	ItemIndent *item = memnew(ItemIndent);
	item->level = p_level;
	_add_item(item, true, true);
}

void RichTextLabel::push_list(ListType p_list) {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	FAIL_INDEX(p_list, 3);
	ItemList *item = memnew(ItemList);
	item->list_type = p_list;
	_add_item(item, true, true);
}

// The value may be of any type and is stored as given; _find_meta hands it back for items anywhere
// below this one.
void RichTextLabel::push_meta(const Variant &p_meta) {
	Item *current = current_item;
	FAIL_IF(current->type == ITEM_TABLE);
	ItemMeta *item = memnew(ItemMeta);
	item->meta = p_meta;
	_add_item(item, true);
}

void RichTextLabel::push_table(int p_columns) {
	// At least one column, because get_current_table_column divides by their number.
	FAIL_IF(p_columns < 1);
	FAIL_IF(p_columns > MAX_TABLE_COLUMNS);
	FAIL_IF(_table_depth() >= MAX_TABLE_DEPTH);
	// Held until the text takes it, so a table whose columns cannot be had
	// goes.
	ScopedOwner<ItemTable *, MemdeletePolicy<ItemTable>> item(memnew(ItemTable));
	FAIL_IF(item->columns.resize(p_columns) != OK);
	item->total_width = 0;
	// Ownership passes to the tree here; from now on _free_item destroys the table. The refusals
	// above leave current_item where it was.
	_add_item(item.release(), true, true);
}

void RichTextLabel::push_cell() {
	Item *current = current_item;
	FAIL_IF(current->type != ITEM_TABLE);

	// The cell's first line before the text takes it: a cell without one
	// goes, where the text would have gone on writing into it.
	ScopedOwner<ItemFrame *, MemdeletePolicy<ItemFrame>> cell(memnew(ItemFrame));
	FAIL_IF(cell->lines.resize(1) != OK);
	cell->lines.ptrw()[0].from = nullptr;
	cell->first_invalid_line = 0;
	ItemFrame *item = cell.release();
	item->parent_frame = current_frame;
	// Must run before current_frame moves to the cell: _add_item writes to the lines of
	// current_frame, and the cell sits on a line of the frame around its table.
	_add_item(item, true);
	current_frame = item;
	item->cell = true;
	// Remembers the line of the outer frame that holds the cell.
	item->parent_line = item->parent_frame->lines.size() - 1;
}

void RichTextLabel::set_table_column_expand(int p_column, bool p_expand, int p_ratio) {
	Item *current = current_item;
	// The table must be the current item, so this is called after push_table or after a cell was
	// popped, not while a cell is open.
	FAIL_IF(current->type != ITEM_TABLE);
	ItemTable *table = static_cast<ItemTable *>(current_item);
	FAIL_INDEX(p_column, table->columns.size());
	table->columns.ptrw()[p_column].expand = p_expand;
	table->columns.ptrw()[p_column].expand_ratio = p_ratio;
}

int RichTextLabel::get_current_table_column() const {
	Item *current = current_item;
	FAIL_IF_V(current->type != ITEM_TABLE, -1);
	const ItemTable *table = static_cast<const ItemTable *>(current_item);
	// Gives the column the next cell will take, not that of the last one: with 3 columns and 4
	// cells pushed, 4 % 3 is 1.
	return table->subitems.size() % table->columns.size();
}

void RichTextLabel::pop() {
	Item *current = current_item;
	// The root is never popped, so current_item always points at an item.
	FAIL_IF(!current->parent);
	// Leaving a cell gives the line bookkeeping back to the frame around the table. It has to
	// happen before current_item moves up, as the cell holds the way back.
	if (current_item->type == ITEM_FRAME) {
		current_frame = static_cast<ItemFrame *>(current_item)->parent_frame;
	}
	current_item = current_item->parent;
}

void RichTextLabel::clear() {
	while (main_frame->subitems.size()) {
		Item *item = main_frame->subitems.front()->get();
		// Unlinked first, as _free_item leaves the parent's list alone and this loop runs until
		// that list is empty.
		item->element->erase();
		_free_item(item);
	}
	current_item = main_frame;
	current_frame = main_frame;
	// Emptied before it is sized, so the one line left is a new one and not an old line that
	// starts at a freed item.
	main_frame->lines.clear();
	FAIL_IF(main_frame->lines.resize(1) != OK);
	main_frame->first_invalid_line = 0;
	update();
	selection.click_item = nullptr;
	selection.active = false;
	next_index = 1;
}

void RichTextLabel::set_text(const String &p_string) {
	// Brackets in the string are kept as plain text, and the stored markup that get_bbcode returns
	// is not changed.
	clear();
	add_text(p_string);
}

String RichTextLabel::get_text() {
	String text = "";
	// The freeing order of _get_next_item is used because it enters tables, so text in cells is
	// included; cells follow each other with nothing between them.
	Item *it = main_frame;
	while (it) {
		if (it->type == ITEM_TEXT) {
			text += static_cast<ItemText *>(it)->text;
		} else if (it->type == ITEM_NEWLINE) {
			// Line breaks are rebuilt from the newline items. An indent gives a single tab
			// whatever its level, and images and lists give nothing.
			text += "\n";
		} else if (it->type == ITEM_INDENT) {
			text += "\t";
		}
		it = _get_next_item(it, true);
	}
	return text;
}

int RichTextLabel::get_line_count() const {
	// Counts lines of the frame being written to: between push_cell and its pop these are the
	// cell's lines, not those of the whole text.
	return current_frame->lines.size();
}

int RichTextLabel::get_total_character_count() const {
	// Sums the counts stored on the lines and reads no text; add_text itself doesn't fill them in.
	int total = 0;
	for (int i = 0; i < current_frame->lines.size(); i++) {
		total += current_frame->lines[i].char_count;
	}
	return total;
}

// ---------------------------------------------------------------------------
// Settings.

void RichTextLabel::set_tab_size(int p_spaces) {
	tab_size = CLAMP(p_spaces, 0, MAX_TAB_SIZE);
	// Indent margins are multiples of the tab size, so all lines need a new layout and not only a
	// redraw.
	main_frame->first_invalid_line = 0;
	update();
}

int RichTextLabel::get_tab_size() const {
	return tab_size;
}

void RichTextLabel::set_meta_underline(bool p_underline) {
	meta_underlined = p_underline;
	update();
}

bool RichTextLabel::is_meta_underlined() const {
	return meta_underlined;
}

void RichTextLabel::set_override_selected_font_color(bool p_override_selected_font_color) {
	override_selected_font_color = p_override_selected_font_color;
}

bool RichTextLabel::is_overriding_selected_font_color() const {
	return override_selected_font_color;
}

void RichTextLabel::set_visible_characters(int p_visible) {
	visible_characters = p_visible;
	update();
}

int RichTextLabel::get_visible_characters() const {
	return visible_characters;
}

void RichTextLabel::set_percent_visible(float p_percent) {
	// Written so that a fraction that is not a number shows everything.
	if (p_percent < 0 || !(p_percent < 1)) {
		visible_characters = -1;
		percent_visible = 1;
	} else {
		// Turned into a count at once and rounded down: 10 characters at 0.25 show 2. The total is
		// the one at the time of the call.
		visible_characters = int(get_total_character_count() * p_percent);
		percent_visible = p_percent;
	}
	update();
}

float RichTextLabel::get_percent_visible() const {
	return percent_visible;
}

void RichTextLabel::set_selection_enabled(bool p_enabled) {
	selection.enabled = p_enabled;
	// Turning selection off also drops a selection that is showing, and the label stops taking the
	// keyboard focus.
	if (!p_enabled) {
		if (selection.active) {
			selection.active = false;
			update();
		}
		set_focus_mode(FOCUS_NONE);
	} else {
		set_focus_mode(FOCUS_ALL);
	}
}

bool RichTextLabel::is_selection_enabled() const {
	return selection.enabled;
}

void RichTextLabel::set_scroll_active(bool p_active) {
	if (scroll_active == p_active) {
		return;
	}
	scroll_active = p_active;
	update();
}

bool RichTextLabel::is_scroll_active() const {
	return scroll_active;
}

void RichTextLabel::set_offset(int p_pixel) {
	_scroll_to(p_pixel);
}

void RichTextLabel::set_fixed_size_to_width(int p_width) {
	fixed_width = p_width;
	minimum_size_changed();
}

void RichTextLabel::set_markup_resources_enabled(bool p_enabled) {
	// Checked while markup is parsed, so images and fonts already in the tree stay until the text
	// is built again.
	markup_resources = p_enabled;
}

bool RichTextLabel::is_markup_resources_enabled() const {
	return markup_resources;
}

// ---------------------------------------------------------------------------
// BBCode.

void RichTextLabel::set_bbcode(const String &p_bbcode) {
	// Stored in both cases, so switching use_bbcode later can rebuild the text from it.
	bbcode = p_bbcode;
	// Outside the tree, or with BBCode off, the string goes in as plain text with its tags
	// showing.
	if (is_inside_tree() && use_bbcode) {
		parse_bbcode(p_bbcode);
	} else {
		clear();
		add_text(p_bbcode);
	}
}

String RichTextLabel::get_bbcode() const {
	return bbcode;
}

void RichTextLabel::set_use_bbcode(bool p_enable) {
	if (use_bbcode == p_enable) {
		return;
	}
	use_bbcode = p_enable;
	// Rebuilds the whole text from the stored markup, so items added by separate calls are lost.
	set_bbcode(bbcode);
}

bool RichTextLabel::is_using_bbcode() const {
	return use_bbcode;
}

Error RichTextLabel::parse_bbcode(const String &p_bbcode) {
	clear();
	return append_bbcode(p_bbcode);
}

// Markup names resources by path; only the game's own files may be named,
// so text from elsewhere cannot make the game parse arbitrary local files.
bool RichTextLabel::_markup_path_allowed(const String &p_path) const {
	// Refused without an error, since resources were switched off on purpose; the refusals below
	// are reported.
	if (!markup_resources) {
		return false;
	}
	if (!p_path.begins_with("res://")) {
		REPORT_ERROR("Markup resource path outside res:// refused: " + p_path);
		return false;
	}
	String rest = p_path.substr(6, p_path.length() - 6);
	if (rest.begins_with("/") || rest.find("\\") != -1) {
		REPORT_ERROR("Markup resource path outside res:// refused: " + p_path);
		return false;
	}
	Vector<String> parts = rest.split("/");
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "..") {
			REPORT_ERROR("Markup resource path outside res:// refused: " + p_path);
			return false;
		}
	}
	return true;
}

namespace {
struct RichTextNamedColor {
	const char *name;
	uint8_t r, g, b;
};

// Names are compared exactly, so "Red" does not match "red"; an unmatched name leaves the text in
// the default colour.
const RichTextNamedColor RICH_TEXT_NAMED_COLORS[] = {
	{ "aqua", 0x00, 0xff, 0xff },
	{ "black", 0x00, 0x00, 0x00 },
	{ "blue", 0x00, 0x00, 0xff },
	{ "fuchsia", 0xff, 0x00, 0xff },
	{ "gray", 0x80, 0x80, 0x80 },
	{ "grey", 0x80, 0x80, 0x80 },
	{ "green", 0x00, 0x80, 0x00 },
	{ "lime", 0x00, 0xff, 0x00 },
	{ "maroon", 0x80, 0x00, 0x00 },
	{ "navy", 0x00, 0x00, 0x80 },
	{ "olive", 0x80, 0x80, 0x00 },
	{ "purple", 0x80, 0x00, 0x80 },
	{ "red", 0xff, 0x00, 0x00 },
	{ "silver", 0xc0, 0xc0, 0xc0 },
	{ "teal", 0x00, 0x80, 0x80 },
	{ "white", 0xff, 0xff, 0xff },
	{ "yellow", 0xff, 0xff, 0x00 },
};
} // namespace

Error RichTextLabel::append_bbcode(const String &p_bbcode) {
	// Adds at current_item, after whatever is already there. The stack of open tags lives only for
	// this call: a tag left open stays open in the tree, and a later call cannot close it by
	// markup.
	int pos = 0;

	// The innermost open tag is at the front. Names are stored without their value, since that is
	// how the closing tag is written: "table=2" is kept as "table".
	List<String> tag_stack;
	Ref<Font> normal_font = get_font("normal_font");
	Ref<Font> bold_font = get_font("bold_font");
	Ref<Font> italics_font = get_font("italics_font");
	Ref<Font> bold_italics_font = get_font("bold_italics_font");
	Ref<Font> mono_font = get_font("mono_font");
	Color base_color = get_color("default_color");

	int indent_level = 0;
	bool in_bold = false;
	bool in_italics = false;
	bool too_deep = false;

	while (pos < p_bbcode.length()) {
		int brk_pos = p_bbcode.find("[", pos);
		if (brk_pos < 0) {
			brk_pos = p_bbcode.length();
		}
		if (brk_pos > pos) {
			add_text(p_bbcode.substr(pos, brk_pos - pos));
		}
		if (brk_pos == p_bbcode.length()) {
			break;
		}

		int brk_end = p_bbcode.find("]", brk_pos + 1);
		// A bracket that is never closed starts no tag, so the rest of the string is plain text.
		if (brk_end == -1) {
			add_text(p_bbcode.substr(brk_pos, p_bbcode.length() - brk_pos));
			break;
		}

		String tag = p_bbcode.substr(brk_pos + 1, brk_end - brk_pos - 1);

		if (tag.begins_with("/") && tag_stack.size()) {
			// Only the innermost tag can be closed. In "[b][i]x[/b]" the last tag doesn't match
			// "i" and is shown as text.
			bool tag_ok = tag_stack.size() && tag_stack.front()->get() == tag.substr(1, tag.length());
			if (!tag_ok) {
				add_text("[");
				pos = brk_pos + 1;
				continue;
			}
			if (tag_stack.front()->get() == "b") {
				in_bold = false;
			}
			if (tag_stack.front()->get() == "i") {
				in_italics = false;
			}
			if (tag_stack.front()->get() == "indent") {
				indent_level--;
			}
			tag_stack.pop_front();
			pos = brk_end + 1;
			// An image puts its name on the stack but pushes no item, so a pop here would close
			// the tag around it.
			if (tag != "/img") {
				pop();
			}
		} else if (tag != "img" && current_item->depth >= MAX_MARKUP_DEPTH) {
			// Kept as text, as an unknown tag is; its closing tag then
			// matches nothing and is text too.
			too_deep = true;
			// Images get past this limit, as they open no level of their own.
			add_text("[");
			pos = brk_pos + 1;
		} else if (tag == "b") {
			// Bold inside italics takes the bold italics font.
			push_font(in_italics ? bold_italics_font : bold_font);
			in_bold = true;
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "i") {
			push_font(in_bold ? bold_italics_font : italics_font);
			in_italics = true;
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "code") {
			push_font(mono_font);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag.begins_with("table=")) {
			int columns = tag.substr(6, tag.length()).to_int();
			// A count below 1, as in "table=0", becomes a single column.
			if (columns < 1) {
				columns = 1;
			}
			push_table(columns);
			pos = brk_end + 1;
			tag_stack.push_front("table");
		} else if (tag == "cell") {
			push_cell();
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag.begins_with("cell=")) {
			int ratio = tag.substr(5, tag.length()).to_int();
			if (ratio < 1) {
				ratio = 1;
			}
			// Has to come before push_cell: the table is still the current item then, and the
			// column counted is the one the new cell will take.
			set_table_column_expand(get_current_table_column(), true, ratio);
			push_cell();
			pos = brk_end + 1;
			tag_stack.push_front("cell");
		} else if (tag == "u") {
			push_underline();
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "s") {
			push_strikethrough();
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "center") {
			push_align(ALIGN_CENTER);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "fill") {
			push_align(ALIGN_FILL);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "right") {
			push_align(ALIGN_RIGHT);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "ul") {
			push_list(LIST_DOTS);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "ol") {
			push_list(LIST_NUMBERS);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "indent") {
			// The nesting depth serves as the level, so the first indent pushes 1 and one inside
			// it pushes 2.
			indent_level++;
			push_indent(indent_level);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag == "url") {
			int end = p_bbcode.find("[", brk_end);
			if (end == -1) {
				end = p_bbcode.length();
			}
			// Without a value the text up to the next bracket is the link's value. It is only read
			// ahead here: pos stays right behind the tag, so the same text is also added and
			// shown.
			String url = p_bbcode.substr(brk_end + 1, end - brk_end - 1);
			// The value reaches "meta_clicked" as written: handlers check
			// the scheme before opening anything.
			push_meta(url);
			pos = brk_end + 1;
			tag_stack.push_front(tag);
		} else if (tag.begins_with("url=")) {
			String url = tag.substr(4, tag.length());
			push_meta(url);
			pos = brk_end + 1;
			tag_stack.push_front("url");
		} else if (tag == "img") {
			int end = p_bbcode.find("[", brk_end);
			if (end == -1) {
				end = p_bbcode.length();
			}
			String image = p_bbcode.substr(brk_end + 1, end - brk_end - 1);
			if (_markup_path_allowed(image)) {
				Ref<Texture> texture = ResourceLoader::load(image, "Texture");
				if (texture.is_valid()) {
					add_image(texture);
				}
			}
			// Jumps over the path, so it doesn't appear as text even when the image was refused or
			// failed to load. The tag goes on the stack in either case, so its closing tag is
			// still recognised.
			pos = end;
			tag_stack.push_front(tag);
		} else if (tag.begins_with("color=")) {
			String col = tag.substr(6, tag.length());
			Color color;
			if (col.begins_with("#")) {
				color = Color::html(col);
			} else {
				color = base_color;
				for (const RichTextNamedColor &named : RICH_TEXT_NAMED_COLORS) {
					if (col == named.name) {
						// Bytes become fractions of 1: gray's 0x80 is 128 / 255, about 0.5. Named
						// colours are opaque.
						color = Color(named.r / 255.0f, named.g / 255.0f, named.b / 255.0f, 1.0f);
						break;
					}
				}
			}
			push_color(color);
			pos = brk_end + 1;
			tag_stack.push_front("color");
		} else if (tag.begins_with("font=")) {
			String fnt = tag.substr(5, tag.length());
			Ref<Font> font;
			if (_markup_path_allowed(fnt)) {
				font = ResourceLoader::load(fnt, "Font");
			}
			// A font that is refused or fails to load is replaced by the normal one, so an item is
			// pushed either way and the closing tag has one to pop.
			push_font(font.is_valid() ? font : normal_font);
			pos = brk_end + 1;
			tag_stack.push_front("font");
		} else {
			// Only the bracket is taken as text and the scan resumes right behind it, so a real
			// tag inside is still found: in "[ [b]x" the first bracket is shown and the bold tag
			// works.
			add_text("[");
			pos = brk_pos + 1;
		}
	}

	// Reported once for each call, however many tags were too deep.
	if (too_deep) {
		// Named by its scene file, where the markup was read from.
		String label = "RichTextLabel '" + (is_inside_tree() ? String(get_path()) : String(get_name())) + "'";
		const Node *scene = get_owner();
		if (scene && scene->get_filename() != String()) {
			label = scene->get_filename() + ": " + label;
		}
		REPORT_ERROR(label + ": markup opens tags at most " + itos(MAX_MARKUP_DEPTH) + " deep; the tags past that are kept as text.");
	}
	// Malformed markup is no error: it has been kept as text, and each way out of the loop ends
	// here.
	return OK;
}

// ---------------------------------------------------------------------------
// Script interface and lifetime.

void RichTextLabel::_bind_methods() {
	ClassDB::bind_method("_gui_input", &RichTextLabel::_gui_input);
	// The constructor connects the scroll bar to this by name, so it must stay bound under the
	// same string.
	ClassDB::bind_method("_scroll_changed", &RichTextLabel::_scroll_changed);
	ClassDB::bind_method("get_text", &RichTextLabel::get_text);
	ClassDB::bind_method("add_text", &RichTextLabel::add_text);
	ClassDB::bind_method("set_text", &RichTextLabel::set_text);
	ClassDB::bind_method("add_image", &RichTextLabel::add_image);
	// Scripts know add_newline as "newline".
	ClassDB::bind_method("newline", &RichTextLabel::add_newline);
	ClassDB::bind_method("remove_line", &RichTextLabel::remove_line);
	ClassDB::bind_method("push_font", &RichTextLabel::push_font);
	ClassDB::bind_method("push_color", &RichTextLabel::push_color);
	ClassDB::bind_method("push_align", &RichTextLabel::push_align);
	ClassDB::bind_method("push_indent", &RichTextLabel::push_indent);
	ClassDB::bind_method("push_list", &RichTextLabel::push_list);
	ClassDB::bind_method("push_meta", &RichTextLabel::push_meta);
	ClassDB::bind_method("push_underline", &RichTextLabel::push_underline);
	ClassDB::bind_method("push_strikethrough", &RichTextLabel::push_strikethrough);
	ClassDB::bind_method("push_table", &RichTextLabel::push_table);
	ClassDB::bind_method("set_table_column_expand", &RichTextLabel::set_table_column_expand);
	ClassDB::bind_method("push_cell", &RichTextLabel::push_cell);
	ClassDB::bind_method("pop", &RichTextLabel::pop);
	ClassDB::bind_method("clear", &RichTextLabel::clear);
	ClassDB::bind_method("set_meta_underline", &RichTextLabel::set_meta_underline);
	ClassDB::bind_method("is_meta_underlined", &RichTextLabel::is_meta_underlined);
	ClassDB::bind_method("set_override_selected_font_color", &RichTextLabel::set_override_selected_font_color);
	ClassDB::bind_method("is_overriding_selected_font_color", &RichTextLabel::is_overriding_selected_font_color);
	ClassDB::bind_method("set_scroll_active", &RichTextLabel::set_scroll_active);
	ClassDB::bind_method("is_scroll_active", &RichTextLabel::is_scroll_active);
	ClassDB::bind_method("set_scroll_follow", &RichTextLabel::set_scroll_follow);
	ClassDB::bind_method("is_scroll_following", &RichTextLabel::is_scroll_following);
	ClassDB::bind_method("get_v_scroll", &RichTextLabel::get_v_scroll);
	ClassDB::bind_method("scroll_to_line", &RichTextLabel::scroll_to_line);
	ClassDB::bind_method("set_tab_size", &RichTextLabel::set_tab_size);
	ClassDB::bind_method("get_tab_size", &RichTextLabel::get_tab_size);
	ClassDB::bind_method("set_selection_enabled", &RichTextLabel::set_selection_enabled);
	ClassDB::bind_method("is_selection_enabled", &RichTextLabel::is_selection_enabled);
	ClassDB::bind_method("parse_bbcode", &RichTextLabel::parse_bbcode);
	ClassDB::bind_method("append_bbcode", &RichTextLabel::append_bbcode);
	ClassDB::bind_method("set_bbcode", &RichTextLabel::set_bbcode);
	ClassDB::bind_method("get_bbcode", &RichTextLabel::get_bbcode);
	ClassDB::bind_method("set_visible_characters", &RichTextLabel::set_visible_characters);
	ClassDB::bind_method("get_visible_characters", &RichTextLabel::get_visible_characters);
	ClassDB::bind_method("set_percent_visible", &RichTextLabel::set_percent_visible);
	ClassDB::bind_method("get_percent_visible", &RichTextLabel::get_percent_visible);
	ClassDB::bind_method("get_total_character_count", &RichTextLabel::get_total_character_count);
	ClassDB::bind_method("set_use_bbcode", &RichTextLabel::set_use_bbcode);
	ClassDB::bind_method("is_using_bbcode", &RichTextLabel::is_using_bbcode);
	ClassDB::bind_method("get_line_count", &RichTextLabel::get_line_count);
	ClassDB::bind_method("get_visible_line_count", &RichTextLabel::get_visible_line_count);
	ClassDB::bind_method("get_content_height", &RichTextLabel::get_content_height);
	// For markup from untrusted sources (chat, peers).
	ClassDB::bind_method("set_markup_resources_enabled", &RichTextLabel::set_markup_resources_enabled);
	ClassDB::bind_method("is_markup_resources_enabled", &RichTextLabel::is_markup_resources_enabled);

	ADD_GROUP("BBCode", "bbcode_");
	// This and the markup may be set in either order: set_use_bbcode applies the stored string
	// again when the switch changes.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "bbcode_enabled"), "set_use_bbcode", "is_using_bbcode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bbcode_text", PROPERTY_HINT_MULTILINE_TEXT), "set_bbcode", "get_bbcode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_characters", PROPERTY_HINT_RANGE, "-1,128000,1"), "set_visible_characters", "get_visible_characters");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "meta_underlined"), "set_meta_underline", "is_meta_underlined");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_size", PROPERTY_HINT_RANGE, "0,24,1"), "set_tab_size", "get_tab_size");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_active"), "set_scroll_active", "is_scroll_active");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_following"), "set_scroll_follow", "is_scroll_following");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selection_enabled"), "set_selection_enabled", "is_selection_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_selected_font_color"), "set_override_selected_font_color", "is_overriding_selected_font_color");

	// A nil type with this usage flag stands for any type, matching push_meta, which takes any
	// value.
	ADD_SIGNAL(MethodInfo("meta_clicked", PropertyInfo(Variant::NIL, "meta", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT)));
	ADD_SIGNAL(MethodInfo("meta_hover_started", PropertyInfo(Variant::NIL, "meta", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT)));
	ADD_SIGNAL(MethodInfo("meta_hover_ended", PropertyInfo(Variant::NIL, "meta", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT)));

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
	BIND_ENUM_CONSTANT(ALIGN_FILL);

	BIND_ENUM_CONSTANT(LIST_NUMBERS);
	BIND_ENUM_CONSTANT(LIST_LETTERS);
	BIND_ENUM_CONSTANT(LIST_DOTS);

	BIND_ENUM_CONSTANT(ITEM_FRAME);
	BIND_ENUM_CONSTANT(ITEM_TEXT);
	BIND_ENUM_CONSTANT(ITEM_IMAGE);
	BIND_ENUM_CONSTANT(ITEM_NEWLINE);
	BIND_ENUM_CONSTANT(ITEM_FONT);
	BIND_ENUM_CONSTANT(ITEM_COLOR);
	BIND_ENUM_CONSTANT(ITEM_UNDERLINE);
	BIND_ENUM_CONSTANT(ITEM_STRIKETHROUGH);
	BIND_ENUM_CONSTANT(ITEM_ALIGN);
	BIND_ENUM_CONSTANT(ITEM_INDENT);
	BIND_ENUM_CONSTANT(ITEM_LIST);
	BIND_ENUM_CONSTANT(ITEM_TABLE);
	BIND_ENUM_CONSTANT(ITEM_META);
}

RichTextLabel::RichTextLabel() {
	main_frame = memnew(ItemFrame);
	// The root keeps index 0, below those _add_item hands out.
	main_frame->index = 0;
	current_item = main_frame;
	FAIL_IF(main_frame->lines.resize(1) != OK);
	// The first line starts at the root itself, so a walk from it reaches the first item added
	// later.
	main_frame->lines.ptrw()[0].from = main_frame;
	main_frame->first_invalid_line = 0;
	current_frame = main_frame;

	scroll_bar = memnew(VScrollBar);
	// An id can be looked up to tell whether the bar still exists, which the bare pointer can't.
	scroll_bar_id = scroll_bar->get_instance_id();
	scroll_bar->set_h_size_flags(0);
	add_child(scroll_bar);
	// The path is relative to the bar, so it names this label.
	scroll_bar->set_drag_node(String(".."));
	scroll_bar->set_step(1);
	// Pins the bar to the right edge over the full height; its left margin is not set here.
	scroll_bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
	scroll_bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
	scroll_bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	scroll_bar->connect("value_changed", this, "_scroll_changed");
	scroll_bar->set_step(1);
	scroll_bar->hide();

	// Text scrolled past the edges must not be drawn over neighbouring controls.
	set_clip_contents(true);
}

RichTextLabel::~RichTextLabel() {
	// Cleared first, so _forget_item finds no selection showing and asks for no redraw of a label
	// being destroyed.
	selection.active = false;
	// Takes the root too, which clear leaves in place.
	_free_item(main_frame);
}
