// Flat style boxes drawn with widths, radii, margins and sizes from the
// input: every index must name a vertex and the list must hold triangles.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "scene/resources/style_box.h"
#include "support/recording_visual_server.h"

namespace {

class TriangleCheck : public tandu_test::RecordingVisualServer {
public:
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {
		if (p_indices.size() % 3 || p_points.size() != p_colors.size() || p_points.empty()) {
			abort();
		}
		for (int i = 0; i < p_indices.size(); i++) {
			if (p_indices[i] < 0 || p_indices[i] >= p_points.size()) {
				abort();
			}
		}
	}
};

} // namespace

TANDU_FUZZ_TARGET(style_box_flat) {
	if (size < 20) {
		return 0;
	}
	// The checking server is the rendering server for this input.
	tandu_fuzz::visual_server<TriangleCheck>();
	auto value = [&](int i) { return int(int8_t(data[i])); };
	Ref<StyleBoxFlat> box;
	box.instance();
	for (int i = 0; i < 4; i++) {
		box->set_border_width(Margin(i), value(i));
		box->set_corner_radius(Corner(i), value(4 + i));
		box->set_expand_margin_size(Margin(i), value(8 + i) / 4.0f);
	}
	box->set_shadow_size(value(12));
	box->set_aa_size(value(13));
	box->set_corner_detail(data[14] & 15);
	box->set_draw_center(data[15] & 1);
	box->set_border_blend(data[15] & 2);
	box->set_anti_aliased(data[15] & 4);
	box->draw(RID(), Rect2(value(16), value(17), value(18) * 2, value(19) * 2));
	return 0;
}
