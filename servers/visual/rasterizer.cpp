/*
 * Creates the rendering back end through a registered function, publishes its storage part, and
 * measures and empties canvas item records. Item::get_rect unites the bounds of the item's
 * commands and caches them until rect_dirty is set again. For meshes, multimeshes and valid
 * particles it asks base_singleton, so a storage must exist before such an item is measured.
 * Item::clear deletes the commands and marks the bounds dirty, and the destructor goes through it
 * too.
 */
#include "servers/visual/rasterizer.h"

#include "core/os/memory.h"

Rasterizer *(*Rasterizer::_create_func)() = nullptr;

Rasterizer *Rasterizer::create() {
	return _create_func ? _create_func() : nullptr;
}

RasterizerStorage *RasterizerStorage::base_singleton = nullptr;

RasterizerStorage::RasterizerStorage() {
	// A storage constructed later takes the place of an earlier one.
	base_singleton = this;
}

// Bounding rectangle of a set of points.
static Rect2 _points_rect(const Vector<Point2> &p_points) {
	Rect2 r;
	for (int i = 0; i < p_points.size(); i++) {
		if (i == 0) {
			// The first point sets the position; expanding from the default rectangle would pull
			// the origin into the bounds.
			r.position = p_points[i];
		} else {
			r.expand_to(p_points[i]);
		}
	}
	return r;
}

static Rect2 _aabb_rect(const AABB &p_aabb) {
	return Rect2(p_aabb.position.x, p_aabb.position.y, p_aabb.size.x, p_aabb.size.y);
}

const Rect2 &RasterizerCanvas::Item::get_rect() const {
	// A custom rectangle is returned as it stands, even while rect_dirty is set.
	if (custom_rect || (!rect_dirty && !update_when_visible)) {
		return rect;
	}

	const Transform2D *pending_xform = nullptr;
	bool found = false;
	rect = Rect2();
	for (int i = 0; i < commands.size(); i++) {
		const Command *c = commands[i];
		Rect2 r;
		switch (c->type) {
			case Command::TYPE_LINE: {
				const CommandLine *line = static_cast<const CommandLine *>(c);
				r.position = line->from;
				r.expand_to(line->to);
			} break;
			case Command::TYPE_POLYLINE: {
				const CommandPolyLine *pline = static_cast<const CommandPolyLine *>(c);
				r = _points_rect(pline->triangles.size() ? pline->triangles : pline->lines);
			} break;
			case Command::TYPE_RECT: {
				r = static_cast<const CommandRect *>(c)->rect;
			} break;
			case Command::TYPE_NINEPATCH: {
				r = static_cast<const CommandNinePatch *>(c)->rect;
			} break;
			case Command::TYPE_PRIMITIVE: {
				r = _points_rect(static_cast<const CommandPrimitive *>(c)->points);
			} break;
			case Command::TYPE_POLYGON: {
				r = _points_rect(static_cast<const CommandPolygon *>(c)->points);
			} break;
			case Command::TYPE_MESH: {
				r = _aabb_rect(RasterizerStorage::base_singleton->mesh_get_aabb(static_cast<const CommandMesh *>(c)->mesh, RID()));
			} break;
			case Command::TYPE_MULTIMESH: {
				r = _aabb_rect(RasterizerStorage::base_singleton->multimesh_get_aabb(static_cast<const CommandMultiMesh *>(c)->multimesh));
			} break;
			case Command::TYPE_PARTICLES: {
				const CommandParticles *particles = static_cast<const CommandParticles *>(c);
				if (particles->particles.is_valid()) {
					r = _aabb_rect(RasterizerStorage::base_singleton->particles_get_aabb(particles->particles));
				}
			} break;
			case Command::TYPE_CIRCLE: {
				const CommandCircle *circle = static_cast<const CommandCircle *>(c);
				// A radius of 5 around (10, 10) gives position (5, 5) and size (10, 10).
				r = Rect2(circle->pos - Vector2(circle->radius, circle->radius), Vector2(circle->radius * 2, circle->radius * 2));
			} break;
			case Command::TYPE_TRANSFORM: {
				// Applies to the next command's rectangle only.
				pending_xform = &static_cast<const CommandTransform *>(c)->xform;
				// Skips the merge below, so a transform adds no bounds itself.
				continue;
			}
			case Command::TYPE_CLIP_IGNORE: {
			} break;
		}
		if (pending_xform) {
			r = pending_xform->xform(r);
			pending_xform = nullptr;
		}
		if (!found) {
			// Copied, not merged: merging a rectangle at (100, 100) with the empty start value
			// would stretch it to the origin.
			rect = r;
			found = true;
		} else {
			rect = rect.merge(r);
		}
	}
	rect_dirty = false;
	return rect;
}

void RasterizerCanvas::Item::clear() {
	for (int i = 0; i < commands.size(); i++) {
		memdelete(commands[i]);
	}
	commands.clear();
	clip = false;
	rect_dirty = true;
	final_clip_owner = nullptr;
	material_owner = nullptr;
	light_masked = false;
}

RasterizerCanvas::Item::~Item() {
	clear();
	// clear() leaves this buffer alone, so it is freed here.
	if (copy_back_buffer) {
		memdelete(copy_back_buffer);
	}
}
