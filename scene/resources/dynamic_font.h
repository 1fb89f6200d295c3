#pragma once

#include "core/hash_map.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/pair.h"
#include "core/self_list.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

#include <atomic>

class DynamicFontAtSize;
class Mutex;
struct DynamicFontOpenFace;

// A TrueType or OpenType font: a file path (or bytes the embedder keeps
// alive) and the rasterising options, with the cache of faces opened from
// it, one per size, outline width, mipmap and filter choice.
//
// The cache holds plain pointers; each face holds a strong reference to its
// data and removes its own entry when it goes, so the data outlives them.
class DynamicFontData : public Resource {
	TDCLASS(DynamicFontData, Resource);

public:
	enum Hinting : uint32_t {
		HINTING_NONE,
		HINTING_LIGHT,
		HINTING_NORMAL
	};

	// One combination of face settings packed in a word, ordered by the
	// word, so the high bits decide first: filter, mipmaps, outline, size.
	struct CacheID {
		union {
			struct {
				uint32_t size : 16;
				uint32_t outline_size : 8;
				uint32_t mipmaps : 1;
				uint32_t filter : 1;
				uint32_t unused : 6;
			};
			uint32_t key;
		};

		bool operator<(CacheID p_right) const { return key < p_right.key; }
		CacheID() { key = 0; }
	};

private:
	const uint8_t *font_ptr = nullptr;
	int font_ptr_size = 0;
	bool antialiased = true;
	bool force_autohinter = false;
	Hinting hinting = HINTING_NORMAL;
	String font_path;
	Map<CacheID, DynamicFontAtSize *> sized_faces;
	// The file's bytes, read once for every face made from it (a face
	// streaming the file seeks and reads it for each table and glyph).
	Vector<uint8_t> file_bytes;
	// Where the faces read font_path from; a file that could not be opened
	// or read is tried again by the next face.
	enum FileSource {
		FILE_UNREAD,
		FILE_IN_MEMORY,
		FILE_STREAMED,
	};
	FileSource file_source = FILE_UNREAD;
	// The path whose absence was last reported: every face tries the file
	// again, but a font at two sizes, or with an outline, opens a face for
	// each, and the same missing file is told once.
	String missing_path_told;
	// Reads a small file into file_bytes; true when the faces read it there.
	bool _read_file_bytes();

	// A face of bytes in memory (the embedder's or the file's) opens at its
	// first use, at its own size, not when a font takes the data at a size
	// it may change before drawing. The bytes are opened once when the first
	// face is asked for, so a broken source is still reported then, and that
	// open face is handed to the first face that loads.
	enum SourceCheck {
		// Opened without error: faces may wait for their first use.
		SOURCE_DEFERRABLE,
		// Reported: the face stays invalid.
		SOURCE_BAD,
		// Streamed, unreadable or no source: the face loads now and reports
		// as it always did.
		SOURCE_LOAD_NOW,
	};
	bool source_opened = false;
	DynamicFontOpenFace *spare_face = nullptr;
	SourceCheck _check_source();
	void _forget_source();

	friend class DynamicFontAtSize;

protected:
	static void _bind_methods();

public:
	// A font file up to this size is read whole, once for all its faces;
	// larger ones are streamed by each face.
	static const int MAX_FILE_IN_MEMORY = 2 * 1024 * 1024;

	void set_font_path(const String &p_path) {
		font_path = p_path;
		// Faces made already keep the bytes they share.
		file_bytes = Vector<uint8_t>();
		file_source = FILE_UNREAD;
		_forget_source();
	}
	String get_font_path() const { return font_path; }
	// The bytes are not copied: they must outlive every face made from them.
	void set_font_ptr(const uint8_t *p_font_mem, int p_font_mem_size);
	void set_antialiased(bool p_antialiased) { antialiased = p_antialiased; }
	bool is_antialiased() const { return antialiased; }
	void set_hinting(Hinting p_hinting) { hinting = p_hinting; }
	Hinting get_hinting() const { return hinting; }
	void set_force_autohinter(bool p_force) { force_autohinter = p_force; }

	// The shared face for the combination, made on first request and loaded
	// then or at its first use (see SourceCheck). A face that failed to load
	// is cached too, as invalid.
	Ref<DynamicFontAtSize> _get_dynamic_font_at_size(CacheID p_id);

	~DynamicFontData();
};

// One FreeType face at one combination of settings. Characters are
// rasterised once, on first use, and packed into square glyph pages; a
// character the face lacks is remembered as not found.
//
// A new glyph only marks its page changed: the page is uploaded once before
// the next draw that reads it, not once per glyph, so a text of many new
// characters costs one upload per page.
class DynamicFontAtSize : public Reference {
	TDCLASS(DynamicFontAtSize, Reference);

public:
	struct Character {
		bool found = false;
		int texture_idx = -1;
		Rect2 rect;
		Rect2 uv_rect;
		float top_offset = 0;
		float left_offset = 0;
		float advance = 0;

		static Character not_found() { return Character(); }
	};

	// The factor at which glyphs are rasterised; the scene tree sets it from
	// the root's stretch, then asks every dynamic font to refresh.
	static float font_oversampling;

	// Largest glyph cell and page side: a page is a square of at most this
	// many pixels, which every GLES2 device takes as a texture.
	static const int MAX_PAGE_SIZE = 4096;

private:
	struct CharTexture {
		PoolVector<uint8_t> imgdata;
		int texture_size = 0;
		// Kept with the page so a page whose first glyph was refused (no
		// texture yet) is still matched by format.
		Image::Format format = Image::FORMAT_LA8;
		Vector<int> column_heights;
		Ref<ImageTexture> texture;
		// Pixels written since the last upload.
		bool dirty = false;
	};

	struct PagePosition {
		int index = -1;
		int x = 0;
		int y = 0;
	};

	struct FreeTypeState;

	Mutex *lock = nullptr;
	FreeTypeState *ft = nullptr;
	float ascent = 1.0;
	float descent = 1.0;
	float glyph_margin = 1.0;
	float oversampling;
	float color_strike_scale = 1.0;
	bool color_face = false;
	uint32_t texture_flags = 0;
	bool valid = false;
	// Set while the face waits for its first use to load; cleared under the
	// lock by the load.
	mutable std::atomic<bool> deferred{ false };
	// Written only under the lock, while a character is rasterised; pages
	// are uploaded by the drawing thread.
	mutable Vector<CharTexture> textures;
	HashMap<uint32_t, Character> characters;
	Ref<DynamicFontData> font_data;
	DynamicFontData::CacheID cache_id;

	friend class DynamicFontData;

	// Opens the data's source in p_ft (FreeType's library and face, not yet
	// sized), reporting a failure; the data's check and a face's load share it.
	static Error _open_face(DynamicFontData *p_data, FreeTypeState *p_ft);
	Error _load();
	void _unload();
	// Loads a deferred face; every query that reads the face calls it.
	void _load_if_deferred() const;
	void _update_char(uint32_t p_char);
	Character _make_outline_char(uint32_t p_char);
	Character _bitmap_to_character(const void *p_bitmap, int p_yofs, int p_xofs, float p_advance);
	PagePosition _find_texture_pos_for_glyph(int p_color_size, Image::Format p_format, int p_width, int p_height);
	Pair<const Character *, DynamicFontAtSize *> _find_char_with_font(uint32_t p_char, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks);
	void _upload_page(int p_index) const;

public:
	float get_height() const {
		_load_if_deferred();
		return ascent + descent;
	}
	float get_ascent() const {
		_load_if_deferred();
		return ascent;
	}
	float get_descent() const {
		_load_if_deferred();
		return descent;
	}
	bool is_valid() const {
		_load_if_deferred();
		return valid;
	}
	// For tests and tools: whether FreeType has the face open, without
	// opening it.
	bool is_loaded() const { return valid; }

	Size2 get_char_size(uint32_t p_char, uint32_t p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const;
	float draw_char(RID p_canvas_item, const Point2 &p_pos, uint32_t p_char, uint32_t p_next, const Color &p_modulate, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks, bool p_advance_only) const;

	void update_oversampling();
	void set_texture_flags(uint32_t p_flags);

	// For tests and tools: the pages as they stand, with their side and
	// format, and a character's record once it has been asked for.
	int get_page_count() const { return textures.size(); }
	int get_page_size(int p_index) const;
	Image::Format get_page_format(int p_index) const;
	Ref<Image> get_page_image(int p_index) const;
	Ref<ImageTexture> get_page_texture(int p_index) const;
	bool get_character(uint32_t p_char, Character *r_char) const;
	float get_oversampling() const { return oversampling; }
	float get_color_strike_scale() const {
		_load_if_deferred();
		return color_strike_scale;
	}

	DynamicFontAtSize();
	~DynamicFontAtSize();
};

// The font resource for TrueType and OpenType text: one font data, a size,
// an outline, extra spacings and an ordered list of fallback data asked for
// characters the main data lacks. It draws through shared sized faces.
class DynamicFont : public Font {
	TDCLASS(DynamicFont, Font);

public:
	// The largest size in pixels. The face key keeps the size in 16 bits, and
	// a face refuses glyphs over 4,096 px in either direction anyway; a larger
	// size would wrap in the key or cost a page of memory per glyph for
	// nothing drawn.
	static constexpr int MAX_SIZE = 4096;
	// Extra spacing either way, in pixels: past a glyph of the largest size
	// it only moves text off the screen, and it keeps the sums of a line's
	// advances that text layout takes in ints within them.
	static constexpr int MAX_SPACING = MAX_SIZE;

	enum SpacingType {
		SPACING_TOP,
		SPACING_BOTTOM,
		SPACING_CHAR,
		SPACING_SPACE
	};

private:
	Ref<DynamicFontData> font_data;
	Ref<DynamicFontAtSize> face_at_size;
	Ref<DynamicFontAtSize> outline_face_at_size;
	Vector<Ref<DynamicFontData>> fallbacks;
	Vector<Ref<DynamicFontAtSize>> fallback_faces_at_size;
	Vector<Ref<DynamicFontAtSize>> fallback_outline_faces_at_size;
	DynamicFontData::CacheID cache_id;
	DynamicFontData::CacheID outline_cache_id;
	int spacing_top = 0;
	int spacing_bottom = 0;
	int spacing_char = 0;
	int spacing_space = 0;
	Color outline_color = Color(1, 1, 1);
	SelfList<DynamicFont> font_list;

	static SelfList<DynamicFont>::List *dynamic_fonts;
	static Mutex *dynamic_font_mutex;

	void _reload_cache();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void set_font_data(const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_font_data() const { return font_data; }
	void set_size(int p_size);
	int get_size() const { return cache_id.size; }
	void set_outline_size(int p_size);
	int get_outline_size() const { return outline_cache_id.outline_size; }
	void set_outline_color(Color p_color);
	Color get_outline_color() const { return outline_color; }
	void set_use_mipmaps(bool p_enable);
	bool get_use_mipmaps() const { return cache_id.mipmaps; }
	void set_use_filter(bool p_enable);
	bool get_use_filter() const { return cache_id.filter; }
	void set_spacing(int p_type, int p_value);
	int get_spacing(int p_type) const;

	void add_fallback(const Ref<DynamicFontData> &p_data);
	void set_fallback(int p_idx, const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_fallback(int p_idx) const;
	void remove_fallback(int p_idx);
	int get_fallback_count() const { return fallbacks.size(); }

	float get_height() const override;
	float get_ascent() const override;
	float get_descent() const override;
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	bool is_distance_field_hint() const override { return false; }
	bool has_outline() const override { return outline_cache_id.outline_size > 0; }
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;
	void make_outline_char(CharType p_char) const override;

	// The face the body is drawn from, or null without font data.
	Ref<DynamicFontAtSize> get_face_at_size() const { return face_at_size; }
	Ref<DynamicFontAtSize> get_outline_face_at_size() const { return outline_face_at_size; }

	// The list of live fonts that an oversampling change refreshes: made at
	// scene registration, deleted at its end.
	static void initialize_dynamic_fonts();
	static void finish_dynamic_fonts();
	static void update_oversampling();

	DynamicFont();
	~DynamicFont();
};

// Makes ".ttf" and ".otf" files loadable as font data; the file is read
// when the first face is made from it.
class ResourceFormatLoaderDynamicFont : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderDynamicFont, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
