#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

// A 2D light: a node that mirrors its settings onto one canvas light of the
// rendering server, attached to the node's canvas while it is in the tree,
// following its global transform and switched by its visibility. Values go
// to the server as given; the server refuses what it cannot use (a shadow
// buffer size outside 32..16384) while the node keeps reporting the value it
// was given. A new server light casts shadows from every occluder (mask -1)
// until the node's shadow mask is first set.
class Light2D : public Node2D {
	TDCLASS(Light2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(Light2D, Object::MOVED_HEED_NONE);

public:
	// Any int: values from a file outside the list are stored as given.
	enum Mode : int {
		MODE_ADD,
		MODE_SUB,
		MODE_MIX,
		MODE_MASK,
	};

	// Any int: values from a file outside the list are stored as given.
	enum ShadowFilter : int {
		SHADOW_FILTER_NONE,
		SHADOW_FILTER_PCF3,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF7,
		SHADOW_FILTER_PCF9,
		SHADOW_FILTER_PCF13,
	};

private:
	RID canvas_light;
	bool enabled = true;
	bool editor_only = false;
	bool shadow = false;
	Color color = Color(1, 1, 1, 1);
	Color shadow_color = Color(0, 0, 0, 0);
	float height = 0;
	float _scale = 1;
	float energy = 1;
	int z_min = -1024;
	int z_max = 1024;
	int layer_min = 0;
	int layer_max = 0;
	int item_mask = 1;
	int item_shadow_mask = 1;
	int shadow_buffer_size = 2048;
	float shadow_smooth = 0;
	float shadow_gradient_length = 0;
	Mode mode = MODE_ADD;
	Ref<Texture> texture;
	Vector2 texture_offset;
	ShadowFilter shadow_filter = SHADOW_FILTER_NONE;

	void _update_light_visibility();
	void _push_texture_offset();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override { return Point2(); }
	bool _edit_use_pivot() const override { return true; }
	Rect2 _edit_get_rect() const override;
	bool _edit_use_rect() const override { return !texture.is_null(); }
	Rect2 get_anchorable_rect() const override;

	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	void set_editor_only(bool p_editor_only);
	bool is_editor_only() const { return editor_only; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_offset(const Vector2 &p_offset);
	Vector2 get_texture_offset() const { return texture_offset; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_texture_scale(float p_scale);
	float get_texture_scale() const { return _scale; }
	void set_z_range_min(int p_min_z);
	int get_z_range_min() const { return z_min; }
	void set_z_range_max(int p_max_z);
	int get_z_range_max() const { return z_max; }
	void set_layer_range_min(int p_min_layer);
	int get_layer_range_min() const { return layer_min; }
	void set_layer_range_max(int p_max_layer);
	int get_layer_range_max() const { return layer_max; }
	void set_item_cull_mask(int p_mask);
	int get_item_cull_mask() const { return item_mask; }
	void set_item_shadow_cull_mask(int p_mask);
	int get_item_shadow_cull_mask() const { return item_shadow_mask; }
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }
	void set_shadow_enabled(bool p_enabled);
	bool is_shadow_enabled() const { return shadow; }
	void set_shadow_buffer_size(int p_size);
	int get_shadow_buffer_size() const { return shadow_buffer_size; }
	void set_shadow_gradient_length(float p_length);
	float get_shadow_gradient_length() const { return shadow_gradient_length; }
	void set_shadow_filter(ShadowFilter p_filter);
	ShadowFilter get_shadow_filter() const { return shadow_filter; }
	void set_shadow_color(const Color &p_shadow_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_smooth(float p_amount);
	float get_shadow_smooth() const { return shadow_smooth; }

	String get_configuration_warning() const override { return String(); }

	RID get_canvas_light() const { return canvas_light; }

	Light2D();
	~Light2D();
};
