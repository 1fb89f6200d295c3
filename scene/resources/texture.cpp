#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/indexed_name.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/math/finite.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/os/rw_lock.h"
#include "core/map.h"
#include "core/array.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/packed_image_header.h"
#include "scene/resources/shown_resource.h"
#include "servers/visual_server.h"

#include <cstring>
#include <mutex>

Size2 Texture::get_size() const {
	return Size2(get_width(), get_height());
}

bool Texture::is_pixel_opaque(int p_x, int p_y) const {
	return true;
}

static RID _normal_rid(const Ref<Texture> &p_normal_map) {
	return p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
}

void Texture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void Texture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

// The region command for a texture whose RID the caller holds: the image
// and stream textures send it with their own field, which spares a sprite's
// every redraw the virtual look-up of the RID.
static _FORCE_INLINE_ void _add_texture_rect_region(RID p_canvas_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) {
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, p_texture, p_src_rect, p_modulate, p_transpose, _normal_rid(p_normal_map), p_clip_uv);
}

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

bool Texture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	r_rect = p_rect;
	r_src_rect = p_src_rect;
	return true;
}

void Texture::_bind_methods() {
	ClassDB::bind_method("get_width", &Texture::get_width);
	ClassDB::bind_method("get_height", &Texture::get_height);
	ClassDB::bind_method("get_size", &Texture::get_size);
	ClassDB::bind_method("has_alpha", &Texture::has_alpha);
	ClassDB::bind_method("set_flags", &Texture::set_flags);
	ClassDB::bind_method("get_flags", &Texture::get_flags);
	ClassDB::bind_method("draw", &Texture::draw, Color(1, 1, 1), false, Variant());
	ClassDB::bind_method("draw_rect", &Texture::draw_rect, Color(1, 1, 1), false, Variant());
	ClassDB::bind_method("draw_rect_region", &Texture::draw_rect_region, Color(1, 1, 1), false, Variant(), true);
	ClassDB::bind_method("get_data", &Texture::get_data);

	ADD_GROUP("Flags", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic Linear,Convert to Linear,Mirrored Repeat,Video Surface"), "set_flags", "get_flags");
	ADD_GROUP("", "");

	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAG_ANISOTROPIC_FILTER);
	BIND_ENUM_CONSTANT(FLAG_CONVERT_TO_LINEAR);
	BIND_ENUM_CONSTANT(FLAG_MIRRORED_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_VIDEO_SURFACE);
}

// ---------------------------------------------------------------------------

// Opacity from a bit map of the texture's alpha, built on first use from
// its data (a decompressed copy for block formats) and scaled from the
// drawn size; true whenever there is nothing to test against.
static bool _alpha_cache_opaque(const Texture *p_texture, Ref<BitMap> &r_cache, int p_width, int p_height, int p_x, int p_y) {
	if (r_cache.is_null()) {
		Ref<Image> img = p_texture->get_data();
		if (img.is_valid()) {
			if (img->is_compressed()) {
				img = img->duplicate();
				img->decompress();
			}
			r_cache.instance();
			r_cache->create_from_image_alpha(img);
		}
	}
	if (r_cache.is_null()) {
		return true;
	}
	const int aw = int(r_cache->get_size().x);
	const int ah = int(r_cache->get_size().y);
	// A size set to 0 after the mask was made has nothing to map onto.
	if (aw == 0 || ah == 0 || p_width == 0 || p_height == 0) {
		return true;
	}
	const int x = CLAMP(p_x * aw / p_width, 0, aw - 1);
	const int y = CLAMP(p_y * ah / p_height, 0, ah - 1);
	return r_cache->get_bit(Point2(x, y));
}

ImageTexture::ImageTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

// No server texture: the first use makes it.
ImageTexture::ImageTexture(OnFirstUse) {
}

ImageTexture::~ImageTexture() {
	if (!image_pending.load(std::memory_order_acquire)) {
		DodazoRuzudu::get_singleton()->free(texture);
	}
}

Ref<ImageTexture> ImageTexture::make_on_first_use(int p_width, int p_height, Image::Format p_format, uint32_t p_flags, ImageMaker p_make, const void *p_source, float p_parameter) {
	FAIL_IF_V(!p_make, Ref<ImageTexture>());
	Ref<ImageTexture> made = memnew(ImageTexture(OnFirstUse()));
	made->w = p_width;
	made->h = p_height;
	made->format = p_format;
	made->flags = p_flags;
	made->pending_maker = p_make;
	made->pending_source = p_source;
	made->pending_parameter = p_parameter;
	made->image_pending.store(true, std::memory_order_release);
	return made;
}

// One lock for every texture's first use: each is made once, and rarely
// two at the same moment.
static std::mutex &_pending_image_lock() {
	static std::mutex *const lock = new std::mutex;
	return *lock;
}

void ImageTexture::_make_pending_image(bool p_upload) const {
	// Logically const: the texture answers as though made at creation.
	ImageTexture *self = const_cast<ImageTexture *>(this);
	std::lock_guard<std::mutex> hold(_pending_image_lock());
	if (!image_pending.load(std::memory_order_relaxed)) {
		return; // Made meanwhile by another thread.
	}
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	FAIL_IF(!server);
	Ref<Image> image;
	if (p_upload) {
		image = pending_maker(pending_source, pending_parameter);
	}
	self->texture = server->texture_create();
	self->pending_maker = nullptr;
	self->pending_source = nullptr;
	if (p_upload) {
		if (image.is_valid() && image->get_width() == w && image->get_height() == h && image->get_format() == format) {
			// What create_from_image does, without writing the size and
			// format other threads may be reading meanwhile (the same).
			server->texture_allocate(texture, w, h, 0, format, DodazoRuzudu::TEXTURE_TYPE_2D, flags);
			server->texture_set_data(texture, image, 0);
			self->image_stored = true;
		} else {
			if (image.is_valid()) {
				REPORT_ERROR("A texture's image made on first use is " + itos(image->get_width()) + "x" + itos(image->get_height()) + " in format " + itos(image->get_format()) + ", not the " + itos(w) + "x" + itos(h) + " in format " + itos(format) + " it was made for.");
			}
			self->_create_from_image(image, flags);
		}
	}
	// Last: another thread seeing the texture made sees its server texture.
	self->image_pending.store(false, std::memory_order_release);
}

void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	if (unlikely(image_pending.load(std::memory_order_acquire))) {
		_make_pending_image(false); // Replaced: the pending image is not needed.
	}
	flags = p_flags;
	DodazoRuzudu::get_singleton()->texture_allocate(texture, p_width, p_height, 0, p_format, DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
	format = p_format;
	w = p_width;
	h = p_height;
}

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	FAIL_IF(p_image.is_null());
	if (unlikely(image_pending.load(std::memory_order_acquire))) {
		_make_pending_image(false); // Replaced: the pending image is not needed.
	}
	_create_from_image(p_image, p_flags);
}

// An image without pixels has nothing the server could read: set_data
// refuses it before it gets there, the texture kept as it was.
bool ImageTexture::_image_has_pixels(const Ref<Image> &p_image) const {
	if (p_image->empty()) {
		REPORT_ERROR(shown_resource(this) + " is given an image without pixels, which is refused; the texture stays as it was.");
		return false;
	}
	return true;
}

void ImageTexture::_create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	FAIL_IF(p_image.is_null());
	flags = p_flags;
	w = p_image->get_width();
	h = p_image->get_height();
	format = p_image->get_format();
	DodazoRuzudu::get_singleton()->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
	// An image without pixels (a stored image without data, or data the
	// image refused) makes a texture of no size: there is nothing to upload.
	if (!p_image->empty()) {
		DodazoRuzudu::get_singleton()->texture_set_data(texture, p_image, 0);
	}
	// New content: the opacity mask of the old one no longer holds. A
	// texture of no size has no pixels to give back either.
	alpha_cache.unref();
	image_stored = !p_image->empty();
}

void ImageTexture::set_data(const Ref<Image> &p_image) {
	FAIL_IF(p_image.is_null());
	if (!_image_has_pixels(p_image)) {
		return;
	}
	_ensure_image();
	DodazoRuzudu::get_singleton()->texture_set_data(texture, p_image, 0);
	alpha_cache.unref();
	image_stored = true;
}

Ref<Image> ImageTexture::get_data() const {
	_ensure_image();
	if (image_stored) {
		return DodazoRuzudu::get_singleton()->texture_get_data(texture, 0);
	}
	return Ref<Image>();
}

void ImageTexture::set_flags(uint32_t p_flags) {
	_ensure_image();
	flags = p_flags;
	if (w == 0 || h == 0) {
		return;
	}
	DodazoRuzudu::get_singleton()->texture_set_flags(texture, p_flags);
}

// A drawn size that an int holds and the server can size a texture to.
static bool _is_drawable_size(const Size2 &p_size) {
	return is_finite(p_size) && p_size.x >= 0 && p_size.y >= 0 && p_size.x <= Image::MAX_WIDTH && p_size.y <= Image::MAX_HEIGHT;
}

void ImageTexture::set_size_override(const Size2 &p_size) {
	FAIL_IF(!_is_drawable_size(p_size));
	_ensure_image();
	const Size2 s = p_size;
	if (s.x != 0) {
		w = s.x;
	}
	if (s.y != 0) {
		h = s.y;
	}
	DodazoRuzudu::get_singleton()->texture_set_size_override(texture, w, h, 0);
}

void ImageTexture::_apply_path(const String &p_path) {
	_ensure_image();
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_path(texture, p_path);
	}
}

Error ImageTexture::load(const String &p_path) {
	WARN_DEPRECATED_ONCE();
	Ref<Image> img;
	img.instance();
	const Error err = img->load(p_path);
	if (err == OK) {
		create_from_image(img);
	}
	return err;
}

void ImageTexture::reload_from_file() {
	const String path = ResourceLoader::path_remap(get_path());
	if (!path.is_resource_file()) {
		return;
	}
	const uint32_t flags_before = get_flags();
	Ref<Image> img;
	img.instance();
	const Error err = ImageLoader::load_image(path, img);
	FAIL_IF(err != OK);
	create_from_image(img, flags_before);
}

void ImageTexture::_reload_hook(const RID &p_hook) {
	_ensure_image();
	const String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	Ref<Image> img;
	img.instance();
	const Error err = ImageLoader::load_image(path, img);
	FAIL_IF(err != OK);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, img, 0);
}

void ImageTexture::_set_data(Dictionary p_data) {
	const Ref<Image> img = p_data["image"];
	FAIL_IF(!img.is_valid());
	const uint32_t data_flags = p_data["flags"];
	create_from_image(img, data_flags);
	set_storage(Storage(int(p_data["storage"])));
	set_lossy_storage_quality(p_data["lossy_quality"]);
	set_size_override(p_data["size"]);
}

bool ImageTexture::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "image") {
		create_from_image(p_value, flags);
	} else if (p_name == "flags") {
		if (w * h == 0) {
			flags = p_value;
		} else {
			set_flags(p_value);
		}
	} else if (p_name == "size") {
		const Size2 s = p_value;
		FAIL_IF_V(!_is_drawable_size(s), true);
		_ensure_image();
		w = s.x;
		h = s.y;
		DodazoRuzudu::get_singleton()->texture_set_size_override(texture, w, h, 0);
	} else if (p_name == "_data") {
		_set_data(p_value);
	} else {
		return false;
	}
	return true;
}

bool ImageTexture::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "image_data") {
	} else if (p_name == "image") {
		r_ret = get_data();
	} else if (p_name == "flags") {
		r_ret = flags;
	} else if (p_name == "size") {
		r_ret = Size2(w, h);
	} else {
		return false;
	}
	return true;
}

void ImageTexture::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic,sRGB,Mirrored Repeat"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "image", PROPERTY_HINT_RESOURCE_TYPE, "Image", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NON_PERSISTENT_RESOURCE));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "size", PROPERTY_HINT_NONE, ""));
}

bool ImageTexture::is_pixel_opaque(int p_x, int p_y) const {
	return _alpha_cache_opaque(this, alpha_cache, w, h, p_x, p_y);
}

void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	// Made first: the size is read after the image is.
	_ensure_image();
	if ((w | h) == 0) {
		return;
	}
	Texture::draw(p_canvas_item, p_pos, p_modulate, p_transpose, p_normal_map);
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	// Made first: the size is read after the image is.
	_ensure_image();
	if ((w | h) == 0) {
		return;
	}
	Texture::draw_rect(p_canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	// Made first: the size is read after the image is.
	_ensure_image();
	if ((w | h) == 0) {
		return;
	}
	_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void ImageTexture::_bind_methods() {
	ClassDB::bind_method("create", &ImageTexture::create, FLAGS_DEFAULT);
	ClassDB::bind_method("create_from_image", &ImageTexture::create_from_image, FLAGS_DEFAULT);
	ClassDB::bind_method("get_format", &ImageTexture::get_format);
	ClassDB::bind_method("load", &ImageTexture::load);
	ClassDB::bind_method("set_data", &ImageTexture::set_data);
	ClassDB::bind_method("set_storage", &ImageTexture::set_storage);
	ClassDB::bind_method("get_storage", &ImageTexture::get_storage);
	ClassDB::bind_method("set_lossy_storage_quality", &ImageTexture::set_lossy_storage_quality);
	ClassDB::bind_method("get_lossy_storage_quality", &ImageTexture::get_lossy_storage_quality);
	ClassDB::bind_method("set_size_override", &ImageTexture::set_size_override);
	ClassDB::bind_method("_reload_hook", &ImageTexture::_reload_hook);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_ENUM_CONSTANT(STORAGE_RAW);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
}

// ---------------------------------------------------------------------------

StreamTexture::TextureFormatRequestCallback StreamTexture::request_3d_callback = nullptr;
StreamTexture::TextureFormatRequestCallback StreamTexture::request_srgb_callback = nullptr;
StreamTexture::TextureFormatRequestCallback StreamTexture::request_normal_callback = nullptr;

StreamTexture::StreamTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

StreamTexture::~StreamTexture() {
	DodazoRuzudu::get_singleton()->free(texture);
}

void StreamTexture::_requested_3d(void *p_ud) {
	Ref<StreamTexture> st((StreamTexture *)p_ud);
	FAIL_IF(!request_3d_callback);
	request_3d_callback(st);
}

void StreamTexture::_requested_srgb(void *p_ud) {
	Ref<StreamTexture> st((StreamTexture *)p_ud);
	FAIL_IF(!request_srgb_callback);
	request_srgb_callback(st);
}

void StreamTexture::_requested_normal(void *p_ud) {
	Ref<StreamTexture> st((StreamTexture *)p_ud);
	FAIL_IF(!request_normal_callback);
	request_normal_callback(st);
}

// Closes the file on every way out.
struct StreamTextureFile {
	FileAccess *f;
	~StreamTextureFile() {
		if (f) {
			memdelete(f);
		}
	}
	uint64_t left() const { return f->get_len() - MIN((uint64_t)f->get_len(), (uint64_t)f->get_position()); }
};

// Every count, length and size in the file is checked against the bytes
// left and the image limits before it is used: a chain that does not add up
// to one image, a level count of 0 and a short raw chain are corrupt.
Error StreamTexture::_load_data(const String &p_path, int &r_width, int &r_height, int &r_custom_width, int &r_custom_height, int &r_flags, Ref<Image> &r_image) {
	alpha_cache.unref();
	FAIL_IF_V(r_image.is_null(), ERR_INVALID_PARAMETER);

	StreamTextureFile file = { FileAccess::open(p_path, FileAccess::READ) };
	FileAccess *f = file.f;
	FAIL_IF_V(!f, ERR_CANT_OPEN);

	uint8_t header[4] = { 0, 0, 0, 0 };
	f->get_buffer(header, 4);
	FAIL_IF_V(header[0] != 'T' || header[1] != 'U' || header[2] != 'S' || header[3] != 'T', ERR_FILE_CORRUPT);

	r_width = f->get_16();
	r_custom_width = f->get_16();
	r_height = f->get_16();
	r_custom_height = f->get_16();
	r_flags = f->get_32();
	const uint32_t df = f->get_32();
	FAIL_IF_V(f->eof_reached(), ERR_FILE_CORRUPT);

	if (df & (FORMAT_BIT_LOSSLESS | FORMAT_BIT_LOSSY)) {
		const bool lossless = df & FORMAT_BIT_LOSSLESS;
		const uint32_t mipmaps = f->get_32();
		// Every level is at least its size word: the count cannot exceed
		// what the file holds, nor the chain of the largest image.
		FAIL_IF_V(mipmaps == 0 || mipmaps > uint32_t(Image::get_image_required_mipmaps(Image::MAX_WIDTH, Image::MAX_HEIGHT, Image::FORMAT_RGBA8)) + 1, ERR_FILE_CORRUPT);
		// The header's size gives every level's: one level is the picture,
		// more are its whole chain. Each level is held to that before it is
		// unpacked, so a file of small packed levels that each unpack to a
		// huge picture takes no more memory than the header admits.
		const uint32_t chain = uint32_t(Image::get_image_required_mipmaps(MAX(r_width, 1), MAX(r_height, 1), Image::FORMAT_RGBA8)) + 1;
		if (mipmaps != 1 && (mipmaps != chain || r_width < 1 || r_height < 1)) {
			REPORT_ERROR("Corrupt stream texture '" + p_path + "': " + itos(mipmaps) + " levels, where its " + itos(r_width) + "x" + itos(r_height) + " header gives 1 or " + itos(chain) + ".");
			return ERR_FILE_CORRUPT;
		}
		Vector<Ref<Image>> levels;
		uint64_t total_size = 0;
		int level_width = r_width;
		int level_height = r_height;
		for (uint32_t i = 0; i < mipmaps; i++) {
			const uint32_t size = f->get_32();
			FAIL_IF_V(f->eof_reached() || size > file.left(), ERR_FILE_CORRUPT);
			PoolVector<uint8_t> pv;
			FAIL_IF_V(pv.resize(size) != OK, ERR_OUT_OF_MEMORY);
			if (size) {
				f->get_buffer(pv.write().ptr(), size);
			}
			uint64_t declared_width = 0;
			uint64_t declared_height = 0;
			const bool declared = PackedImageHeader::read_size(pv, lossless, declared_width, declared_height);
			if (declared && (declared_width != uint64_t(level_width) || declared_height != uint64_t(level_height))) {
				REPORT_ERROR("Corrupt stream texture '" + p_path + "': level " + itos(i) + " is " + itos(int64_t(declared_width)) + "x" + itos(int64_t(declared_height)) + ", where its " + itos(r_width) + "x" + itos(r_height) + " header gives " + itos(level_width) + "x" + itos(level_height) + ".");
				return ERR_FILE_CORRUPT;
			}
			// A level whose header cannot be read is not unpacked at all.
			Ref<Image> img;
			Ref<Image> (*unpacker)(const PoolVector<uint8_t> &) = lossless ? Image::lossless_unpacker : Image::lossy_unpacker;
			if (declared && unpacker) {
				img = unpacker(pv);
			}
			FAIL_IF_V(img.is_null() || img->empty(), ERR_FILE_CORRUPT);
			// What was unpacked is what the header said.
			FAIL_IF_V(img->get_width() != level_width || img->get_height() != level_height, ERR_FILE_CORRUPT);
			total_size += img->get_data().size();
			levels.push_back(img);
			level_width = MAX(1, level_width >> 1);
			level_height = MAX(1, level_height >> 1);
		}

		if (levels.size() == 1) {
			// The one level is the picture, of the header's size (checked
			// above), or the texture would report one it has no pixels for.
			r_image = levels[0];
			return OK;
		}
		const Image::Format level_format = levels[0]->get_format();
		FAIL_IF_V(total_size != (uint64_t)Image::get_image_data_size(r_width, r_height, level_format, true), ERR_FILE_CORRUPT);
		PoolVector<uint8_t> img_data;
		FAIL_IF_V(img_data.resize(total_size) != OK, ERR_OUT_OF_MEMORY);
		{
			PoolVector<uint8_t>::Write w = img_data.write();
			int ofs = 0;
			for (int i = 0; i < levels.size(); i++) {
				const PoolVector<uint8_t> level = levels[i]->get_data();
				// Each level in the format of the first.
				FAIL_IF_V(levels[i]->get_format() != level_format, ERR_FILE_CORRUPT);
				memcpy(&w[ofs], level.read().ptr(), level.size());
				ofs += level.size();
			}
		}
		r_image->create(r_width, r_height, true, level_format, img_data);
		FAIL_IF_V(r_image->empty(), ERR_FILE_CORRUPT);
		return OK;
	}

	const Image::Format format = Image::Format(df & FORMAT_MASK_IMAGE_FORMAT);
	FAIL_IF_V(format >= Image::FORMAT_MAX, ERR_FILE_CORRUPT);
	FAIL_IF_V(r_width < 1 || r_height < 1, ERR_FILE_CORRUPT);
	const bool mipmaps = df & FORMAT_BIT_HAS_MIPMAPS;
	const int total_size = Image::get_image_data_size(r_width, r_height, format, mipmaps);
	if (total_size <= 0) {
		FAIL_NOW_V(ERR_FILE_CORRUPT);
	}
	FAIL_IF_V((uint64_t)total_size > file.left(), ERR_FILE_CORRUPT);
	PoolVector<uint8_t> img_data;
	FAIL_IF_V(img_data.resize(total_size) != OK, ERR_OUT_OF_MEMORY);
	f->get_buffer(img_data.write().ptr(), total_size);
	r_image->create(r_width, r_height, mipmaps, format, img_data);
	FAIL_IF_V(r_image->empty(), ERR_FILE_CORRUPT);
	return OK;
}

Error StreamTexture::load(const String &p_path) {
	int lw, lh, lwc, lhc, lflags;
	Ref<Image> image;
	image.instance();
	const Error err = _load_data(p_path, lw, lh, lwc, lhc, lflags, image);
	if (err) {
		return err;
	}
	if (get_path() == String()) {
		DodazoRuzudu::get_singleton()->texture_set_path(texture, p_path);
	}
	DodazoRuzudu::get_singleton()->texture_allocate(texture, image->get_width(), image->get_height(), 0, image->get_format(), DodazoRuzudu::TEXTURE_TYPE_2D, lflags);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, image, 0);
	if (lwc || lhc) {
		DodazoRuzudu::get_singleton()->texture_set_size_override(texture, lwc, lhc, 0);
	}
	w = lwc ? lwc : lw;
	h = lhc ? lhc : lh;
	flags = lflags;
	path_to_file = p_path;
	format = image->get_format();
	return OK;
}

void StreamTexture::reload_from_file() {
	String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	path = ResourceLoader::path_remap(path);
	path = ResourceLoader::import_remap(path);
	if (!path.is_resource_file()) {
		return;
	}
	load(path);
}

void StreamTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	DodazoRuzudu::get_singleton()->texture_set_flags(texture, flags);
}

void StreamTexture::_apply_path(const String &p_path) {
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_path(texture, p_path);
	}
}

Ref<Image> StreamTexture::get_data() const {
	return DodazoRuzudu::get_singleton()->texture_get_data(texture, 0);
}

bool StreamTexture::is_pixel_opaque(int p_x, int p_y) const {
	return _alpha_cache_opaque(this, alpha_cache, w, h, p_x, p_y);
}

void StreamTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((w | h) == 0) {
		return;
	}
	Texture::draw(p_canvas_item, p_pos, p_modulate, p_transpose, p_normal_map);
}

void StreamTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((w | h) == 0) {
		return;
	}
	Texture::draw_rect(p_canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void StreamTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if ((w | h) == 0) {
		return;
	}
	_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void StreamTexture::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "flags") {
		r_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
}

void StreamTexture::_bind_methods() {
	ClassDB::bind_method("load", &StreamTexture::load);
	ClassDB::bind_method("get_load_path", &StreamTexture::get_load_path);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "load_path", PROPERTY_HINT_FILE, "*.stex"), "load", "get_load_path");
}

// ---------------------------------------------------------------------------
// Composites

// How many links deep a texture may wrap others (an atlas of a frame of a
// proxy ...). Size and draw queries follow the links one call per level, so
// the bound keeps every query well inside a thread's stack; real composites
// wrap two or three deep. A link set from the bottom up, as files are read,
// is measured against the chains below it and refused past the bound; one
// set from the top down is bounded where the queries recurse.
static const int MAX_TEXTURE_WRAP_DEPTH = 64;

// The kinds of composite, each made of textures in slots.
enum TextureWrapKind {
	TEXTURE_WRAPS_NONE,
	TEXTURE_WRAPS_ATLAS,
	TEXTURE_WRAPS_PROXY,
	TEXTURE_WRAPS_PIECES,
	TEXTURE_WRAPS_FRAMES,
};

// A composite's kind and how many slots it has.
static TextureWrapKind _wrap_kind(const Texture *p_texture, int *r_slots) {
	*r_slots = 1;
	if (Object::cast_to<AtlasTexture>(p_texture)) {
		return TEXTURE_WRAPS_ATLAS;
	}
	if (Object::cast_to<ProxyTexture>(p_texture)) {
		return TEXTURE_WRAPS_PROXY;
	}
	if (const LargeTexture *large = Object::cast_to<LargeTexture>(p_texture)) {
		*r_slots = large->get_piece_count();
		return TEXTURE_WRAPS_PIECES;
	}
	if (Object::cast_to<AnimatedTexture>(p_texture)) {
		// Every slot, not only those in use: raising the frame count
		// brings the others into use without a check.
		*r_slots = AnimatedTexture::MAX_FRAMES;
		return TEXTURE_WRAPS_FRAMES;
	}
	*r_slots = 0;
	return TEXTURE_WRAPS_NONE;
}

// The texture in one slot of a composite of that kind; null when empty.
static Ref<Texture> _wrapped_texture(const Texture *p_texture, TextureWrapKind p_kind, int p_slot) {
	switch (p_kind) {
		case TEXTURE_WRAPS_ATLAS:
			return static_cast<const AtlasTexture *>(p_texture)->get_atlas();
		case TEXTURE_WRAPS_PROXY:
			return static_cast<const ProxyTexture *>(p_texture)->get_base();
		case TEXTURE_WRAPS_PIECES:
			return static_cast<const LargeTexture *>(p_texture)->get_piece_texture(p_slot);
		case TEXTURE_WRAPS_FRAMES:
			return static_cast<const AnimatedTexture *>(p_texture)->get_frame_texture(p_slot);
		case TEXTURE_WRAPS_NONE:
			break;
	}
	return Ref<Texture>();
}

// What a walk below a texture found instead of a height.
static const int TEXTURE_WRAP_REACHES = -1; // a chain from it comes to the target
static const int TEXTURE_WRAP_TOO_DEEP = -2; // a chain from it passes the budget

// The links on the longest chain below p_texture, or one of the two above.
// r_heights keeps the textures measured, so one shared by many slots (a
// sheet under every piece of a mosaic) is walked once, and measured by its
// longest chain whichever path meets it first. As deep as p_budget.
static int _height_below(const Texture *p_texture, const Texture *p_target, int p_budget, Map<const Texture *, int> &r_heights) {
	if (p_texture == p_target) {
		return TEXTURE_WRAP_REACHES;
	}
	if (const Map<const Texture *, int>::Element *known = r_heights.find(p_texture)) {
		return known->get() <= p_budget ? known->get() : TEXTURE_WRAP_TOO_DEEP;
	}
	int slots = 0;
	const TextureWrapKind kind = _wrap_kind(p_texture, &slots);
	int height = 0;
	for (int i = 0; i < slots; i++) {
		const Ref<Texture> inner = _wrapped_texture(p_texture, kind, i);
		if (inner.is_null()) {
			continue;
		}
		if (p_budget == 0) {
			return TEXTURE_WRAP_TOO_DEEP;
		}
		const int below = _height_below(inner.ptr(), p_target, p_budget - 1, r_heights);
		if (below < 0) {
			return below;
		}
		height = MAX(height, below + 1);
	}
	r_heights[p_texture] = height;
	return height;
}

// The one check of every composite's setter: whether p_outer may wrap
// p_inner (null clears a slot, always allowed). Refused, with a report naming
// p_outer, when the chains below the new link would pass the bound, or when
// p_inner already leads back to p_outer: a composite that contained itself
// would recurse on every size or draw query until the bound stopped it.
static bool _may_wrap(const Texture *p_outer, const Texture *p_inner) {
	if (!p_inner) {
		return true;
	}
	Map<const Texture *, int> heights;
	const int below = _height_below(p_inner, p_outer, MAX_TEXTURE_WRAP_DEPTH - 1, heights);
	if (below == TEXTURE_WRAP_REACHES) {
		REPORT_ERROR(p_outer->get_path() + ": this " + p_outer->get_class() + " would come to wrap itself; the link is refused.");
		return false;
	}
	if (below == TEXTURE_WRAP_TOO_DEEP) {
		REPORT_ERROR(p_outer->get_path() + ": textures may wrap others at most " + itos(MAX_TEXTURE_WRAP_DEPTH) + " deep; this " + p_outer->get_class() + " would go deeper, the link is refused.");
		return false;
	}
	return true;
}

// Open while a composite's query asks a texture it wraps: one count per
// thread of the links being followed, as a script machine counts its nested
// native calls. Past the bound the composite answers as an empty one would,
// after a report naming it: a chain linked from the top down (which no setter
// measures) is cut where it is read, never followed off the stack.
class TextureWrapDepth {
	static thread_local int depth;
	bool within;

public:
	explicit TextureWrapDepth(const Texture *p_outer) {
		within = ++depth <= MAX_TEXTURE_WRAP_DEPTH;
		if (!within) {
			REPORT_ERROR(p_outer->get_path() + ": textures may wrap others at most " + itos(MAX_TEXTURE_WRAP_DEPTH) + " deep; this " + p_outer->get_class() + " is deeper, what it wraps is left out.");
		}
	}
	~TextureWrapDepth() { depth--; }
	explicit operator bool() const { return within; }
	TextureWrapDepth(const TextureWrapDepth &) = delete;
	TextureWrapDepth &operator=(const TextureWrapDepth &) = delete;
};

thread_local int TextureWrapDepth::depth = 0;

// ---------------------------------------------------------------------------
// Atlas textures

// Asks the atlas: called only inside a query's TextureWrapDepth.
Rect2 AtlasTexture::_effective_region() const {
	Rect2 rc = region;
	if (atlas.is_valid()) {
		if (rc.size.x == 0) {
			rc.size.x = atlas->get_width();
		}
		if (rc.size.y == 0) {
			rc.size.y = atlas->get_height();
		}
	}
	return rc;
}

int AtlasTexture::get_width() const {
	if (region.size.x == 0) {
		const TextureWrapDepth depth(this);
		return depth && atlas.is_valid() ? atlas->get_width() : 1;
	}
	return region.size.x + margin.size.x;
}

int AtlasTexture::get_height() const {
	if (region.size.y == 0) {
		const TextureWrapDepth depth(this);
		return depth && atlas.is_valid() ? atlas->get_height() : 1;
	}
	return region.size.y + margin.size.y;
}

RID AtlasTexture::get_rid() const {
	const TextureWrapDepth depth(this);
	return depth && atlas.is_valid() ? atlas->get_rid() : RID();
}

bool AtlasTexture::has_alpha() const {
	const TextureWrapDepth depth(this);
	return depth && atlas.is_valid() && atlas->has_alpha();
}

uint32_t AtlasTexture::get_flags() const {
	const TextureWrapDepth depth(this);
	return depth && atlas.is_valid() ? atlas->get_flags() : 0;
}

void AtlasTexture::set_flags(uint32_t p_flags) {
	const TextureWrapDepth depth(this);
	if (depth && atlas.is_valid()) {
		atlas->set_flags(p_flags);
	}
}

void AtlasTexture::set_atlas(const Ref<Texture> &p_atlas) {
	FAIL_IF(p_atlas == this);
	if (atlas == p_atlas) {
		return;
	}
	if (!_may_wrap(this, p_atlas.ptr())) {
		return;
	}
	atlas = p_atlas;
	emit_changed();
}

void AtlasTexture::set_region(const Rect2 &p_region) {
	FAIL_IF(!is_finite(p_region));
	if (region == p_region) {
		return;
	}
	region = p_region;
	emit_changed();
}

void AtlasTexture::set_margin(const Rect2 &p_margin) {
	FAIL_IF(!is_finite(p_margin));
	if (margin == p_margin) {
		return;
	}
	margin = p_margin;
	emit_changed();
}

void AtlasTexture::set_filter_clip(bool p_enable) {
	filter_clip = p_enable;
	emit_changed();
}

void AtlasTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	const TextureWrapDepth depth(this);
	if (!depth || atlas.is_null()) {
		return;
	}
	const Rect2 rc = _effective_region();
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(p_pos + margin.position, rc.size), atlas->get_rid(), rc, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	const TextureWrapDepth depth(this);
	if (!depth || atlas.is_null()) {
		return;
	}
	const Rect2 rc = _effective_region();
	const Vector2 scale = p_rect.size / (rc.size + margin.size);
	const Rect2 dr(p_rect.position + margin.position * scale, rc.size * scale);
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dr, atlas->get_rid(), rc, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	const TextureWrapDepth depth(this);
	if (!depth || atlas.is_null()) {
		return;
	}
	Rect2 dr;
	Rect2 src_c;
	get_rect_region(p_rect, p_src_rect, dr, src_c);
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dr, atlas->get_rid(), src_c, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

bool AtlasTexture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	if (atlas.is_null()) {
		return false;
	}
	Vector2 s = p_src_rect.size;
	if (s.x == 0 && s.y == 0) {
		s = region.size;
	}
	const float x0 = p_src_rect.position.x - margin.position.x + region.position.x;
	const float y0 = p_src_rect.position.y - margin.position.y + region.position.y;
	if (!(region.position.x < x0 + s.x && x0 < region.position.x + region.size.x)) {
		return false;
	}
	if (!(region.position.y < y0 + s.y && y0 < region.position.y + region.size.y)) {
		return false;
	}
	const float cx = MAX(region.position.x, x0);
	const float cy = MAX(region.position.y, y0);
	const float cw = MIN(x0 + s.x, region.position.x + region.size.x) - cx;
	const float ch = MIN(y0 + s.y, region.position.y + region.size.y) - cy;
	if (cw == 0 && ch == 0) {
		return false;
	}
	const Vector2 scale(p_rect.size.x / s.x, p_rect.size.y / s.y);
	float ox = cx - x0;
	float oy = cy - y0;
	if (scale.x < 0) {
		ox = 2 * margin.position.x - margin.size.x - ox;
	}
	if (scale.y < 0) {
		oy = 2 * margin.position.y - margin.size.y - oy;
	}
	r_rect = Rect2(p_rect.position.x + ox * scale.x, p_rect.position.y + oy * scale.y, cw * scale.x, ch * scale.y);
	r_src_rect = Rect2(cx, cy, cw, ch);
	return true;
}

bool AtlasTexture::is_pixel_opaque(int p_x, int p_y) const {
	const TextureWrapDepth depth(this);
	if (!depth || atlas.is_null()) {
		return true;
	}
	const int x = p_x + region.position.x - margin.position.x;
	const int y = p_y + region.position.y - margin.position.y;
	// The atlas's bounds, not the region's.
	if (x < 0 || x >= atlas->get_width() || y < 0 || y >= atlas->get_height()) {
		return false;
	}
	return atlas->is_pixel_opaque(x, y);
}

void AtlasTexture::_bind_methods() {
	ClassDB::bind_method("set_atlas", &AtlasTexture::set_atlas);
	ClassDB::bind_method("get_atlas", &AtlasTexture::get_atlas);
	ClassDB::bind_method("set_region", &AtlasTexture::set_region);
	ClassDB::bind_method("get_region", &AtlasTexture::get_region);
	ClassDB::bind_method("set_margin", &AtlasTexture::set_margin);
	ClassDB::bind_method("get_margin", &AtlasTexture::get_margin);
	ClassDB::bind_method("set_filter_clip", &AtlasTexture::set_filter_clip);
	ClassDB::bind_method("has_filter_clip", &AtlasTexture::has_filter_clip);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "atlas", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_atlas", "get_atlas");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region"), "set_region", "get_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "margin"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter_clip"), "set_filter_clip", "has_filter_clip");
}

// ---------------------------------------------------------------------------
// Large textures

bool LargeTexture::has_alpha() const {
	const TextureWrapDepth depth(this);
	if (!depth) {
		return false;
	}
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_valid() && pieces[i].texture->has_alpha()) {
			return true;
		}
	}
	return false;
}

void LargeTexture::set_flags(uint32_t p_flags) {
	const TextureWrapDepth depth(this);
	if (!depth) {
		return;
	}
	for (int i = 0; i < pieces.size(); i++) {
		Ref<Texture> texture = pieces[i].texture;
		if (texture.is_valid()) {
			texture->set_flags(p_flags);
		}
	}
}

uint32_t LargeTexture::get_flags() const {
	const TextureWrapDepth depth(this);
	if (depth && pieces.size() && pieces[0].texture.is_valid()) {
		return pieces[0].texture->get_flags();
	}
	return 0;
}

int LargeTexture::add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture) {
	FAIL_IF_V(p_texture.is_null(), -1);
	FAIL_IF_V(!is_finite(p_offset), -1);
	if (!_may_wrap(this, p_texture.ptr())) {
		return -1;
	}
	Piece p;
	p.offset = p_offset;
	p.texture = p_texture;
	if (pieces.push_back(p)) {
		return -1; // Reported by the push.
	}
	return pieces.size() - 1;
}

void LargeTexture::set_piece_offset(int p_idx, const Point2 &p_offset) {
	FAIL_IF(!is_finite(p_offset));
	FAIL_INDEX(p_idx, pieces.size());
	pieces.ptrw()[p_idx].offset = p_offset;
}

void LargeTexture::set_piece_texture(int p_idx, const Ref<Texture> &p_texture) {
	FAIL_IF(p_texture == this);
	FAIL_INDEX(p_idx, pieces.size());
	if (!_may_wrap(this, p_texture.ptr())) {
		return;
	}
	pieces.ptrw()[p_idx].texture = p_texture;
}

// The first float past the 32-bit ints a mosaic's size is kept in.
static constexpr float MOSAIC_SIDE_END = 2147483648.0f;

// A size a mosaic can have: no side past the ints either way, so each
// truncates to the int it is kept as. Negative sides are kept: they draw
// mirrored, and a picture of such a size (to_image) is refused by the image.
static bool _is_mosaic_size(const Size2 &p_size) {
	return is_finite(p_size) && p_size.x >= -MOSAIC_SIDE_END && p_size.y >= -MOSAIC_SIDE_END && p_size.x < MOSAIC_SIDE_END && p_size.y < MOSAIC_SIDE_END;
}

void LargeTexture::set_size(const Size2 &p_size) {
	FAIL_IF(!is_finite(p_size));
	FAIL_IF(!_is_mosaic_size(p_size));
	size = Vector2i(p_size.x, p_size.y);
}

void LargeTexture::clear() {
	pieces.clear();
	size = Vector2i();
}

LargeTexture::~LargeTexture() {
	clear();
}

Point2 LargeTexture::get_piece_offset(int p_idx) const {
	FAIL_INDEX_V(p_idx, pieces.size(), Point2());
	return pieces[p_idx].offset;
}

Ref<Texture> LargeTexture::get_piece_texture(int p_idx) const {
	FAIL_INDEX_V(p_idx, pieces.size(), Ref<Texture>());
	return pieces[p_idx].texture;
}

Array LargeTexture::_get_data() const {
	Array arr;
	for (int i = 0; i < pieces.size(); i++) {
		arr.push_back(pieces[i].offset);
		arr.push_back(pieces[i].texture);
	}
	arr.push_back(Size2(size.x, size.y));
	return arr;
}

void LargeTexture::_set_data(const Array &p_array) {
	FAIL_IF(p_array.size() < 1);
	FAIL_IF(!(p_array.size() & 1));
	// Checked before the pieces go: a stored size the mosaic cannot have
	// leaves the mosaic as it was.
	const Size2 s = p_array[p_array.size() - 1];
	FAIL_IF(!_is_mosaic_size(s));
	clear();
	for (int i = 0; i < p_array.size() - 1; i += 2) {
		add_piece(p_array[i], p_array[i + 1]);
	}
	size = Vector2i(s.x, s.y);
}

// Pieces whose texture was set to null are left out of drawing and of the
// picture.
void LargeTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	const TextureWrapDepth depth(this);
	if (!depth) {
		return;
	}
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_valid()) {
			pieces[i].texture->draw(p_canvas_item, pieces[i].offset + p_pos, p_modulate, p_transpose, p_normal_map);
		}
	}
}

void LargeTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (size.x == 0 || size.y == 0) {
		return;
	}
	const TextureWrapDepth depth(this);
	if (!depth) {
		return;
	}
	const Size2 scale = p_rect.size / Size2(size.x, size.y);
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_null()) {
			continue;
		}
		pieces[i].texture->draw_rect(p_canvas_item, Rect2(pieces[i].offset * scale + p_rect.position, pieces[i].texture->get_size() * scale), false, p_modulate, p_transpose, p_normal_map);
	}
}

void LargeTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if (p_src_rect.size.x == 0 || p_src_rect.size.y == 0) {
		return;
	}
	const TextureWrapDepth depth(this);
	if (!depth) {
		return;
	}
	const Size2 scale = p_rect.size / p_src_rect.size;
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_null()) {
			continue;
		}
		const Rect2 rect(pieces[i].offset, pieces[i].texture->get_size());
		if (!p_src_rect.intersects(rect)) {
			continue;
		}
		const Rect2 local = p_src_rect.clip(rect);
		const Rect2 target = Rect2(p_rect.position + (local.position - p_src_rect.position) * scale, local.size * scale);
		pieces[i].texture->draw_rect_region(p_canvas_item, target, Rect2(local.position - rect.position, local.size), p_modulate, p_transpose, p_normal_map, false);
	}
}

bool LargeTexture::is_pixel_opaque(int p_x, int p_y) const {
	const TextureWrapDepth depth(this);
	if (!depth) {
		return true;
	}
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_null()) {
			continue;
		}
		const Rect2 rect(pieces[i].offset, pieces[i].texture->get_size());
		if (rect.has_point(Point2(p_x, p_y))) {
			const Point2 local = Point2(p_x, p_y) - rect.position;
			return pieces[i].texture->is_pixel_opaque(local.x, local.y);
		}
	}
	return true;
}

Ref<Image> LargeTexture::to_image() const {
	Ref<Image> img = memnew(Image(get_width(), get_height(), false, Image::FORMAT_RGBA8));
	const TextureWrapDepth depth(this);
	// A size the image refused (a negative side) has no pixels to fill.
	if (!depth || img->empty()) {
		return img;
	}
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture.is_null()) {
			continue;
		}
		Ref<Image> src_img = pieces[i].texture->get_data();
		if (src_img.is_null()) {
			continue;
		}
		src_img->convert(Image::FORMAT_RGBA8);
		img->blit_rect(src_img, Rect2(0, 0, src_img->get_width(), src_img->get_height()), pieces[i].offset);
	}
	return img;
}

void LargeTexture::_bind_methods() {
	ClassDB::bind_method("add_piece", &LargeTexture::add_piece);
	ClassDB::bind_method("set_piece_offset", &LargeTexture::set_piece_offset);
	ClassDB::bind_method("set_piece_texture", &LargeTexture::set_piece_texture);
	ClassDB::bind_method("set_size", &LargeTexture::set_size);
	ClassDB::bind_method("clear", &LargeTexture::clear);
	ClassDB::bind_method("get_piece_count", &LargeTexture::get_piece_count);
	ClassDB::bind_method("get_piece_offset", &LargeTexture::get_piece_offset);
	ClassDB::bind_method("get_piece_texture", &LargeTexture::get_piece_texture);
	ClassDB::bind_method("_set_data", &LargeTexture::_set_data);
	ClassDB::bind_method("_get_data", &LargeTexture::_get_data);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}

// ---------------------------------------------------------------------------
// Proxy textures

ProxyTexture::ProxyTexture() {
	proxy = DodazoRuzudu::get_singleton()->texture_create();
}

ProxyTexture::~ProxyTexture() {
	DodazoRuzudu::get_singleton()->free(proxy);
}

int ProxyTexture::get_width() const {
	const TextureWrapDepth depth(this);
	return depth && base.is_valid() ? base->get_width() : 1;
}

int ProxyTexture::get_height() const {
	const TextureWrapDepth depth(this);
	return depth && base.is_valid() ? base->get_height() : 1;
}

bool ProxyTexture::has_alpha() const {
	const TextureWrapDepth depth(this);
	return depth && base.is_valid() && base->has_alpha();
}

uint32_t ProxyTexture::get_flags() const {
	const TextureWrapDepth depth(this);
	return depth && base.is_valid() ? base->get_flags() : 0;
}

void ProxyTexture::set_base(const Ref<Texture> &p_texture) {
	FAIL_IF(p_texture == this);
	if (!_may_wrap(this, p_texture.ptr())) {
		return;
	}
	base = p_texture;
	DodazoRuzudu::get_singleton()->texture_set_proxy(proxy, base.is_valid() ? base->get_rid() : RID());
}

void ProxyTexture::_bind_methods() {
	ClassDB::bind_method("set_base", &ProxyTexture::set_base);
	ClassDB::bind_method("get_base", &ProxyTexture::get_base);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "base", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_base", "get_base");
}

// ---------------------------------------------------------------------------
// Animated textures

AnimatedTexture::AnimatedTexture() {
	proxy = DodazoRuzudu::get_singleton()->texture_create();
	DodazoRuzudu::get_singleton()->texture_set_force_redraw_if_visible(proxy, true);
	rw_lock = RWLock::create();
	// A server without the signal (a test double) has no frames to follow.
	if (ClassDB::has_signal(DodazoRuzudu::get_singleton()->get_class_name(), "frame_pre_draw")) {
		DodazoRuzudu::get_singleton()->connect("frame_pre_draw", this, "_update_proxy");
	}
}

AnimatedTexture::~AnimatedTexture() {
	DodazoRuzudu::get_singleton()->free(proxy);
	if (rw_lock) {
		memdelete(rw_lock);
	}
}

void AnimatedTexture::_update_proxy() {
	RWLockRead r(rw_lock);
	float delta;
	if (prev_ticks == 0) {
		delta = 0;
		prev_ticks = OS::get_singleton()->get_ticks_usec();
	} else {
		const uint64_t ticks = OS::get_singleton()->get_ticks_usec();
		delta = float(double(ticks - prev_ticks) / 1000000.0);
		prev_ticks = ticks;
	}
	time += delta;
	const float limit = fps == 0 ? 0 : 1.0f / fps;
	int iter_max = frame_count;
	int frame = current_frame;
	while (iter_max) {
		const float frame_limit = limit + frames[frame].delay_sec;
		if (time > frame_limit) {
			frame++;
			if (frame >= frame_count) {
				frame = 0;
			}
			time -= frame_limit;
		} else {
			break;
		}
		iter_max--;
	}
	current_frame = frame;
	if (frames[frame].texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_proxy(proxy, frames[frame].texture->get_rid());
	}
}

Ref<Texture> AnimatedTexture::_current_texture() const {
	RWLockRead r(rw_lock);
	return frames[current_frame].texture;
}

int AnimatedTexture::get_width() const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() ? t->get_width() : 1;
}

int AnimatedTexture::get_height() const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() ? t->get_height() : 1;
}

bool AnimatedTexture::has_alpha() const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() && t->has_alpha();
}

uint32_t AnimatedTexture::get_flags() const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() ? t->get_flags() : 0;
}

Ref<Image> AnimatedTexture::get_data() const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() ? t->get_data() : Ref<Image>();
}

bool AnimatedTexture::is_pixel_opaque(int p_x, int p_y) const {
	const TextureWrapDepth depth(this);
	const Ref<Texture> t = depth ? _current_texture() : Ref<Texture>();
	return t.is_valid() ? t->is_pixel_opaque(p_x, p_y) : true;
}

void AnimatedTexture::set_frames(int p_frames) {
	FAIL_IF(p_frames < 1 || p_frames > MAX_FRAMES);
	RWLockWrite r(rw_lock);
	frame_count = p_frames;
}

int AnimatedTexture::get_frames() const {
	RWLockRead r(rw_lock);
	return frame_count;
}

// The main thread's step reads it each frame, also while a script thread
// still sets up a texture it made.
void AnimatedTexture::set_fps(float p_fps) {
	FAIL_IF(!is_finite(p_fps));
	FAIL_IF(p_fps < 0 || p_fps >= 1000);
	RWLockWrite w(rw_lock);
	fps = p_fps;
}

float AnimatedTexture::get_fps() const {
	RWLockRead r(rw_lock);
	return fps;
}

void AnimatedTexture::set_frame_texture(int p_frame, const Ref<Texture> &p_texture) {
	FAIL_IF(p_texture == this);
	FAIL_INDEX(p_frame, MAX_FRAMES);
	if (!_may_wrap(this, p_texture.ptr())) {
		return;
	}
	// The texture it replaces is let go outside the frame lock.
	Ref<Texture> replaced = frames[p_frame].texture;
	RWLockWrite w(rw_lock);
	frames[p_frame].texture = p_texture;
}

Ref<Texture> AnimatedTexture::get_frame_texture(int p_frame) const {
	FAIL_INDEX_V(p_frame, MAX_FRAMES, Ref<Texture>());
	RWLockRead r(rw_lock);
	return frames[p_frame].texture;
}

void AnimatedTexture::set_frame_delay(int p_frame, float p_delay_sec) {
	// A delay that is no number would stop the animation on that frame.
	FAIL_IF(!is_finite(p_delay_sec));
	FAIL_INDEX(p_frame, MAX_FRAMES);
	RWLockWrite w(rw_lock);
	frames[p_frame].delay_sec = p_delay_sec;
}

float AnimatedTexture::get_frame_delay(int p_frame) const {
	FAIL_INDEX_V(p_frame, MAX_FRAMES, 0);
	RWLockRead r(rw_lock);
	return frames[p_frame].delay_sec;
}

void AnimatedTexture::_validate_property(PropertyInfo &r_property) const {
	const String prop = r_property.name;
	if (prop.begins_with("frame_")) {
		const int frame = prop.get_slicec('/', 0).get_slicec('_', 1).to_int();
		if (frame >= frame_count) {
			r_property.usage = 0;
		}
	}
}

void AnimatedTexture::_bind_methods() {
	ClassDB::bind_method("set_frames", &AnimatedTexture::set_frames);
	ClassDB::bind_method("get_frames", &AnimatedTexture::get_frames);
	ClassDB::bind_method("set_fps", &AnimatedTexture::set_fps);
	ClassDB::bind_method("get_fps", &AnimatedTexture::get_fps);
	ClassDB::bind_method("set_frame_texture", &AnimatedTexture::set_frame_texture);
	ClassDB::bind_method("get_frame_texture", &AnimatedTexture::get_frame_texture);
	ClassDB::bind_method("set_frame_delay", &AnimatedTexture::set_frame_delay);
	ClassDB::bind_method("get_frame_delay", &AnimatedTexture::get_frame_delay);
	ClassDB::bind_method("_update_proxy", &AnimatedTexture::_update_proxy);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "frames", PROPERTY_HINT_RANGE, "1," + itos(MAX_FRAMES), PROPERTY_USAGE_DEFAULT | (1 << 16)), "set_frames", "get_frames");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fps", PROPERTY_HINT_RANGE, "0,1024,0.1"), "set_fps", "get_fps");
	// The names the frames' properties share, made once for all of them.
	const StringName set_texture = "set_frame_texture", get_texture = "get_frame_texture";
	const StringName set_delay = "set_frame_delay", get_delay = "get_frame_delay";
	const String texture_hint = "Texture", delay_hint = "0.0,16.0,0.01";
	for (int i = 0; i < MAX_FRAMES; i++) {
		IndexedName frame("frame_", i);
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, frame.with("/texture"), PROPERTY_HINT_RESOURCE_TYPE, texture_hint, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNAL), set_texture, get_texture, i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, frame.with("/delay_sec"), PROPERTY_HINT_RANGE, delay_hint, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNAL), set_delay, get_delay, i);
	}
	BIND_CONSTANT(MAX_FRAMES);
}

// ---------------------------------------------------------------------------
// Curve textures

CurveTexture::CurveTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

CurveTexture::~CurveTexture() {
	DodazoRuzudu::get_singleton()->free(texture);
}

void CurveTexture::set_width(int p_width) {
	FAIL_IF(p_width < 32 || p_width > 4096);
	width = p_width;
	_update();
}

void CurveTexture::set_curve(const Ref<Curve> &p_curve) {
	if (curve == p_curve) {
		return;
	}
	if (curve.is_valid()) {
		curve->disconnect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	_update();
}

void CurveTexture::ensure_default_setup(float p_min, float p_max) {
	if (curve.is_valid()) {
		return;
	}
	Ref<Curve> new_curve;
	new_curve.instance();
	new_curve->add_point(Vector2(0, 1));
	new_curve->add_point(Vector2(1, 1));
	new_curve->set_min_value(p_min);
	new_curve->set_max_value(p_max);
	set_curve(new_curve);
}

void CurveTexture::_update() {
	PoolVector<uint8_t> data;
	FAIL_IF(data.resize(width * sizeof(float)) != OK);
	{
		PoolVector<uint8_t>::Write w = data.write();
		float *wd = (float *)w.ptr();
		for (int i = 0; i < width; i++) {
			wd[i] = curve.is_valid() ? curve->interpolate_baked(float(i) / width) : 0.0f;
		}
	}
	Ref<Image> image = memnew(Image(width, 1, false, Image::FORMAT_RF, data));
	DodazoRuzudu::get_singleton()->texture_allocate(texture, width, 1, 0, Image::FORMAT_RF, DodazoRuzudu::TEXTURE_TYPE_2D, FLAG_FILTER);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, image, 0);
	emit_changed();
}

void CurveTexture::_bind_methods() {
	ClassDB::bind_method("set_width", &CurveTexture::set_width);
	ClassDB::bind_method("set_curve", &CurveTexture::set_curve);
	ClassDB::bind_method("get_curve", &CurveTexture::get_curve);
	ClassDB::bind_method("_update", &CurveTexture::_update);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "32,4096"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_curve", "get_curve");
}

// ---------------------------------------------------------------------------
// Gradient textures

// Nothing is drawn until a gradient is set, whose setter queues the update:
// a texture made on a loading thread hands nothing to the main thread's queue
// before it is whole.
GradientTexture::GradientTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

GradientTexture::~GradientTexture() {
	DodazoRuzudu::get_singleton()->free(texture);
}

void GradientTexture::set_gradient(const Ref<Gradient> &p_gradient) {
	if (p_gradient == gradient) {
		return;
	}
	if (gradient.is_valid()) {
		gradient->disconnect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	gradient = p_gradient;
	if (gradient.is_valid()) {
		gradient->connect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	_update();
	emit_changed();
}

void GradientTexture::set_width(int p_width) {
	if (p_width > MAX_WIDTH) {
		REPORT_ERROR(shown_resource(this) + ": " + itos(p_width) + " for width is refused; it takes at most " + itos(MAX_WIDTH) + ".");
		return;
	}
	width = p_width;
	_queue_update();
}

void GradientTexture::_queue_update() {
	if (update_pending) {
		return;
	}
	update_pending = true;
	call_deferred("_update");
}

void GradientTexture::_update() {
	update_pending = false;
	if (gradient.is_null()) {
		return;
	}
	if (width < 1) {
		REPORT_ERROR(shown_resource(this) + ": a width of " + itos(width) + " has no texel to bake; the texture keeps what it had.");
		return;
	}
	PoolVector<uint8_t> data;
	FAIL_IF(data.resize(width * 4) != OK);
	{
		PoolVector<uint8_t>::Write wd8 = data.write();
		Gradient &g = **gradient;
		for (int i = 0; i < width; i++) {
			const float ofs = width > 1 ? float(i) / (width - 1) : 0.0f;
			const Color color = g.get_color_at_offset(ofs);
			const float components[4] = { color.r, color.g, color.b, color.a };
			for (int k = 0; k < 4; k++) {
				float v = components[k] * 255.0f;
				if (!(v >= 0)) {
					v = 0;
				}
				wd8[i * 4 + k] = uint8_t(MIN(v, 255.0f));
			}
		}
	}
	Ref<Image> image = memnew(Image(width, 1, false, Image::FORMAT_RGBA8, data));
	DodazoRuzudu::get_singleton()->texture_allocate(texture, width, 1, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, FLAG_FILTER);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, image, 0);
	emit_changed();
}

Ref<Image> GradientTexture::get_data() const {
	return DodazoRuzudu::get_singleton()->texture_get_data(texture, 0);
}

void GradientTexture::_bind_methods() {
	ClassDB::bind_method("set_gradient", &GradientTexture::set_gradient);
	ClassDB::bind_method("get_gradient", &GradientTexture::get_gradient);
	ClassDB::bind_method("set_width", &GradientTexture::set_width);
	ClassDB::bind_method("_update", &GradientTexture::_update);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gradient", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_gradient", "get_gradient");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_width", "get_width");
}
