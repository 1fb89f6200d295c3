// Atlas, large, proxy and animated textures over a recording server.

#include "scene/resources/texture.h"

#include "core/array.h"
#include "core/class_db.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Keeps the rectangles of every region draw and the proxy links.
class RegionRecorder : public RecordingVisualServer {
public:
	struct Region {
		Rect2 rect;
		RID texture;
		Rect2 source;
		bool clip_uv;
	};
	std::vector<Region> regions;
	std::map<RID, RID> proxies;

	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {
		regions.push_back({ p_rect, p_texture, p_source_rect, p_clip_uv });
	}
	void texture_set_proxy(RID p_texture, RID p_proxied) override { proxies[p_texture] = p_proxied; }
};

class TextureKindsTest : public ::testing::Test {
protected:
	RegionRecorder server;

	Ref<ImageTexture> picture(int p_w, int p_h, uint8_t p_alpha = 255) {
		Ref<ImageTexture> t = memnew(ImageTexture);
		Ref<Image> image = memnew(Image(p_w, p_h, false, Image::FORMAT_RGBA8));
		image->fill(Color(1, 1, 1, p_alpha / 255.0));
		t->create_from_image(image);
		return t;
	}
};

TEST_F(TextureKindsTest, AtlasRegionsAndMargins) {
	Ref<ImageTexture> atlas = picture(64, 64);
	Ref<AtlasTexture> t = memnew(AtlasTexture);
	t->set_atlas(atlas);
	t->set_region(Rect2(10, 20, 30, 40));
	t->set_margin(Rect2(2, 3, 6, 8));
	t->set_filter_clip(true);
	EXPECT_EQ(t->get_size(), Size2(36, 48));

	t->draw(RID(), Point2(100, 100));
	ASSERT_EQ(server.regions.size(), 1u);
	EXPECT_EQ(server.regions[0].rect, Rect2(102, 103, 30, 40));
	EXPECT_EQ(server.regions[0].source, Rect2(10, 20, 30, 40));
	EXPECT_EQ(server.regions[0].texture, atlas->get_rid());
	EXPECT_TRUE(server.regions[0].clip_uv);
	t->draw_rect(RID(), Rect2(0, 0, 72, 96));
	EXPECT_EQ(server.regions[1].rect, Rect2(4, 6, 60, 80));

	struct Case {
		Rect2 rect;
		Rect2 out_rect;
	};
	for (const Case &c : { Case{ Rect2(0, 0, 36, 48), Rect2(2, 3, 30, 40) }, Case{ Rect2(0, 0, -36, 48), Rect2(4, 3, -30, 40) } }) {
		Rect2 r, s;
		ASSERT_TRUE(t->get_rect_region(c.rect, Rect2(0, 0, 36, 48), r, s));
		EXPECT_EQ(r, c.out_rect);
		EXPECT_EQ(s, Rect2(10, 20, 30, 40));
	}
	// The atlas's bounds decide, not the region's.
	EXPECT_TRUE(t->is_pixel_opaque(0, 0));
	EXPECT_FALSE(t->is_pixel_opaque(100, 0));
	EXPECT_REPORT(t->set_atlas(t), "Condition ' p_atlas == this ' is true.");

	Ref<AtlasTexture> whole = memnew(AtlasTexture);
	whole->set_atlas(atlas);
	EXPECT_EQ(whole->get_size(), Size2(64, 64));
	Rect2 r, s;
	EXPECT_FALSE(whole->get_rect_region(Rect2(0, 0, 64, 64), Rect2(0, 0, 64, 64), r, s));
	Ref<AtlasTexture> none = memnew(AtlasTexture);
	EXPECT_EQ(none->get_size(), Size2(1, 1));
}

TEST_F(TextureKindsTest, LargeTexturePiecesAndStoredForm) {
	Ref<ImageTexture> a = picture(256, 256);
	Ref<ImageTexture> b = picture(256, 256, 0);
	Ref<LargeTexture> t = memnew(LargeTexture);
	EXPECT_REPORT(EXPECT_EQ(t->add_piece(Point2(), Ref<Texture>()), -1), "Condition ' p_texture.is_null() ' is true. returned: -1");
	EXPECT_EQ(t->add_piece(Point2(0, 0), a), 0);
	EXPECT_EQ(t->add_piece(Point2(256, 0), b), 1);
	t->set_size(Size2(512.9, 256));
	EXPECT_EQ(t->get_size(), Size2(512, 256));
	EXPECT_TRUE(t->has_alpha());
	EXPECT_TRUE(t->is_pixel_opaque(10, 10));
	EXPECT_FALSE(t->is_pixel_opaque(300, 10));
	EXPECT_TRUE(t->is_pixel_opaque(600, 10));

	t->draw_rect_region(RID(), Rect2(0, 0, 400, 200), Rect2(100, 0, 200, 100));
	ASSERT_EQ(server.regions.size(), 2u);
	EXPECT_EQ(server.regions[0].rect, Rect2(0, 0, 312, 200));
	EXPECT_EQ(server.regions[0].source, Rect2(100, 0, 156, 100));
	EXPECT_EQ(server.regions[1].rect, Rect2(312, 0, 88, 200));
	EXPECT_EQ(server.regions[1].source, Rect2(0, 0, 44, 100));

	Array data;
	data.push_back(Vector2(0, 0));
	data.push_back(a);
	data.push_back(Vector2(256, 0));
	data.push_back(b);
	data.push_back(Vector2(300.7, 100.2));
	Ref<LargeTexture> stored = memnew(LargeTexture);
	stored->set("_data", data);
	EXPECT_EQ(stored->get_piece_count(), 2);
	EXPECT_EQ(stored->get_size(), Size2(300, 100));
	ASSERT_EQ(data.resize(4), OK);
	EXPECT_REPORT(stored->set("_data", data), "Condition ' !(p_array.size() & 1) ' is true.");
	EXPECT_EQ(stored->get_piece_count(), 2);

	Ref<Image> whole = t->to_image();
	EXPECT_EQ(whole->get_size(), Vector2(512, 256));
	whole->lock();
	EXPECT_EQ(whole->get_pixel(10, 10).a, 1);
	EXPECT_EQ(whole->get_pixel(300, 10).a, 0);
	whole->unlock();
}

TEST_F(TextureKindsTest, ProxiesFollowTheirBase) {
	Ref<ImageTexture> base = picture(8, 4);
	Ref<ProxyTexture> proxy = memnew(ProxyTexture);
	EXPECT_EQ(proxy->get_size(), Size2(1, 1));
	proxy->set_base(base);
	EXPECT_EQ(server.proxies[proxy->get_rid()], base->get_rid());
	EXPECT_EQ(proxy->get_size(), Size2(8, 4));
	proxy->set_base(Ref<Texture>());
	EXPECT_EQ(server.proxies[proxy->get_rid()], RID());
	EXPECT_REPORT(proxy->set_base(proxy), "Condition ' p_texture == this ' is true.");
}

TEST_F(TextureKindsTest, AnimatedFramesAndTheirLimits) {
	Ref<AnimatedTexture> t = memnew(AnimatedTexture);
	Ref<ImageTexture> f0 = picture(4, 4);
	Ref<ImageTexture> f1 = picture(8, 8);
	t->set_frames(2);
	t->set_frame_texture(0, f0);
	t->set_frame_texture(1, f1);
	EXPECT_EQ(t->get_size(), Size2(4, 4));
	EXPECT_REPORT(t->set_frames(0), "Condition ' p_frames < 1 || p_frames > MAX_FRAMES ' is true.");
	EXPECT_REPORT(t->set_frames(257), "Condition ' p_frames < 1 || p_frames > MAX_FRAMES ' is true.");
	EXPECT_REPORT(t->set_fps(1000), "Condition ' p_fps < 0 || p_fps >= 1000 ' is true.");
	EXPECT_REPORT(t->set_frame_texture(-1, f0), "Index p_frame=-1 out of size (MAX_FRAMES=256)");
	EXPECT_EQ(t->get_frames(), 2);

	// fps 0 with no delays: every update advances up to the frame count.
	t->set_fps(0);
	t->_update_proxy();
	EXPECT_EQ(server.proxies[t->get_rid()], f0->get_rid());
	// Frames beyond the count are neither stored nor shown.
	PropertyInfo frame3(Variant::OBJECT, "frame_3/texture");
	frame3.usage = PROPERTY_USAGE_DEFAULT;
	t->set_frames(4);
	List<PropertyInfo> list;
	t->get_property_list(&list);
	int usage_3 = -1;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "frame_3/texture") {
			usage_3 = E->get().usage;
		}
	}
	EXPECT_NE(usage_3, 0);
	t->set_frames(3);
	list.clear();
	t->get_property_list(&list);
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "frame_3/texture") {
			usage_3 = E->get().usage;
		}
	}
	EXPECT_EQ(usage_3, 0);
}

// A composite that would come to contain itself through others is refused:
// every size or draw query would otherwise recurse without end.
TEST_F(TextureKindsTest, CompositesRefuseToContainThemselvesThroughOthers) {
	// Each composite is made around an atlas texture, which then tries to
	// cut itself from the composite.
	struct Case {
		const char *name;
		std::function<Ref<Texture>(Ref<Texture> p_inner)> make_outer;
	};
	const Case cases[] = {
		{ "atlas of an atlas", [](Ref<Texture> p_inner) { Ref<AtlasTexture> t = memnew(AtlasTexture); t->set_atlas(p_inner); return Ref<Texture>(t); } },
		{ "piece of a large texture", [](Ref<Texture> p_inner) { Ref<LargeTexture> t = memnew(LargeTexture); t->add_piece(Point2(), p_inner); t->set_size(Size2(1, 1)); return Ref<Texture>(t); } },
		{ "base of a proxy", [](Ref<Texture> p_inner) { Ref<ProxyTexture> t = memnew(ProxyTexture); t->set_base(p_inner); return Ref<Texture>(t); } },
		{ "frame of an animation", [](Ref<Texture> p_inner) { Ref<AnimatedTexture> t = memnew(AnimatedTexture); t->set_frame_texture(0, p_inner); return Ref<Texture>(t); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<AtlasTexture> inner = memnew(AtlasTexture);
		Ref<Texture> outer = c.make_outer(inner);
		EXPECT_REPORT(inner->set_atlas(outer), ": this AtlasTexture would come to wrap itself; the link is refused.");
		EXPECT_TRUE(inner->get_atlas().is_null());
		EXPECT_EQ(outer->get_size(), Size2(1, 1));
		outer->draw(RID(), Point2());
	}

	// The other kinds refuse a loop closed through them the same way.
	Ref<AtlasTexture> atlas = memnew(AtlasTexture);
	Ref<LargeTexture> large = memnew(LargeTexture);
	atlas->set_atlas(large);
	EXPECT_REPORT(EXPECT_EQ(large->add_piece(Point2(), atlas), -1), ": this LargeTexture would come to wrap itself; the link is refused.");
	large->add_piece(Point2(), picture(2, 2));
	EXPECT_REPORT(large->set_piece_texture(0, atlas), ": this LargeTexture would come to wrap itself; the link is refused.");
	Ref<ProxyTexture> proxy = memnew(ProxyTexture);
	Ref<ProxyTexture> proxy_of_proxy = memnew(ProxyTexture);
	proxy_of_proxy->set_base(proxy);
	EXPECT_REPORT(proxy->set_base(proxy_of_proxy), ": this ProxyTexture would come to wrap itself; the link is refused.");
	Ref<AnimatedTexture> animated = memnew(AnimatedTexture);
	Ref<AtlasTexture> of_animated = memnew(AtlasTexture);
	of_animated->set_atlas(animated);
	// A frame past the count is still checked: raising the count shows it.
	EXPECT_REPORT(animated->set_frame_texture(200, of_animated), ": this AnimatedTexture would come to wrap itself; the link is refused.");
	animated->set_frames(201);
	EXPECT_EQ(animated->get_size(), Size2(1, 1));
	EXPECT_EQ(large->get_size(), Size2(0, 0));
	EXPECT_EQ(proxy->get_size(), Size2(1, 1));

	// Sharing one texture in many places is no loop.
	Ref<ImageTexture> shared = picture(4, 4);
	Ref<LargeTexture> mosaic = memnew(LargeTexture);
	mosaic->add_piece(Point2(), shared);
	mosaic->add_piece(Point2(4, 0), shared);
	Ref<AtlasTexture> cut = memnew(AtlasTexture);
	cut->set_atlas(mosaic);
	EXPECT_EQ(cut->get_atlas(), Ref<Texture>(mosaic));
}

// The composite kinds, each with one link to set, to read and to cut. The
// animation's link is its first frame, the one its queries follow.
struct WrapKind {
	const char *name;
	std::function<Ref<Texture>()> make;
	std::function<void(Ref<Texture> p_outer, const Ref<Texture> &p_inner)> link;
	std::function<Ref<Texture>(Ref<Texture> p_outer)> linked;
	std::function<void(Ref<Texture> p_outer)> cut;
};

const std::vector<WrapKind> &wrap_kinds() {
	static const std::vector<WrapKind> kinds = {
		{ "AtlasTexture", [] { return Ref<Texture>(memnew(AtlasTexture)); },
				[](Ref<Texture> p_outer, const Ref<Texture> &p_inner) { Object::cast_to<AtlasTexture>(p_outer.ptr())->set_atlas(p_inner); },
				[](Ref<Texture> p_outer) { return Object::cast_to<AtlasTexture>(p_outer.ptr())->get_atlas(); },
				[](Ref<Texture> p_outer) { Object::cast_to<AtlasTexture>(p_outer.ptr())->set_atlas(Ref<Texture>()); } },
		{ "ProxyTexture", [] { return Ref<Texture>(memnew(ProxyTexture)); },
				[](Ref<Texture> p_outer, const Ref<Texture> &p_inner) { Object::cast_to<ProxyTexture>(p_outer.ptr())->set_base(p_inner); },
				[](Ref<Texture> p_outer) { return Object::cast_to<ProxyTexture>(p_outer.ptr())->get_base(); },
				[](Ref<Texture> p_outer) { Object::cast_to<ProxyTexture>(p_outer.ptr())->set_base(Ref<Texture>()); } },
		{ "LargeTexture", [] { return Ref<Texture>(memnew(LargeTexture)); },
				[](Ref<Texture> p_outer, const Ref<Texture> &p_inner) { Object::cast_to<LargeTexture>(p_outer.ptr())->add_piece(Point2(), p_inner); },
				[](Ref<Texture> p_outer) { LargeTexture *large = Object::cast_to<LargeTexture>(p_outer.ptr()); return large->get_piece_count() ? large->get_piece_texture(0) : Ref<Texture>(); },
				[](Ref<Texture> p_outer) { Object::cast_to<LargeTexture>(p_outer.ptr())->clear(); } },
		{ "AnimatedTexture", [] { return Ref<Texture>(memnew(AnimatedTexture)); },
				[](Ref<Texture> p_outer, const Ref<Texture> &p_inner) { Object::cast_to<AnimatedTexture>(p_outer.ptr())->set_frame_texture(0, p_inner); },
				[](Ref<Texture> p_outer) { return Object::cast_to<AnimatedTexture>(p_outer.ptr())->get_frame_texture(0); },
				[](Ref<Texture> p_outer) { Object::cast_to<AnimatedTexture>(p_outer.ptr())->set_frame_texture(0, Ref<Texture>()); } },
	};
	return kinds;
}

// How deep textures wrap others is checked where a link is set, against all
// below it: of a chain read from the bottom up, as files are, the first link
// past the bound is refused with the path of the texture that would wrap.
TEST_F(TextureKindsTest, WrappingIsBoundedInDepth) {
	typedef WrapKind Case;
	const std::vector<WrapKind> &cases = wrap_kinds();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Texture> below = picture(1, 1);
		for (int i = 0; i < 64; i++) {
			Ref<Texture> outer = c.make();
			EXPECT_NO_REPORT(c.link(outer, below));
			ASSERT_EQ(c.linked(outer), below);
			below = outer;
		}
		Ref<Texture> outer = c.make();
		outer->set_path("res://deep.tres::65");
		EXPECT_REPORT(c.link(outer, below), "res://deep.tres::65: textures may wrap others at most 64 deep; this " + std::string(c.name) + " would go deeper, the link is refused.");
		EXPECT_TRUE(c.linked(outer).is_null());
		// The chain below keeps its links.
		EXPECT_FALSE(c.linked(below).is_null());
	}

	// A texture met first by a short path is measured by its longest: 59
	// atlases under one frame, the same under another frame past four more.
	Ref<Texture> base = picture(1, 1);
	for (int i = 0; i < 59; i++) {
		Ref<AtlasTexture> atlas = memnew(AtlasTexture);
		atlas->set_atlas(base);
		base = atlas;
	}
	Ref<Texture> longer = base;
	for (int i = 0; i < 4; i++) {
		Ref<AtlasTexture> atlas = memnew(AtlasTexture);
		atlas->set_atlas(longer);
		longer = atlas;
	}
	Ref<AnimatedTexture> both = memnew(AnimatedTexture);
	both->set_frame_texture(0, base);
	EXPECT_NO_REPORT(both->set_frame_texture(1, longer));
	Ref<AtlasTexture> over = memnew(AtlasTexture);
	EXPECT_REPORT(over->set_atlas(both), ": textures may wrap others at most 64 deep; this AtlasTexture would go deeper, the link is refused.");
	EXPECT_TRUE(over->get_atlas().is_null());
}

// A chain linked from the top down, or two chains joined in the middle, is
// measured by no setter (each link sees only what is below it): it is
// bounded where the queries recurse, the composite past the bound named and
// answering as an empty one, so no query follows it off the stack. A link
// cut, or a wrapping texture freed, shortens the chain again.
TEST_F(TextureKindsTest, WrappingIsBoundedInDepthWhereQueriesRecurse) {
	const int bound = 64;
	const std::string past = ": textures may wrap others at most 64 deep; this ";
	for (const WrapKind &c : wrap_kinds()) {
		SCOPED_TRACE(c.name);
		const std::string told = past + c.name + " is deeper, what it wraps is left out.";
		// From the top down: each link first, then the one below it; the
		// last composite is the 65th link from the top.
		std::vector<Ref<Texture>> chain;
		for (int i = 0; i <= bound; i++) {
			chain.push_back(c.make());
		}
		chain[bound]->set_path("res://deep.tres::65");
		for (int i = 0; i < bound; i++) {
			EXPECT_NO_REPORT(c.link(chain[i], chain[i + 1]));
			ASSERT_EQ(c.linked(chain[i]), chain[i + 1]) << i;
		}
		EXPECT_NO_REPORT(c.link(chain[bound], picture(1, 1)));
		EXPECT_FALSE(c.linked(chain[bound]).is_null());
		bool alpha = true;
		EXPECT_REPORT(alpha = chain[0]->has_alpha(), "res://deep.tres::65" + told);
		EXPECT_FALSE(alpha);
		// One link from the top, the chain is within the bound.
		EXPECT_NO_REPORT(alpha = chain[1]->has_alpha());
		EXPECT_TRUE(alpha);

		// Cut half-way, the lower half is read from its own top.
		c.cut(chain[bound / 2]);
		EXPECT_NO_REPORT(chain[0]->has_alpha());
		EXPECT_NO_REPORT(alpha = chain[bound / 2 + 1]->has_alpha());
		EXPECT_TRUE(alpha);

		// Two chains joined in the middle: the links above the wrapping
		// texture, the new link and those below the wrapped one.
		for (const int above : { 31, 32 }) {
			SCOPED_TRACE(above);
			std::vector<Ref<Texture>> upper;
			for (int i = 0; i <= above; i++) {
				upper.push_back(c.make());
				if (i > 0) {
					c.link(upper[i - 1], upper[i]);
				}
			}
			Ref<Texture> lower = picture(1, 1);
			for (int i = 0; i < bound - 32; i++) {
				Ref<Texture> outer = c.make();
				c.link(outer, lower);
				lower = outer;
			}
			EXPECT_NO_REPORT(c.link(upper[above], lower));
			EXPECT_EQ(c.linked(upper[above]), lower);
			// above + 1 + 32 links.
			if (above + 1 + bound - 32 <= bound) {
				EXPECT_NO_REPORT(alpha = upper[0]->has_alpha());
				EXPECT_TRUE(alpha);
			} else {
				EXPECT_REPORT(upper[0]->has_alpha(), told);
				// Freed, the textures above no longer count.
				upper.erase(upper.begin(), upper.begin() + above);
				EXPECT_NO_REPORT(alpha = upper[0]->has_alpha());
				EXPECT_TRUE(alpha);
			}
		}
	}
}

// A value that is no number would reach every size and draw computed from
// it (and the integer sizes are undefined for it): refused, the old kept.
TEST_F(TextureKindsTest, NonFiniteRatesAndRectanglesAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Ref<AnimatedTexture> animated = memnew(AnimatedTexture);
	animated->set_fps(8);
	EXPECT_REPORT(animated->set_fps(nan), "Condition ' !is_finite(p_fps) ' is true.");
	EXPECT_EQ(animated->get_fps(), 8);
	animated->set_frame_delay(1, 0.5);
	for (float bad : { nan, inf }) {
		EXPECT_REPORT(animated->set_frame_delay(1, bad), "Condition ' !is_finite(p_delay_sec) ' is true.");
	}
	EXPECT_EQ(animated->get_frame_delay(1), 0.5);

	Ref<AtlasTexture> t = memnew(AtlasTexture);
	t->set_atlas(picture(64, 64));
	t->set_region(Rect2(1, 2, 3, 4));
	t->set_margin(Rect2(1, 1, 2, 2));
	for (const Rect2 &bad : { Rect2(nan, 0, 4, 4), Rect2(0, 0, inf, 4), Rect2(0, 0, 4, -inf) }) {
		SCOPED_TRACE(String(bad).utf8().get_data());
		EXPECT_REPORT(t->set_region(bad), "Condition ' !is_finite(p_region) ' is true.");
		EXPECT_REPORT(t->set_margin(bad), "Condition ' !is_finite(p_margin) ' is true.");
	}
	EXPECT_EQ(t->get_region(), Rect2(1, 2, 3, 4));
	EXPECT_EQ(t->get_margin(), Rect2(1, 1, 2, 2));
	EXPECT_EQ(t->get_size(), Size2(5, 6));
}

// A mosaic's size or a piece's place that is no number is refused: the
// integer size is undefined for it and every piece drawn would be moved by it.
TEST_F(TextureKindsTest, NonFiniteMosaicSizesAndOffsetsAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Ref<LargeTexture> t = memnew(LargeTexture);
	t->set_size(Size2(32, 16));
	EXPECT_EQ(t->add_piece(Point2(4, 4), picture(2, 2)), 0);
	for (const Vector2 &bad : { Vector2(nan, 1), Vector2(1, inf), Vector2(-inf, nan) }) {
		SCOPED_TRACE(String(bad).utf8().get_data());
		EXPECT_REPORT(t->set_size(bad), "Condition ' !is_finite(p_size) ' is true.");
		EXPECT_REPORT(EXPECT_EQ(t->add_piece(bad, picture(2, 2)), -1), "Condition ' !is_finite(p_offset) ' is true. returned: -1");
		EXPECT_REPORT(t->set_piece_offset(0, bad), "Condition ' !is_finite(p_offset) ' is true.");
	}
	EXPECT_EQ(t->get_size(), Size2(32, 16));
	EXPECT_EQ(t->get_piece_count(), 1);
	EXPECT_EQ(t->get_piece_offset(0), Point2(4, 4));
}

// A mosaic's size past the ints it is kept in is refused (a side of 1e10
// had no int value), by the setter and in the stored form, which then keeps
// its pieces too; negative sides are kept (LowerBoundsTest).
TEST_F(TextureKindsTest, MosaicSizesOutsideTheIntsAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	Ref<LargeTexture> t = memnew(LargeTexture);
	t->set_size(Size2(32, 16));
	EXPECT_EQ(t->add_piece(Point2(4, 4), picture(2, 2)), 0);
	for (const Vector2 &bad : { Vector2(1e10, 1), Vector2(1, 2147483648.0f), Vector2(-1e10, 4), Vector2(4, -2147483904.0f) }) {
		SCOPED_TRACE(String(bad).utf8().get_data());
		EXPECT_REPORT(t->set_size(bad), "Condition ' !_is_mosaic_size(p_size) ' is true.");
		EXPECT_EQ(t->get_size(), Size2(32, 16));
	}
	t->set_size(Size2(2147483520.0f, 0));
	EXPECT_EQ(t->get_width(), 2147483520);

	t->set_size(Size2(32, 16));
	for (const Vector2 &bad : { Vector2(nan, 1), Vector2(1e10, 1e10), Vector2(-8e9, 8) }) {
		SCOPED_TRACE(String(bad).utf8().get_data());
		Array data;
		data.push_back(Vector2(0, 0));
		data.push_back(picture(4, 4));
		data.push_back(bad);
		EXPECT_REPORT(t->set("_data", data), "Condition ' !_is_mosaic_size(s) ' is true.");
		EXPECT_EQ(t->get_size(), Size2(32, 16));
		ASSERT_EQ(t->get_piece_count(), 1);
		EXPECT_EQ(t->get_piece_offset(0), Point2(4, 4));
	}
}

// The per-frame and per-point properties, each registered with its index,
// type, hints and accessors, at both ends of their ranges.
TEST_F(TextureKindsTest, IndexedPropertiesOfFramesAndBlendPointsKeepTheirAccessors) {
	AnimatedTexture::initialize_class();
	AnimationNodeBlendSpace1D::initialize_class();
	AnimationNodeBlendSpace2D::initialize_class();
	struct Case {
		const char *owner;
		std::string property;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		const char *setter;
		const char *getter;
		int index;
	};
	std::vector<Case> cases;
	for (int i : { 0, 1, 10, AnimatedTexture::MAX_FRAMES - 1 }) {
		const std::string frame = "frame_" + std::to_string(i);
		cases.push_back({ "AnimatedTexture", frame + "/texture", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_frame_texture", "get_frame_texture", i });
		cases.push_back({ "AnimatedTexture", frame + "/delay_sec", Variant::REAL, PROPERTY_HINT_RANGE, "0.0,16.0,0.01", "set_frame_delay", "get_frame_delay", i });
	}
	for (int i : { 0, 1, AnimationNodeBlendSpace1D::MAX_BLEND_POINTS - 1 }) {
		const std::string point = "blend_point_" + std::to_string(i);
		for (const char *space : { "AnimationNodeBlendSpace1D", "AnimationNodeBlendSpace2D" }) {
			const bool two = std::string(space) == "AnimationNodeBlendSpace2D";
			cases.push_back({ space, point + "/node", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "AnimationRootNode", "_add_blend_point", "get_blend_point_node", i });
			cases.push_back({ space, point + "/pos", two ? Variant::VECTOR2 : Variant::REAL, PROPERTY_HINT_NONE, "", "set_blend_point_position", "get_blend_point_position", i });
		}
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.owner) + " " + c.property);
		const StringName property = String(c.property.c_str());
		bool valid = false;
		EXPECT_EQ(ClassDB::get_property_index(c.owner, property, &valid), c.index);
		EXPECT_TRUE(valid);
		EXPECT_EQ(ClassDB::get_property_setter(c.owner, property), StringName(c.setter));
		EXPECT_EQ(ClassDB::get_property_getter(c.owner, property), StringName(c.getter));
		EXPECT_NE(ClassDB::get_property_accessors(c.owner, property, false)->_setptr, nullptr);
		EXPECT_NE(ClassDB::get_property_accessors(c.owner, property, true)->_getptr, nullptr);
		List<PropertyInfo> list;
		ClassDB::get_property_list(c.owner, &list, true);
		const PropertyInfo *info = nullptr;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == property) {
				info = &E->get();
			}
		}
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(info->type, c.type);
		EXPECT_EQ(info->hint, c.hint);
		EXPECT_EQ(info->hint_string, c.hint_string);
	}
}

} // namespace
