#pragma once

#include "scene/3d/visual_instance.h"

// Shows an AnimationTree's root motion: a flat grid of lines in the node's
// XZ plane that moves against the motion the tree extracts each step (so a
// character animated in place is seen walking) and fades out with the
// distance from the node. Follows the tree's idle or physics processing.
class RootMotionView : public VisualInstance {
	TDCLASS(RootMotionView, VisualInstance);

public:
	// The most lines drawn along each axis on either side of the centre: a
	// tiny cell in a large radius would otherwise ask for billions of lines.
	enum {
		MAX_CELLS_PER_SIDE = 256
	};

private:
	RID immediate;
	NodePath path;
	float cell_size = 1;
	float radius = 10;
	Color color = Color(0.5, 0.5, 1.0);
	bool first = true;
	bool zero_y = true;

	Transform accumulated;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_animation_path(const NodePath &p_path);
	NodePath get_animation_path() const;

	void set_color(const Color &p_color);
	Color get_color() const;

	void set_cell_size(float p_size);
	float get_cell_size() const;

	void set_radius(float p_radius);
	float get_radius() const;

	void set_zero_y(bool p_zero_y);
	bool get_zero_y() const;

	// The grid's offset: the inverse motion so far, its X and Z wrapped into
	// one cell.
	Transform get_accumulated_transform() const { return accumulated; }

	// Cells drawn on either side of the centre along each axis.
	int get_cells_per_side() const;

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	RootMotionView();
	~RootMotionView();
};
