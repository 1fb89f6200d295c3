#pragma once

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/math/math_defs.h"
#include "core/resource.h"
#include "scene/resources/texture.h"

// The resource through which text is measured and drawn: per-character
// size, kerning and drawing, and on top of them whole strings with a clip
// width, alignment and an outline pass drawn before every body.
class Font : public Resource {
	TDCLASS(Font, Resource);

protected:
	static void _bind_methods();

public:
	virtual float get_height() const = 0;
	virtual float get_ascent() const = 0;
	virtual float get_descent() const = 0;
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const = 0;
	virtual bool is_distance_field_hint() const = 0;
	virtual bool has_outline() const { return false; }
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const = 0;
	// Makes the outline's glyph of p_char as drawing it would, without
	// drawing: a font that keeps its glyphs in pages then uploads a string's
	// outline page once instead of once per new glyph. Fonts whose outline
	// needs nothing made beforehand ignore it.
	virtual void make_outline_char(CharType p_char) const {}

	Size2 get_string_size(const String &p_string) const;
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1, const Color &p_outline_modulate = Color(1, 1, 1)) const;
	void draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate = Color(1, 1, 1), const Color &p_outline_modulate = Color(1, 1, 1)) const;
	void update_changes();
};

// Draws characters of a block of text outline first: each outline at once,
// each body queued and drawn when the drawer goes away, so no outline lies
// over a neighbouring body. The caller keeps the font alive meanwhile.
struct FontDrawer {
	const Ref<Font> &font;
	Color outline_color;
	bool has_outline;

	struct PendingDraw {
		RID canvas_item;
		Point2 pos;
		CharType chr;
		CharType next;
		Color modulate;
	};
	Vector<PendingDraw> pending_draws;

	FontDrawer(const Ref<Font> &p_font, const Color &p_outline_color) :
			font(p_font),
			outline_color(p_outline_color) {
		has_outline = p_font->has_outline();
	}

	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1));

	~FontDrawer();
};

// A font of glyph rectangles cut from page textures, with kerning pairs and
// an optional fallback font; built from ".fnt" descriptions or piece by
// piece. A fallback chain that comes back to a font already asked ends the
// lookup there.
class BitmapFont : public Font {
	TDCLASS(BitmapFont, Font);

public:
	// How many fallbacks one lookup asks after the font itself: each
	// character laid out walks the chain, and real chains are a font or two
	// for other scripts. A fallback that would make a longer chain below a
	// font is refused; a lookup stops here too.
	static const int MAX_FALLBACKS = 64;

	struct Character {
		int texture_idx = 0;
		Rect2 rect;
		float offset_y = 0;
		float offset_x = 0;
		float advance = 0;
	};

	struct KerningPairKey {
		union {
			struct {
				uint32_t A;
				uint32_t B;
			};
			uint64_t pair;
		};
		bool operator<(const KerningPairKey &p_r) const { return pair < p_r.pair; }
	};

private:
	Vector<Ref<Texture>> textures;
	HashMap<CharType, Character> char_map;
	Map<KerningPairKey, int> kerning_map;
	float height = 1;
	float ascent = 0;
	bool distance_field_hint = false;
	Ref<BitmapFont> fallback;

	// The font of the chain (this one, then its fallbacks) that holds the
	// character, or null; never walks a cycle twice.
	const BitmapFont *_font_with_char(CharType p_char, const Character **r_char) const;

	void _set_chars(const PoolVector<int> &p_chars);
	PoolVector<int> _get_chars() const;
	void _set_kernings(const PoolVector<int> &p_kernings);
	PoolVector<int> _get_kernings() const;
	void _set_textures(const Vector<Variant> &p_textures);
	Vector<Variant> _get_textures() const;

protected:
	static void _bind_methods();

public:
	Error create_from_fnt(const String &p_file);

	void set_height(float p_height);
	float get_height() const override { return height; }
	void set_ascent(float p_ascent);
	float get_ascent() const override { return ascent; }
	float get_descent() const override { return height - ascent; }

	void add_texture(const Ref<Texture> &p_texture);
	int get_texture_count() const { return textures.size(); }
	Ref<Texture> get_texture(int p_idx) const;

	// How far one character moves the pen, in pixels: the widest page a
	// glyph is cut from; it keeps the sums of a line's advances that text
	// layout takes in ints within them.
	static constexpr int MAX_ADVANCE = Image::MAX_WIDTH;

	// An advance (or, where it is negative, a rect width) past MAX_ADVANCE
	// is refused with a report, the character left as it was.
	void add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance = -1);
	int get_character_count() const { return char_map.size(); }
	Vector<CharType> get_char_keys() const;
	Character get_character(CharType p_char) const;

	void add_kerning_pair(CharType p_A, CharType p_B, int p_kerning);
	int get_kerning_pair(CharType p_A, CharType p_B) const;
	Vector<KerningPairKey> get_kerning_pair_keys() const;

	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	void set_distance_field_hint(bool p_distance_field);
	bool is_distance_field_hint() const override { return distance_field_hint; }
	void set_fallback(const Ref<BitmapFont> &p_fallback);
	Ref<BitmapFont> get_fallback() const { return fallback; }
	void clear();

	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;
	String get_base_extension() const override { return "font"; }

	BitmapFont();
};

class ResourceFormatLoaderBMFont : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderBMFont, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
