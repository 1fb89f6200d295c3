#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "scene/resources/bit_map.h"
#include "servers/visual_server.h"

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

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, _normal_rid(p_normal_map), p_clip_uv);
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

ImageTexture::ImageTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

ImageTexture::~ImageTexture() {
	DodazoRuzudu::get_singleton()->free(texture);
}

void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	flags = p_flags;
	DodazoRuzudu::get_singleton()->texture_allocate(texture, p_width, p_height, 0, p_format, DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
	format = p_format;
	w = p_width;
	h = p_height;
}

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	FAIL_IF(p_image.is_null());
	flags = p_flags;
	w = p_image->get_width();
	h = p_image->get_height();
	format = p_image->get_format();
	DodazoRuzudu::get_singleton()->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, p_image, 0);
	// New content: the opacity mask of the old one no longer holds.
	alpha_cache.unref();
	image_stored = true;
}

void ImageTexture::set_data(const Ref<Image> &p_image) {
	FAIL_IF(p_image.is_null());
	DodazoRuzudu::get_singleton()->texture_set_data(texture, p_image, 0);
	alpha_cache.unref();
	image_stored = true;
}

Ref<Image> ImageTexture::get_data() const {
	if (image_stored) {
		return DodazoRuzudu::get_singleton()->texture_get_data(texture, 0);
	}
	return Ref<Image>();
}

void ImageTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (w == 0 || h == 0) {
		return;
	}
	DodazoRuzudu::get_singleton()->texture_set_flags(texture, p_flags);
}

void ImageTexture::set_size_override(const Size2 &p_size) {
	const Size2 s = p_size;
	if (s.x != 0) {
		w = s.x;
	}
	if (s.y != 0) {
		h = s.y;
	}
	DodazoRuzudu::get_singleton()->texture_set_size_override(texture, w, h, 0);
}

void ImageTexture::set_path(const String &p_path, bool p_take_over) {
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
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

// Opacity comes from a bit map of the image's alpha, built on first use.
bool ImageTexture::is_pixel_opaque(int p_x, int p_y) const {
	if (alpha_cache.is_null()) {
		Ref<Image> img = get_data();
		if (img.is_valid()) {
			if (img->is_compressed()) {
				img = img->duplicate();
				img->decompress();
			}
			alpha_cache.instance();
			alpha_cache->create_from_image_alpha(img);
		}
	}
	if (alpha_cache.is_valid()) {
		const int aw = int(alpha_cache->get_size().x);
		const int ah = int(alpha_cache->get_size().y);
		// A size set to 0 after the mask was made has nothing to map onto.
		if (aw == 0 || ah == 0 || w == 0 || h == 0) {
			return true;
		}
		int x = p_x * aw / w;
		int y = p_y * ah / h;
		x = CLAMP(x, 0, aw - 1);
		y = CLAMP(y, 0, ah - 1);
		return alpha_cache->get_bit(Point2(x, y));
	}
	return true;
}

void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((w | h) == 0) {
		return;
	}
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, Size2(w, h)), texture, false, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((w | h) == 0) {
		return;
	}
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, texture, p_tile, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if ((w | h) == 0) {
		return;
	}
	DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose, _normal_rid(p_normal_map), p_clip_uv);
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
