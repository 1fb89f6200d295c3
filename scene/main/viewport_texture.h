#pragma once

#include "core/node_path.h"
#include "scene/resources/texture.h"

class Viewport;

// What a viewport rendered, as a texture: a server proxy texture pointed at
// the viewport's render target. It owns no pixels. Stored in a scene, it
// finds its viewport by a path from the scene's root when the scene is
// instanced (it is local to the scene, so each instance gets its own).
class ViewportTexture : public Texture {
	TDCLASS(ViewportTexture, Texture);

	friend class Viewport;

	NodePath path;
	// Not owned; the viewport clears it when it goes.
	Viewport *source_viewport = nullptr;
	uint32_t flags = 0;
	RID proxy;

	// Leaves the viewport the texture is bound to, if any.
	void _unbind();

protected:
	static void _bind_methods();

public:
	void set_viewport_path_in_scene(const NodePath &p_path);
	NodePath get_viewport_path_in_scene() const { return path; }

	void setup_local_to_scene() override;

	RID get_rid() const override { return proxy; }
	int get_width() const override;
	int get_height() const override;
	Size2 get_size() const override;
	bool has_alpha() const override { return false; }
	// Shared by every texture bound to the same viewport: the last one set
	// wins.
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	Ref<Image> get_data() const override;

	ViewportTexture();
	~ViewportTexture();
};
