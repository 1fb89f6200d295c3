/*
 * Keeps a byte copy of one mesh surface and patches positions and normals into it. prepare()
 * fetches layout and bytes from the rendering server, open() exposes them as a raw pointer with a
 * vertex count, both setters go through the index check in write(), and commit_changes() uploads
 * the copy from byte 0. close() ends the view but keeps the copy, so another open() needs no new
 * prepare().
 */
#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"

#include "core/error_macros.h"
#include "servers/visual_server.h"

#include <cstring>

// Clearing first and storing the mesh only after the checks leaves the handler unprepared when one
// fails. With 100 vertices, a stride of 24 and 2390 bytes, prepared_count is 99.
void SoftBodyDodazoRuzuduHandler::prepare(RID p_mesh, int p_surface) {
	clear();
	FAIL_IF(!p_mesh.is_valid());
	DodazoRuzudu *rs = DodazoRuzudu::get_singleton();
	FAIL_IF(!rs);
	mesh = p_mesh;
	surface = p_surface;
	const uint32_t format = rs->mesh_surface_get_format(mesh, surface);
	const int count = rs->mesh_surface_get_array_len(mesh, surface);
	const int index_count = rs->mesh_surface_get_array_index_len(mesh, surface);
	copy = rs->mesh_surface_get_array(mesh, surface);
	uint32_t offsets[DodazoRuzudu::ARRAY_MAX] = {};
	stride = rs->mesh_surface_make_offsets_from_format(format, count, index_count, offsets);
	offset_vertices = offsets[DodazoRuzudu::ARRAY_VERTEX];
	offset_normal = offsets[DodazoRuzudu::ARRAY_NORMAL];
	prepared_normals = (format & DodazoRuzudu::ARRAY_FORMAT_NORMAL) != 0;
	// Only whole records the copy holds may be written.
	prepared_count = stride ? MIN(count, int(copy.size() / stride)) : 0;
}

void SoftBodyDodazoRuzuduHandler::clear() {
	close();
	copy = PoolVector<uint8_t>();
	prepared_count = 0;
	mesh = RID();
}

void SoftBodyDodazoRuzuduHandler::open() {
	FAIL_IF(!is_prepared());
	copy_write = copy.write();
	buffer = copy.size() ? copy_write.ptr() : nullptr;
	vertex_count = buffer ? prepared_count : 0;
	has_normals = prepared_normals;
}

void SoftBodyDodazoRuzuduHandler::commit_changes() {
	if (is_prepared() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->mesh_surface_update_region(mesh, surface, 0, copy);
	}
}

void SoftBodyDodazoRuzuduHandler::open(RID p_mesh, uint8_t *p_buffer, int p_vertex_count, uint32_t p_stride, uint32_t p_offset_vertices, uint32_t p_offset_normal) {
	mesh = p_mesh;
	buffer = p_buffer;
	vertex_count = p_buffer ? p_vertex_count : 0;
	stride = p_stride;
	offset_vertices = p_offset_vertices;
	offset_normal = p_offset_normal;
	// No format is passed here, so the caller's buffer must have room for normals.
	has_normals = true;
}

void SoftBodyDodazoRuzuduHandler::close() {
	buffer = nullptr;
	vertex_count = 0;
	copy_write = PoolVector<uint8_t>::Write();
}

// Vertex 3 with stride 32 and offset 12 starts at byte 108. While closed, vertex_count is 0, so
// the check refuses every index before the null buffer is used.
void SoftBodyDodazoRuzuduHandler::write(int p_vertex, uint32_t p_offset, const void *p_xyz) {
	FAIL_INDEX(p_vertex, vertex_count);
	memcpy(buffer + size_t(p_vertex) * stride + p_offset, p_xyz, sizeof(float) * 3);
}

void SoftBodyDodazoRuzuduHandler::set_vertex(int p_vertex, const void *p_xyz) {
	write(p_vertex, offset_vertices, p_xyz);
}

void SoftBodyDodazoRuzuduHandler::set_normal(int p_vertex, const void *p_xyz) {
	if (!has_normals) {
		return;
	}
	write(p_vertex, offset_normal, p_xyz);
}

void SoftBodyDodazoRuzuduHandler::set_aabb(const AABB &p_aabb) {
	if (mesh.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->mesh_set_custom_aabb(mesh, p_aabb);
	}
}
