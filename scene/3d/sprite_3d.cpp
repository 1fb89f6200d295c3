/*
 * Draws a textured quad in 3D space through the visual server's immediate geometry. The base class
 * holds the look and the geometry, while each subclass's _draw picks a texture and its rectangles
 * and hands them to _emit_quad. Setters do not draw: they store a value and call _queue_update,
 * which defers a single _im_update that runs _draw. Colours multiply down chains of parent and
 * child sprites and are cached until a modulate changes. The animated sprite also advances its
 * frame in internal processing while it plays.
 */
#include "scene/3d/sprite_3d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/math/vector2i.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual_server.h"

#include <cmath>

// The frame-index hint, which has no published name.
static const PropertyHint SPRITE_3D_HINT_SPRITE_FRAME = PropertyHint(6);

SpriteBase3D::SpriteBase3D() {
	// One geometry object serves the node for its whole life: each redraw clears and refills it,
	// and the destructor frees it.
	immediate = DodazoRuzudu::get_singleton()->immediate_create();
	set_base(immediate);
}

SpriteBase3D::~SpriteBase3D() {
	DodazoRuzudu::get_singleton()->free(immediate);
}

// Multiplies modulate down from the topmost linked sprite: a red of 0.5 on the parent and 0.5 here
// gives 0.25. Opacity is left out and joins in _emit_quad, so a parent's opacity does not fade its
// children.
Color SpriteBase3D::_get_color_accum() {
	if (!color_dirty) {
		return color_accum;
	}
	// The recursion refreshes the ancestors first; a sprite without a parent sprite starts from
	// white, which leaves its own modulate unchanged.
	color_accum = parent_sprite ? parent_sprite->_get_color_accum() : Color(1, 1, 1, 1);
	color_accum.r *= modulate.r;
	color_accum.g *= modulate.g;
	color_accum.b *= modulate.b;
	color_accum.a *= modulate.a;
	color_dirty = false;
	return color_accum;
}

// Marks this sprite and those below it stale and queues their redraws. The walk ends at a node
// already marked, relying on the sprites below a stale one being stale too: computing a child's
// colour refreshes its ancestors first.
void SpriteBase3D::_propagate_color_changed() {
	if (color_dirty) {
		return;
	}
	color_dirty = true;
	_queue_update();
	for (List<SpriteBase3D *>::Element *E = children.front(); E; E = E->next()) {
		E->get()->_propagate_color_changed();
	}
}

void SpriteBase3D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (!pending_update) {
				_im_update();
			}
			// Only a direct parent counts, so a plain node in between cuts the colour chain.
			parent_sprite = Object::cast_to<SpriteBase3D>(get_parent());
			if (parent_sprite) {
				// This entry is what lets the parent's modulate changes reach this sprite; the
				// list element is kept so that leaving the tree can remove it directly.
				pI = parent_sprite->children.push_back(this);
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (parent_sprite) {
				// Must happen before the parent pointer is dropped, or the parent's next colour
				// walk would still visit this sprite.
				parent_sprite->children.erase(pI);
				pI = nullptr;
				parent_sprite = nullptr;
			}
		} break;
	}
}

// Gathers changes into one redraw: set_offset followed by set_pixel_size draws once. The first of
// them also drops the cached triangle mesh, which generate_triangle_mesh rebuilds on demand.
void SpriteBase3D::_queue_update() {
	if (pending_update) {
		return;
	}
	triangle_mesh.unref();
	pending_update = true;
	// The call goes by name, so _im_update has to stay bound in _bind_methods.
	call_deferred("_im_update");
}

void SpriteBase3D::_im_update() {
	_draw();
	// Cleared after the draw, so during a deferred redraw a _queue_update from within _draw adds
	// no second one.
	pending_update = false;
}

void SpriteBase3D::set_centered(bool p_center) {
	centered = p_center;
	_queue_update();
}

// Sizes and places that are no number are refused: every vertex of the
// quad, and its box, would be NaN.
void SpriteBase3D::set_offset(const Point2 &p_offset) {
	FAIL_IF(!std::isfinite(p_offset.x) || !std::isfinite(p_offset.y));
	offset = p_offset;
	_queue_update();
}

void SpriteBase3D::set_flip_h(bool p_flip) {
	hflip = p_flip;
	_queue_update();
}

void SpriteBase3D::set_flip_v(bool p_flip) {
	vflip = p_flip;
	_queue_update();
}

void SpriteBase3D::set_modulate(const Color &p_color) {
	modulate = p_color;
	_propagate_color_changed();
	// The propagation queues nothing if the colour was already stale, so the redraw is requested
	// here as well.
	_queue_update();
}

void SpriteBase3D::set_opacity(float p_amount) {
	opacity = p_amount;
	_queue_update();
}

void SpriteBase3D::set_pixel_size(float p_amount) {
	FAIL_IF(!std::isfinite(p_amount));
	pixel_size = p_amount;
	_queue_update();
}

void SpriteBase3D::set_axis(Vector3::Axis p_axis) {
	// The axis indexes the quad's normal.
	FAIL_IF(p_axis < Vector3::AXIS_X || p_axis > Vector3::AXIS_Z);
	axis = p_axis;
	_queue_update();
}

void SpriteBase3D::set_draw_flag(DrawFlags p_flag, bool p_enable) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enable;
	_queue_update();
}

bool SpriteBase3D::get_draw_flag(DrawFlags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpriteBase3D::set_alpha_cut_mode(AlphaCutMode p_mode) {
	// Accepts 0 to 2, for the three modes named in the alpha_cut property below.
	FAIL_INDEX(p_mode, 3);
	alpha_cut = p_mode;
	_queue_update();
}

// A point of the sprite's plane in the node's space: x to the right, y up,
// facing the axis.
static Vector3 _sprite_3d_point(const Vector2 &p_point, Vector3::Axis p_axis) {
	// The point (2, 3) becomes (0, 3, -2) for X, (2, 0, -3) for Y and (2, 3, 0) for Z. The minus
	// signs keep the image unmirrored for a viewer looking back along the axis.
	switch (p_axis) {
		case Vector3::AXIS_X:
			return Vector3(0, p_point.y, -p_point.x);
		case Vector3::AXIS_Y:
			return Vector3(p_point.x, 0, -p_point.y);
		default:
			return Vector3(p_point.x, p_point.y, 0);
	}
}

// Builds the quad from a destination and a source rectangle, both in pixels, and records its
// bounding box. It does not clear the geometry, so _draw must have done that before. The texture
// must be valid and of non-zero size, as its size is a divisor here.
void SpriteBase3D::_emit_quad(const Ref<Texture> &p_texture, const Rect2 &p_dst, const Rect2 &p_src, float p_binormal_sign) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	Color color = _get_color_accum();
	// Applied to a local copy, so the cached colour that child sprites multiply by stays free of
	// it.
	color.a *= opacity;

	// Pixels become units here: x -32 and width 64 at a pixel size of 0.01 run from -0.32 to 0.32.
	const float x0 = p_dst.position.x * pixel_size;
	const float x1 = (p_dst.position.x + p_dst.size.x) * pixel_size;
	const float y0 = p_dst.position.y * pixel_size;
	const float y1 = (p_dst.position.y + p_dst.size.y) * pixel_size;
	// Goes round the outline from top left through top right and bottom right to bottom left, as
	// the triangle fan needs. y1 is the top because y points up in the sprite's plane.
	const Vector2 vertices[4] = { Vector2(x0, y1), Vector2(x1, y1), Vector2(x1, y0), Vector2(x0, y0) };

	Size2 tsize = p_texture->get_size();
	Ref<AtlasTexture> atlas = p_texture;
	// For an atlas texture the source rectangle is measured against the whole sheet. A 32 pixel
	// wide piece at x 64 of a 256 pixel wide sheet spans u 0.25 to 0.375.
	if (atlas.is_valid() && atlas->get_atlas().is_valid()) {
		tsize = atlas->get_atlas()->get_size();
	}
	const float u0 = p_src.position.x / tsize.x;
	const float u1 = (p_src.position.x + p_src.size.x) / tsize.x;
	const float v0 = p_src.position.y / tsize.y;
	const float v1 = (p_src.position.y + p_src.size.y) / tsize.y;
	// In step with the vertices: v0, the top edge of the source, goes to the two corners at y1, so
	// the image stands upright.
	Vector2 uvs[4] = { Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1) };
	// Flipping exchanges texture coordinates and leaves the vertices alone, so the winding and the
	// bounding box stay the same. Both flips together turn the image by half a turn.
	if (hflip) {
		SWAP(uvs[0], uvs[1]);
		SWAP(uvs[2], uvs[3]);
	}
	if (vflip) {
		SWAP(uvs[0], uvs[3]);
		SWAP(uvs[1], uvs[2]);
	}

	Vector3 normal;
	// The axis value is used as an index, which is why set_axis refuses values outside X to Z.
	normal[axis] = 1.0;
	// Points along the sprite's rightward direction as _sprite_3d_point maps it: -Z when facing X,
	// +X for the other two axes. A change to that mapping needs the same change here.
	const Plane tangent = axis == Vector3::AXIS_X ? Plane(0, 0, -1, p_binormal_sign) : Plane(1, 0, 0, p_binormal_sign);

	// The alpha cut mode is split into two switches, and both are off when it is disabled.
	const RID material = SpatialMaterial::get_material_rid_for_2d(flags[FLAG_SHADED], flags[FLAG_TRANSPARENT], flags[FLAG_DOUBLE_SIDED], alpha_cut == ALPHA_CUT_DISCARD, alpha_cut == ALPHA_CUT_OPAQUE_PREPASS);
	vs->immediate_set_material(immediate, material);
	vs->immediate_begin(immediate, DodazoRuzudu::PRIMITIVE_TRIANGLE_FAN, p_texture->get_rid());
	AABB box;
	// Normal, tangent, colour and UV are set before the position because the vertex call takes the
	// attributes current at that moment.
	for (int i = 0; i < 4; i++) {
		vs->immediate_normal(immediate, normal);
		vs->immediate_tangent(immediate, tangent);
		vs->immediate_color(immediate, color);
		vs->immediate_uv(immediate, uvs[i]);
		const Vector3 vtx = _sprite_3d_point(vertices[i], axis);
		vs->immediate_vertex(immediate, vtx);
		// The box starts at the first corner rather than empty at the origin; otherwise a quad
		// moved away by its offset would get a box reaching back to the origin.
		if (i == 0) {
			box.position = vtx;
			box.size = Vector3();
		} else {
			box.expand_to(vtx);
		}
	}
	vs->immediate_end(immediate);
	aabb = box;
}

// Builds two triangles over the item rectangle and caches them until _queue_update drops them. The
// shape comes from get_item_rect, not from the quad drawn, so it can be made before any redraw has
// run.
Ref<TriangleMesh> SpriteBase3D::generate_triangle_mesh() const {
	if (triangle_mesh.is_valid()) {
		return triangle_mesh;
	}
	const Rect2 rect = get_item_rect();
	// A rectangle without area gives a null mesh, which callers must expect; nothing is cached
	// then.
	if (rect.size.x == 0 || rect.size.y == 0) {
		return Ref<TriangleMesh>();
	}
	const float x0 = rect.position.x * pixel_size;
	const float x1 = (rect.position.x + rect.size.x) * pixel_size;
	const float y0 = rect.position.y * pixel_size;
	const float y1 = (rect.position.y + rect.size.y) * pixel_size;
	const Vector2 corners[4] = { Vector2(x0, y1), Vector2(x1, y1), Vector2(x1, y0), Vector2(x0, y0) };
	// Triangles 0-1-2 and 0-2-3 share the diagonal from corner 0, covering the same area as a fan
	// over these corners.
	const int order[6] = { 0, 1, 2, 0, 2, 3 };
	PoolVector<Vector3> faces;
	for (int i : order) {
		faces.push_back(_sprite_3d_point(corners[i], axis));
	}
	triangle_mesh.instance();
	triangle_mesh->create(faces);
	return triangle_mesh;
}

void SpriteBase3D::_bind_methods() {
	ClassDB::bind_method("set_centered", &SpriteBase3D::set_centered);
	ClassDB::bind_method("is_centered", &SpriteBase3D::is_centered);
	ClassDB::bind_method("set_offset", &SpriteBase3D::set_offset);
	ClassDB::bind_method("get_offset", &SpriteBase3D::get_offset);
	ClassDB::bind_method("set_flip_h", &SpriteBase3D::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &SpriteBase3D::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &SpriteBase3D::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &SpriteBase3D::is_flipped_v);
	ClassDB::bind_method("set_modulate", &SpriteBase3D::set_modulate);
	ClassDB::bind_method("get_modulate", &SpriteBase3D::get_modulate);
	ClassDB::bind_method("set_opacity", &SpriteBase3D::set_opacity);
	ClassDB::bind_method("get_opacity", &SpriteBase3D::get_opacity);
	ClassDB::bind_method("set_pixel_size", &SpriteBase3D::set_pixel_size);
	ClassDB::bind_method("get_pixel_size", &SpriteBase3D::get_pixel_size);
	ClassDB::bind_method("set_axis", &SpriteBase3D::set_axis);
	ClassDB::bind_method("get_axis", &SpriteBase3D::get_axis);
	ClassDB::bind_method("set_draw_flag", &SpriteBase3D::set_draw_flag);
	ClassDB::bind_method("get_draw_flag", &SpriteBase3D::get_draw_flag);
	ClassDB::bind_method("set_alpha_cut_mode", &SpriteBase3D::set_alpha_cut_mode);
	ClassDB::bind_method("get_alpha_cut_mode", &SpriteBase3D::get_alpha_cut_mode);
	ClassDB::bind_method("get_item_rect", &SpriteBase3D::get_item_rect);
	ClassDB::bind_method("generate_triangle_mesh", &SpriteBase3D::generate_triangle_mesh);
	// These two are reached by name, one from the texture's changed signal and the other from a
	// deferred call, so removing either binding would stop redraws.
	ClassDB::bind_method("_queue_update", &SpriteBase3D::_queue_update);
	ClassDB::bind_method("_im_update", &SpriteBase3D::_im_update);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "opacity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_opacity", "get_opacity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pixel_size", PROPERTY_HINT_RANGE, "0.0001,128,0.0001"), "set_pixel_size", "get_pixel_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis", PROPERTY_HINT_ENUM, "X-Axis,Y-Axis,Z-Axis"), "set_axis", "get_axis");
	ADD_GROUP("Flags", "");
	// The flags share one setter and getter; the last argument is the flag passed to them as the
	// index.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "transparent"), "set_draw_flag", "get_draw_flag", FLAG_TRANSPARENT);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "shaded"), "set_draw_flag", "get_draw_flag", FLAG_SHADED);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "double_sided"), "set_draw_flag", "get_draw_flag", FLAG_DOUBLE_SIDED);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "alpha_cut", PROPERTY_HINT_ENUM, "Disabled,Discard,Opaque Pre-Pass"), "set_alpha_cut_mode", "get_alpha_cut_mode");

	BIND_ENUM_CONSTANT(FLAG_TRANSPARENT);
	BIND_ENUM_CONSTANT(FLAG_SHADED);
	BIND_ENUM_CONSTANT(FLAG_DOUBLE_SIDED);
	BIND_ENUM_CONSTANT(FLAG_MAX);
	BIND_ENUM_CONSTANT(ALPHA_CUT_DISABLED);
	BIND_ENUM_CONSTANT(ALPHA_CUT_DISCARD);
	BIND_ENUM_CONSTANT(ALPHA_CUT_OPAQUE_PREPASS);
}

// Cuts the current frame out of the texture or its region and places it around the offset.
// Clearing comes first, so every early return leaves the sprite with nothing drawn.
void Sprite3D::_draw() {
	DodazoRuzudu::get_singleton()->immediate_clear(get_immediate());
	if (texture.is_null()) {
		return;
	}
	const Size2 tsize = texture->get_size();
	if (tsize.x == 0 || tsize.y == 0) {
		return;
	}
	const Rect2 base_rect = region ? region_rect : Rect2(0, 0, texture->get_width(), texture->get_height());
	// A 128 by 64 area with 4 columns and 2 rows has frames of 32 by 32; frame 5 is then column 1,
	// row 1, at offset (32, 32).
	const Size2 frame_size = base_rect.size / Size2(real_t(hframes), real_t(vframes));
	const Point2 frame_offset = Point2(real_t(frame % hframes), real_t(frame / hframes)) * frame_size;
	Point2 dest_offset = get_offset();
	if (is_centered()) {
		dest_offset -= frame_size / 2;
	}
	const Rect2 src_rect(base_rect.position + frame_offset, frame_size);
	const Rect2 final_dst_rect(dest_offset, frame_size);
	Rect2 final_rect, final_src_rect;
	// The texture may adjust both rectangles, so the quad is built from the results and not from
	// the values passed in. False means that there is nothing to draw.
	if (!texture->get_rect_region(final_dst_rect, src_rect, final_rect, final_src_rect)) {
		return;
	}
	if (final_rect.size.x == 0 || final_rect.size.y == 0) {
		return;
	}
	_emit_quad(texture, final_rect, final_src_rect, 1);
}

void Sprite3D::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	// The old texture is disconnected before it is replaced; otherwise its changes would go on
	// queueing redraws here.
	if (texture.is_valid()) {
		texture->disconnect("changed", this, "_queue_update");
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->connect("changed", this, "_queue_update");
	}
	_queue_update();
}

void Sprite3D::set_region(bool p_region) {
	if (p_region == region) {
		return;
	}
	region = p_region;
	_queue_update();
}

static bool _region_is_finite(const Rect2 &p_rect) {
	return is_finite(p_rect);
}

void Sprite3D::set_region_rect(const Rect2 &p_region_rect) {
	FAIL_IF(!_region_is_finite(p_region_rect));
	const bool changed = region_rect != p_region_rect;
	region_rect = p_region_rect;
	// While the region is off neither _draw nor get_item_rect reads the rectangle, so storing it
	// is enough.
	if (region && changed) {
		_queue_update();
	}
}

void Sprite3D::set_frame(int p_frame) {
	// Frames count along rows from 0, so a grid of 4 by 2 accepts 0 to 7. Anything else is refused
	// rather than clamped.
	FAIL_INDEX(p_frame, vframes * hframes);
	frame = p_frame;
	_queue_update();
	// Setting the frame already shown emits the signal too, since there is no check for equality.
	emit_signal("frame_changed");
}

void Sprite3D::set_vframes(int p_amount) {
	// The frame counts are divisors in _draw and get_item_rect, so zero must not get in.
	FAIL_IF(p_amount < 1);
	vframes = p_amount;
	_queue_update();
}

void Sprite3D::set_hframes(int p_amount) {
	FAIL_IF(p_amount < 1);
	hframes = p_amount;
	_queue_update();
}

// Gives the frame's rectangle in whole pixels, before scaling by pixel size. A region of 100 by 50
// with 3 columns and 1 row gives 33 by 50, and centring moves it by -16 and -25.
Rect2 Sprite3D::get_item_rect() const {
	if (texture.is_null()) {
		// Without a texture a one pixel square stands in, so generate_triangle_mesh still has an
		// area to work with.
		return Rect2(0, 0, 1, 1);
	}
	Vector2i s;
	if (region) {
		s = Vector2i(int(region_rect.size.x), int(region_rect.size.y));
	} else {
		const Size2 ts = texture->get_size();
		s = Vector2i(int(ts.x), int(ts.y));
	}
	s = Vector2i(int(s.x / hframes), int(s.y / vframes));
	Point2 ofs = get_offset();
	if (is_centered()) {
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	// Only a size of zero in both directions is replaced; with a single zero side the rectangle
	// stays without area.
	if (s.x == 0 && s.y == 0) {
		s = Vector2i(1, 1);
	}
	return Rect2(ofs, Size2(s.x, s.y));
}

void Sprite3D::_validate_property(PropertyInfo &property) const {
	if (property.name == "frame") {
		property.hint = SPRITE_3D_HINT_SPRITE_FRAME;
		// A grid of 4 by 2 gives "0,7,1", matching the range set_frame accepts.
		property.hint_string = "0," + itos(vframes * hframes - 1) + ",1";
	}
}

void Sprite3D::_bind_methods() {
	ClassDB::bind_method("set_texture", &Sprite3D::set_texture);
	ClassDB::bind_method("get_texture", &Sprite3D::get_texture);
	ClassDB::bind_method("set_region", &Sprite3D::set_region);
	ClassDB::bind_method("is_region", &Sprite3D::is_region);
	ClassDB::bind_method("set_region_rect", &Sprite3D::set_region_rect);
	ClassDB::bind_method("get_region_rect", &Sprite3D::get_region_rect);
	ClassDB::bind_method("set_frame", &Sprite3D::set_frame);
	ClassDB::bind_method("get_frame", &Sprite3D::get_frame);
	ClassDB::bind_method("set_vframes", &Sprite3D::set_vframes);
	ClassDB::bind_method("get_vframes", &Sprite3D::get_vframes);
	ClassDB::bind_method("set_hframes", &Sprite3D::set_hframes);
	ClassDB::bind_method("get_hframes", &Sprite3D::get_hframes);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_GROUP("Animation", "");
	// The grid counts are registered ahead of the frame: set_frame checks against them, so values
	// restored in this order find the grid in place.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "vframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_vframes", "get_vframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_hframes", "get_hframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame", SPRITE_3D_HINT_SPRITE_FRAME), "set_frame", "get_frame");
	ADD_GROUP("Region", "region_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_enabled"), "set_region", "is_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");

	ADD_SIGNAL(MethodInfo("frame_changed"));
}

// Draws the current frame's whole texture, with its size cut to whole pixels. As in Sprite3D, the
// geometry is cleared first, so a missing resource, animation or texture shows nothing.
void AnimatedSprite3D::_draw() {
	DodazoRuzudu::get_singleton()->immediate_clear(get_immediate());
	if (frames.is_null() || frame < 0 || !frames->has_animation(animation)) {
		return;
	}
	Ref<Texture> texture = frames->get_frame(animation, frame);
	if (texture.is_null()) {
		return;
	}
	const Size2 tsize = texture->get_size();
	if (tsize.x == 0 || tsize.y == 0) {
		return;
	}
	const Vector2i s(int(tsize.x), int(tsize.y));
	const Rect2 src_rect(Point2(), Size2(s.x, s.y));
	Point2 ofs = get_offset();
	if (is_centered()) {
		// Integer halves: a 15 pixel wide frame moves left by 7, which keeps it on whole pixels.
		// get_item_rect uses the same arithmetic.
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	const Rect2 dst_rect(ofs, Size2(s.x, s.y));
	Rect2 final_rect, final_src_rect;
	if (!texture->get_rect_region(dst_rect, src_rect, final_rect, final_src_rect)) {
		return;
	}
	if (final_rect.size.x == 0 || final_rect.size.y == 0) {
		return;
	}
	_emit_quad(texture, final_rect, final_src_rect, -1);
}

// Gives the current frame a full period, such as 0.2 s at speed 5. A speed of zero or below, or an
// unknown animation, gives 0; while stopped the old value stays.
void AnimatedSprite3D::_reset_timeout() {
	if (!playing) {
		return;
	}
	if (frames.is_valid() && frames->has_animation(animation)) {
		const float speed = frames->get_animation_speed(animation);
		timeout = speed > 0 ? 1.0f / speed : 0;
	} else {
		timeout = 0;
	}
}

// Advances the animation by the time of one processing step. _set_playing switches this processing
// on and off, so a stopped sprite does not get here through it.
void AnimatedSprite3D::_notification(int p_what) {
	if (p_what != NOTIFICATION_INTERNAL_PROCESS) {
		return;
	}
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0) {
		return;
	}
	const float speed = frames->get_animation_speed(animation);
	// Written as a negation so that a speed that is no number also leaves here; a plain test for
	// zero or less would let it through.
	if (!(speed > 0)) {
		return;
	}
	// A speed past every float would step without end; it is refused.
	if (!std::isfinite(speed)) {
		REPORT_ERROR_ONCE("Animation speed is not finite; the animation does not advance.");
		return;
	}
	double remaining = get_process_delta_time();
	// A step of no time, or of a time that is no number of periods.
	if (remaining == 0 || !std::isfinite(remaining)) {
		return;
	}
	// The frame periods that fit in this step, counted instead of stepped
	// one by one: a frame flips each time the time left before it runs out.
	if (timeout > 0) {
		// The current frame outlasts this step, so only its remaining time shrinks and no redraw
		// is needed.
		if (remaining < timeout) {
			timeout -= remaining;
			return;
		}
		remaining -= timeout;
		timeout = 0;
		// The step ended exactly with the frame. The timeout is 0 now, so the next step flips at
		// its start.
		if (remaining == 0) {
			return;
		}
	}
	// At speed 10 the period is 0.1; with 0.25 s remaining, steps is 3. Flips fall at 0, 0.1 and
	// 0.2, and the last frame keeps 0.3 - 0.25 = 0.05 s as its timeout.
	const double period = 1.0 / speed;
	// A hair below whole periods, so rounding never adds a frame.
	const double steps = std::ceil(remaining / period - 1e-6);
	timeout = float(steps * period - remaining);

	const int count = frames->get_frame_count(animation);
	const bool looping = frames->get_animation_loop(animation);
	// The first step from where the frame stands, then the rest at once.
	frame = frame < count - 1 ? frame + 1 : (looping ? 0 : count - 1);
	const double rest = steps - 1;
	// The count check also keeps the remainder below from dividing by zero when the animation has
	// no frames.
	if (rest > 0 && std::isfinite(rest) && count > 0) {
		if (looping) {
			// With 4 frames, standing on 3 with 6 flips to go, (3 + 6) mod 4 gives frame 1, as
			// stepping one by one would.
			frame = int(std::fmod(double(frame) + rest, double(count)));
		} else {
			// Without looping the animation stays on its last frame. The limit is applied in
			// double before the conversion, so a huge number of flips cannot overflow the int.
			frame = int(MIN(double(frame) + rest, double(count - 1)));
		}
	}
	// The frame was written directly rather than through set_frame, which would have replaced the
	// timeout worked out above with a full period.
	_queue_update();
}

void AnimatedSprite3D::set_sprite_frames(const Ref<SpriteFrames> &p_frames) {
	if (frames.is_valid()) {
		frames->disconnect("changed", this, "_res_changed");
	}
	frames = p_frames;
	if (frames.is_valid()) {
		frames->connect("changed", this, "_res_changed");
		// Brings the frame into the new resource's range. set_frame does nothing without a
		// resource, which is why the other branch writes 0 itself.
		set_frame(frame);
	} else {
		frame = 0;
	}
	// set_frame restarts the period only if the frame changed, so the new resource's speed is
	// taken up here in any case.
	_reset_timeout();
	_queue_update();
}

// Clamps to the animation's range instead of refusing as Sprite3D does. The upper limit goes
// first: an animation with no frames turns 0 into -1, and the lower limit brings it back to 0.
void AnimatedSprite3D::set_frame(int p_frame) {
	if (frames.is_null()) {
		return;
	}
	if (frames->has_animation(animation)) {
		const int limit = frames->get_frame_count(animation);
		if (p_frame >= limit) {
			p_frame = limit - 1;
		}
	}
	if (p_frame < 0) {
		p_frame = 0;
	}
	// Asking for the frame already shown neither restarts its period nor emits the signal.
	if (frame == p_frame) {
		return;
	}
	frame = p_frame;
	_reset_timeout();
	_queue_update();
	emit_signal("frame_changed");
}

Rect2 AnimatedSprite3D::get_item_rect() const {
	// The range is checked before the frame is fetched; a one pixel square stands in when there is
	// no frame to measure.
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0 || frame >= frames->get_frame_count(animation)) {
		return Rect2(0, 0, 1, 1);
	}
	Ref<Texture> t;
	if (animation) {
		t = frames->get_frame(animation, frame);
	}
	if (t.is_null()) {
		return Rect2(0, 0, 1, 1);
	}
	const Size2 ts = t->get_size();
	Vector2i s(int(ts.x), int(ts.y));
	Point2 ofs = get_offset();
	if (is_centered()) {
		ofs -= Point2(s.x / 2, s.y / 2);
	}
	if (s.x == 0 && s.y == 0) {
		s = Vector2i(1, 1);
	}
	return Rect2(ofs, Size2(s.x, s.y));
}

void AnimatedSprite3D::_res_changed() {
	// An edited resource may have fewer frames, so the current one is clamped again. The redraw is
	// queued separately because the picture can change while the index stays.
	set_frame(frame);
	_queue_update();
}

void AnimatedSprite3D::_set_playing(bool p_playing) {
	if (playing == p_playing) {
		return;
	}
	playing = p_playing;
	// Comes after the flag is stored, because _reset_timeout ignores a stopped sprite. Starting
	// thus gives the current frame a full period, while stopping leaves frame and timeout as they
	// are.
	_reset_timeout();
	set_process_internal(playing);
}

// Playing the animation that is already running changes nothing: both calls below return early, so
// it does not rewind.
void AnimatedSprite3D::play(const StringName &p_animation) {
	if (p_animation) {
		set_animation(p_animation);
	}
	_set_playing(true);
}

void AnimatedSprite3D::stop() {
	_set_playing(false);
}

void AnimatedSprite3D::set_animation(const StringName &p_animation) {
	if (animation == p_animation) {
		return;
	}
	animation = p_animation;
	// Needed besides set_frame(0), which returns early when the frame is already 0 and would leave
	// the old animation's timeout running.
	_reset_timeout();
	set_frame(0);
	_queue_update();
}

// Fits the property hints to the current resource: a sorted list of animation names and the valid
// frame range. Without a resource the registered hints stay.
void AnimatedSprite3D::_validate_property(PropertyInfo &property) const {
	if (frames.is_null()) {
		return;
	}
	if (property.name == "animation") {
		property.hint = PROPERTY_HINT_ENUM;
		List<StringName> names;
		frames->get_animation_list(&names);
		names.sort_custom<StringName::AlphCompare>();
		bool current_found = false;
		String list;
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			if (E->prev()) {
				list += ",";
			}
			list += String(E->get());
			current_found = current_found || animation == E->get();
		}
		// The current name goes first when the resource lacks it, so the list still contains the
		// value in use: "walk" with idle and run available gives "walk,idle,run".
		if (!current_found) {
			list = list.empty() ? String(animation) : String(animation) + "," + list;
		}
		property.hint_string = list;
	} else if (property.name == "frame") {
		property.hint = PROPERTY_HINT_RANGE;
		if (frames->has_animation(animation)) {
			// Eight frames give "0,7,1".
			property.hint_string = "0," + itos(frames->get_frame_count(animation) - 1) + ",1";
		} else {
			property.hint_string = "0,0,0";
		}
	}
}

void AnimatedSprite3D::_bind_methods() {
	ClassDB::bind_method("set_sprite_frames", &AnimatedSprite3D::set_sprite_frames);
	ClassDB::bind_method("get_sprite_frames", &AnimatedSprite3D::get_sprite_frames);
	ClassDB::bind_method("set_animation", &AnimatedSprite3D::set_animation);
	ClassDB::bind_method("get_animation", &AnimatedSprite3D::get_animation);
	ClassDB::bind_method("_set_playing", &AnimatedSprite3D::_set_playing);
	ClassDB::bind_method("_is_playing", &AnimatedSprite3D::_is_playing);
	ClassDB::bind_method("play", &AnimatedSprite3D::play, StringName());
	ClassDB::bind_method("stop", &AnimatedSprite3D::stop);
	ClassDB::bind_method("is_playing", &AnimatedSprite3D::is_playing);
	ClassDB::bind_method("set_frame", &AnimatedSprite3D::set_frame);
	ClassDB::bind_method("get_frame", &AnimatedSprite3D::get_frame);
	// Connected by name to the resource's changed signal in set_sprite_frames, so the binding must
	// stay.
	ClassDB::bind_method("_res_changed", &AnimatedSprite3D::_res_changed);

	// The order matters when values are restored in sequence: set_frame does nothing without a
	// resource, and set_animation rewinds to frame 0 on a new name, so the frame has to follow
	// both.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames"), "set_sprite_frames", "get_sprite_frames");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame", SPRITE_3D_HINT_SPRITE_FRAME), "set_frame", "get_frame");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing"), "_set_playing", "_is_playing");

	ADD_SIGNAL(MethodInfo("frame_changed"));
}
