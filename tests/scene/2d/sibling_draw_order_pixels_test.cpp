// Overlapping sibling sprites drawn through the GLES2 back end into the test
// context's window after their siblings leave from the front, the middle and
// the back, new ones come and one moves: where two overlap, the later one in
// child order shows, every channel within 2/255. The parent is a canvas item
// (draw indices among its children) or a plain node (the siblings join the
// canvas directly and raise themselves in tree order). Any GL error fails.

#include "core/image.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/sprite.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Each sprite is a band 30 pixels wide, 14 to the right of the one made
// before it, so each band's left edge lies under exactly two sprites. The
// last band is not made at first: it comes after siblings left the front.
const int BAND_WIDTH = 30;
const int BAND_STEP = 14;
const int BAND_COUNT = 11;

class SiblingDrawOrderPixelTest : public GuiGLTest {
protected:
	Color clear_color() const override { return Color(0, 0, 0); }

	Node *root() { return tree->get_root(); }

	static Color band_color(int p_band) {
		// Distinct in every channel step of 1/8.
		return Color(((p_band * 3) % 8) / 8.0f + 0.0625f, ((p_band * 5 + 1) % 8) / 8.0f + 0.0625f, (p_band % 4) / 4.0f + 0.125f, 1);
	}

	Sprite *band(int p_band) {
		Ref<Image> image;
		image.instance();
		image->create(BAND_WIDTH, 40, false, Image::FORMAT_RGBA8);
		image->fill(band_color(p_band));
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image, 0);
		Sprite *s = memnew(Sprite);
		s->set_name("Band" + itos(p_band));
		s->set_texture(texture);
		s->set_centered(false);
		s->set_position(Vector2(4 + BAND_STEP * p_band, 40));
		s->set_meta("band", p_band);
		return s;
	}

	const Pixels &frame_now() {
		tree->idle(1.0 / 60);
		MessageQueue::get_singleton()->flush();
		server->draw(true, 0);
		return os().presented;
	}

	// Every band's left edge shows the later of the sprites over it in the
	// parent's child order, or the clear colour where none is left.
	void expect_child_order_drawn(Node *p_parent, const std::string &p_step) {
		const Pixels &window = frame_now();
		ASSERT_TRUE(GLTestContext::take_errors().empty()) << p_step;
		for (int b = 0; b < BAND_COUNT; b++) {
			const int x = 4 + BAND_STEP * b + 2;
			Color expected = clear_color();
			for (int i = 0; i < p_parent->get_child_count(); i++) {
				const int other = p_parent->get_child(i)->get_meta("band");
				if (other == b || other == b - 1) {
					expected = band_color(other);
				}
			}
			const uint8_t *got = window.at(x, 60);
			const float want[3] = { expected.r, expected.g, expected.b };
			for (int c = 0; c < 3; c++) {
				EXPECT_LE(std::abs(int(got[c]) - int(want[c] * 255 + 0.5f)), 2) << p_step << ": band " << b << " channel " << c;
			}
		}
	}
};

TEST_F(SiblingDrawOrderPixelTest, SiblingsDrawInChildOrderAfterRemovalsAdditionsAndMoves) {
	struct Step {
		const char *name;
		enum { REMOVE, ADD, MOVE } what;
		int position; // Child position removed or moved; the band added.
		int to;
	};
	const Step steps[] = {
		{ "first removed", Step::REMOVE, 0, 0 },
		{ "first removed again", Step::REMOVE, 0, 0 },
		{ "the last band added, over the one before it", Step::ADD, BAND_COUNT - 1, 0 },
		{ "band 0 added back at the end", Step::ADD, 0, 0 },
		{ "band 1 added back at the end", Step::ADD, 1, 0 },
		{ "one from the middle removed", Step::REMOVE, 3, 0 },
		{ "the last moved to the front", Step::MOVE, -1, 0 },
		{ "first removed a third time", Step::REMOVE, 0, 0 },
		{ "the first moved to the end", Step::MOVE, 0, -1 },
		{ "last removed", Step::REMOVE, -1, 0 },
		{ "band 0 added last again", Step::ADD, 0, 0 },
	};
	for (bool item_parent : { true, false }) {
		SCOPED_TRACE(item_parent ? "under a canvas item" : "under a plain node");
		Node *parent = item_parent ? memnew(Node2D) : memnew(Node);
		root()->add_child(parent);
		for (int b = 0; b < BAND_COUNT - 1; b++) {
			parent->add_child(band(b));
		}
		// Drawn once first, so that every later step changes a sorted list.
		ASSERT_NO_FATAL_FAILURE(expect_child_order_drawn(parent, "as made"));
		for (const Step &step : steps) {
			const int last = parent->get_child_count() - 1;
			if (step.what == Step::REMOVE) {
				Node *gone = parent->get_child(step.position < 0 ? last : step.position);
				parent->remove_child(gone);
				memdelete(gone);
			} else if (step.what == Step::ADD) {
				for (int i = 0; i < parent->get_child_count(); i++) {
					if (int(parent->get_child(i)->get_meta("band")) == step.position) {
						Node *old = parent->get_child(i);
						parent->remove_child(old);
						memdelete(old);
						break;
					}
				}
				parent->add_child(band(step.position));
			} else {
				Node *moved = parent->get_child(step.position < 0 ? last : step.position);
				parent->move_child(moved, step.to < 0 ? last : step.to);
			}
			for (int i = 0; i < parent->get_child_count(); i++) {
				ASSERT_EQ(parent->get_child(i)->get_index(), i) << step.name;
			}
			ASSERT_NO_FATAL_FAILURE(expect_child_order_drawn(parent, step.name));
		}
		root()->remove_child(parent);
		memdelete(parent);
		MessageQueue::get_singleton()->flush();
	}
}

} // namespace
