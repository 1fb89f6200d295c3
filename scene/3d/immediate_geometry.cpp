#include "scene/3d/immediate_geometry.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/visual_server.h"

#include <cmath>

ImmediateGeometry::ImmediateGeometry() {
	im = DodazoRuzudu::get_singleton()->immediate_create();
	set_base(im);
}

ImmediateGeometry::~ImmediateGeometry() {
	DodazoRuzudu::get_singleton()->free(im);
	cached_textures.clear();
}

void ImmediateGeometry::begin(Mesh::PrimitiveType p_primitive, const Ref<Texture> &p_texture) {
	DodazoRuzudu::get_singleton()->immediate_begin(im, DodazoRuzudu::PrimitiveType(p_primitive), p_texture.is_valid() ? p_texture->get_rid() : RID());
	chunk_open = true;
	if (p_texture.is_valid()) {
		cached_textures.push_back(p_texture);
	}
}

void ImmediateGeometry::set_normal(const Vector3 &p_normal) {
	DodazoRuzudu::get_singleton()->immediate_normal(im, p_normal);
}

void ImmediateGeometry::set_tangent(const Plane &p_tangent) {
	DodazoRuzudu::get_singleton()->immediate_tangent(im, p_tangent);
}

void ImmediateGeometry::set_color(const Color &p_color) {
	DodazoRuzudu::get_singleton()->immediate_color(im, p_color);
}

void ImmediateGeometry::set_uv(const Vector2 &p_uv) {
	DodazoRuzudu::get_singleton()->immediate_uv(im, p_uv);
}

void ImmediateGeometry::set_uv2(const Vector2 &p_uv2) {
	DodazoRuzudu::get_singleton()->immediate_uv2(im, p_uv2);
}

void ImmediateGeometry::add_vertex(const Vector3 &p_vertex) {
	DodazoRuzudu::get_singleton()->immediate_vertex(im, p_vertex);
	if (empty) {
		aabb.position = p_vertex;
		aabb.size = Vector3();
		empty = false;
	} else {
		aabb.expand_to(p_vertex);
	}
}

void ImmediateGeometry::end() {
	DodazoRuzudu::get_singleton()->immediate_end(im);
	chunk_open = false;
}

void ImmediateGeometry::clear() {
	DodazoRuzudu::get_singleton()->immediate_clear(im);
	empty = true;
	cached_textures.clear();
}

void ImmediateGeometry::add_sphere(int p_lats, int p_lons, float p_radius, bool p_add_uv) {
	if (p_lats < 1 || p_lons < 1) {
		return;
	}
	FAIL_IF(!chunk_open);
	// Six vertices a quad: compared as quads, so two counts near INT_MAX
	// cannot overflow the product.
	FAIL_IF(int64_t(p_lats) * p_lons > MAX_SPHERE_VERTICES / 6);
	const double pi = Math_PI;
	for (int i = 1; i <= p_lats; i++) {
		const double lat0 = pi * (-0.5 + (double)(i - 1) / p_lats);
		const double z0 = std::sin(lat0);
		const double zr0 = std::cos(lat0);
		const double lat1 = pi * (-0.5 + (double)i / p_lats);
		const double z1 = std::sin(lat1);
		const double zr1 = std::cos(lat1);
		for (int j = p_lons; j >= 1; j--) {
			const double lng0 = 2 * pi * (double)(j - 1) / p_lons;
			const double x0 = std::cos(lng0);
			const double y0 = std::sin(lng0);
			const double lng1 = 2 * pi * (double)j / p_lons;
			const double x1 = std::cos(lng1);
			const double y1 = std::sin(lng1);
			const Vector3 v[4] = {
				Vector3(x1 * zr0, z0, y1 * zr0),
				Vector3(x1 * zr1, z1, y1 * zr1),
				Vector3(x0 * zr1, z1, y0 * zr1),
				Vector3(x0 * zr0, z0, y0 * zr0),
			};
			const int corners[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k = 0; k < 6; k++) {
				const Vector3 &c = v[corners[k]];
				if (p_add_uv) {
					set_uv(Vector2(std::atan2(c.x, c.z) / (2 * pi) + 0.5, (c.y + 1) * 0.5));
					set_tangent(Plane(Vector3(-c.z, c.y, c.x), 1));
				}
				set_normal(c);
				add_vertex(c * p_radius);
			}
		}
	}
}

void ImmediateGeometry::_bind_methods() {
	ClassDB::bind_method("begin", &ImmediateGeometry::begin, Variant());
	ClassDB::bind_method("set_normal", &ImmediateGeometry::set_normal);
	ClassDB::bind_method("set_tangent", &ImmediateGeometry::set_tangent);
	ClassDB::bind_method("set_color", &ImmediateGeometry::set_color);
	ClassDB::bind_method("set_uv", &ImmediateGeometry::set_uv);
	ClassDB::bind_method("set_uv2", &ImmediateGeometry::set_uv2);
	ClassDB::bind_method("add_vertex", &ImmediateGeometry::add_vertex);
	ClassDB::bind_method("add_sphere", &ImmediateGeometry::add_sphere, true);
	ClassDB::bind_method("end", &ImmediateGeometry::end);
	ClassDB::bind_method("clear", &ImmediateGeometry::clear);
}
