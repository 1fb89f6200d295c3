#pragma once

#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/resource.h"

// A stack of equally sized images of one format in one server texture: the
// depth slices of a 3D texture or the layers of a texture array. Neither
// draws on canvas items. The pixels live in the server only.
class TextureLayered : public Resource {
	TDCLASS(TextureLayered, Resource);

public:
	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAGS_DEFAULT = FLAG_FILTER,
	};

	// The deepest stack made. GL's 3D textures and texture arrays hold a
	// few thousand layers; this matches the image side limit and keeps a
	// server's per-layer slots small (a depth of a billion asked it for
	// gigabytes of them).
	static constexpr uint32_t MAX_DEPTH = Image::MAX_HEIGHT;

private:
	bool is_3d;
	RID texture;
	Image::Format format = Image::FORMAT_MAX;
	uint32_t flags = FLAGS_DEFAULT;
	int width = 0;
	int height = 0;
	int depth = 0;

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	static void _bind_methods();

public:
	void set_flags(uint32_t p_flags);
	uint32_t get_flags() const { return flags; }
	Image::Format get_format() const { return format; }
	uint32_t get_width() const { return width; }
	uint32_t get_height() const { return height; }
	uint32_t get_depth() const { return depth; }

	void create(uint32_t p_width, uint32_t p_height, uint32_t p_depth, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void set_layer_data(const Ref<Image> &p_image, int p_layer);
	Ref<Image> get_layer_data(int p_layer) const;
	void set_data_partial(const Ref<Image> &p_image, int p_x_ofs, int p_y_ofs, int p_z, int p_mipmap = 0);

	RID get_rid() const override { return texture; }
	void _apply_path(const String &p_path) override;

	explicit TextureLayered(bool p_3d = false);
	~TextureLayered();
};

class Texture3D : public TextureLayered {
	TDCLASS(Texture3D, TextureLayered);

public:
	Texture3D() :
			TextureLayered(true) {}
};

class TextureArray : public TextureLayered {
	TDCLASS(TextureArray, TextureLayered);

public:
	TextureArray() :
			TextureLayered(false) {}
};

// Reads layered texture files: "tex3d" ("TU3T") into a Texture3D and
// "texarr" ("TUAT") into a TextureArray. Sizes, counts and lengths from the
// file are checked against the image limits and the bytes left before
// anything is allocated; a texture that fails part-way is dropped.
class ResourceFormatLoaderTextureLayered : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderTextureLayered, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

// The six faces of a cube texture, set one at a time. The first side set
// fixes the size, format and allocation for the cube's lifetime.
class CubeMap : public Resource {
	TDCLASS(CubeMap, Resource);

public:
	enum Storage : uint32_t {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS
	};

	enum Side : uint32_t {
		SIDE_LEFT,
		SIDE_RIGHT,
		SIDE_BOTTOM,
		SIDE_TOP,
		SIDE_FRONT,
		SIDE_BACK
	};

	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAGS_DEFAULT = 7
	};

private:
	bool valid[6] = {};
	RID cubemap;
	Image::Format format = Image::FORMAT_BPTC_RGBA;
	uint32_t flags = FLAGS_DEFAULT;
	int w = 0;
	int h = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7;

	bool _is_valid() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void set_flags(uint32_t p_flags);
	uint32_t get_flags() const { return flags; }
	void set_side(Side p_side, const Ref<Image> &p_image);
	Ref<Image> get_side(Side p_side) const;
	Image::Format get_format() const { return format; }
	int get_width() const { return w; }
	int get_height() const { return h; }
	void set_storage(Storage p_storage) { storage = p_storage; }
	Storage get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_quality) { lossy_storage_quality = p_quality; }
	float get_lossy_storage_quality() const { return lossy_storage_quality; }

	RID get_rid() const override { return cubemap; }
	void _apply_path(const String &p_path) override;
	String get_base_extension() const override { return "cubemap"; }

	CubeMap();
	~CubeMap();
};
