#pragma once

#include "scene/gui/control.h"

class Font;
class StyleBox;

// A control showing text in the theme's font: lines of words, aligned in
// its rectangle, optionally wrapped at its width, upper-cased, cut to a
// number of visible characters or to a window of lines, with a shadow or a
// shadow drawn as an outline. It shows the translation of its text.
//
// All layout goes once into the word cache (words and line breaks), rebuilt
// lazily when the text, a layout setting, the theme or the size changes;
// drawing and the size queries only walk it. A label whose theme gives it
// no font or no "normal" style box lays out nothing and draws nothing.
class Label : public Control {
	TDCLASS(Label, Control);

public:
	enum Align : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL
	};

	enum VAlign : uint32_t {
		VALIGN_TOP,
		VALIGN_CENTER,
		VALIGN_BOTTOM,
		VALIGN_FILL
	};

	// One word of the layout, or a line break when first_char is a
	// BREAK_* marker. A line is the run of words between two markers.
	struct WordCache {
		enum {
			BREAK_NEWLINE = -1,
			BREAK_WRAP = -2
		};
		int first_char = 0;
		int char_count = 0;
		int width = 0;
		int spaces_before = 0;

		bool is_break() const { return first_char < 0; }
	};

private:
	Align align = ALIGN_LEFT;
	VAlign valign = VALIGN_TOP;
	String text;
	String translated_text;
	bool autowrap = false;
	bool clip = false;
	bool uppercase = false;
	Size2 min_size;
	int line_count = 0;
	bool word_cache_dirty = true;
	float percent_visible = 1;
	// In layout order; a flat array rather than a list of separately
	// allocated entries, so a rebuild allocates only when it grows.
	Vector<WordCache> word_cache;
	int total_char_count = 0;
	int visible_chars = -1;
	int lines_skipped = 0;
	int max_lines_visible = -1;

	CharType _char_at(int p_index) const;
	int _char_width(const Ref<Font> &p_font, int p_index) const;
	int _get_longest_line_width(const Ref<Font> &p_font) const;
	void _regenerate_word_cache();
	void _ensure_word_cache() {
		if (word_cache_dirty) {
			_regenerate_word_cache();
		}
	}
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_valign(VAlign p_align);
	VAlign get_valign() const { return valign; }

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_autowrap(bool p_autowrap);
	bool has_autowrap() const { return autowrap; }
	void set_clip_text(bool p_clip);
	bool is_clipping_text() const { return clip; }
	void set_uppercase(bool p_uppercase);
	bool is_uppercase() const { return uppercase; }

	int get_line_height() const;
	int get_line_count() const;
	int get_visible_line_count() const;
	int get_total_character_count() const;

	void set_visible_characters(int p_amount);
	int get_visible_characters() const { return visible_chars; }
	void set_percent_visible(float p_percent);
	float get_percent_visible() const { return percent_visible; }
	void set_lines_skipped(int p_lines);
	int get_lines_skipped() const { return lines_skipped; }
	void set_max_lines_visible(int p_lines);
	int get_max_lines_visible() const { return max_lines_visible; }

	// The layout as built, for the tests and the tooltip: the word cache
	// after any pending rebuild.
	const Vector<WordCache> &get_word_cache() const;

	explicit Label(const String &p_text = String());
	~Label();
};
