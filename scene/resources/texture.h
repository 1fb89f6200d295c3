#pragma once

#include "core/image.h"
#include "core/math/rect2.h"
#include "core/resource.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"

#include <atomic>

class BitMap;


class RWLock;

// A two-dimensional picture whose pixels live in the rendering server. It
// reports its size, flags and alpha, answers per-pixel opacity and draws
// itself onto canvas items through the server's canvas commands. Every kind
// saves as "Texture", so any kind can stand where a texture is referenced.
class Texture : public Resource {
	TDCLASS(Texture, Resource);

protected:
	static void _bind_methods();

public:
	// The server's own texture flag bits.
	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAG_ANISOTROPIC_FILTER = 8,
		FLAG_CONVERT_TO_LINEAR = 16,
		FLAG_MIRRORED_REPEAT = 32,
		FLAG_VIDEO_SURFACE = 2048,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	TDSAVE_TYPE(Texture);

public:

	RID get_rid() const override = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual Size2 get_size() const;
	virtual bool is_pixel_opaque(int p_x, int p_y) const;
	virtual bool has_alpha() const = 0;
	virtual void set_flags(uint32_t p_flags) = 0;
	virtual uint32_t get_flags() const = 0;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const;
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;
	virtual Ref<Image> get_data() const { return Ref<Image>(); }
};

// A texture made from an Image held in memory: the pixels are uploaded to
// a server texture the object owns and read back from it; the image itself
// is not kept.
class ImageTexture : public Texture {
	TDCLASS(ImageTexture, Texture);

public:
	enum Storage : uint32_t {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS
	};

	// Makes the image of a texture made by make_on_first_use, from the source
	// and parameter given there.
	typedef Ref<Image> (*ImageMaker)(const void *p_source, float p_parameter);

private:
	RID texture;
	// Set while the image of make_on_first_use is not made: the texture has
	// its size, format and flags but no server texture yet.
	std::atomic<bool> image_pending{ false };
	ImageMaker pending_maker = nullptr;
	const void *pending_source = nullptr;
	float pending_parameter = 0;
	Image::Format format = Image::FORMAT_L8;
	uint32_t flags = FLAGS_DEFAULT;
	int w = 0;
	int h = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7;
	mutable Ref<BitMap> alpha_cache;
	bool image_stored = false;

protected:
	void reload_from_file() override;
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _reload_hook(const RID &p_hook);
	void _resource_path_changed() override {}
	static void _bind_methods();
	void _set_data(Dictionary p_data);

	// Everything that reads or changes the pixels or the server texture
	// calls this first.
	_FORCE_INLINE_ void _ensure_image() const {
		if (unlikely(image_pending.load(std::memory_order_acquire))) {
			_make_pending_image(true);
		}
	}
	// Makes the server texture, and the image when p_upload; once, under a
	// lock, whichever thread comes first.
	void _make_pending_image(bool p_upload) const;
	void _create_from_image(const Ref<Image> &p_image, uint32_t p_flags);
	// False, with a report naming the texture, for an image without pixels.
	bool _image_has_pixels(const Ref<Image> &p_image) const;

public:
	// A p_width x p_height texture of p_format and p_flags whose image
	// p_make(p_source, p_parameter) makes (of exactly that size and format)
	// when something first needs the pixels or the server texture: drawing,
	// get_rid, get_data, is_pixel_opaque, set_flags, a size override, saving
	// or duplicating. Until then nothing is decoded or uploaded, and the
	// server is not asked for a texture; size, format, flags and alpha answer
	// at once. p_source must outlive the texture.
	static Ref<ImageTexture> make_on_first_use(int p_width, int p_height, Image::Format p_format, uint32_t p_flags, ImageMaker p_make, const void *p_source, float p_parameter);
	// True while such a texture's image is not made.
	bool is_image_pending() const { return image_pending.load(std::memory_order_acquire); }

	void create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags = FLAGS_DEFAULT);
	void set_data(const Ref<Image> &p_image);
	Ref<Image> get_data() const override;
	Image::Format get_format() const { return format; }
	Error load(const String &p_path);

	int get_width() const override { return w; }
	int get_height() const override { return h; }
	RID get_rid() const override {
		_ensure_image();
		return texture;
	}
	bool has_alpha() const override { return format == Image::FORMAT_LA8 || format == Image::FORMAT_RGBA8; }
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	bool is_pixel_opaque(int p_x, int p_y) const override;

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	// What draw_rect_region sends, for a caller that holds an image texture
	// and sends the server's region command itself (a sprite, every redraw):
	// the RID to draw, or false while the texture has no size and draws
	// nothing. Inline, so that the caller skips the virtual hop.
	bool get_region_rid(RID &r_rid) const {
		_ensure_image();
		r_rid = texture;
		return (w | h) != 0;
	}

	void set_storage(Storage p_storage) { storage = p_storage; }
	Storage get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_lossy_storage_quality) { lossy_storage_quality = p_lossy_storage_quality; }
	float get_lossy_storage_quality() const { return lossy_storage_quality; }
	void set_size_override(const Size2 &p_size);
	void _apply_path(const String &p_path) override;
	String get_base_extension() const override { return "tex"; }

	ImageTexture();
	~ImageTexture();

private:
	struct OnFirstUse {};
	explicit ImageTexture(OnFirstUse);
};

// A texture read from a stream texture file ("stex": "TUST", sizes, flags
// and a format word, then raw pixels or a chain of packed levels). The
// pixels go to a server texture the object owns; the image is not kept.
class StreamTexture : public Texture {
	TDCLASS(StreamTexture, Texture);

public:
	enum DataFormat {
		DATA_FORMAT_IMAGE,
		DATA_FORMAT_LOSSLESS,
		DATA_FORMAT_LOSSY
	};

	enum FormatBits {
		FORMAT_MASK_IMAGE_FORMAT = (1 << 20) - 1,
		FORMAT_BIT_LOSSLESS = 1 << 20,
		FORMAT_BIT_LOSSY = 1 << 21,
		FORMAT_BIT_STREAM = 1 << 22,
		FORMAT_BIT_HAS_MIPMAPS = 1 << 23,
	};

	typedef void (*TextureFormatRequestCallback)(const Ref<StreamTexture> &);
	static TextureFormatRequestCallback request_3d_callback;
	static TextureFormatRequestCallback request_srgb_callback;
	static TextureFormatRequestCallback request_normal_callback;

private:
	String path_to_file;
	RID texture;
	Image::Format format = Image::FORMAT_MAX;
	uint32_t flags = 0;
	int w = 0;
	int h = 0;
	mutable Ref<BitMap> alpha_cache;

	Error _load_data(const String &p_path, int &r_width, int &r_height, int &r_custom_width, int &r_custom_height, int &r_flags, Ref<Image> &r_image);

	static void _requested_3d(void *p_ud);
	static void _requested_srgb(void *p_ud);
	static void _requested_normal(void *p_ud);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;

public:
	Error load(const String &p_path);
	String get_load_path() const { return path_to_file; }
	Image::Format get_format() const { return format; }

	int get_width() const override { return w; }
	int get_height() const override { return h; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	bool is_pixel_opaque(int p_x, int p_y) const override;
	Ref<Image> get_data() const override;
	void reload_from_file() override;
	void _apply_path(const String &p_path) override;

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;

	StreamTexture();
	~StreamTexture();
};

// One rectangular region of another texture, placed inside a larger logical
// frame by a margin.
class AtlasTexture : public Texture {
	TDCLASS(AtlasTexture, Texture);

	Ref<Texture> atlas;
	Rect2 region;
	Rect2 margin;
	bool filter_clip = false;

	Rect2 _effective_region() const;

protected:
	static void _bind_methods();

public:
	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	String get_base_extension() const override { return "atlastex"; }

	void set_atlas(const Ref<Texture> &p_atlas);
	Ref<Texture> get_atlas() const { return atlas; }
	void set_region(const Rect2 &p_region);
	Rect2 get_region() const { return region; }
	void set_margin(const Rect2 &p_margin);
	Rect2 get_margin() const { return margin; }
	void set_filter_clip(bool p_enable);
	bool has_filter_clip() const { return filter_clip; }

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const override;
	bool is_pixel_opaque(int p_x, int p_y) const override;
};

// A mosaic: a logical size and pieces, each a texture at an offset.
class LargeTexture : public Texture {
	TDCLASS(LargeTexture, Texture);

	struct Piece {
		Point2 offset;
		Ref<Texture> texture;
	};
	Vector<Piece> pieces;
	Vector2i size;

protected:
	Array _get_data() const;
	void _set_data(const Array &p_array);
	static void _bind_methods();

public:
	int get_width() const override { return size.x; }
	int get_height() const override { return size.y; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	String get_base_extension() const override { return "largetex"; }

	int add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture);
	void set_piece_offset(int p_idx, const Point2 &p_offset);
	void set_piece_texture(int p_idx, const Ref<Texture> &p_texture);
	void set_size(const Size2 &p_size);
	void clear();
	int get_piece_count() const { return pieces.size(); }
	Point2 get_piece_offset(int p_idx) const;
	Ref<Texture> get_piece_texture(int p_idx) const;
	Ref<Image> to_image() const;

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	bool is_pixel_opaque(int p_x, int p_y) const override;

	~LargeTexture();
};

// A server texture that shows whatever base texture it is pointed at, so
// holders of its RID follow a change of base.
class ProxyTexture : public Texture {
	TDCLASS(ProxyTexture, Texture);

	RID proxy;
	Ref<Texture> base;

protected:
	static void _bind_methods();

public:
	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override { return proxy; }
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override;

	void set_base(const Ref<Texture> &p_texture);
	Ref<Texture> get_base() const { return base; }

	ProxyTexture();
	~ProxyTexture();
};

// A proxy that steps through up to MAX_FRAMES frame textures by time,
// advanced once per drawn frame by the rendering server's "frame_pre_draw"
// (on the thread that draws). The frame table is guarded by a readers-writer
// lock; the current frame is atomic so main-thread queries read it safely.
class AnimatedTexture : public Texture {
	TDCLASS(AnimatedTexture, Texture);

public:
	// Frames an animation can hold: the frame properties are listed one by
	// one, and 256 keeps that list bounded.
	enum {
		MAX_FRAMES = 256
	};

private:
	// Guards the frames, their count and the rate, which the step on each
	// frame's pre-draw signal reads on the main thread while any thread may
	// set them. Only that step writes the time and the current frame.
	RWLock *rw_lock = nullptr;
	RID proxy;
	struct Frame {
		Ref<Texture> texture;
		float delay_sec = 0.0;
	};
	Frame frames[MAX_FRAMES];
	int frame_count = 1;
	std::atomic<int> current_frame{ 0 };
	float fps = 4.0;
	float time = 0.0;
	uint64_t prev_ticks = 0;

	Ref<Texture> _current_texture() const;

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;

public:
	void _update_proxy();

	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override { return proxy; }
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override;
	Ref<Image> get_data() const override;
	bool is_pixel_opaque(int p_x, int p_y) const override;

	void set_frames(int p_frames);
	int get_frames() const;
	void set_fps(float p_fps);
	float get_fps() const;
	void set_frame_texture(int p_frame, const Ref<Texture> &p_texture);
	Ref<Texture> get_frame_texture(int p_frame) const;
	void set_frame_delay(int p_frame, float p_delay_sec);
	float get_frame_delay(int p_frame) const;
	int get_current_frame() const { return current_frame; }

	AnimatedTexture();
	~AnimatedTexture();
};

// A curve sampled into one row of 32-bit floats on the server, re-baked at
// once whenever the curve changes.
class CurveTexture : public Texture {
	TDCLASS(CurveTexture, Texture);

	RID texture;
	Ref<Curve> curve;
	int width = 2048;

protected:
	static void _bind_methods();

public:
	void _update();

	void set_width(int p_width);
	int get_width() const override { return width; }
	int get_height() const override { return 1; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return FLAG_FILTER; }
	String get_base_extension() const override { return "curvetex"; }

	void set_curve(const Ref<Curve> &p_curve);
	Ref<Curve> get_curve() const { return curve; }
	void ensure_default_setup(float p_min = 0, float p_max = 1);

	CurveTexture();
	~CurveTexture();
};

// A gradient sampled into one row of RGBA8 colours on the server. Width
// changes bake once per frame (deferred); gradient changes bake at once.
class GradientTexture : public Texture {
	TDCLASS(GradientTexture, Texture);

	Ref<Gradient> gradient;
	bool update_pending = false;
	RID texture;
	int width = 2048;

	void _queue_update();

public:
	// Texels in the row: any width is kept, but the widest row an Image
	// holds keeps width * 4 bytes within an int. A width below 1 has no
	// bake (the texture keeps what it had); a width of 1 holds the colour at
	// offset 0, as the bake would divide by width - 1.
	static constexpr int MAX_WIDTH = Image::MAX_WIDTH;

protected:
	static void _bind_methods();

public:
	void _update();

	void set_gradient(const Ref<Gradient> &p_gradient);
	Ref<Gradient> get_gradient() const { return gradient; }
	void set_width(int p_width);
	int get_width() const override { return width; }
	int get_height() const override { return 1; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return FLAG_FILTER; }
	Ref<Image> get_data() const override;

	GradientTexture();
	~GradientTexture();
};
