#pragma once

#include "core/list.h"
#include "core/math/vector2i.h"
#include "core/vector.h"
#include "scene/gui/control.h"

class Font;
class Texture;
class VScrollBar;

// Formatted text: runs of text, images, line breaks and nested spans (font,
// colour, underline, strikethrough, alignment, indentation, lists, links and
// tables of cells), held as a tree of items built by push/pop calls or from
// BBCode markup. One routine, _process_line, measures, draws and hit-tests a
// line of a frame, so the three passes always agree on the rows.
//
// Layout is lazy: edits lower the frame's first stale line and request a
// redraw; the draw re-measures the stale lines, sizes the scroll bar and
// draws only the lines in view. Mouse input waits until no line is stale.
class RichTextLabel : public Control {
	TDCLASS(RichTextLabel, Control);

public:
	enum Align : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL
	};

	enum ListType : uint32_t {
		LIST_NUMBERS,
		LIST_LETTERS,
		LIST_DOTS
	};

	enum ItemType {
		ITEM_FRAME,
		ITEM_TEXT,
		ITEM_IMAGE,
		ITEM_NEWLINE,
		ITEM_FONT,
		ITEM_COLOR,
		ITEM_UNDERLINE,
		ITEM_STRIKETHROUGH,
		ITEM_ALIGN,
		ITEM_INDENT,
		ITEM_LIST,
		ITEM_TABLE,
		ITEM_META
	};

	// Markup and scripts choose column counts and nesting: a table record per
	// column and a recursive layout per nested table. These bounds keep both
	// small whatever the text says; beyond them push_table refuses. A table
	// measures its cells twice (for the column widths, then at them), so the
	// work doubles with each level of nesting: the depth stays low.
	static constexpr int MAX_TABLE_COLUMNS = 64;
	static constexpr int MAX_TABLE_DEPTH = 12;
	// Markup comes from files: an item's alignment, font, colour and
	// margin are found by climbing its open tags, for each item of each line
	// in each pass, so markup opens tags at most this deep and keeps deeper
	// ones as text. The building calls are not bounded: a script pays for
	// the nesting it makes.
	static constexpr int MAX_MARKUP_DEPTH = 256;
	// A tab and each level of indent are at most this many spaces wide (a
	// file or a script may give any int): far past any line, and the indent
	// of every open tag together stays well inside an int.
	static constexpr int MAX_TAB_SIZE = 1024;

	enum ProcessMode {
		PROCESS_CACHE,
		PROCESS_DRAW,
		PROCESS_POINTER
	};

	struct Item;

	struct Line {
		Item *from = nullptr;
		Vector<int> offset_caches;
		Vector<int> height_caches;
		Vector<int> ascent_caches;
		Vector<int> descent_caches;
		Vector<int> space_caches;
		int height_cache = 0;
		int height_accum_cache = 0;
		int char_count = 0;
		int minimum_width = 0;
		int maximum_width = 0;
	};

	struct Item {
		int index = 0;
		Item *parent = nullptr;
		ItemType type = ITEM_FRAME;
		List<Item *> subitems;
		List<Item *>::Element *element = nullptr;
		int line = 0;
		int depth = 0; // items above it: the main frame's is 0

		explicit Item(ItemType p_type) :
				type(p_type) {}
		// Subitems are destroyed by the owner (_free_item), without
		// recursion, so deep nesting from markup cannot exhaust the stack.
		virtual ~Item() {}
	};

	struct ItemFrame : public Item {
		int parent_line = 0;
		bool cell = false;
		Vector<Line> lines;
		int first_invalid_line = 0;
		ItemFrame *parent_frame = nullptr;
		ItemFrame() :
				Item(ITEM_FRAME) {}
	};

	struct ItemText : public Item {
		String text;
		ItemText() :
				Item(ITEM_TEXT) {}
	};

	struct ItemImage : public Item {
		Ref<Texture> image;
		ItemImage();
		~ItemImage();
	};

	struct ItemNewline : public Item {
		ItemNewline() :
				Item(ITEM_NEWLINE) {}
	};

	struct ItemFont : public Item {
		Ref<Font> font;
		ItemFont();
		~ItemFont();
	};

	struct ItemColor : public Item {
		Color color;
		ItemColor() :
				Item(ITEM_COLOR) {}
	};

	struct ItemUnderline : public Item {
		ItemUnderline() :
				Item(ITEM_UNDERLINE) {}
	};

	struct ItemStrikethrough : public Item {
		ItemStrikethrough() :
				Item(ITEM_STRIKETHROUGH) {}
	};

	struct ItemAlign : public Item {
		Align align = ALIGN_LEFT;
		ItemAlign() :
				Item(ITEM_ALIGN) {}
	};

	struct ItemIndent : public Item {
		int level = 0;
		ItemIndent() :
				Item(ITEM_INDENT) {}
	};

	struct ItemList : public Item {
		ListType list_type = LIST_DOTS;
		ItemList() :
				Item(ITEM_LIST) {}
	};

	struct ItemTable : public Item {
		struct Column {
			bool expand = false;
			int expand_ratio = 1;
			int min_width = 0;
			int max_width = 0;
			int width = 0;
		};
		Vector<Column> columns;
		int total_width = 0;
		ItemTable() :
				Item(ITEM_TABLE) {}
	};

	struct ItemMeta : public Item {
		Variant meta;
		ItemMeta() :
				Item(ITEM_META) {}
	};

	struct Selection {
		Item *click_item = nullptr;
		int click_char = 0;
		Item *from_item = nullptr;
		int from_char = 0;
		Item *to_item = nullptr;
		int to_char = 0;
		bool active = false;
		bool enabled = false;
	};

private:
	ItemFrame *main_frame = nullptr;
	Item *current_item = nullptr;
	ItemFrame *current_frame = nullptr;

	// The bar get_v_scroll() hands out: a script may free it, so it is used
	// only while its id still names it. Without it the label stays at its
	// top.
	VScrollBar *scroll_bar = nullptr;
	ObjectID scroll_bar_id = 0;
	VScrollBar *_bar() const;
	double _scroll_value() const;
	double _scroll_page() const;
	double _scroll_max() const;
	bool _scroll_shown() const;
	void _scroll_to(double p_value);
	bool scroll_visible = false;
	bool scroll_follow = false;
	bool keep_at_end = false;
	bool scroll_active = true;
	int scroll_width = 0;
	bool scroll_updated = false;
	bool updating_scroll = false;
	int next_index = 1;
	int visible_line_count = 0;
	int tab_size = 4;
	bool meta_underlined = true;
	bool override_selected_font_color = false;
	Align default_align = ALIGN_LEFT;
	ItemMeta *meta_hovering = nullptr;
	Variant current_meta;
	Selection selection;
	int visible_characters = -1;
	float percent_visible = 1.0;
	bool use_bbcode = false;
	String bbcode;
	int fixed_width = -1;
	// Markup may name resources to load ("img", "font="); text from players
	// or peers turns this off so their markup cannot make the game read
	// files. Even when on, only paths inside res:// are followed.
	bool markup_resources = true;

	// Tree building and editing.
	void _add_item(Item *p_item, bool p_enter = false, bool p_ensure_newline = false);
	void _remove_item(Item *p_item, int p_line, int p_subitem_line);
	void _free_item(Item *p_item);
	void _forget_item(Item *p_item);
	void _invalidate_current_line(ItemFrame *p_frame);
	int _table_depth() const;

	// Walks and lookups.
	Item *_get_next_item(Item *p_item, bool p_free = false) const;
	Item *_get_prev_item(Item *p_item, bool p_free = false) const;
	Ref<Font> _find_font(Item *p_item) const;
	Align _find_align(Item *p_item) const;
	Color _find_color(Item *p_item, const Color &p_default_color) const;
	bool _find_underline(Item *p_item) const;
	bool _find_strikethrough(Item *p_item) const;
	bool _find_meta(Item *p_item, Variant *r_meta, ItemMeta **r_item = nullptr) const;
	int _find_margin(Item *p_item, const Ref<Font> &p_base_font) const;

	// Theme values the line routine reads for every line, fetched once per
	// pass (a look-up by name per line is most of a relayout's cost).
	struct ThemeCache {
		int line_separation = 0;
		int table_hseparation = 0;
		int table_vseparation = 0;
		Color font_color_selected;
		Color selection_color;
		Color font_color_shadow;
		bool shadow_as_outline = false;
		Point2 shadow_offset;
	} theme_cache;
	void _update_theme_cache();

	// Layout, drawing and hit tests.
	struct LineWalk;
	int _process_line(ItemFrame *p_frame, const Vector2 &p_ofs, int &y, int p_width, int p_line, ProcessMode p_mode, const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_font_color_shadow, bool p_shadow_as_outline, const Point2 &p_shadow_ofs, const Vector2i &p_click_pos = Vector2i(), Item **r_click_item = nullptr, int *r_click_char = nullptr, bool *r_outside = nullptr, int p_char_count = 0);
	// The table case of _process_line: measures the columns (cache pass),
	// places the cells and runs the line routine on their lines. True when
	// the pointer pass reported a hit.
	bool _process_table(ItemTable *p_table, ProcessMode p_mode, const Vector2 &p_ofs, int p_y, int p_width, int p_pen, int p_fill_shift, const Ref<Font> &p_font, const Color &p_base_color, const Vector2i &p_click, Item **r_click_item, int *r_click_char, bool *r_outside, int &r_height, int &r_rows, bool &r_visible);
	void _find_click(ItemFrame *p_frame, const Vector2i &p_click, Item **r_click_item = nullptr, int *r_click_char = nullptr, bool *r_outside = nullptr);
	void _validate_line_caches(ItemFrame *p_frame);
	void _update_scroll();
	Rect2 _get_text_rect();

	void _scroll_changed(double);
	void _gui_input(const Ref<InputEvent> &p_event);

	bool _markup_path_allowed(const String &p_path) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	String get_text();
	void add_text(const String &p_text);
	void add_image(const Ref<Texture> &p_image);
	void add_newline();
	bool remove_line(const int p_line);
	void push_font(const Ref<Font> &p_font);
	void push_color(const Color &p_color);
	void push_underline();
	void push_strikethrough();
	void push_align(Align p_align);
	void push_indent(int p_level);
	void push_list(ListType p_list);
	void push_meta(const Variant &p_meta);
	void push_table(int p_columns);
	void set_table_column_expand(int p_column, bool p_expand, int p_ratio = 1);
	int get_current_table_column() const;
	void push_cell();
	void pop();
	void clear();

	void set_offset(int p_pixel);

	void set_meta_underline(bool p_underline);
	bool is_meta_underlined() const;

	void set_override_selected_font_color(bool p_override_selected_font_color);
	bool is_overriding_selected_font_color() const;

	void set_scroll_active(bool p_active);
	bool is_scroll_active() const;

	void set_scroll_follow(bool p_follow);
	bool is_scroll_following() const;

	void set_tab_size(int p_spaces);
	int get_tab_size() const;

	bool search(const String &p_string, bool p_from_selection = false, bool p_search_previous = false);

	void scroll_to_line(int p_line);
	int get_line_count() const;
	int get_visible_line_count() const;
	int get_content_height();

	// Null once freed.
	VScrollBar *get_v_scroll() const;

	CursorShape get_cursor_shape(const Point2 &p_pos) const override;

	void set_selection_enabled(bool p_enabled);
	bool is_selection_enabled() const;
	void selection_copy();

	Error parse_bbcode(const String &p_bbcode);
	Error append_bbcode(const String &p_bbcode);

	void set_use_bbcode(bool p_enable);
	bool is_using_bbcode() const;

	void set_bbcode(const String &p_bbcode);
	String get_bbcode() const;

	void set_text(const String &p_string);

	void set_visible_characters(int p_visible);
	int get_visible_characters() const;
	int get_total_character_count() const;

	void set_percent_visible(float p_percent);
	float get_percent_visible() const;

	// Whether "img" and "font=" tags load anything (on by default); off for
	// markup from untrusted sources.
	void set_markup_resources_enabled(bool p_enabled);
	bool is_markup_resources_enabled() const;

	void set_fixed_size_to_width(int p_width);
	Size2 get_minimum_size() const override;

	// Read access for tests and tools: the root frame and the push stack.
	const ItemFrame *get_main_frame() const { return main_frame; }
	const Item *get_current_item() const { return current_item; }
	const Selection &get_selection() const { return selection; }
	// Lays out the stale lines now instead of at the next draw.
	void update_layout() { _validate_line_caches(main_frame); }

	RichTextLabel();
	~RichTextLabel();
};
