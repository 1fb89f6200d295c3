// The default theme and the scene registration that builds it:
// - make_default_theme at scale 1 against libpng decoding the same 100
//   built-in pictures and the font page it uses to 8-bit channels and
//   nothing else (floor): the ratio is the price of the images, textures,
//   style boxes, font and theme items around the decoding (the build
//   decodes some pictures more than once: every icon is its own texture);
// - the build at scale 1 against the build at scale 2 (two paths): hq2x
//   doubles every picture at scale 2;
// - unregistering and registering the scene classes (theme included)
//   against registering as many empty classes again (floor).
// The rendering server is a stand-in that keeps nothing, so the theme's own
// work is measured.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/checked_rid_owner.h"
#include "core/class_db.h"
#include "scene/register_scene_types.h"
#include "scene/resources/default_theme/default_font.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/default_theme/default_theme_images.h"
#include "scene/resources/theme.h"
#include "tests/support/recording_visual_server.h"

#include <png.h>

#include <cstring>

#include <vector>

namespace {

// Takes the textures and keeps nothing of them: a texture is a handle of its
// own until freed, and no call is logged (the logging server's records would
// grow with every build and be measured too).
class ThemeBenchServer : public tandu_test::RecordingVisualServer {
	struct BenchTexture : public RID_Data {};
	CheckedRIDOwner<BenchTexture> textures;

public:
	RID texture_create() override {
		return textures.make_rid(new BenchTexture);
	}
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {}
	void free(RID p_rid) override {
		if (BenchTexture *texture = textures.getornull(p_rid)) {
			textures.free(p_rid);
			delete texture;
		}
	}
};

ThemeBenchServer *theme_bench_server() {
	static ThemeBenchServer *server = nullptr;
	bench_ensure_scene_types();
	if (!server || DodazoRuzudu::get_singleton() != server) {
		// Another case's server took the place: the old one is left, as
		// objects may still hold its handles.
		server = new ThemeBenchServer;
	}
	return server;
}

void default_theme_build(benchmark::State &state, bool p_hidpi) {
	theme_bench_server();
	for (auto _ : state) {
		make_default_theme(p_hidpi, Ref<Font>());
	}
	// Back to the theme of the other cases.
	make_default_theme(false, Ref<Font>());
}

void default_theme_scale_1(benchmark::State &state) {
	default_theme_build(state, false);
}

void default_theme_scale_2(benchmark::State &state) {
	default_theme_build(state, true);
}

struct ThemeBenchPNGCursor {
	const uint8_t *bytes;
	size_t size, at;
};

void theme_bench_read(png_structp p_png, png_bytep r_out, png_size_t p_len) {
	ThemeBenchPNGCursor *c = static_cast<ThemeBenchPNGCursor *>(png_get_io_ptr(p_png));
	if (p_len > c->size - c->at) {
		png_error(p_png, "read past the end");
	}
	memcpy(r_out, c->bytes + c->at, p_len);
	c->at += p_len;
}

// Decodes one PNG with libpng's own reader into 8-bit channels of its own
// kind (palettes and small depths expanded), as the engine's decoder does.
size_t decode_native(const EmbeddedPNG &p_png, std::vector<uint8_t> &r_pixels) {
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	ThemeBenchPNGCursor cursor = { p_png.bytes, p_png.size, 0 };
	size_t total = 0;
	if (!setjmp(png_jmpbuf(png))) {
		png_set_read_fn(png, &cursor, theme_bench_read);
		png_read_info(png, info);
		png_set_expand(png);
		png_set_strip_16(png);
		png_read_update_info(png, info);
		const size_t row = png_get_rowbytes(png, info);
		const uint32_t height = png_get_image_height(png, info);
		r_pixels.resize(row * height);
		for (uint32_t y = 0; y < height; y++) {
			png_read_row(png, &r_pixels[y * row], nullptr);
		}
		png_read_end(png, nullptr);
		total = r_pixels.size();
	}
	png_destroy_read_struct(&png, &info, nullptr);
	return total;
}

void default_theme_png_floor(benchmark::State &state) {
	std::vector<uint8_t> pixels;
	for (auto _ : state) {
		size_t total = 0;
		for (const EmbeddedPNGEntry &e : default_theme_images) {
			total += decode_native(*e.png, pixels);
		}
		total += decode_native(_lodpi_font_img_data, pixels);
		benchmark::DoNotOptimize(total);
	}
}

void register_scene_types_again(benchmark::State &state) {
	theme_bench_server();
	for (auto _ : state) {
		unregister_scene_types();
		register_scene_types();
	}
}

// As many empty classes as the scene registration registers today.
#define THEME_BENCH_EMPTY_CLASS(m_n)                 \
	class BenchEmptyClass##m_n : public Object {     \
		TDCLASS(BenchEmptyClass##m_n, Object);       \
	};
#define THEME_BENCH_TEN(m_d) \
	THEME_BENCH_EMPTY_CLASS(m_d##0)   \
	THEME_BENCH_EMPTY_CLASS(m_d##1)   \
	THEME_BENCH_EMPTY_CLASS(m_d##2)   \
	THEME_BENCH_EMPTY_CLASS(m_d##3)   \
	THEME_BENCH_EMPTY_CLASS(m_d##4)   \
	THEME_BENCH_EMPTY_CLASS(m_d##5)   \
	THEME_BENCH_EMPTY_CLASS(m_d##6)   \
	THEME_BENCH_EMPTY_CLASS(m_d##7)   \
	THEME_BENCH_EMPTY_CLASS(m_d##8)   \
	THEME_BENCH_EMPTY_CLASS(m_d##9)
THEME_BENCH_TEN(1)
THEME_BENCH_TEN(2)
THEME_BENCH_TEN(3)
THEME_BENCH_TEN(4)
THEME_BENCH_TEN(5)
THEME_BENCH_TEN(6)
THEME_BENCH_TEN(7)
THEME_BENCH_TEN(8)
THEME_BENCH_TEN(9)
THEME_BENCH_TEN(10)
THEME_BENCH_TEN(11)
THEME_BENCH_EMPTY_CLASS(1200)
THEME_BENCH_EMPTY_CLASS(1201)
THEME_BENCH_EMPTY_CLASS(1202)

#define THEME_BENCH_REGISTER(m_n) ClassDB::register_class<BenchEmptyClass##m_n>();
#define THEME_BENCH_REGISTER_TEN(m_d) \
	THEME_BENCH_REGISTER(m_d##0)      \
	THEME_BENCH_REGISTER(m_d##1)      \
	THEME_BENCH_REGISTER(m_d##2)      \
	THEME_BENCH_REGISTER(m_d##3)      \
	THEME_BENCH_REGISTER(m_d##4)      \
	THEME_BENCH_REGISTER(m_d##5)      \
	THEME_BENCH_REGISTER(m_d##6)      \
	THEME_BENCH_REGISTER(m_d##7)      \
	THEME_BENCH_REGISTER(m_d##8)      \
	THEME_BENCH_REGISTER(m_d##9)

void register_empty_classes(benchmark::State &state) {
	bench_ensure_scene_types();
	for (auto _ : state) {
		THEME_BENCH_REGISTER_TEN(1)
		THEME_BENCH_REGISTER_TEN(2)
		THEME_BENCH_REGISTER_TEN(3)
		THEME_BENCH_REGISTER_TEN(4)
		THEME_BENCH_REGISTER_TEN(5)
		THEME_BENCH_REGISTER_TEN(6)
		THEME_BENCH_REGISTER_TEN(7)
		THEME_BENCH_REGISTER_TEN(8)
		THEME_BENCH_REGISTER_TEN(9)
		THEME_BENCH_REGISTER_TEN(10)
		THEME_BENCH_REGISTER_TEN(11)
		THEME_BENCH_REGISTER(1200)
		THEME_BENCH_REGISTER(1201)
		THEME_BENCH_REGISTER(1202)
	}
}

} // namespace

TANDU_BENCH_FLOOR(default_theme_build, default_theme_scale_1, default_theme_png_floor);
TANDU_BENCH_PATHS(default_theme_scale, default_theme_scale_1, default_theme_scale_2);
TANDU_BENCH_FLOOR(register_scene_types, register_scene_types_again, register_empty_classes);
