// The default theme's pictures are decoded and uploaded by their textures'
// first use: a build uploads nothing, a drawn picture is uploaded once, and
// a texture made so answers everything a texture is asked (size, format,
// flags, alpha, pixels, opacity, drawing, flags changed, duplicated, saved)
// as one made at once from the same picture, for every built-in picture and
// font page at scales 1, 2 and 1.5.

#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/default_font.h"
#include "scene/resources/default_theme/default_theme_images.h"
#include "scene/resources/font.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include "default_theme_fixture.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// PNG decodes made through Image's memory decoder while a fixture runs.
std::atomic<int> first_use_decodes{ 0 };
// Null until SetUp stores the decoder it replaces, so the counting decoder may run only while a
// fixture is set up.
Ref<Image> (*first_use_real_decoder)(const uint8_t *, int) = nullptr;

// The count goes up before the decoding, so a failed decode counts as well. The counter is atomic
// because several threads can reach this function at once in the threading test.
Ref<Image> first_use_counting_decoder(const uint8_t *p_png, int p_size) {
	first_use_decodes++;
	return first_use_real_decoder(p_png, p_size);
}

// The picture's bytes are pointed to, not owned, so whatever png refers to must outlive the entry.
struct FirstUsePicture {
	std::string name;
	const EmbeddedPNG *png;
	uint32_t flags;
};

// Every built-in picture with the flags the theme gives it, and both font
// pages with theirs.
std::vector<FirstUsePicture> first_use_pictures() {
	std::vector<FirstUsePicture> out;
	for (const EmbeddedPNGEntry &e : default_theme_images) {
		out.push_back({ e.name, e.png, Texture::FLAG_FILTER });
	}
	out.push_back({ "lodpi font page", &_lodpi_font_img_data, Texture::FLAGS_DEFAULT });
	out.push_back({ "hidpi font page", &_hidpi_font_img_data, Texture::FLAGS_DEFAULT });
	return out;
}

// The picture as the theme's builder makes it at once: decoded, and above
// scale 1 made RGBA, doubled with hq2x and, unless the scale is 2, resized.
Ref<Image> first_use_oracle_image(const EmbeddedPNG &p_png, float p_scale) {
	Ref<Image> img = memnew(Image(p_png.bytes, int(p_png.size)));
	if (p_scale > 1.0f) {
		// The size is read before the doubling because the final size is scaled from the original.
		// A width of 13 at scale 1.5 is doubled to 26 and then resized to int(19.5) = 19; taken
		// after the doubling it would come out as 39.
		const int w = img->get_width();
		const int h = img->get_height();
		img->convert(Image::FORMAT_RGBA8);
		img->expand_x2_hq2x();
		if (p_scale != 2.0f) {
			img->resize(int(p_scale * w), int(p_scale * h), Image::INTERPOLATE_BILINEAR);
		}
	}
	return img;
}

bool first_use_same_pixels(const Ref<Image> &p_a, const Ref<Image> &p_b) {
	// Two null images do not count as the same, so a comparison cannot pass because both sides
	// failed to give an image.
	if (p_a.is_null() || p_b.is_null() || p_a->get_format() != p_b->get_format() || p_a->get_size() != p_b->get_size()) {
		return false;
	}
	const PoolVector<uint8_t> a = p_a->get_data();
	const PoolVector<uint8_t> b = p_b->get_data();
	PoolVector<uint8_t>::Read ra = a.read();
	PoolVector<uint8_t>::Read rb = b.read();
	// Empty data is handled before memcmp, which must not be given null pointers even for a length
	// of zero.
	return a.size() == b.size() && (a.size() == 0 || memcmp(ra.ptr(), rb.ptr(), a.size()) == 0);
}

// Size, format and a hash of the pixels, to compare as one value.
String first_use_describe(const Ref<Image> &p_image) {
	if (p_image.is_null()) {
		return "null";
	}
	const PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint64_t hash = 1469598103934665603ull;
	for (int i = 0; i < data.size(); i++) {
		// Each byte is mixed in before the multiplication, so the order of the bytes matters and
		// not just their values. Equal text means equal pixels except for a chance collision.
		hash = (hash ^ r[i]) * 1099511628211ull;
	}
	return itos(p_image->get_width()) + "x" + itos(p_image->get_height()) + " format " + itos(p_image->get_format()) + " pixels " + String::num_uint64(hash, 16);
}

class DefaultThemeFirstUseTest : public DefaultThemeFixture {
protected:

	void SetUp() override {
		ensure_scene_types(); // Duplicating makes a texture by its class name.
		// The real decoder has to be saved before the hook is replaced, or the counting decoder
		// would end up calling itself without end.
		first_use_real_decoder = Image::_png_mem_loader_func;
		Image::_png_mem_loader_func = first_use_counting_decoder;
		first_use_decodes = 0;
	}

	void TearDown() override {
		// The hook is put back before the base class tears down, so nothing is counted after the
		// test.
		Image::_png_mem_loader_func = first_use_real_decoder;
		DefaultThemeFixture::TearDown();
	}

	// A texture made at once from the oracle's image.
	static Ref<ImageTexture> eager(const FirstUsePicture &p_picture, float p_scale) {
		Ref<ImageTexture> texture = memnew(ImageTexture);
		texture->create_from_image(first_use_oracle_image(*p_picture.png, p_scale), p_picture.flags);
		return texture;
	}

	// Every icon and style box texture of p_theme, the fallbacks' and the
	// default font's page.
	static std::vector<Ref<Texture>> theme_textures(const Ref<Theme> &p_theme) {
		std::vector<Ref<Texture>> out;
		List<StringName> types;
		p_theme->get_type_list(&types);
		for (const List<StringName>::Element *t = types.front(); t; t = t->next()) {
			List<StringName> names;
			p_theme->get_icon_list(t->get(), &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				out.push_back(p_theme->get_icon(n->get(), t->get()));
			}
			// The list is reused, so the icon names are dropped before it is filled with style box
			// names.
			names.clear();
			p_theme->get_stylebox_list(t->get(), &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				// The assignment gives null for a style box of another class. Such boxes have no
				// texture to collect and are skipped.
				Ref<StyleBoxTexture> box = p_theme->get_stylebox(n->get(), t->get());
				if (box.is_valid()) {
					out.push_back(box->get_texture());
				}
			}
		}
		out.push_back(Theme::get_default_icon());
		out.push_back(Ref<StyleBoxTexture>(Theme::get_default_style())->get_texture());
		Ref<BitmapFont> font = Theme::get_process_default_font();
		out.push_back(font->get_texture(0));
		return out;
	}
};

TEST_F(DefaultThemeFirstUseTest, TheHeaderGivesTheDecodersSizeAndFormatForEveryPicture) {
	std::set<Image::Format> formats;
	for (const FirstUsePicture &p : first_use_pictures()) {
		int w = 0, h = 0;
		// The outputs start at values no real picture has, so one the header reader forgot to fill
		// in would fail the comparisons.
		Image::Format format = Image::FORMAT_MAX;
		ASSERT_TRUE(default_theme_picture_header(*p.png, &w, &h, &format)) << p.name;
		Ref<Image> decoded = first_use_oracle_image(*p.png, 1.0f);
		EXPECT_EQ(w, decoded->get_width()) << p.name;
		EXPECT_EQ(h, decoded->get_height()) << p.name;
		EXPECT_EQ(format, decoded->get_format()) << p.name;
		formats.insert(format);
	}
	// Shows that the built-in pictures cover all four formats. Without this the comparisons above
	// could pass with a format never tried.
	EXPECT_EQ(formats, (std::set<Image::Format>{ Image::FORMAT_L8, Image::FORMAT_LA8, Image::FORMAT_RGB8, Image::FORMAT_RGBA8 }));

	// Anything but a whole header up to the pixels is refused, not guessed.
	// A palette picture: its palette and transparency chunks come first.
	const EmbeddedPNG &sample = button_disabled_png;
	std::vector<uint8_t> bytes(sample.bytes, sample.bytes + sample.size);
	struct Broken {
		const char *what;
		std::function<void(std::vector<uint8_t> &)> spoil;
	};
	// The positions follow the PNG layout: eight signature bytes, then the header chunk with its
	// type at 12, width at 16 and colour type at 25. That chunk ends at byte 33, so 30 bytes cut
	// it short, and 0x7f at 33 gives the next chunk a length of about two thousand million. Colour
	// type 5 does not exist in the format.
	const Broken broken[] = {
		{ "short", [](std::vector<uint8_t> &b) { b.resize(30); } },
		{ "no signature", [](std::vector<uint8_t> &b) { b[1] = 'X'; } },
		{ "first chunk not the header", [](std::vector<uint8_t> &b) { b[12] = 'X'; } },
		{ "zero width", [](std::vector<uint8_t> &b) { memset(&b[16], 0, 4); } },
		{ "unknown colour type", [](std::vector<uint8_t> &b) { b[25] = 5; } },
		{ "a chunk running past the end", [](std::vector<uint8_t> &b) { b[33] = 0x7f; } },
		{ "ends before the pixels", [](std::vector<uint8_t> &b) { b.resize(80); } },
	};
	for (const Broken &c : broken) {
		std::vector<uint8_t> spoilt = bytes;
		c.spoil(spoilt);
		// Only points into spoilt, which therefore has to stay alive and unchanged until the
		// header has been read.
		const EmbeddedPNG png_of = { spoilt.data(), uint32_t(spoilt.size()) };
		int w = 0, h = 0;
		Image::Format format = Image::FORMAT_MAX;
		EXPECT_FALSE(default_theme_picture_header(png_of, &w, &h, &format)) << c.what;
	}
}

TEST_F(DefaultThemeFirstUseTest, EveryPictureAnswersAsATextureMadeAtOnce) {
	for (float scale : { 1.0f, 2.0f, 1.5f }) {
		for (const FirstUsePicture &p : first_use_pictures()) {
			const std::string at = p.name + " at " + std::to_string(scale);
			Ref<ImageTexture> want = eager(p, scale);
			first_use_decodes = 0;
			// The server's log is not cleared between pictures, so uploads are judged by their
			// growth from this point, after the eager texture has made its own.
			const size_t uploads = server.count_calls("texture_allocate");
			Ref<ImageTexture> lazy = make_default_theme_texture(*p.png, scale, p.flags);
			ASSERT_TRUE(lazy.is_valid()) << at;
			// What is known without the pixels answers without them.
			EXPECT_EQ(lazy->get_width(), want->get_width()) << at;
			EXPECT_EQ(lazy->get_height(), want->get_height()) << at;
			EXPECT_EQ(lazy->get_size(), want->get_size()) << at;
			EXPECT_EQ(lazy->get_format(), want->get_format()) << at;
			EXPECT_EQ(lazy->has_alpha(), want->has_alpha()) << at;
			EXPECT_EQ(lazy->get_flags(), want->get_flags()) << at;
			EXPECT_EQ(lazy->get("size"), want->get("size")) << at;
			EXPECT_TRUE(lazy->is_image_pending()) << at;
			EXPECT_EQ(first_use_decodes.load(), 0) << at;
			EXPECT_EQ(server.count_calls("texture_allocate"), uploads) << at;

			// The pixels, once: the same bytes and opacity.
			EXPECT_TRUE(first_use_same_pixels(lazy->get_data(), want->get_data())) << at;
			EXPECT_FALSE(lazy->is_image_pending()) << at;
			EXPECT_EQ(first_use_decodes.load(), 1) << at;
			EXPECT_EQ(server.count_calls("texture_allocate"), uploads + 1) << at;
			// Every third pixel in both directions is compared, which keeps the loop short over
			// all pictures and scales.
			for (int y = 0; y < want->get_height(); y += 3) {
				for (int x = 0; x < want->get_width(); x += 3) {
					ASSERT_EQ(lazy->is_pixel_opaque(x, y), want->is_pixel_opaque(x, y)) << at << " pixel " << x << "," << y;
				}
			}
			// Made as the eager one was made on the server.
			const RecordingVisualServer::Texture &made = server.textures.at(lazy->get_rid());
			const RecordingVisualServer::Texture &wanted = server.textures.at(want->get_rid());
			EXPECT_EQ(made.width, wanted.width) << at;
			EXPECT_EQ(made.height, wanted.height) << at;
			EXPECT_EQ(made.format, wanted.format) << at;
			EXPECT_EQ(made.flags, wanted.flags) << at;
			// Asking for opacity and for the server's handle came after the first use, so the
			// count must still be one.
			EXPECT_EQ(first_use_decodes.load(), 1) << at;
		}
	}
}

TEST_F(DefaultThemeFirstUseTest, EachUseOfThePixelsMakesThemOnceAndAnswersAsBefore) {
	RID canvas_item = server.canvas_item_create();
	// The drawing uses return an empty Variant, so for them the comparison of answers proves
	// nothing and the decode and upload counts do the work.
	struct Use {
		const char *what;
		std::function<Variant(Ref<ImageTexture>)> use;
		size_t own_textures = 0; // Textures the use itself makes each time.
	};
	const Use uses[] = {
		{ "get_rid", [](Ref<ImageTexture> t) { return Variant(t->get_rid().is_valid()); } },
		{ "get_data", [](Ref<ImageTexture> t) { return Variant(t->get_data()->get_size()); } },
		{ "the image property", [](Ref<ImageTexture> t) { return Variant(Ref<Image>(t->get("image"))->get_size()); } },
		{ "is_pixel_opaque", [](Ref<ImageTexture> t) { return Variant(t->is_pixel_opaque(0, 0)); } },
		{ "draw", [canvas_item](Ref<ImageTexture> t) { t->draw(canvas_item, Point2()); return Variant(); } },
		{ "draw_rect", [canvas_item](Ref<ImageTexture> t) { t->draw_rect(canvas_item, Rect2(0, 0, 8, 8)); return Variant(); } },
		{ "draw_rect_region", [canvas_item](Ref<ImageTexture> t) { t->draw_rect_region(canvas_item, Rect2(0, 0, 8, 8), Rect2(0, 0, 4, 4)); return Variant(); } },
		{ "a region for a sprite", [](Ref<ImageTexture> t) { RID rid; return Variant(t->get_region_rid(rid) && rid.is_valid()); } },
		{ "set_flags", [](Ref<ImageTexture> t) { t->set_flags(Texture::FLAG_REPEAT); return Variant(t->get_flags()); } },
		{ "set_size_override", [](Ref<ImageTexture> t) { t->set_size_override(Size2(20, 10)); return Variant(t->get_size()); } },
		{ "duplicate", [](Ref<ImageTexture> t) {
			 // The copy is described as text because two separate images would not compare equal
			 // as references, even with the same pixels.
			 Ref<ImageTexture> copy = t->duplicate();
			 return Variant(first_use_describe(copy->get_data()) + " flags " + itos(copy->get_flags()) + " size " + String(Variant(copy->get_size())));
		 },
				1 },
	};
	const FirstUsePicture picture = { "checked_png", &checked_png, Texture::FLAG_FILTER };
	for (const Use &u : uses) {
		SCOPED_TRACE(u.what);
		Ref<ImageTexture> want = eager(picture, 1.0f);
		// The eager texture is used before the counters are cleared, so its own decode and uploads
		// stay out of the counts.
		const Variant wanted = u.use(want);
		server.clear_calls();
		first_use_decodes = 0;
		Ref<ImageTexture> lazy = make_default_theme_texture(checked_png, 1.0f, Texture::FLAG_FILTER);
		EXPECT_EQ(u.use(lazy), wanted);
		EXPECT_FALSE(lazy->is_image_pending());
		EXPECT_EQ(first_use_decodes.load(), 1);
		EXPECT_EQ(server.count_calls("texture_set_data"), 1u + u.own_textures);
		// The server sees what the eager texture gave it.
		const RecordingVisualServer::Texture &made = server.textures.at(lazy->get_rid());
		const RecordingVisualServer::Texture &wanted_made = server.textures.at(want->get_rid());
		// Compared after the use, so for set_flags this shows that the changed flags reached the
		// server and not just the texture object.
		EXPECT_EQ(made.flags, wanted_made.flags);
		EXPECT_TRUE(first_use_same_pixels(made.image, wanted_made.image));
		// A second use makes nothing again.
		u.use(lazy);
		EXPECT_EQ(first_use_decodes.load(), 1);
		// The first use uploads the texture once, and each use adds what it makes itself. For
		// duplicate that is 1 + 2 * 1 = 3 after two uses, for the others 1.
		EXPECT_EQ(server.count_calls("texture_set_data"), 1u + 2 * u.own_textures);
		EXPECT_EQ(server.count_calls("texture_create"), 1u + 2 * u.own_textures);
	}
	server.free(canvas_item);
}

TEST_F(DefaultThemeFirstUseTest, ReplacedOrDroppedUnusedItNeverDecodes) {
	// The cases below capture this image by reference, so it has to outlive them.
	Ref<Image> other = memnew(Image(3, 5, false, Image::FORMAT_RGBA8));
	struct Case {
		const char *what;
		// The reference is passed by reference so that the dropped case can let go of the last
		// one. With a copy, t would still hold the texture.
		std::function<void(Ref<ImageTexture> &)> act;
		int width; // 0: the texture is gone
	};
	const Case cases[] = {
		{ "create_from_image", [&other](Ref<ImageTexture> &t) { t->create_from_image(other, Texture::FLAG_FILTER); }, 3 },
		{ "create", [](Ref<ImageTexture> &t) { t->create(7, 2, Image::FORMAT_RGB8); }, 7 },
		{ "the image property", [&other](Ref<ImageTexture> &t) { t->set("image", other); }, 3 },
		{ "dropped", [](Ref<ImageTexture> &t) { t.unref(); }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		server.clear_calls();
		// Frees are compared with the number before the texture was made, so earlier ones do not
		// matter.
		const size_t freed = server.freed.size();
		first_use_decodes = 0;
		Ref<ImageTexture> t = make_default_theme_texture(checked_png, 2.0f, Texture::FLAG_FILTER);
		c.act(t);
		EXPECT_EQ(first_use_decodes.load(), 0);
		if (c.width) {
			EXPECT_EQ(t->get_width(), c.width);
			EXPECT_FALSE(t->is_image_pending());
			EXPECT_TRUE(t->get_rid().is_valid());
			// The single creation belongs to the replacement. A second one would mean that the
			// announced picture had been made as well.
			EXPECT_EQ(server.count_calls("texture_create"), 1u);
			EXPECT_EQ(server.textures.at(t->get_rid()).width, c.width);
			// Checked again because the questions about size and handle in between must not bring
			// the replaced picture back.
			EXPECT_EQ(first_use_decodes.load(), 0);
		} else {
			// Never made: nothing to create or free on the server.
			EXPECT_EQ(server.count_calls("texture_create"), 0u);
			EXPECT_EQ(server.freed.size(), freed);
		}
	}
}

TEST_F(DefaultThemeFirstUseTest, SavedItIsTheTextOfATextureMadeAtOnce) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatSaverText> saver = memnew(ResourceFormatSaverText);
	for (float scale : { 1.0f, 2.0f }) {
		SCOPED_TRACE(scale);
		const FirstUsePicture picture = { "graph_port_png", &graph_port_png, Texture::FLAG_FILTER };
		ASSERT_EQ(saver->save("res://eager.tres", eager(picture, scale)), OK);
		ASSERT_EQ(saver->save("res://lazy.tres", make_default_theme_texture(graph_port_png, scale, Texture::FLAG_FILTER)), OK);
		const std::string eager_text = read_file(dir.file("eager.tres"));
		// Guards the comparison below, which two empty files would also pass.
		EXPECT_GT(eager_text.size(), 100u);
		EXPECT_EQ(read_file(dir.file("lazy.tres")), eager_text);
	}
}

TEST_F(DefaultThemeFirstUseTest, ABuildUploadsNothingAndADrawnBoxUploadsItsPictureOnce) {
	for (bool hidpi : { false, true }) {
		SCOPED_TRACE(hidpi ? "hidpi" : "lodpi");
		server.clear_calls();
		first_use_decodes = 0;
		// The theme built here is read back through Theme::get_default below. The counts that
		// follow come before anything else touches a texture.
		make_default_theme(hidpi, Ref<Font>());
		EXPECT_EQ(first_use_decodes.load(), 0);
		EXPECT_EQ(server.count_calls("texture_allocate"), 0u);
		EXPECT_EQ(server.count_calls("texture_set_data"), 0u);
		// The one texture made is the empty icon, which has no picture.
		EXPECT_EQ(server.count_calls("texture_create"), 1u);
		const std::vector<Ref<Texture>> textures = theme_textures(Theme::get_default());
		std::set<const Texture *> distinct;
		for (const Ref<Texture> &t : textures) {
			Ref<ImageTexture> it = t;
			ASSERT_TRUE(it.is_valid());
			// The empty icon has no width and no picture to wait for, so it is left out of the
			// pending textures.
			if (it->get_width() != 0) {
				EXPECT_TRUE(it->is_image_pending());
				// Textures shared between several names count once. The plain pointers stay valid
				// because the textures vector holds a reference to each.
				distinct.insert(t.ptr());
			}
		}
		// Keeps the loop above from passing on a theme that gave hardly any textures.
		EXPECT_GT(distinct.size(), 100u);

		// The button's box draws: its picture alone is decoded and uploaded,
		// once however often it draws.
		Ref<StyleBoxTexture> normal = Theme::get_default()->get_stylebox("normal", "Button");
		RID canvas_item = server.canvas_item_create();
		for (int i = 0; i < 3; i++) {
			normal->draw(canvas_item, Rect2(0, 0, 40, 20));
		}
		server.free(canvas_item);
		EXPECT_EQ(first_use_decodes.load(), 1);
		EXPECT_EQ(server.count_calls("texture_set_data"), 1u);
		EXPECT_EQ(server.count_calls("canvas_item_add_nine_patch"), 3u);
		Ref<ImageTexture> drawn = normal->get_texture();
		const FirstUsePicture picture = { "button_normal_png", &button_normal_png, Texture::FLAG_FILTER };
		// The oracle decodes through the counted hook too, so this comparison has to stay after
		// the decode count is checked.
		EXPECT_TRUE(first_use_same_pixels(server.textures.at(drawn->get_rid()).image, first_use_oracle_image(button_normal_png, hidpi ? 2.0f : 1.0f)));
		EXPECT_EQ(eager(picture, hidpi ? 2.0f : 1.0f)->get_size(), drawn->get_size());
		int pending = 0;
		for (const Texture *t : distinct) {
			pending += static_cast<const ImageTexture *>(t)->is_image_pending();
		}
		// Drawing one box must leave all the other pictures undecoded, so exactly one texture is
		// no longer pending.
		EXPECT_EQ(pending, int(distinct.size()) - 1);
	}
}

TEST_F(DefaultThemeFirstUseTest, ThreadsUsingOneTextureAtOnceMakeItOnce) {
	const RID canvas_item = server.canvas_item_create();
	// Whether the threads really meet in the first use depends on timing, so it is tried twenty
	// times, each with a fresh texture that nobody has used.
	for (int round = 0; round < 20; round++) {
		Ref<ImageTexture> t = make_default_theme_texture(logo_png, 1.0f, Texture::FLAG_FILTER);
		server.clear_calls();
		first_use_decodes = 0;
		const int THREADS = 4;
		// Both vectors have their full length before the threads start, and each thread writes
		// only its own slot, so they need no lock.
		std::vector<RID> seen(THREADS);
		std::vector<Size2> sizes(THREADS);
		std::vector<std::thread> users;
		for (int i = 0; i < THREADS; i++) {
			users.emplace_back([&, i] {
				// Threads 1 and 3 start with the pixels and threads 0 and 2 with drawing, so two
				// different ways into the first use compete.
				if (i % 2) {
					sizes[i] = t->get_data()->get_size();
				} else {
					// Drawn while another thread may be making it.
					t->draw_rect_region(canvas_item, Rect2(0, 0, 8, 8), Rect2(Point2(), t->get_size()));
				}
				seen[i] = t->get_rid();
			});
		}
		for (std::thread &u : users) {
			// Joining also makes the values written by the threads visible to the checks below.
			WITHIN_DEADLINE(u.join());
		}
		ASSERT_EQ(first_use_decodes.load(), 1) << "round " << round;
		ASSERT_EQ(server.count_calls("texture_create"), 1u) << "round " << round;
		ASSERT_EQ(server.count_calls("texture_set_data"), 1u) << "round " << round;
		for (int i = 0; i < THREADS; i++) {
			// One handle for all threads means that none of them was given a texture that another
			// thread then replaced.
			ASSERT_EQ(seen[i], seen[0]);
			if (i % 2) {
				ASSERT_EQ(sizes[i], Size2(128, 128));
			}
		}
		// Only the two even threads draw, so 4 / 2 = 2 calls are expected, and no draw may be lost
		// while the texture is being made.
		ASSERT_EQ(server.count_calls("canvas_item_add_texture_rect_region"), size_t(THREADS / 2));
	}
	server.free(canvas_item);
}

TEST_F(DefaultThemeFirstUseTest, AMakerGivingAnotherImageIsReported) {
	// Not the theme's: a maker whose image is not the announced one.
	Ref<ImageTexture> t = ImageTexture::make_on_first_use(
			4, 4, Image::FORMAT_RGBA8, Texture::FLAG_FILTER, [](const void *, float) { return Ref<Image>(memnew(Image(2, 3, false, Image::FORMAT_L8))); }, nullptr, 0);
	// Has to exist before get_data, because that call runs the maker and the mismatch is reported
	// then, not when the texture is created.
	ReportCapture capture;
	const Ref<Image> data = t->get_data();
	ASSERT_EQ(capture.messages().size(), 1u);
	EXPECT_EQ(capture.messages()[0], "A texture's image made on first use is 2x3 in format 0, not the 4x4 in format 5 it was made for.");
	// It is then the image it got.
	EXPECT_EQ(t->get_size(), Size2(2, 3));
	EXPECT_EQ(data->get_format(), Image::FORMAT_L8);
}

} // namespace
