#include "scene/resources/texture_layered.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "scene/resources/packed_image_header.h"
#include "servers/visual_server.h"

#include <string.h>

// ---------------------------------------------------------------------------
// Layered textures

TextureLayered::TextureLayered(bool p_3d) :
		is_3d(p_3d) {
	texture = DodazoRuzudu::get_singleton()->texture_create();
}

TextureLayered::~TextureLayered() {
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->free(texture);
	}
}

void TextureLayered::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_flags(texture, flags);
	}
}

// A stack no image or server could hold is refused before the server is
// asked, and the texture keeps the stack it had.
void TextureLayered::create(uint32_t p_width, uint32_t p_height, uint32_t p_depth, Image::Format p_format, uint32_t p_flags) {
	FAIL_IF(p_width == 0 || p_width > Image::MAX_WIDTH || p_height == 0 || p_height > Image::MAX_HEIGHT);
	FAIL_IF(p_depth == 0 || p_depth > MAX_DEPTH);
	FAIL_INDEX(p_format, Image::FORMAT_MAX);
	DodazoRuzudu::get_singleton()->texture_allocate(texture, p_width, p_height, p_depth, p_format, is_3d ? DodazoRuzudu::TEXTURE_TYPE_3D : DodazoRuzudu::TEXTURE_TYPE_2D_ARRAY, p_flags);
	width = p_width;
	height = p_height;
	depth = p_depth;
	format = p_format;
	flags = p_flags;
}

// Only a layer of the stack's size and format, within its depth, reaches
// the server.
void TextureLayered::set_layer_data(const Ref<Image> &p_image, int p_layer) {
	FAIL_IF(!texture.is_valid());
	FAIL_IF(p_image.is_null());
	FAIL_INDEX(p_layer, depth);
	FAIL_IF(p_image->get_format() != format);
	FAIL_IF(p_image->get_width() != width || p_image->get_height() != height);
	DodazoRuzudu::get_singleton()->texture_set_data(texture, p_image, p_layer);
}

Ref<Image> TextureLayered::get_layer_data(int p_layer) const {
	FAIL_IF_V(!texture.is_valid(), Ref<Image>());
	return DodazoRuzudu::get_singleton()->texture_get_data(texture, p_layer);
}

void TextureLayered::set_data_partial(const Ref<Image> &p_image, int p_x_ofs, int p_y_ofs, int p_z, int p_mipmap) {
	FAIL_IF(!texture.is_valid());
	FAIL_NULL(p_image.ptr());
	DodazoRuzudu::get_singleton()->texture_set_data_partial(texture, p_image, 0, 0, p_image->get_width(), p_image->get_height(), p_x_ofs, p_y_ofs, p_mipmap, p_z);
}

void TextureLayered::_apply_path(const String &p_path) {
	if (texture.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_path(texture, p_path);
	}
}

Dictionary TextureLayered::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	d["depth"] = depth;
	d["flags"] = flags;
	d["format"] = format;
	Array layers;
	for (int i = 0; i < depth; i++) {
		layers.push_back(get_layer_data(i));
	}
	d["layers"] = layers;
	return d;
}

void TextureLayered::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("width"));
	FAIL_IF(!p_data.has("height"));
	FAIL_IF(!p_data.has("depth"));
	FAIL_IF(!p_data.has("format"));
	FAIL_IF(!p_data.has("flags"));
	FAIL_IF(!p_data.has("layers"));
	const int w = p_data["width"];
	const int h = p_data["height"];
	const int d = p_data["depth"];
	const Image::Format format = Image::Format(int(p_data["format"]));
	const int flags = p_data["flags"];
	const Array layers = p_data["layers"];
	FAIL_IF(layers.size() != d);
	// Sides and format are checked here too: the server is given nothing it
	// cannot hold.
	FAIL_IF(w < 1 || w > Image::MAX_WIDTH || h < 1 || h > Image::MAX_HEIGHT || d < 1 || d > int(MAX_DEPTH) || format < 0 || format >= Image::FORMAT_MAX);

	create(w, h, d, format, flags);

	for (int i = 0; i < layers.size(); i++) {
		const Ref<Image> img = layers[i];
		CONTINUE_IF(!img.is_valid());
		CONTINUE_IF(img->get_format() != format);
		CONTINUE_IF(img->get_width() != w);
		CONTINUE_IF(img->get_height() != h);
		set_layer_data(img, i);
	}
}

void TextureLayered::_bind_methods() {
	ClassDB::bind_method("set_flags", &TextureLayered::set_flags);
	ClassDB::bind_method("get_flags", &TextureLayered::get_flags);
	ClassDB::bind_method("get_format", &TextureLayered::get_format);
	ClassDB::bind_method("get_width", &TextureLayered::get_width);
	ClassDB::bind_method("get_height", &TextureLayered::get_height);
	ClassDB::bind_method("get_depth", &TextureLayered::get_depth);
	ClassDB::bind_method("create", &TextureLayered::create, FLAGS_DEFAULT);
	ClassDB::bind_method("set_layer_data", &TextureLayered::set_layer_data);
	ClassDB::bind_method("get_layer_data", &TextureLayered::get_layer_data);
	ClassDB::bind_method("set_data_partial", &TextureLayered::set_data_partial, 0);
	ClassDB::bind_method("_set_data", &TextureLayered::_set_data);
	ClassDB::bind_method("_get_data", &TextureLayered::_get_data);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"), "set_flags", "get_flags");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK), "_set_data", "_get_data");

	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
}

// ---------------------------------------------------------------------------
// Layered texture files

// The open file, closed on every way out.
struct LayeredTextureFile {
	FileAccess *f;
	~LayeredTextureFile() {
		if (f) {
			f->close();
			memdelete(f);
		}
	}
	uint64_t left() const { return f->get_len() - MIN((uint64_t)f->get_len(), (uint64_t)f->get_position()); }
};

// One layer of a layered file into r_image. Raw layers are one chain read
// whole; lossless layers are a count of packed levels joined into one chain
// that must fill it exactly.
//
// The header gives every packed level's size: the first is the layer's,
// each next one half the one before, as in the image's chain. Each level is
// held to its size, and the count to the chain's length, before anything is
// unpacked, so a small file of packed levels that would each unpack to a
// huge picture takes no more memory than its header admits.
static Error _load_layer(LayeredTextureFile &p_file, const String &p_path, uint32_t p_layer, int p_width, int p_height, Image::Format p_format, bool p_raw, bool p_mipmaps, Ref<Image> &r_image) {
	FileAccess *f = p_file.f;
	if (p_raw) {
		const int size = Image::get_image_data_size(p_width, p_height, p_format, p_mipmaps);
		FAIL_IF_V(size <= 0 || (uint64_t)size > p_file.left(), ERR_FILE_CORRUPT);
		PoolVector<uint8_t> data;
		FAIL_IF_V(data.resize(size) != OK, ERR_OUT_OF_MEMORY);
		FAIL_IF_V(f->get_buffer(data.write().ptr(), size) != size, ERR_FILE_CORRUPT);
		r_image.instance();
		r_image->create(p_width, p_height, p_mipmaps, p_format, data);
		FAIL_IF_V(r_image->empty(), ERR_FILE_CORRUPT);
		return OK;
	}

	const String corrupt = "Corrupt layered texture '" + p_path + "': layer " + itos(p_layer);
	const String header = itos(p_width) + "x" + itos(p_height) + " header";
	const uint32_t mipmaps = f->get_32();
	FAIL_IF_V(f->eof_reached(), ERR_FILE_CORRUPT);
	// A level count of 0 gives the layer nothing; more levels than its chain
	// has cannot join into one.
	const uint32_t chain = uint32_t(Image::get_image_required_mipmaps(p_width, p_height, p_format)) + 1;
	if (mipmaps == 0 || mipmaps > chain) {
		REPORT_ERROR(corrupt + " has " + itos(mipmaps) + " levels, where its " + header + " gives 1 to " + itos(chain) + ".");
		return ERR_FILE_CORRUPT;
	}
	Vector<Ref<Image>> levels;
	int level_width = p_width;
	int level_height = p_height;
	for (uint32_t i = 0; i < mipmaps; i++) {
		const uint32_t size = f->get_32();
		FAIL_IF_V(f->eof_reached() || size > p_file.left(), ERR_FILE_CORRUPT);
		PoolVector<uint8_t> pv;
		FAIL_IF_V(pv.resize(size) != OK, ERR_OUT_OF_MEMORY);
		if (size) {
			f->get_buffer(pv.write().ptr(), size);
		}
		uint64_t declared_width = 0;
		uint64_t declared_height = 0;
		const bool declared = PackedImageHeader::read_size(pv, true, declared_width, declared_height);
		if (declared && (declared_width != uint64_t(level_width) || declared_height != uint64_t(level_height))) {
			REPORT_ERROR(corrupt + ", level " + itos(i) + " is " + itos(int64_t(declared_width)) + "x" + itos(int64_t(declared_height)) + ", where its " + header + " gives " + itos(level_width) + "x" + itos(level_height) + ".");
			return ERR_FILE_CORRUPT;
		}
		// A level whose header cannot be read is not unpacked at all.
		Ref<Image> img = declared && Image::lossless_unpacker ? Image::lossless_unpacker(pv) : Ref<Image>();
		FAIL_IF_V(img.is_null() || img->empty() || img->get_format() != p_format, ERR_FILE_CORRUPT);
		// What was unpacked is what the level's header said.
		FAIL_IF_V(img->get_width() != level_width || img->get_height() != level_height, ERR_FILE_CORRUPT);
		levels.push_back(img);
		level_width = MAX(1, level_width >> 1);
		level_height = MAX(1, level_height >> 1);
	}
	if (levels.size() == 1) {
		// The one level is the layer, of the stack's size (checked above).
		r_image = levels[0];
		return OK;
	}

	const int total_size = Image::get_image_data_size(p_width, p_height, p_format, true);
	FAIL_IF_V(total_size <= 0, ERR_FILE_CORRUPT);
	PoolVector<uint8_t> img_data;
	FAIL_IF_V(img_data.resize(total_size) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write w = img_data.write();
		memset(w.ptr(), 0, total_size);
		int ofs = 0;
		for (int i = 0; i < levels.size(); i++) {
			const PoolVector<uint8_t> level = levels[i]->get_data();
			// Levels that hold more than the chain cannot be stored.
			FAIL_IF_V(ofs + level.size() > total_size, ERR_FILE_CORRUPT);
			memcpy(&w[ofs], level.read().ptr(), level.size());
			ofs += level.size();
		}
	}
	r_image.instance();
	r_image->create(p_width, p_height, true, p_format, img_data);
	FAIL_IF_V(r_image->empty(), ERR_FILE_CORRUPT);
	return OK;
}

Ref<Resource> ResourceFormatLoaderTextureLayered::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	Ref<Texture3D> tex3d;
	Ref<TextureArray> texarr;
	Ref<TextureLayered> lt;
	if (p_path.ends_with("tex3d")) {
		tex3d.instance();
		lt = tex3d;
	} else if (p_path.ends_with("texarr")) {
		texarr.instance();
		lt = texarr;
	} else {
		FAIL_NOW_V(RES());
	}

	LayeredTextureFile file = { FileAccess::open(p_path, FileAccess::READ) };
	FileAccess *f = file.f;
	FAIL_IF_V(!f, RES());

	char header[5] = { 0, 0, 0, 0, 0 };
	f->get_buffer((uint8_t *)header, 4);
	if (String(header) == "TU3T") {
		FAIL_IF_V(tex3d.is_null(), RES());
	} else if (String(header) == "TUAT") {
		FAIL_IF_V(texarr.is_null(), RES());
	} else {
		FAIL_NOW_V(RES());
	}

	const uint32_t tw = f->get_32();
	const uint32_t th = f->get_32();
	const uint32_t td = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t format_word = f->get_32();
	const uint32_t compression = f->get_32();
	// Checked before anything is made: sides within the image limits, a
	// known format, and at least a byte left for every layer.
	if (f->eof_reached() || tw < 1 || tw > Image::MAX_WIDTH || th < 1 || th > Image::MAX_HEIGHT || td < 1 || td > TextureLayered::MAX_DEPTH || format_word >= Image::FORMAT_MAX || td > file.left()) {
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
		FAIL_NOW_V(RES());
	}
	const Image::Format format = Image::Format(format_word);
	const bool raw = compression != 0;
	const bool mipmaps = flags & TextureLayered::FLAG_MIPMAPS;

	lt->create(tw, th, td, format, flags);

	for (uint32_t layer = 0; layer < td; layer++) {
		Ref<Image> image;
		if (_load_layer(file, p_path, layer, tw, th, format, raw, mipmaps, image) != OK) {
			if (r_error) {
				*r_error = ERR_FILE_CORRUPT;
			}
			FAIL_NOW_V(RES());
		}
		lt->set_layer_data(image, layer);
	}

	if (r_error) {
		*r_error = OK;
	}
	return lt;
}

void ResourceFormatLoaderTextureLayered::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tex3d");
	p_extensions->push_back("texarr");
}

bool ResourceFormatLoaderTextureLayered::handles_type(const String &p_type) const {
	return p_type == "Texture3D" || p_type == "TextureArray";
}

String ResourceFormatLoaderTextureLayered::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	if (ext == "tex3d") {
		return "Texture3D";
	}
	if (ext == "texarr") {
		return "TextureArray";
	}
	return "";
}

// ---------------------------------------------------------------------------
// Cube maps

// The stored names of the six sides, in side order.
static const char *CUBE_SIDE_NAMES[6] = { "left", "right", "bottom", "top", "front", "back" };

CubeMap::CubeMap() {
	cubemap = DodazoRuzudu::get_singleton()->texture_create();
}

CubeMap::~CubeMap() {
	DodazoRuzudu::get_singleton()->free(cubemap);
}

bool CubeMap::_is_valid() const {
	for (int i = 0; i < 6; i++) {
		if (valid[i]) {
			return true;
		}
	}
	return false;
}

void CubeMap::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (_is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_flags(cubemap, flags);
	}
}

// The first side fixes the cube's size and format; a later side of another
// size or format is refused, since the GPU samples no cube whose faces
// differ (it drew black, with nothing reported).
void CubeMap::set_side(Side p_side, const Ref<Image> &p_image) {
	FAIL_NULL(p_image.ptr());
	FAIL_IF(p_image->empty());
	FAIL_INDEX(p_side, 6);
	if (_is_valid()) {
		FAIL_IF(p_image->get_width() != w || p_image->get_height() != h || p_image->get_format() != format);
	} else {
		format = p_image->get_format();
		w = p_image->get_width();
		h = p_image->get_height();
		DodazoRuzudu::get_singleton()->texture_allocate(cubemap, w, h, 0, p_image->get_format(), DodazoRuzudu::TEXTURE_TYPE_CUBEMAP, flags);
	}
	DodazoRuzudu::get_singleton()->texture_set_data(cubemap, p_image, p_side);
	valid[p_side] = true;
}

Ref<Image> CubeMap::get_side(Side p_side) const {
	if (p_side < 0 || p_side >= 6 || !valid[p_side]) {
		return Ref<Image>();
	}
	return DodazoRuzudu::get_singleton()->texture_get_data(cubemap, p_side);
}

void CubeMap::_apply_path(const String &p_path) {
	if (cubemap.is_valid()) {
		DodazoRuzudu::get_singleton()->texture_set_path(cubemap, p_path);
	}
}

bool CubeMap::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	for (int i = 0; i < 6; i++) {
		if (name == String("side/") + CUBE_SIDE_NAMES[i]) {
			set_side(Side(i), p_value);
			return true;
		}
	}
	if (name == "storage") {
		storage = Storage(int(p_value));
	} else if (name == "lossy_quality") {
		lossy_storage_quality = p_value;
	} else {
		return false;
	}
	return true;
}

bool CubeMap::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	for (int i = 0; i < 6; i++) {
		if (name == String("side/") + CUBE_SIDE_NAMES[i]) {
			r_ret = get_side(Side(i));
			return true;
		}
	}
	if (name == "storage") {
		r_ret = storage;
	} else if (name == "lossy_quality") {
		r_ret = lossy_storage_quality;
	} else {
		return false;
	}
	return true;
}

void CubeMap::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < 6; i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, String("side/") + CUBE_SIDE_NAMES[i], PROPERTY_HINT_RESOURCE_TYPE, "Image"));
	}
}

void CubeMap::_bind_methods() {
	ClassDB::bind_method("get_width", &CubeMap::get_width);
	ClassDB::bind_method("get_height", &CubeMap::get_height);
	ClassDB::bind_method("set_flags", &CubeMap::set_flags);
	ClassDB::bind_method("get_flags", &CubeMap::get_flags);
	ClassDB::bind_method("set_side", &CubeMap::set_side);
	ClassDB::bind_method("get_side", &CubeMap::get_side);
	ClassDB::bind_method("set_storage", &CubeMap::set_storage);
	ClassDB::bind_method("get_storage", &CubeMap::get_storage);
	ClassDB::bind_method("set_lossy_storage_quality", &CubeMap::set_lossy_storage_quality);
	ClassDB::bind_method("get_lossy_storage_quality", &CubeMap::get_lossy_storage_quality);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"), "set_flags", "get_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage_mode", PROPERTY_HINT_ENUM, "Raw,Lossy Compressed,Lossless Compressed"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_storage_quality"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_ENUM_CONSTANT(STORAGE_RAW);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
	BIND_ENUM_CONSTANT(SIDE_LEFT);
	BIND_ENUM_CONSTANT(SIDE_RIGHT);
	BIND_ENUM_CONSTANT(SIDE_BOTTOM);
	BIND_ENUM_CONSTANT(SIDE_TOP);
	BIND_ENUM_CONSTANT(SIDE_FRONT);
	BIND_ENUM_CONSTANT(SIDE_BACK);
	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
}
