#include "scene/resources/dynamic_font.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/math/finite.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "drivers/unix/system_library.h"
#include "scene/resources/shown_resource.h"
#include "servers/visual_server.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <stdint.h>
#include <string.h>

// Smallest glyph page: a 16 px font's 8 x 16 = 128 rounds up to it, so even
// small fonts fit a few hundred glyphs on their first page.
static const float MIN_PAGE_SIZE = 256.0;
// A page is sized for about eight glyphs across at the rasterised size.
static const float PAGE_GLYPHS_ACROSS = 8.0;
// Drawn when neither the face nor any fallback has a character.
static const uint32_t REPLACEMENT_CHAR = 0xFFFD;

// FreeType is opened by the first dynamic font loaded: the default theme's
// fonts are bitmaps, so most start-ups never need it (nor the Brotli
// libraries it brings).
#define FREETYPE_FUNCTIONS(F) \
	F(FT_Done_FreeType)   \
	F(FT_Done_Glyph)      \
	F(FT_Get_Char_Index)  \
	F(FT_Get_Glyph)       \
	F(FT_Glyph_Stroke)    \
	F(FT_Glyph_To_Bitmap) \
	F(FT_Init_FreeType)   \
	F(FT_Load_Char)       \
	F(FT_Open_Face)       \
	F(FT_Render_Glyph)    \
	F(FT_Select_Size)     \
	F(FT_Set_Pixel_Sizes) \
	F(FT_Stroker_Done)    \
	F(FT_Stroker_New)     \
	F(FT_Stroker_Set)

struct FreeTypeFunctions {
	FREETYPE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { FREETYPE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

static SystemLibraryFunctions<FreeTypeFunctions> freetype_library("libfreetype.so.6");

// What FreeType keeps open for a face: the library, the face and, for a
// face read from a file, the stream record over the engine's file access.
struct DynamicFontAtSize::FreeTypeState {
	const FreeTypeFunctions *api = nullptr;
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	FT_StreamRec stream;
	// The font file's bytes when the face reads them from memory: shared
	// with the font data, held here as long as the face may read them.
	Vector<uint8_t> file_bytes;
};

// A face of the data's bytes opened by the source check and not yet taken by
// a sized face (which then skips opening its own).
struct DynamicFontOpenFace {
	const FreeTypeFunctions *api = nullptr;
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	Vector<uint8_t> file_bytes;
};

// ---------------------------------------------------------------------------
// Font data

void DynamicFontData::set_font_ptr(const uint8_t *p_font_mem, int p_font_mem_size) {
	font_ptr = p_font_mem;
	font_ptr_size = p_font_mem_size;
	_forget_source();
}

void DynamicFontData::_forget_source() {
	source_opened = false;
	if (spare_face) {
		spare_face->api->FT_Done_FreeType(spare_face->library);
		memdelete(spare_face);
		spare_face = nullptr;
	}
}

DynamicFontData::SourceCheck DynamicFontData::_check_source() {
	if (!font_ptr && (font_path.empty() || !_read_file_bytes())) {
		return SOURCE_LOAD_NOW;
	}
	if (source_opened) {
		return SOURCE_DEFERRABLE;
	}
	DynamicFontAtSize::FreeTypeState ft;
	if (DynamicFontAtSize::_open_face(this, &ft) != OK) {
		return SOURCE_BAD;
	}
	spare_face = memnew(DynamicFontOpenFace);
	spare_face->api = ft.api;
	spare_face->library = ft.library;
	spare_face->face = ft.face;
	spare_face->file_bytes = ft.file_bytes;
	source_opened = true;
	return SOURCE_DEFERRABLE;
}

bool DynamicFontData::_read_file_bytes() {
	if (file_source != FILE_UNREAD) {
		return file_source == FILE_IN_MEMORY;
	}
	FileAccess *f = FileAccess::open(font_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	const uint64_t len = f->get_len();
	if (len > (uint64_t)MAX_FILE_IN_MEMORY) {
		file_source = FILE_STREAMED;
	} else if (len > 0) {
		Vector<uint8_t> bytes;
		if (bytes.resize((int)len) == OK && f->get_buffer(bytes.ptrw(), (int)len) == (int)len) {
			file_bytes = bytes;
			file_source = FILE_IN_MEMORY;
		}
	}
	f->close();
	memdelete(f);
	return file_source == FILE_IN_MEMORY;
}

Ref<DynamicFontAtSize> DynamicFontData::_get_dynamic_font_at_size(CacheID p_id) {
	if (sized_faces.has(p_id)) {
		return Ref<DynamicFontAtSize>(sized_faces[p_id]);
	}
	Ref<DynamicFontAtSize> face;
	face.instance();
	face->font_data = Ref<DynamicFontData>(this);
	sized_faces[p_id] = face.ptr();
	face->cache_id = p_id;
	switch (_check_source()) {
		case SOURCE_DEFERRABLE:
			face->deferred = true;
			break;
		case SOURCE_BAD:
			break;
		case SOURCE_LOAD_NOW:
			face->_load();
			break;
	}
	return face;
}

DynamicFontData::~DynamicFontData() {
	_forget_source();
}

void DynamicFontData::_bind_methods() {
	ClassDB::bind_method("set_antialiased", &DynamicFontData::set_antialiased);
	ClassDB::bind_method("is_antialiased", &DynamicFontData::is_antialiased);
	ClassDB::bind_method("set_font_path", &DynamicFontData::set_font_path);
	ClassDB::bind_method("get_font_path", &DynamicFontData::get_font_path);
	ClassDB::bind_method("set_hinting", &DynamicFontData::set_hinting);
	ClassDB::bind_method("get_hinting", &DynamicFontData::get_hinting);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "antialiased"), "set_antialiased", "is_antialiased");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hinting", PROPERTY_HINT_ENUM, "None,Light,Normal"), "set_hinting", "get_hinting");

	BIND_CONSTANT(HINTING_NONE);
	BIND_CONSTANT(HINTING_LIGHT);
	BIND_CONSTANT(HINTING_NORMAL);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "font_path", PROPERTY_HINT_FILE, "*.ttf,*.otf"), "set_font_path", "get_font_path");
}

// ---------------------------------------------------------------------------
// Sized faces

float DynamicFontAtSize::font_oversampling = 1.0;

// FreeType reads a font file through these, over the engine's file access,
// so faces load from packs and remote file systems alike.
static unsigned long _ft_stream_io(FT_Stream p_stream, unsigned long p_offset, unsigned char *p_buffer, unsigned long p_count) {
	FileAccess *f = (FileAccess *)p_stream->descriptor.pointer;
	if (f->get_position() != p_offset) {
		f->seek(p_offset);
	}
	if (p_count == 0) {
		return 0;
	}
	return f->get_buffer(p_buffer, p_count);
}

static void _ft_stream_close(FT_Stream p_stream) {
	FileAccess *f = (FileAccess *)p_stream->descriptor.pointer;
	f->close();
	memdelete(f);
}

// The factor a face of p_size px rasterises at: the process-wide one, held so
// the rasterised size stays between 1 px and the largest font size. A factor
// that is no positive number (a window of no width gives 0) rasterises as 1;
// 0 made every height infinite, and a huge factor asked FreeType for a size
// it refused, leaving the old metrics divided by that factor.
static float _face_oversampling(float p_factor, int p_size) {
	if (!is_finite(p_factor) || p_factor <= 0) {
		return 1.0f;
	}
	const float size = MAX(p_size, 1);
	return CLAMP(p_factor, 1.0f / size, float(DynamicFont::MAX_SIZE) / size);
}

DynamicFontAtSize::DynamicFontAtSize() {
	lock = Mutex::create(true);
	ft = memnew(FreeTypeState);
	oversampling = font_oversampling;
}

DynamicFontAtSize::~DynamicFontAtSize() {
	_unload();
	memdelete(ft);
	if (font_data.is_valid()) {
		font_data->sized_faces.erase(cache_id);
		font_data.unref();
	}
	if (lock) {
		memdelete(lock);
	}
}

// Releases the library, and with it the face and the file it reads.
void DynamicFontAtSize::_unload() {
	if (valid) {
		ft->api->FT_Done_FreeType(ft->library);
		ft->library = nullptr;
		ft->face = nullptr;
		valid = false;
	}
	ft->file_bytes = Vector<uint8_t>();
}

Error DynamicFontAtSize::_open_face(DynamicFontData *p_data, FreeTypeState *p_ft) {
	FreeTypeState *ft = p_ft;
	ft->api = freetype_library.get("Dynamic fonts");
	if (!ft->api) {
		return ERR_UNAVAILABLE;
	}
	int error = ft->api->FT_Init_FreeType(&ft->library);
	FAIL_IF_V(error != 0, ERR_CANT_CREATE);

	FT_Open_Args args;
	memset(&args, 0, sizeof(args));
	if (p_data->font_ptr) {
		args.flags = FT_OPEN_MEMORY;
		args.memory_base = p_data->font_ptr;
		args.memory_size = p_data->font_ptr_size;
	} else if (!p_data->font_path.empty() && p_data->_read_file_bytes()) {
		ft->file_bytes = p_data->file_bytes;
		args.flags = FT_OPEN_MEMORY;
		args.memory_base = ft->file_bytes.ptr();
		args.memory_size = ft->file_bytes.size();
	} else if (!p_data->font_path.empty()) {
		FileAccess *f = FileAccess::open(p_data->font_path, FileAccess::READ);
		if (!f) {
			ft->api->FT_Done_FreeType(ft->library);
			if (p_data->missing_path_told == p_data->font_path) {
				return ERR_CANT_OPEN;
			}
			p_data->missing_path_told = p_data->font_path;
			FAIL_IF_V_MSG(!f, ERR_CANT_OPEN, "Font file \"" + p_data->font_path + "\" " + (FileAccess::exists(p_data->font_path) ? "does not open; text in this font is not drawn." : "does not exist; text in this font is not drawn." + ResourceLoader::near_file_hint(p_data->font_path)));
		}
		memset(&ft->stream, 0, sizeof(FT_StreamRec));
		ft->stream.base = nullptr;
		ft->stream.size = f->get_len();
		ft->stream.pos = 0;
		ft->stream.descriptor.pointer = f;
		ft->stream.read = _ft_stream_io;
		ft->stream.close = _ft_stream_close;
		args.flags = FT_OPEN_STREAM;
		args.stream = &ft->stream;
	} else {
		ft->api->FT_Done_FreeType(ft->library);
		FAIL_NOW_V(ERR_UNCONFIGURED);
	}

	// A stream face closes its file through the stream, also on failure.
	error = ft->api->FT_Open_Face(ft->library, &args, 0, &ft->face);
	if (error) {
		ft->api->FT_Done_FreeType(ft->library);
		ft->library = nullptr;
		ft->file_bytes = Vector<uint8_t>();
		FAIL_IF_V(error, ERR_FILE_CANT_OPEN);
	}
	return OK;
}

void DynamicFontAtSize::_load_if_deferred() const {
	if (!deferred.load(std::memory_order_acquire)) {
		return;
	}
	MutexLock guard(lock);
	if (deferred.load(std::memory_order_relaxed)) {
		DynamicFontAtSize *self = const_cast<DynamicFontAtSize *>(this);
		self->_load();
		deferred.store(false, std::memory_order_release);
	}
}

Error DynamicFontAtSize::_load() {
	DynamicFontOpenFace *spare = font_data->spare_face;
	if (spare) {
		// The source check's face, opened once for the data.
		font_data->spare_face = nullptr;
		ft->api = spare->api;
		ft->library = spare->library;
		ft->face = spare->face;
		ft->file_bytes = spare->file_bytes;
		memdelete(spare);
	} else {
		const Error err = _open_face(font_data.ptr(), ft);
		if (err != OK) {
			return err;
		}
	}

	oversampling = _face_oversampling(oversampling, cache_id.size);
	FT_Face face = ft->face;
	color_face = FT_HAS_COLOR(face);
	color_strike_scale = 1.0;
	if (color_face && face->num_fixed_sizes > 0) {
		// Colour glyphs come in fixed strikes: the one nearest the size by
		// width, scaled to it when drawn.
		int best_match = 0;
		int diff = ABS((int)cache_id.size - (int)face->available_sizes[0].width);
		color_strike_scale = float(cache_id.size) / face->available_sizes[0].width;
		for (int i = 1; i < face->num_fixed_sizes; i++) {
			const int ndiff = ABS((int)cache_id.size - (int)face->available_sizes[i].width);
			if (ndiff < diff) {
				best_match = i;
				diff = ndiff;
				color_strike_scale = float(cache_id.size) / face->available_sizes[i].width;
			}
		}
		ft->api->FT_Select_Size(face, best_match);
	} else {
		// Colour faces without strikes (outline colour layers) scale like
		// any other face.
		ft->api->FT_Set_Pixel_Sizes(face, 0, cache_id.size * oversampling);
	}

	ascent = (face->size->metrics.ascender / 64.0) / oversampling * color_strike_scale;
	descent = (-face->size->metrics.descender / 64.0) / oversampling * color_strike_scale;

	texture_flags = 0;
	if (cache_id.mipmaps) {
		texture_flags |= Texture::FLAG_MIPMAPS;
	}
	if (cache_id.filter) {
		texture_flags |= Texture::FLAG_FILTER;
	}
	valid = true;
	return OK;
}

// Skyline packing: each page keeps a fill height per column and a glyph
// drops onto the lowest run of columns it fits; a new page is made when no
// page of the format has room.
DynamicFontAtSize::PagePosition DynamicFontAtSize::_find_texture_pos_for_glyph(int p_color_size, Image::Format p_format, int p_width, int p_height) {
	PagePosition ret;
	ret.index = -1;
	ret.x = 0;
	ret.y = 0;

	int mw = p_width;
	int mh = p_height;
	Vector<int> window;

	for (int i = 0; i < textures.size(); i++) {
		const CharTexture &ct = textures[i];
		if (ct.format != p_format) {
			continue;
		}
		if (mw > ct.texture_size || mh > ct.texture_size) {
			continue;
		}
		ret.y = 0x7FFFFFFF;
		ret.x = 0;
		// The height of each run of mw columns is its highest column: a
		// sliding maximum over the columns (a queue of falling heights)
		// finds every run's height in one pass instead of mw looks each.
		// Runs start at 0 to texture_size - mw - 1; ties keep the leftmost.
		const int runs = ct.texture_size - mw;
		const int *heights = ct.column_heights.ptr();
		FAIL_IF_V(window.resize(ct.texture_size) != OK, ret);
		int *queue = window.ptrw();
		int head = 0;
		int tail = 0;
		for (int k = 0; k < runs + mw - 1; k++) {
			while (tail > head && heights[queue[tail - 1]] <= heights[k]) {
				tail--;
			}
			queue[tail++] = k;
			const int j = k - mw + 1;
			if (j < 0) {
				continue;
			}
			if (queue[head] < j) {
				head++;
			}
			const int max_y = heights[queue[head]];
			if (max_y < ret.y) {
				ret.y = max_y;
				ret.x = j;
			}
		}
		if (ret.y == 0x7FFFFFFF || ret.y + mh > ct.texture_size) {
			continue;
		}
		ret.index = i;
		break;
	}

	if (ret.index == -1) {
		int texsize = MAX(PAGE_GLYPHS_ACROSS * oversampling * cache_id.size, MIN_PAGE_SIZE);
		texsize = MAX(texsize, mh);
		texsize = MAX(texsize, mw);
		texsize = next_power_of_2(texsize);
		texsize = MIN(texsize, MAX_PAGE_SIZE);

		CharTexture tex;
		tex.texture_size = texsize;
		tex.format = p_format;
		FAIL_IF_V(tex.imgdata.resize(texsize * texsize * p_color_size) != OK, ret);
		FAIL_IF_V(texsize * texsize * p_color_size > tex.imgdata.size(), ret);
		{
			PoolVector<uint8_t>::Write w = tex.imgdata.write();
			memset(w.ptr(), 0, tex.imgdata.size());
		}
		FAIL_IF_V(tex.column_heights.resize(texsize) != OK, ret);
		for (int i = 0; i < texsize; i++) {
			tex.column_heights.write_proxy[i] = 0;
		}
		textures.push_back(tex);
		ret.index = textures.size() - 1;
		ret.x = 0;
		ret.y = 0;
	}
	return ret;
}

DynamicFontAtSize::Character DynamicFontAtSize::_bitmap_to_character(const void *p_bitmap, int p_yofs, int p_xofs, float p_advance) {
	const FT_Bitmap &bitmap = *(const FT_Bitmap *)p_bitmap;
	const int w = bitmap.width;
	const int h = bitmap.rows;

	const int mw = w + glyph_margin * 2;
	const int mh = h + glyph_margin * 2;
	FAIL_IF_V(mw > 4096, Character::not_found());
	FAIL_IF_V(mh > 4096, Character::not_found());

	const int color_size = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ? 4 : 2;
	const Image::Format require_format = color_size == 4 ? Image::FORMAT_RGBA8 : Image::FORMAT_LA8;

	PagePosition tex_pos = _find_texture_pos_for_glyph(color_size, require_format, mw, mh);
	FAIL_IF_V(tex_pos.index < 0, Character::not_found());

	CharTexture &tex = textures.write_proxy[tex_pos.index];
	if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
		FAIL_NOW_V(Character::not_found());
	}
	{
		PoolVector<uint8_t>::Write wr = tex.imgdata.write();
		uint8_t *page = wr.ptr();
		for (int i = 0; i < h; i++) {
			// A negative pitch stores the rows bottom up.
			const uint8_t *row = bitmap.pitch >= 0 ? bitmap.buffer + i * bitmap.pitch : bitmap.buffer + (h - 1 - i) * -bitmap.pitch;
			// The row's last pixel decides whether the whole row fits.
			const int row_start = ((i + tex_pos.y + glyph_margin) * tex.texture_size + tex_pos.x + glyph_margin) * color_size;
			const int ofs = row_start + (w - 1) * color_size;
			FAIL_IF_V(ofs >= tex.imgdata.size(), Character::not_found());
			uint8_t *dst = page + row_start;
			switch (bitmap.pixel_mode) {
				case FT_PIXEL_MODE_MONO:
					for (int j = 0; j < w; j++) {
						dst[j * 2 + 0] = 255;
						dst[j * 2 + 1] = (row[j / 8] & (1 << (7 - (j % 8)))) ? 255 : 0;
					}
					break;
				case FT_PIXEL_MODE_GRAY:
					for (int j = 0; j < w; j++) {
						dst[j * 2 + 0] = 255;
						dst[j * 2 + 1] = row[j];
					}
					break;
				default: // FT_PIXEL_MODE_BGRA
					for (int j = 0; j < w; j++) {
						const uint8_t *src = row + j * 4;
						dst[j * 4 + 0] = src[2];
						dst[j * 4 + 1] = src[1];
						dst[j * 4 + 2] = src[0];
						dst[j * 4 + 3] = src[3];
					}
					break;
			}
		}
	}
	tex.dirty = true;

	for (int k = tex_pos.x; k < tex_pos.x + mw; k++) {
		tex.column_heights.write_proxy[k] = tex_pos.y + mh;
	}

	const float scale = color_strike_scale / oversampling;
	Character chr;
	chr.found = true;
	chr.texture_idx = tex_pos.index;
	chr.uv_rect = Rect2(tex_pos.x + glyph_margin, tex_pos.y + glyph_margin, w, h);
	chr.rect.position = Vector2(tex_pos.x + glyph_margin, tex_pos.y + glyph_margin) / oversampling;
	chr.rect.size = Size2(w, h) * scale;
	chr.top_offset = ascent - p_yofs * scale;
	chr.left_offset = p_xofs * scale;
	chr.advance = p_advance * scale;
	return chr;
}

DynamicFontAtSize::Character DynamicFontAtSize::_make_outline_char(uint32_t p_char) {
	Character ret = Character::not_found();
	FT_Face face = ft->face;

	if (ft->api->FT_Load_Char(face, p_char, FT_LOAD_NO_BITMAP | (font_data->force_autohinter ? FT_LOAD_FORCE_AUTOHINT : 0)) != 0) {
		return ret;
	}
	FT_Stroker stroker;
	if (ft->api->FT_Stroker_New(ft->library, &stroker) != 0) {
		return ret;
	}
	ft->api->FT_Stroker_Set(stroker, (int)(cache_id.outline_size * oversampling * 64.0), FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
	FT_Glyph glyph;
	FT_BitmapGlyph glyph_bitmap;

	if (ft->api->FT_Get_Glyph(face->glyph, &glyph) != 0) {
		goto cleanup_stroker;
	}
	if (ft->api->FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
		goto cleanup_glyph;
	}
	if (ft->api->FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
		goto cleanup_glyph;
	}
	glyph_bitmap = (FT_BitmapGlyph)glyph;
	ret = _bitmap_to_character(&glyph_bitmap->bitmap, glyph_bitmap->top, glyph_bitmap->left, glyph->advance.x / 65536.0);

cleanup_glyph:
	ft->api->FT_Done_Glyph(glyph);
cleanup_stroker:
	ft->api->FT_Stroker_Done(stroker);
	return ret;
}

void DynamicFontAtSize::_update_char(uint32_t p_char) {
	if (characters.has(p_char)) {
		return;
	}
	MutexLock guard(lock);

	Character character = Character::not_found();
	FT_Face face = ft->face;
	if (ft->api->FT_Get_Char_Index(face, p_char) == 0) {
		characters[p_char] = character;
		return;
	}

	int ft_hinting;
	switch (font_data->hinting) {
		case DynamicFontData::HINTING_NONE:
			ft_hinting = FT_LOAD_NO_HINTING;
			break;
		case DynamicFontData::HINTING_LIGHT:
			ft_hinting = FT_LOAD_TARGET_LIGHT;
			break;
		default:
			ft_hinting = FT_LOAD_TARGET_NORMAL;
			break;
	}
	const int flags = color_face ? FT_LOAD_COLOR : ft_hinting | (font_data->force_autohinter ? FT_LOAD_FORCE_AUTOHINT : 0);
	if (ft->api->FT_Load_Char(face, p_char, flags) != 0) {
		characters[p_char] = character;
		return;
	}

	if (cache_id.outline_size > 0) {
		character = _make_outline_char(p_char);
	} else {
		const int error = ft->api->FT_Render_Glyph(face->glyph, font_data->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
		if (!error) {
			character = _bitmap_to_character(&face->glyph->bitmap, face->glyph->bitmap_top, face->glyph->bitmap_left, face->glyph->advance.x / 64.0);
		}
	}
	characters[p_char] = character;
}

Pair<const DynamicFontAtSize::Character *, DynamicFontAtSize *> DynamicFontAtSize::_find_char_with_font(uint32_t p_char, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) {
	const Character *chr = characters.getptr(p_char);
	FAIL_IF_V(!chr, (Pair<const Character *, DynamicFontAtSize *>(NULL, NULL)));

	if (!chr->found) {
		for (int i = 0; i < p_fallbacks.size(); i++) {
			DynamicFontAtSize *fb = const_cast<DynamicFontAtSize *>(p_fallbacks[i].ptr());
			if (!fb || !fb->is_valid()) {
				continue;
			}
			fb->_update_char(p_char);
			const Character *fallback_chr = fb->characters.getptr(p_char);
			CONTINUE_IF(!fallback_chr);
			if (!fallback_chr->found) {
				continue;
			}
			return Pair<const Character *, DynamicFontAtSize *>(fallback_chr, fb);
		}

		// Nobody has it: the face's own replacement character, if any.
		const_cast<DynamicFontAtSize *>(this)->_update_char(REPLACEMENT_CHAR);
		chr = characters.getptr(REPLACEMENT_CHAR);
		FAIL_IF_V(!chr, (Pair<const Character *, DynamicFontAtSize *>(NULL, NULL)));
	}
	return Pair<const Character *, DynamicFontAtSize *>(chr, this);
}

Size2 DynamicFontAtSize::get_char_size(uint32_t p_char, uint32_t p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const {
	if (!is_valid()) {
		return Size2(1, 1);
	}
	DynamicFontAtSize *self = const_cast<DynamicFontAtSize *>(this);
	self->_update_char(p_char);
	const Character *ch = self->_find_char_with_font(p_char, p_fallbacks).first;
	FAIL_IF_V(!ch, Size2());

	Size2 ret(0, get_height());
	if (ch->found) {
		ret.x = ch->advance;
	}
	return ret;
}

// Uploads a page's pixels after glyphs were written into it, making its
// texture on the first upload.
void DynamicFontAtSize::_upload_page(int p_index) const {
	MutexLock guard(lock);
	CharTexture &tex = textures.write_proxy[p_index];
	if (!tex.dirty) {
		return;
	}
	Ref<Image> img = memnew(Image(tex.texture_size, tex.texture_size, false, tex.format, tex.imgdata));
	if (tex.texture.is_null()) {
		tex.texture.instance();
		tex.texture->create_from_image(img, texture_flags | Texture::FLAG_VIDEO_SURFACE);
	} else {
		tex.texture->set_data(img);
	}
	tex.dirty = false;
}

float DynamicFontAtSize::draw_char(RID p_canvas_item, const Point2 &p_pos, uint32_t p_char, uint32_t p_next, const Color &p_modulate, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks, bool p_advance_only) const {
	if (!is_valid()) {
		return 0;
	}
	DynamicFontAtSize *self = const_cast<DynamicFontAtSize *>(this);
	self->_update_char(p_char);
	const Pair<const Character *, DynamicFontAtSize *> char_and_font = self->_find_char_with_font(p_char, p_fallbacks);
	const Character *ch = char_and_font.first;
	const DynamicFontAtSize *font = char_and_font.second;
	FAIL_IF_V(!ch, 0.0);
	if (!ch->found) {
		return 0;
	}
	FAIL_IF_V(ch->texture_idx < -1 || ch->texture_idx >= font->textures.size(), 0);

	if (!p_advance_only && ch->texture_idx != -1) {
		const Point2 cpos(p_pos.x + ch->left_offset, p_pos.y - font->ascent + ch->top_offset);
		Color modulate = p_modulate;
		if (font->color_face) {
			// Colour glyphs keep their own colours and only fade.
			modulate.r = modulate.g = modulate.b = 1.0;
		}
		font->_upload_page(ch->texture_idx);
		const CharTexture &tex = font->textures[ch->texture_idx];
		DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, ch->rect.size), tex.texture->get_rid(), ch->uv_rect, modulate, false, RID(), false);
	}
	return ch->advance;
}

void DynamicFontAtSize::update_oversampling() {
	if (deferred.load(std::memory_order_acquire)) {
		// Not open yet: it opens at the new factor.
		MutexLock guard(lock);
		oversampling = font_oversampling;
		return;
	}
	const float factor = _face_oversampling(font_oversampling, cache_id.size);
	if (oversampling == factor || !valid) {
		return;
	}
	_unload();
	textures.clear();
	characters.clear();
	oversampling = factor;
	_load();
}

void DynamicFontAtSize::set_texture_flags(uint32_t p_flags) {
	texture_flags = p_flags;
	for (int i = 0; i < textures.size(); i++) {
		Ref<ImageTexture> &tex = textures.write_proxy[i].texture;
		if (tex.is_valid()) {
			tex->set_flags(p_flags);
		}
	}
}

int DynamicFontAtSize::get_page_size(int p_index) const {
	FAIL_INDEX_V(p_index, textures.size(), 0);
	return textures[p_index].texture_size;
}

Image::Format DynamicFontAtSize::get_page_format(int p_index) const {
	FAIL_INDEX_V(p_index, textures.size(), Image::FORMAT_MAX);
	return textures[p_index].format;
}

Ref<Image> DynamicFontAtSize::get_page_image(int p_index) const {
	FAIL_INDEX_V(p_index, textures.size(), Ref<Image>());
	const CharTexture &tex = textures[p_index];
	return memnew(Image(tex.texture_size, tex.texture_size, false, tex.format, tex.imgdata));
}

Ref<ImageTexture> DynamicFontAtSize::get_page_texture(int p_index) const {
	FAIL_INDEX_V(p_index, textures.size(), Ref<ImageTexture>());
	return textures[p_index].texture;
}

bool DynamicFontAtSize::get_character(uint32_t p_char, Character *r_char) const {
	const Character *chr = characters.getptr(p_char);
	if (!chr) {
		return false;
	}
	*r_char = *chr;
	return true;
}

// ---------------------------------------------------------------------------
// Dynamic fonts

SelfList<DynamicFont>::List *DynamicFont::dynamic_fonts = nullptr;
Mutex *DynamicFont::dynamic_font_mutex = nullptr;

DynamicFont::DynamicFont() :
		font_list(this) {
	cache_id.size = 16;
	outline_cache_id.size = 16;
	if (dynamic_font_mutex) {
		MutexLock guard(dynamic_font_mutex);
		dynamic_fonts->add(&font_list);
	}
}

DynamicFont::~DynamicFont() {
	if (dynamic_font_mutex) {
		MutexLock guard(dynamic_font_mutex);
		if (font_list.in_list()) {
			dynamic_fonts->remove(&font_list);
		}
	}
}

// A second call keeps the list it made: the fonts listed in it stay listed.
void DynamicFont::initialize_dynamic_fonts() {
	if (dynamic_fonts) {
		return;
	}
	dynamic_fonts = memnew(SelfList<DynamicFont>::List);
	dynamic_font_mutex = Mutex::create(true);
}

// Fonts still alive (held by a static or a leaked reference) are unlinked
// with a report, so their destructors later find no list to leave.
void DynamicFont::finish_dynamic_fonts() {
	if (dynamic_font_mutex) {
		memdelete(dynamic_font_mutex);
		dynamic_font_mutex = nullptr;
	}
	if (dynamic_fonts) {
		dynamic_fonts->unlink_all_reported();
		memdelete(dynamic_fonts);
		dynamic_fonts = nullptr;
	}
}

void DynamicFont::_reload_cache() {
	FAIL_IF(cache_id.size < 1);
	const bool outlined = outline_cache_id.outline_size > 0;
	if (font_data.is_null()) {
		face_at_size.unref();
		outline_face_at_size.unref();
		// One entry per fallback throughout, so a later rebuild with data
		// and the fallback operations stay in step.
		fallback_faces_at_size.clear();
		FAIL_IF(fallback_faces_at_size.resize(fallbacks.size()) != OK);
		fallback_outline_faces_at_size.clear();
		if (outlined) {
			FAIL_IF(fallback_outline_faces_at_size.resize(fallbacks.size()) != OK);
		}
		return;
	}

	face_at_size = font_data->_get_dynamic_font_at_size(cache_id);
	FAIL_IF(fallback_faces_at_size.resize(fallbacks.size()) != OK);
	if (outlined) {
		outline_face_at_size = font_data->_get_dynamic_font_at_size(outline_cache_id);
		FAIL_IF(fallback_outline_faces_at_size.resize(fallbacks.size()) != OK);
	} else {
		outline_face_at_size.unref();
		fallback_outline_faces_at_size.clear();
	}
	for (int i = 0; i < fallbacks.size(); i++) {
		fallback_faces_at_size.write_proxy[i] = fallbacks.write_proxy[i]->_get_dynamic_font_at_size(cache_id);
		if (outlined) {
			fallback_outline_faces_at_size.write_proxy[i] = fallbacks.write_proxy[i]->_get_dynamic_font_at_size(outline_cache_id);
		}
	}
	emit_changed();
}

void DynamicFont::set_font_data(const Ref<DynamicFontData> &p_data) {
	font_data = p_data;
	_reload_cache();
	emit_changed();
}

void DynamicFont::set_size(int p_size) {
	if (cache_id.size == p_size) {
		return;
	}
	// Refused before it reaches the 16-bit key; 0 is stored, and refused by
	// the rebuild.
	FAIL_IF(p_size < 0 || p_size > MAX_SIZE);
	cache_id.size = p_size;
	outline_cache_id.size = p_size;
	_reload_cache();
}

void DynamicFont::set_outline_size(int p_size) {
	if (outline_cache_id.outline_size == p_size) {
		return;
	}
	FAIL_IF(p_size < 0 || p_size > UINT8_MAX);
	outline_cache_id.outline_size = p_size;
	_reload_cache();
}

void DynamicFont::set_outline_color(Color p_color) {
	if (p_color != outline_color) {
		outline_color = p_color;
		emit_changed();
	}
}

void DynamicFont::set_use_mipmaps(bool p_enable) {
	if (cache_id.mipmaps == p_enable) {
		return;
	}
	cache_id.mipmaps = p_enable;
	outline_cache_id.mipmaps = p_enable;
	_reload_cache();
}

void DynamicFont::set_use_filter(bool p_enable) {
	if (cache_id.filter == p_enable) {
		return;
	}
	cache_id.filter = p_enable;
	outline_cache_id.filter = p_enable;
	_reload_cache();
}

void DynamicFont::set_spacing(int p_type, int p_value) {
	if (p_value < -MAX_SPACING || p_value > MAX_SPACING) {
		static const char *const names[] = { "extra_spacing_top", "extra_spacing_bottom", "extra_spacing_char", "extra_spacing_space" };
		REPORT_ERROR(refused_size_text(this, p_type >= 0 && p_type < 4 ? names[p_type] : "extra spacing", p_value, -MAX_SPACING, MAX_SPACING));
		return;
	}
	if (p_type == SPACING_TOP) {
		spacing_top = p_value;
	} else if (p_type == SPACING_BOTTOM) {
		spacing_bottom = p_value;
	} else if (p_type == SPACING_CHAR) {
		spacing_char = p_value;
	} else if (p_type == SPACING_SPACE) {
		spacing_space = p_value;
	}
	emit_changed();
}

int DynamicFont::get_spacing(int p_type) const {
	if (p_type == SPACING_TOP) {
		return spacing_top;
	} else if (p_type == SPACING_BOTTOM) {
		return spacing_bottom;
	} else if (p_type == SPACING_CHAR) {
		return spacing_char;
	} else if (p_type == SPACING_SPACE) {
		return spacing_space;
	}
	return 0;
}

float DynamicFont::get_height() const {
	if (face_at_size.is_null()) {
		return 1;
	}
	return face_at_size->get_height() + spacing_top + spacing_bottom;
}

float DynamicFont::get_ascent() const {
	if (face_at_size.is_null()) {
		return 1;
	}
	return face_at_size->get_ascent() + spacing_top;
}

float DynamicFont::get_descent() const {
	if (face_at_size.is_null()) {
		return 1;
	}
	return face_at_size->get_descent() + spacing_bottom;
}

Size2 DynamicFont::get_char_size(CharType p_char, CharType p_next) const {
	if (face_at_size.is_null()) {
		return Size2(1, 1);
	}
	Size2 ret = face_at_size->get_char_size(p_char, p_next, fallback_faces_at_size);
	if (p_char == ' ') {
		ret.x += float(spacing_space) + spacing_char; // as numbers: two large ints would wrap
	} else if (p_next) {
		ret.x += spacing_char;
	}
	return ret;
}

float DynamicFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	const Ref<DynamicFontAtSize> &font_at_size = p_outline && outline_cache_id.outline_size > 0 ? outline_face_at_size : face_at_size;
	if (font_at_size.is_null()) {
		return 0;
	}
	const Vector<Ref<DynamicFontAtSize>> &fallbacks_at_size = p_outline && outline_cache_id.outline_size > 0 ? fallback_outline_faces_at_size : fallback_faces_at_size;
	const Color color = p_outline && outline_cache_id.outline_size > 0 ? p_modulate * outline_color : p_modulate;
	// Without an outline the outline pass only advances, so a caller that
	// always runs both passes moves alike in each.
	const bool advance_only = p_outline && outline_cache_id.outline_size == 0;
	return font_at_size->draw_char(p_canvas_item, p_pos, p_char, p_next, color, fallbacks_at_size, advance_only) + spacing_char;
}

void DynamicFont::make_outline_char(CharType p_char) const {
	// The outline pass's draw_char makes the glyph through the same steps.
	if (outline_cache_id.outline_size > 0 && outline_face_at_size.is_valid()) {
		outline_face_at_size->get_char_size(p_char, 0, fallback_outline_faces_at_size);
	}
}

void DynamicFont::add_fallback(const Ref<DynamicFontData> &p_data) {
	FAIL_IF(p_data.is_null());
	fallbacks.push_back(p_data);
	fallback_faces_at_size.push_back(fallbacks.write_proxy[fallbacks.size() - 1]->_get_dynamic_font_at_size(cache_id));
	if (outline_cache_id.outline_size > 0) {
		fallback_outline_faces_at_size.push_back(fallbacks.write_proxy[fallbacks.size() - 1]->_get_dynamic_font_at_size(outline_cache_id));
	}
	emit_changed();
}

void DynamicFont::set_fallback(int p_idx, const Ref<DynamicFontData> &p_data) {
	FAIL_IF(p_data.is_null());
	FAIL_INDEX(p_idx, fallbacks.size());
	fallbacks.write_proxy[p_idx] = p_data;
	fallback_faces_at_size.write_proxy[p_idx] = fallbacks.write_proxy[p_idx]->_get_dynamic_font_at_size(cache_id);
	if (outline_cache_id.outline_size > 0) {
		fallback_outline_faces_at_size.write_proxy[p_idx] = fallbacks.write_proxy[p_idx]->_get_dynamic_font_at_size(outline_cache_id);
	}
	emit_changed();
}

Ref<DynamicFontData> DynamicFont::get_fallback(int p_idx) const {
	FAIL_INDEX_V(p_idx, fallbacks.size(), Ref<DynamicFontData>());
	return fallbacks[p_idx];
}

void DynamicFont::remove_fallback(int p_idx) {
	FAIL_INDEX(p_idx, fallbacks.size());
	fallbacks.remove(p_idx);
	fallback_faces_at_size.remove(p_idx);
	if (p_idx < fallback_outline_faces_at_size.size()) {
		fallback_outline_faces_at_size.remove(p_idx);
	}
	emit_changed();
}

// The fallbacks' stored form: "fallback/<i>" for each, and one more past
// the end for appending.
bool DynamicFont::_set(const StringName &p_name, const Variant &p_value) {
	const String str = p_name;
	if (!str.begins_with("fallback/")) {
		return false;
	}
	const int idx = str.get_slicec('/', 1).to_int();
	const Ref<DynamicFontData> fd = p_value;
	if (fd.is_valid()) {
		if (idx == fallbacks.size()) {
			add_fallback(fd);
			return true;
		} else if (idx >= 0 && idx < fallbacks.size()) {
			set_fallback(idx, fd);
			return true;
		}
		return false;
	}
	if (idx >= 0 && idx < fallbacks.size()) {
		remove_fallback(idx);
		return true;
	}
	return false;
}

bool DynamicFont::_get(const StringName &p_name, Variant &r_ret) const {
	const String str = p_name;
	if (!str.begins_with("fallback/")) {
		return false;
	}
	const int idx = str.get_slicec('/', 1).to_int();
	if (idx == fallbacks.size()) {
		r_ret = Ref<DynamicFontData>();
		return true;
	} else if (idx >= 0 && idx < fallbacks.size()) {
		r_ret = get_fallback(idx);
		return true;
	}
	return false;
}

void DynamicFont::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < fallbacks.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "fallback/" + itos(i), PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"));
	}
	p_list->push_back(PropertyInfo(Variant::OBJECT, "fallback/" + itos(fallbacks.size()), PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"));
}

// Refreshes every live font's faces for the current factor; a face shared
// by several fonts reloads once, since the second request finds it current.
void DynamicFont::update_oversampling() {
	Vector<Ref<DynamicFont>> changed;
	{
		MutexLock guard(dynamic_font_mutex);
		SelfList<DynamicFont> *E = dynamic_fonts ? dynamic_fonts->first() : nullptr;
		while (E) {
			DynamicFont *font = E->self();
			if (font->face_at_size.is_valid()) {
				font->face_at_size->update_oversampling();
				if (font->outline_face_at_size.is_valid()) {
					font->outline_face_at_size->update_oversampling();
				}
				for (int i = 0; i < font->fallback_faces_at_size.size(); i++) {
					if (font->fallback_faces_at_size[i].is_valid()) {
						font->fallback_faces_at_size.write_proxy[i]->update_oversampling();
						if (font->has_outline() && i < font->fallback_outline_faces_at_size.size() && font->fallback_outline_faces_at_size[i].is_valid()) {
							font->fallback_outline_faces_at_size.write_proxy[i]->update_oversampling();
						}
					}
				}
				changed.push_back(Ref<DynamicFont>(font));
			}
			E = E->next();
		}
	}
	for (int i = 0; i < changed.size(); i++) {
		changed.write_proxy[i]->emit_changed();
	}
}

void DynamicFont::_bind_methods() {
	ClassDB::bind_method("set_font_data", &DynamicFont::set_font_data);
	ClassDB::bind_method("get_font_data", &DynamicFont::get_font_data);
	ClassDB::bind_method("set_size", &DynamicFont::set_size);
	ClassDB::bind_method("get_size", &DynamicFont::get_size);
	ClassDB::bind_method("set_outline_size", &DynamicFont::set_outline_size);
	ClassDB::bind_method("get_outline_size", &DynamicFont::get_outline_size);
	ClassDB::bind_method("set_outline_color", &DynamicFont::set_outline_color);
	ClassDB::bind_method("get_outline_color", &DynamicFont::get_outline_color);
	ClassDB::bind_method("set_use_mipmaps", &DynamicFont::set_use_mipmaps);
	ClassDB::bind_method("get_use_mipmaps", &DynamicFont::get_use_mipmaps);
	ClassDB::bind_method("set_use_filter", &DynamicFont::set_use_filter);
	ClassDB::bind_method("get_use_filter", &DynamicFont::get_use_filter);
	ClassDB::bind_method("set_spacing", &DynamicFont::set_spacing);
	ClassDB::bind_method("get_spacing", &DynamicFont::get_spacing);
	ClassDB::bind_method("add_fallback", &DynamicFont::add_fallback);
	ClassDB::bind_method("set_fallback", &DynamicFont::set_fallback);
	ClassDB::bind_method("get_fallback", &DynamicFont::get_fallback);
	ClassDB::bind_method("remove_fallback", &DynamicFont::remove_fallback);
	ClassDB::bind_method("get_fallback_count", &DynamicFont::get_fallback_count);

	ADD_GROUP("Settings", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "outline_size", PROPERTY_HINT_RANGE, "0,255,1"), "set_outline_size", "get_outline_size");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "outline_color"), "set_outline_color", "get_outline_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_mipmaps"), "set_use_mipmaps", "get_use_mipmaps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_filter"), "set_use_filter", "get_use_filter");
	ADD_GROUP("Extra Spacing", "extra_spacing");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_top"), "set_spacing", "get_spacing", SPACING_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_bottom"), "set_spacing", "get_spacing", SPACING_BOTTOM);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_char"), "set_spacing", "get_spacing", SPACING_CHAR);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_space"), "set_spacing", "get_spacing", SPACING_SPACE);
	ADD_GROUP("Font", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "font_data", PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"), "set_font_data", "get_font_data");

	BIND_CONSTANT(SPACING_TOP);
	BIND_CONSTANT(SPACING_BOTTOM);
	BIND_CONSTANT(SPACING_CHAR);
	BIND_CONSTANT(SPACING_SPACE);
}

// ---------------------------------------------------------------------------
// Loader

Ref<Resource> ResourceFormatLoaderDynamicFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<DynamicFontData> dfont;
	dfont.instance();
	dfont->set_font_path(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return dfont;
}

void ResourceFormatLoaderDynamicFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ttf");
	p_extensions->push_back("otf");
}

bool ResourceFormatLoaderDynamicFont::handles_type(const String &p_type) const {
	return p_type == "DynamicFontData";
}

String ResourceFormatLoaderDynamicFont::get_resource_type(const String &p_path) const {
	const String el = p_path.get_extension().to_lower();
	if (el == "ttf" || el == "otf") {
		return "DynamicFontData";
	}
	return "";
}
