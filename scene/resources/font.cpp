/*
 * Measures and draws text one character at a time, and implements fonts whose glyphs are
 * rectangles cut from texture pages. Font holds the string-level work and relies on the
 * virtual-style calls get_char_size() and draw_char(), whose returned advance moves the pen.
 * Outlines are drawn for a whole run before any body, either by two passes in Font::draw() or by
 * FontDrawer, which holds the bodies back until it is destroyed. BitmapFont looks a character up
 * in itself and then along its chain of fallbacks, and takes metrics, kerning and pages from
 * whichever font holds it. Its data arrives from a ".fnt" text file or from flat integer arrays
 * saved as properties, and both routes end in the same add_ methods.
 */
#include "scene/resources/font.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/os/file_access.h"
#include "scene/resources/shown_resource.h"
#include "servers/visual_server.h"

// ---------------------------------------------------------------------------
// Font

Size2 Font::get_string_size(const String &p_string) const {
	float w = 0;
	const int l = p_string.length();
	// An empty string has no first character to point at, yet it still takes up one line's height,
	// so a caller stacking lines keeps its spacing.
	if (l == 0) {
		return Size2(0, get_height());
	}
	const CharType *sptr = &p_string[0];
	for (int i = 0; i < l; i++) {
		// At the last character sptr[i + 1] is the string's terminating zero, which
		// get_char_size() takes as "no next character" and so applies no kerning.
		w += get_char_size(sptr[i], sptr[i + 1]).x;
	}
	return Size2(w, get_height());
}

// Draws from p_pos to the right. A negative p_clip_w means no limit; otherwise drawing stops
// before the first character that would pass the limit, and characters are never cut in half.
void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w, const Color &p_outline_modulate) const {
	const bool with_outline = has_outline();
	if (p_clip_w < 0) {
		// Nothing is clipped, so the loops below measure and draw every
		// character, outline and body, in this order: making them all first
		// has a dynamic font make the string's new glyphs before the first
		// is drawn, and each page is uploaded once for the string instead of
		// once per new glyph.
		for (int i = 0; i < p_text.length(); i++) {
			get_char_size(p_text[i]);
			if (with_outline) {
				make_outline_char(p_text[i]);
			}
		}
	}
	float ofs = 0;
	int chars_drawn = 0;
	for (int i = 0; i < p_text.length(); i++) {
		// Held to the ints: a character wider than them had no int.
		const int width = Math::truncate_to_int(get_char_size(p_text[i]).x);
		// With characters 10 wide and a limit of 25, the tests see 10, 20 and 30, so two are
		// drawn. The test uses the width without kerning, while ofs grows by the advance that
		// draw_char() returns.
		if (p_clip_w >= 0 && (ofs + width) > p_clip_w) {
			break;
		}
		// With an outline, this pass draws only outlines, in the outline colour; without one, it
		// draws the bodies and is the only pass.
		ofs += draw_char(p_canvas_item, p_pos + Vector2(ofs, 0), p_text[i], p_text[i + 1], with_outline ? p_outline_modulate : p_modulate, with_outline);
		++chars_drawn;
	}
	// The bodies come in a second pass so that no character's outline covers its neighbour's body.
	// It repeats exactly the chars_drawn characters that fitted, from offset 0, so both passes
	// line up.
	if (has_outline() && chars_drawn > 0) {
		ofs = 0;
		for (int i = 0; i < chars_drawn; i++) {
			ofs += draw_char(p_canvas_item, p_pos + Vector2(ofs, 0), p_text[i], p_text[i + 1], p_modulate, false);
		}
	}
}

void Font::draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate, const Color &p_outline_modulate) const {
	// No width places nothing: the text would be drawn at no position.
	FAIL_IF(!is_finite(p_width));
	const int clip = Math::truncate_to_int(p_width);
	const float length = get_string_size(p_text).x;
	// Text that fills or exceeds the width ignores the alignment and starts at p_pos, so the
	// clipping removes its end and not its beginning.
	if (length >= p_width) {
		draw(p_canvas_item, p_pos, p_text, p_modulate, clip, p_outline_modulate);
		return;
	}
	float ofs = 0.f;
	switch (p_align) {
		case HALIGN_LEFT:
			ofs = 0;
			break;
		case HALIGN_CENTER:
			// Rounded down to keep the text on whole pixels relative to p_pos: width 100 and
			// length 45 give 27.5, drawn at 27.
			ofs = Math::floor((p_width - length) / 2.0);
			break;
		case HALIGN_RIGHT:
			ofs = p_width - length;
			break;
		default:
			// Reported, but the text is still drawn, with ofs left at 0 as for left alignment.
			REPORT_ERROR("Unknown halignment type");
	}
	draw(p_canvas_item, p_pos + Point2(ofs, 0), p_text, p_modulate, clip, p_outline_modulate);
}

// Lets a caller announce its edits once they are complete: BitmapFont's add_char(), set_height(),
// set_fallback() and clear() change the font without emitting anything.
void Font::update_changes() {
	emit_changed();
}

void Font::_bind_methods() {
	// The values after the method fill its last parameters, in order: here the modulate colour, no
	// clipping and the outline colour.
	ClassDB::bind_method("draw", &Font::draw, Color(1, 1, 1), -1, Color(1, 1, 1));
	ClassDB::bind_method("get_ascent", &Font::get_ascent);
	ClassDB::bind_method("get_descent", &Font::get_descent);
	ClassDB::bind_method("get_height", &Font::get_height);
	ClassDB::bind_method("is_distance_field_hint", &Font::is_distance_field_hint);
	ClassDB::bind_method("get_string_size", &Font::get_string_size);
	ClassDB::bind_method("has_outline", &Font::has_outline);
	ClassDB::bind_method("draw_char", &Font::draw_char, -1, Color(1, 1, 1), false);
	ClassDB::bind_method("update_changes", &Font::update_changes);
}

// ---------------------------------------------------------------------------
// FontDrawer

float FontDrawer::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate) {
	if (has_outline) {
		PendingDraw draw = { p_canvas_item, p_pos, p_char, p_next, p_modulate };
		pending_draws.push_back(draw);
	}
	return font->draw_char(p_canvas_item, p_pos, p_char, p_next, has_outline ? outline_color : p_modulate, has_outline);
}

// Draws the queued bodies in the order they were asked for, above every outline drawn so far. The
// font and the canvas items must still be usable at this point, so the drawer's scope should end
// before theirs.
FontDrawer::~FontDrawer() {
	for (int i = 0; i < pending_draws.size(); ++i) {
		const PendingDraw &draw = pending_draws[i];
		font->draw_char(draw.canvas_item, draw.pos, draw.chr, draw.next, draw.modulate, false);
	}
}

// ---------------------------------------------------------------------------
// BitmapFont

BitmapFont::BitmapFont() {
	clear();
}

// Resets glyphs, pages, kerning and metrics, with a height of 1 and not 0. The fallback and the
// resource name are left as they are.
void BitmapFont::clear() {
	height = 1;
	ascent = 0;
	char_map.clear();
	textures.clear();
	kerning_map.clear();
	distance_field_hint = false;
}

// Returns the font that holds the character along with its record, since the record's page index,
// ascent and kerning make sense only within that font. The record points into that font's map, so
// it must not be kept across a change to the map.
const BitmapFont *BitmapFont::_font_with_char(CharType p_char, const Character **r_char) const {
	// At most MAX_FALLBACKS after this one, so a lookup needs no list of
	// the fonts asked: a loop back to this one ends it at once, any other
	// loop at the bound.
	const BitmapFont *font = this;
	for (int asked = 0; font && asked <= MAX_FALLBACKS; asked++) {
		const Character *c = font->char_map.getptr(p_char);
		if (c) {
			*r_char = c;
			return font;
		}
		font = font->fallback.ptr();
		if (font == this) {
			break;
		}
	}
	*r_char = nullptr;
	return nullptr;
}

void BitmapFont::add_texture(const Ref<Texture> &p_texture) {
	FAIL_IF(p_texture.is_null());
	// The position in this list is the page number that a character's texture_idx refers to, so
	// pages have to be added in page order.
	textures.push_back(p_texture);
}

Ref<Texture> BitmapFont::get_texture(int p_idx) const {
	FAIL_INDEX_V(p_idx, textures.size(), Ref<Texture>());
	return textures[p_idx];
}

void BitmapFont::set_height(float p_height) {
	FAIL_IF(!is_finite(p_height));
	height = p_height;
}

void BitmapFont::set_ascent(float p_ascent) {
	FAIL_IF(!is_finite(p_ascent));
	ascent = p_ascent;
}

// Adds the character or replaces an earlier one with the same code. The page index is stored as
// given, which lets characters come before their pages; draw_char() checks it when it is used.
void BitmapFont::add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance) {
	FAIL_IF(!is_finite(p_rect));
	FAIL_IF(!is_finite(p_align));
	FAIL_IF(!is_finite(p_advance));
	// A negative advance stands for "as wide as the glyph": a rectangle 12 wide with an advance of
	// -1 gets 12.
	if (p_advance < 0) {
		p_advance = p_rect.size.x;
	}
	// Checked after the replacement above, so an advance taken from the rectangle is held to the
	// limits too. The lower one still matters, because a rectangle's width may itself be negative.
	if (p_advance > MAX_ADVANCE || p_advance < -MAX_ADVANCE) {
		REPORT_ERROR(refused_size_text(this, "the advance of character " + itos(p_char), p_advance, -MAX_ADVANCE, MAX_ADVANCE));
		return;
	}
	Character c;
	c.rect = p_rect;
	c.texture_idx = p_texture_idx;
	c.offset_y = p_align.y;
	c.offset_x = p_align.x;
	c.advance = p_advance;
	char_map[p_char] = c;
}

Vector<CharType> BitmapFont::get_char_keys() const {
	Vector<CharType> chars;
	const CharType *ct = nullptr;
	// Passing null asks for the first key, and null comes back after the last. The order is the
	// hash map's own, not that of the character codes.
	while ((ct = char_map.next(ct))) {
		chars.push_back(*ct);
	}
	return chars;
}

// Looks in this font only, without the fallbacks, and returns a copy, so changing the result does
// not change the font.
BitmapFont::Character BitmapFont::get_character(CharType p_char) const {
	if (!char_map.has(p_char)) {
		FAIL_NOW_V(Character());
	}
	return char_map[p_char];
}

void BitmapFont::add_kerning_pair(CharType p_A, CharType p_B, int p_kerning) {
	KerningPairKey kpk;
	kpk.A = p_A;
	kpk.B = p_B;
	// Zero removes the pair, so the map holds no zero entries; get_kerning_pair() returns 0 for a
	// missing pair, which reads the same.
	if (p_kerning == 0 && kerning_map.has(kpk)) {
		kerning_map.erase(kpk);
	} else if (p_kerning != 0) {
		kerning_map[kpk] = p_kerning;
	}
}

int BitmapFont::get_kerning_pair(CharType p_A, CharType p_B) const {
	KerningPairKey kpk;
	kpk.A = p_A;
	kpk.B = p_B;
	const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
	return E ? E->get() : 0;
}

Vector<BitmapFont::KerningPairKey> BitmapFont::get_kerning_pair_keys() const {
	Vector<KerningPairKey> ret;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		ret.push_back(E->key());
	}
	return ret;
}

Size2 BitmapFont::get_char_size(CharType p_char, CharType p_next) const {
	const Character *c;
	const BitmapFont *font = _font_with_char(p_char, &c);
	if (!font) {
		return Size2();
	}
	Size2 ret(c->advance, c->rect.size.y);
	if (p_next) {
		// Kerning is subtracted, so a positive amount pulls the next character closer: advance 10
		// with kerning 2 gives 8. It comes from the font holding p_char, whichever font p_next is
		// found in.
		ret.x -= font->get_kerning_pair(p_char, p_next);
	}
	return ret;
}

float BitmapFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	const Character *c;
	const BitmapFont *font = _font_with_char(p_char, &c);
	if (!font) {
		return 0;
	}
	// The pages of the font that holds the character (this one or a fallback).
	const Vector<Ref<Texture>> &textures = font->textures;
	// Index -1 marks a character without a picture, such as a space, which still advances. Any
	// other index outside the holder's pages draws nothing and advances by 0.
	FAIL_IF_V(c->texture_idx < -1 || c->texture_idx >= textures.size(), 0);
	// A request for the outline draws nothing here, but still returns the advance below, so
	// callers that make two passes stay in step.
	if (!p_outline && c->texture_idx != -1) {
		Point2 cpos = p_pos;
		cpos.x += c->offset_x;
		// p_pos lies on the baseline, and the glyph's top is worked out from it: y 100, ascent 20
		// and offset 3 give 83. Using the holder's own ascent puts fallback glyphs on the same
		// baseline.
		cpos.y -= font->ascent;
		cpos.y += c->offset_y;
		DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, c->rect.size), textures[c->texture_idx]->get_rid(), c->rect, p_modulate, false, RID(), false);
	}
	return font->get_char_size(p_char, p_next).x;
}

void BitmapFont::set_distance_field_hint(bool p_distance_field) {
	distance_field_hint = p_distance_field;
	emit_changed();
}

void BitmapFont::set_fallback(const Ref<BitmapFont> &p_fallback) {
	// A null fallback passes this test, skips the loop and clears the current one.
	FAIL_IF(p_fallback == this);
	// The fonts below p_fallback, each once: a loop (back here or among
	// them) ends the chain as a lookup ends it.
	const BitmapFont *chain[MAX_FALLBACKS];
	int length = 0;
	for (const BitmapFont *font = p_fallback.ptr(); font && font != this; font = font->fallback.ptr()) {
		bool met = false;
		for (int i = 0; i < length && !met; i++) {
			met = chain[i] == font;
		}
		if (met) {
			break;
		}
		// Only the chain as it stands now is counted. A font further down may be given a longer
		// chain later, and then the bound in _font_with_char() ends the search.
		if (length == MAX_FALLBACKS) {
			REPORT_ERROR(get_path() + ": a font falls back through at most " + itos(MAX_FALLBACKS) + " fonts; this fallback would go further and is refused.");
			return;
		}
		chain[length++] = font;
	}
	fallback = p_fallback;
}

void BitmapFont::_set_chars(const PoolVector<int> &p_chars) {
	const int len = p_chars.size();
	// Nine integers make one character: code, page, rectangle x, y, width and height, offset x and
	// y, advance. An array of 18 holds two; one of 20 is refused whole. _get_chars() writes the
	// same order, so the two must change together.
	FAIL_IF(len % 9);
	PoolVector<int>::Read r = p_chars.read();
	for (int i = 0; i < len; i += 9) {
		const int *d = &r[i];
		add_char(d[0], d[1], Rect2(d[2], d[3], d[4], d[5]), Size2(d[6], d[7]), d[8]);
	}
}

PoolVector<int> BitmapFont::_get_chars() const {
	PoolVector<int> chars;
	const CharType *key = nullptr;
	while ((key = char_map.next(key))) {
		const Character *c = char_map.getptr(*key);
		// The conversion to int drops fractions, so an advance of 7.5 is saved as 7.
		const int values[9] = { int(*key), c->texture_idx, int(c->rect.position.x), int(c->rect.position.y), int(c->rect.size.x), int(c->rect.size.y), int(c->offset_x), int(c->offset_y), int(c->advance) };
		for (int v : values) {
			chars.push_back(v);
		}
	}
	return chars;
}

void BitmapFont::_set_kernings(const PoolVector<int> &p_kernings) {
	const int len = p_kernings.size();
	FAIL_IF(len % 3);
	PoolVector<int>::Read r = p_kernings.read();
	for (int i = 0; i < len; i += 3) {
		// Amounts are saved with the sign the map uses, so they are not negated here as those from
		// a ".fnt" file are.
		add_kerning_pair(r[i], r[i + 1], r[i + 2]);
	}
}

PoolVector<int> BitmapFont::_get_kernings() const {
	PoolVector<int> kernings;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		kernings.push_back(E->key().A);
		kernings.push_back(E->key().B);
		kernings.push_back(E->get());
	}
	return kernings;
}

void BitmapFont::_set_textures(const Vector<Variant> &p_textures) {
	// Replaces the current pages, unlike _set_chars() and _set_kernings(), which add to what is
	// there.
	textures.clear();
	for (int i = 0; i < p_textures.size(); i++) {
		Ref<Texture> tex = p_textures[i];
		CONTINUE_IF(!tex.is_valid());
		add_texture(tex);
	}
}

Vector<Variant> BitmapFont::_get_textures() const {
	Vector<Variant> rtextures;
	for (int i = 0; i < textures.size(); i++) {
		rtextures.push_back(textures[i]);
	}
	return rtextures;
}

// One line of a ".fnt" description: its kind and its key=value pairs.
static String _parse_fnt_line(const String &p_line, HashMap<String, String> &r_keys) {
	const int first_space = p_line.find(" ");
	// A line without a space, or starting with one, yields an empty kind, which the caller's chain
	// of comparisons ignores. The line "char id=65 x=10" yields "char" with id 65 and x 10.
	if (first_space <= 0) {
		return String();
	}
	const String type = p_line.substr(0, first_space);
	int pos = first_space + 1;
	const int len = p_line.length();
	while (true) {
		while (pos < len && p_line[pos] == ' ') {
			pos++;
		}
		if (pos >= len) {
			break;
		}
		const int eq = p_line.find("=", pos);
		if (eq == -1) {
			break;
		}
		const String key = p_line.substr(pos, eq - pos);
		String value;
		// Quotes let a value contain spaces, as in face="My Font"; the quotes are not part of the
		// value. If the closing one is missing, parsing stops and the pairs found so far are kept.
		if (eq + 1 < len && p_line[eq + 1] == '"') {
			const int end = p_line.find("\"", eq + 2);
			if (end == -1) {
				break;
			}
			value = p_line.substr(eq + 2, end - (eq + 2));
			pos = end + 1;
		} else {
			int end = p_line.find(" ", eq + 1);
			if (end == -1) {
				end = len;
			}
			value = p_line.substr(eq + 1, end - (eq + 1));
			pos = end;
		}
		r_keys[key] = value;
	}
	return type;
}

Error BitmapFont::create_from_fnt(const String &p_file) {
	FileAccess *f = FileAccess::open(p_file, FileAccess::READ);
	if (!f) {
		FAIL_NOW_V(ERR_FILE_NOT_FOUND);
	}
	// Comes after the file has been opened, so a missing file leaves the font's old contents in
	// place.
	clear();

	auto value = [](const HashMap<String, String> &p_keys, const char *p_key, int p_default) {
		const String *v = p_keys.getptr(p_key);
		// The default applies only to an absent key; a key that is present goes through to_int()
		// whatever its text.
		return v ? v->to_int() : p_default;
	};
	while (true) {
		const String line = f->get_line();
		HashMap<String, String> keys;
		const String type = _parse_fnt_line(line, keys);
		if (type == "info") {
			if (keys.has("face")) {
				set_name(keys["face"]);
			}
		} else if (type == "common") {
			if (keys.has("lineHeight")) {
				set_height(keys["lineHeight"].to_int());
			}
			if (keys.has("base")) {
				set_ascent(keys["base"].to_int());
			}
		} else if (type == "page") {
			if (keys.has("file")) {
				const String base_dir = p_file.get_base_dir();
				// Page names are relative to the description's own folder: "fonts/a.fnt" naming
				// "a_0.png" loads "fonts/a_0.png".
				const String file = base_dir.plus_file(keys["file"]);
				Ref<Texture> tex = ResourceLoader::load(file);
				if (tex.is_null()) {
					REPORT_ERROR("Can't load font texture!");
				} else {
					add_texture(tex);
				}
			}
		} else if (type == "char") {
			const CharType idx = value(keys, "id", 0);
			const Rect2 rect(value(keys, "x", 0), value(keys, "y", 0), value(keys, "width", 0), value(keys, "height", 0));
			const Point2 ofs(value(keys, "xoffset", 0), value(keys, "yoffset", 0));
			const int texture = value(keys, "page", 0);
			// Without an xadvance the -1 makes add_char() use the glyph's width.
			const int advance = value(keys, "xadvance", -1);
			add_char(idx, texture, rect, ofs, advance);
		} else if (type == "kerning") {
			const CharType first = value(keys, "first", 0);
			const CharType second = value(keys, "second", 0);
			// The file counts a negative amount as closer together, while get_char_size()
			// subtracts, so the sign is turned: -2 is stored as 2 and narrows an advance of 10 to
			// 8.
			const int k = value(keys, "amount", 0);
			// Negated in 64 bits and held to an int: the least int has no negation.
			add_kerning_pair(first, second, int(MIN(-int64_t(k), int64_t(INT32_MAX))));
		}
		// Tested after the line has been handled, so a last line without a line break still
		// counts.
		if (f->eof_reached()) {
			break;
		}
	}
	memdelete(f);
	return OK;
}

void BitmapFont::_bind_methods() {
	ClassDB::bind_method("create_from_fnt", &BitmapFont::create_from_fnt);
	ClassDB::bind_method("set_height", &BitmapFont::set_height);
	ClassDB::bind_method("set_ascent", &BitmapFont::set_ascent);
	ClassDB::bind_method("add_kerning_pair", &BitmapFont::add_kerning_pair);
	ClassDB::bind_method("get_kerning_pair", &BitmapFont::get_kerning_pair);
	ClassDB::bind_method("add_texture", &BitmapFont::add_texture);
	ClassDB::bind_method("add_char", &BitmapFont::add_char, Point2(), -1);
	ClassDB::bind_method("get_texture_count", &BitmapFont::get_texture_count);
	ClassDB::bind_method("get_texture", &BitmapFont::get_texture);
	ClassDB::bind_method("get_char_size", &BitmapFont::get_char_size, 0);
	ClassDB::bind_method("set_distance_field_hint", &BitmapFont::set_distance_field_hint);
	ClassDB::bind_method("clear", &BitmapFont::clear);
	ClassDB::bind_method("_set_chars", &BitmapFont::_set_chars);
	ClassDB::bind_method("_get_chars", &BitmapFont::_get_chars);
	ClassDB::bind_method("_set_kernings", &BitmapFont::_set_kernings);
	ClassDB::bind_method("_get_kernings", &BitmapFont::_get_kernings);
	ClassDB::bind_method("_set_textures", &BitmapFont::_set_textures);
	ClassDB::bind_method("_get_textures", &BitmapFont::_get_textures);
	ClassDB::bind_method("set_fallback", &BitmapFont::set_fallback);
	ClassDB::bind_method("get_fallback", &BitmapFont::get_fallback);

	// These three carry the font's data when it is saved as a resource and stay out of the editor.
	// Properties name their accessors by string, so the methods have to be bound above first.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "textures", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_textures", "_get_textures");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "chars", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_chars", "_get_chars");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "kernings", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_kernings", "_get_kernings");
	// The range guides the editor only; set_height() accepts any finite number.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_ascent", "get_ascent");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "distance_field"), "set_distance_field_hint", "is_distance_field_hint");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback", PROPERTY_HINT_RESOURCE_TYPE, "BitmapFont"), "set_fallback", "get_fallback");
}

// ---------------------------------------------------------------------------

Ref<Resource> ResourceFormatLoaderBMFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<BitmapFont> font;
	font.instance();
	const Error err = font->create_from_fnt(p_path);
	if (r_error) {
		*r_error = err;
	}
	// On failure the caller gets a null resource and the new font is released with its Ref; the
	// reason is passed on only if r_error was given.
	if (err != OK) {
		return RES();
	}
	return font;
}

void ResourceFormatLoaderBMFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("fnt");
}

bool ResourceFormatLoaderBMFont::handles_type(const String &p_type) const {
	return p_type == "BitmapFont";
}

String ResourceFormatLoaderBMFont::get_resource_type(const String &p_path) const {
	// Lower-cased first, so "A.FNT" is recognised as well.
	if (p_path.get_extension().to_lower() == "fnt") {
		return "BitmapFont";
	}
	return "";
}
