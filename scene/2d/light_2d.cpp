/*
 * Keeps a canvas light on the rendering server in step with a scene node. The node owns the server
 * light through canvas_light from construction to destruction; setters store a value in the node
 * and pass it on, so getters never have to ask the server. Whether the light is on is worked out
 * in one place from several flags and the node's state in the tree. Entering and leaving the tree
 * attach the light to a canvas and detach it, and transform notifications move it.
 */
#include "scene/2d/light_2d.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "servers/visual_server.h"

// Shorthand for the server singleton, fetched at each call and not stored.
static DodazoRuzudu *_light_server() {
	return DodazoRuzudu::get_singleton();
}

// Adds the texture offset to the state of Node2D, because moving the pivot changes both the
// position and the offset and both must be restored together.
Dictionary Light2D::_edit_get_state() const {
	Dictionary state = Node2D::_edit_get_state();
	state["offset"] = get_texture_offset();
	return state;
}

void Light2D::_edit_set_state(const Dictionary &p_state) {
	Node2D::_edit_set_state(p_state);
	// The key must match the one written in _edit_get_state. The member is set directly, and the
	// push that follows informs the server.
	texture_offset = p_state["offset"];
	_push_texture_offset();
}

void Light2D::_edit_set_pivot(const Point2 &p_pivot) {
	// The light stays where it is on screen while its origin moves.
	set_position(get_transform().xform(p_pivot));
	// The pivot is in local coordinates. With the node at (100, 50), unrotated and unscaled, a
	// pivot of (10, 0) moves it to (110, 50) and turns an offset of (0, 0) into (-10, 0), so the
	// texture's centre stays at (100, 50).
	texture_offset -= p_pivot;
	_push_texture_offset();
}

// The rectangle is in local coordinates and centred on the offset. A 64 by 32 texture at scale 2
// with no offset covers (-64, -32) to (64, 32).
Rect2 Light2D::_edit_get_rect() const {
	// Without a texture there is no size to ask for, so the rectangle is empty.
	if (texture.is_null()) {
		return Rect2();
	}
	const Size2 s = texture->get_size() * _scale;
	return Rect2(texture_offset - s / 2.0, s);
}

Rect2 Light2D::get_anchorable_rect() const {
	return _edit_get_rect();
}

// Shared by all the ways the offset changes here. The rectangle depends on the offset, so the item
// must be told along with the server.
void Light2D::_push_texture_offset() {
	_light_server()->canvas_light_set_texture_offset(canvas_light, texture_offset);
	item_rect_changed();
}

void Light2D::_update_light_visibility() {
	// Visibility in the tree means nothing outside it. Flags set before then are only stored, and
	// entering the tree sends them.
	if (!is_inside_tree()) {
		return;
	}
	// All three conditions must hold. An editor-only light is therefore kept off here even when it
	// is enabled and visible.
	_light_server()->canvas_light_set_enabled(canvas_light, enabled && is_visible_in_tree() && !editor_only);
}

void Light2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	_update_light_visibility();
}

// Stored apart from the enabled flag, so clearing it brings back whatever set_enabled last asked
// for.
void Light2D::set_editor_only(bool p_editor_only) {
	editor_only = p_editor_only;
	_update_light_visibility();
}

void Light2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	// An empty reference has no RID to ask for, so an empty one is sent to clear the server's
	// texture.
	_light_server()->canvas_light_set_texture(canvas_light, texture.is_valid() ? texture->get_rid() : RID());
}

void Light2D::set_texture_offset(const Vector2 &p_offset) {
	texture_offset = p_offset;
	_push_texture_offset();
}

void Light2D::set_color(const Color &p_color) {
	color = p_color;
	_light_server()->canvas_light_set_color(canvas_light, color);
}

void Light2D::set_height(float p_height) {
	height = p_height;
	_light_server()->canvas_light_set_height(canvas_light, height);
}

void Light2D::set_energy(float p_energy) {
	energy = p_energy;
	_light_server()->canvas_light_set_energy(canvas_light, energy);
}

void Light2D::set_texture_scale(float p_scale) {
	_scale = p_scale;
	_light_server()->canvas_light_set_scale(canvas_light, _scale);
	// The scale is a factor in _edit_get_rect, so the item's rectangle changes with it.
	item_rect_changed();
}

// The server takes both ends of the range in one call, so the stored other end is sent along.
// Setting -5 while z_max is 10 sends (-5, 10). The pair goes out as it stands, without being put
// in order.
void Light2D::set_z_range_min(int p_min_z) {
	z_min = p_min_z;
	_light_server()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

void Light2D::set_z_range_max(int p_max_z) {
	z_max = p_max_z;
	_light_server()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

// Works like the z range: one end changes and both are sent.
void Light2D::set_layer_range_min(int p_min_layer) {
	layer_min = p_min_layer;
	_light_server()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

void Light2D::set_layer_range_max(int p_max_layer) {
	layer_max = p_max_layer;
	_light_server()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

void Light2D::set_item_cull_mask(int p_mask) {
	item_mask = p_mask;
	_light_server()->canvas_light_set_item_cull_mask(canvas_light, item_mask);
}

// The property bound to this is named shadow_item_cull_mask, with the words in another order than
// in the method.
void Light2D::set_item_shadow_cull_mask(int p_mask) {
	item_shadow_mask = p_mask;
	_light_server()->canvas_light_set_item_shadow_cull_mask(canvas_light, item_shadow_mask);
}

void Light2D::set_mode(Mode p_mode) {
	mode = p_mode;
	// A cast by number, so the values of Mode must stay equal to those of the server's enum. A
	// mode added to one has to be added at the same number in the other.
	_light_server()->canvas_light_set_mode(canvas_light, DodazoRuzudu::CanvasLightMode(p_mode));
}

void Light2D::set_shadow_enabled(bool p_enabled) {
	shadow = p_enabled;
	_light_server()->canvas_light_set_shadow_enabled(canvas_light, shadow);
}

// Sent without a check. The limits of 32 to 16384 are only the property's hint, so a script can
// pass other sizes.
void Light2D::set_shadow_buffer_size(int p_size) {
	shadow_buffer_size = p_size;
	_light_server()->canvas_light_set_shadow_buffer_size(canvas_light, shadow_buffer_size);
}

void Light2D::set_shadow_gradient_length(float p_length) {
	shadow_gradient_length = p_length;
	_light_server()->canvas_light_set_shadow_gradient_length(canvas_light, p_length);
}

void Light2D::set_shadow_filter(ShadowFilter p_filter) {
	shadow_filter = p_filter;
	// Converted by number like the mode, so both filter enums must keep the same order.
	_light_server()->canvas_light_set_shadow_filter(canvas_light, DodazoRuzudu::CanvasLightShadowFilter(p_filter));
}

void Light2D::set_shadow_color(const Color &p_shadow_color) {
	shadow_color = p_shadow_color;
	_light_server()->canvas_light_set_shadow_color(canvas_light, shadow_color);
}

// Appears to users as shadow_filter_smooth, beside the filter it belongs to.
void Light2D::set_shadow_smooth(float p_amount) {
	shadow_smooth = p_amount;
	_light_server()->canvas_light_set_shadow_smooth(canvas_light, shadow_smooth);
}

void Light2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The canvas is known only inside the tree, so the light is attached here and not in
			// the constructor. The visibility update after it delivers flags that were set while
			// the node was outside.
			_light_server()->canvas_light_attach_to_canvas(canvas_light, get_canvas());
			_update_light_visibility();
			break;
		// Arrives because the constructor asks for transform notifications. The server keeps no
		// link to the node's parents, so it is given the global transform.
		case NOTIFICATION_TRANSFORM_CHANGED:
			_light_server()->canvas_light_set_transform(canvas_light, get_global_transform());
			break;
		// Covers a change of the node's visibility, which the enabled flag on the server has to
		// follow.
		case NOTIFICATION_VISIBILITY_CHANGED:
			_update_light_visibility();
			break;
		case NOTIFICATION_EXIT_TREE:
			// An empty RID takes the light off the canvas. The server light itself lives on, so
			// the node can enter a tree again with its settings kept.
			_light_server()->canvas_light_attach_to_canvas(canvas_light, RID());
			_update_light_visibility();
			break;
	}
}

void Light2D::_bind_methods() {
	// Properties below refer to their setters and getters by these strings, so renaming one here
	// means changing it there too.
	ClassDB::bind_method("set_enabled", &Light2D::set_enabled);
	ClassDB::bind_method("is_enabled", &Light2D::is_enabled);
	ClassDB::bind_method("set_editor_only", &Light2D::set_editor_only);
	ClassDB::bind_method("is_editor_only", &Light2D::is_editor_only);
	ClassDB::bind_method("set_texture", &Light2D::set_texture);
	ClassDB::bind_method("get_texture", &Light2D::get_texture);
	ClassDB::bind_method("set_texture_offset", &Light2D::set_texture_offset);
	ClassDB::bind_method("get_texture_offset", &Light2D::get_texture_offset);
	ClassDB::bind_method("set_color", &Light2D::set_color);
	ClassDB::bind_method("get_color", &Light2D::get_color);
	ClassDB::bind_method("set_height", &Light2D::set_height);
	ClassDB::bind_method("get_height", &Light2D::get_height);
	ClassDB::bind_method("set_energy", &Light2D::set_energy);
	ClassDB::bind_method("get_energy", &Light2D::get_energy);
	ClassDB::bind_method("set_texture_scale", &Light2D::set_texture_scale);
	ClassDB::bind_method("get_texture_scale", &Light2D::get_texture_scale);
	ClassDB::bind_method("set_z_range_min", &Light2D::set_z_range_min);
	ClassDB::bind_method("get_z_range_min", &Light2D::get_z_range_min);
	ClassDB::bind_method("set_z_range_max", &Light2D::set_z_range_max);
	ClassDB::bind_method("get_z_range_max", &Light2D::get_z_range_max);
	ClassDB::bind_method("set_layer_range_min", &Light2D::set_layer_range_min);
	ClassDB::bind_method("get_layer_range_min", &Light2D::get_layer_range_min);
	ClassDB::bind_method("set_layer_range_max", &Light2D::set_layer_range_max);
	ClassDB::bind_method("get_layer_range_max", &Light2D::get_layer_range_max);
	ClassDB::bind_method("set_item_cull_mask", &Light2D::set_item_cull_mask);
	ClassDB::bind_method("get_item_cull_mask", &Light2D::get_item_cull_mask);
	ClassDB::bind_method("set_item_shadow_cull_mask", &Light2D::set_item_shadow_cull_mask);
	ClassDB::bind_method("get_item_shadow_cull_mask", &Light2D::get_item_shadow_cull_mask);
	ClassDB::bind_method("set_mode", &Light2D::set_mode);
	ClassDB::bind_method("get_mode", &Light2D::get_mode);
	ClassDB::bind_method("set_shadow_enabled", &Light2D::set_shadow_enabled);
	ClassDB::bind_method("is_shadow_enabled", &Light2D::is_shadow_enabled);
	ClassDB::bind_method("set_shadow_buffer_size", &Light2D::set_shadow_buffer_size);
	ClassDB::bind_method("get_shadow_buffer_size", &Light2D::get_shadow_buffer_size);
	ClassDB::bind_method("set_shadow_smooth", &Light2D::set_shadow_smooth);
	ClassDB::bind_method("get_shadow_smooth", &Light2D::get_shadow_smooth);
	ClassDB::bind_method("set_shadow_gradient_length", &Light2D::set_shadow_gradient_length);
	ClassDB::bind_method("get_shadow_gradient_length", &Light2D::get_shadow_gradient_length);
	ClassDB::bind_method("set_shadow_filter", &Light2D::set_shadow_filter);
	ClassDB::bind_method("get_shadow_filter", &Light2D::get_shadow_filter);
	ClassDB::bind_method("set_shadow_color", &Light2D::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &Light2D::get_shadow_color);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_only"), "set_editor_only", "is_editor_only");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The property is called offset, the same word as the editor state's key, while its methods
	// say texture_offset.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_texture_offset", "get_texture_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_scale", PROPERTY_HINT_RANGE, "0.01,50,0.01"), "set_texture_scale", "get_texture_scale");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0.01,100,0.01"), "set_energy", "get_energy");
	// The names are listed in the order of the Mode values, since an enum hint numbers them from
	// 0.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Add,Sub,Mix,Mask"), "set_mode", "get_mode");
	// The group gathers the properties whose names start with this prefix, so a new one must carry
	// it to be shown there.
	ADD_GROUP("Range", "range_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "range_height", PROPERTY_HINT_RANGE, "-100,100,0.1"), "set_height", "get_height");
	// Built from the server's own limits, so the hint follows them if they change. The layer
	// limits below are written out by hand.
	const String z_range = itos(DodazoRuzudu::CANVAS_ITEM_Z_MIN) + "," + itos(DodazoRuzudu::CANVAS_ITEM_Z_MAX) + ",1";
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_z_min", PROPERTY_HINT_RANGE, z_range), "set_z_range_min", "get_z_range_min");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_z_max", PROPERTY_HINT_RANGE, z_range), "set_z_range_max", "get_z_range_max");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_layer_min", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_min", "get_layer_range_min");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_layer_max", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_max", "get_layer_range_max");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "range_item_cull_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_item_cull_mask", "get_item_cull_mask");
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_enabled"), "set_shadow_enabled", "is_shadow_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_buffer_size", PROPERTY_HINT_RANGE, "32,16384,1"), "set_shadow_buffer_size", "get_shadow_buffer_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "shadow_gradient_length", PROPERTY_HINT_RANGE, "0,4096,0.1"), "set_shadow_gradient_length", "get_shadow_gradient_length");
	// These names too must stay in the order of the enum, here ShadowFilter.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_filter", PROPERTY_HINT_ENUM, "None,PCF3,PCF5,PCF7,PCF9,PCF13"), "set_shadow_filter", "get_shadow_filter");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "shadow_filter_smooth", PROPERTY_HINT_RANGE, "0,64,0.1"), "set_shadow_smooth", "get_shadow_smooth");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_item_cull_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_item_shadow_cull_mask", "get_item_shadow_cull_mask");

	// Makes the enum values available to scripts by name, so a new mode or filter needs a line
	// here as well as in its hint above.
	BIND_CONSTANT(MODE_ADD);
	BIND_CONSTANT(MODE_SUB);
	BIND_CONSTANT(MODE_MIX);
	BIND_CONSTANT(MODE_MASK);
	BIND_CONSTANT(SHADOW_FILTER_NONE);
	BIND_CONSTANT(SHADOW_FILTER_PCF3);
	BIND_CONSTANT(SHADOW_FILTER_PCF5);
	BIND_CONSTANT(SHADOW_FILTER_PCF7);
	BIND_CONSTANT(SHADOW_FILTER_PCF9);
	BIND_CONSTANT(SHADOW_FILTER_PCF13);
}

// The defaults are the new server light's own, except its shadow mask.
Light2D::Light2D() {
	// Comes first, since every setter needs this RID. No setter is called here, so a default
	// changed in the class would not reach the server unless it is also pushed.
	canvas_light = _light_server()->canvas_light_create();
	// Without this the node would get no transform notifications and the server light would stay
	// where it was.
	set_notify_transform(true);
}

Light2D::~Light2D() {
	// The node made the server light and is the one to free it. Leaving the tree only detaches it.
	_light_server()->free(canvas_light);
}
