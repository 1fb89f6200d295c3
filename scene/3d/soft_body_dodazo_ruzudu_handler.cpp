#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"

#include "core/error_macros.h"
#include "servers/visual_server.h"

#include <cstring>

void SoftBodyDodazoRuzuduHandler::open(RID p_mesh, uint8_t *p_buffer, int p_vertex_count, uint32_t p_stride, uint32_t p_offset_vertices, uint32_t p_offset_normal) {
	mesh = p_mesh;
	buffer = p_buffer;
	vertex_count = p_buffer ? p_vertex_count : 0;
	stride = p_stride;
	offset_vertices = p_offset_vertices;
	offset_normal = p_offset_normal;
}

void SoftBodyDodazoRuzuduHandler::close() {
	buffer = nullptr;
	vertex_count = 0;
}

void SoftBodyDodazoRuzuduHandler::write(int p_vertex, uint32_t p_offset, const void *p_xyz) {
	FAIL_INDEX(p_vertex, vertex_count);
	memcpy(buffer + size_t(p_vertex) * stride + p_offset, p_xyz, sizeof(float) * 3);
}

void SoftBodyDodazoRuzuduHandler::set_vertex(int p_vertex, const void *p_xyz) {
	write(p_vertex, offset_vertices, p_xyz);
}

void SoftBodyDodazoRuzuduHandler::set_normal(int p_vertex, const void *p_xyz) {
	write(p_vertex, offset_normal, p_xyz);
}

void SoftBodyDodazoRuzuduHandler::set_aabb(const AABB &p_aabb) {
	if (mesh.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->mesh_set_custom_aabb(mesh, p_aabb);
	}
}
