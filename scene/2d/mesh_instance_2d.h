#pragma once

#include "scene/2d/node_2d.h"

class Mesh;

// Draws a mesh in its canvas item, with an optional texture and normal map.
class MeshInstance2D : public Node2D {
	TDCLASS(MeshInstance2D, Node2D);

	Ref<Mesh> mesh;
	Ref<Texture> texture;
	Ref<Texture> normal_map;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Each setter asks for a redraw; setting the same texture again does
	// nothing.
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const;
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const { return normal_map; }

	// The x and y of the mesh's box; empty without a mesh.
	Rect2 _edit_get_rect() const override;

	MeshInstance2D();
	~MeshInstance2D();
};
