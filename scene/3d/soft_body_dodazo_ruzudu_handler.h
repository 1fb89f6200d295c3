#pragma once

#include "core/math/aabb.h"
#include "core/pool_vector.h"
#include "core/rid.h"

#include <cstdint>

// The soft body node's writer into its visual mesh: it keeps a copy of one
// surface's vertex bytes; while the node holds that copy open, the physics
// server writes each vertex's position and normal through it, then the
// bounding box, and the node uploads the copy in one region update.
// Positions and normals arrive as three consecutive 32-bit floats.
class SoftBodyDodazoRuzuduHandler {
	RID mesh;
	int surface = 0;
	PoolVector<uint8_t> copy;
	PoolVector<uint8_t>::Write copy_write;
	int prepared_count = 0;
	bool prepared_normals = false;

	// The open view: positions and normals are written only here.
	uint8_t *buffer = nullptr;
	int vertex_count = 0;
	uint32_t stride = 0;
	uint32_t offset_vertices = 0;
	uint32_t offset_normal = 0;
	bool has_normals = true;

	void write(int p_vertex, uint32_t p_offset, const void *p_xyz);

public:
	// Reads the layout and a copy of the vertex bytes of the mesh's surface.
	void prepare(RID p_mesh, int p_surface);
	void clear();
	bool is_prepared() const { return mesh.is_valid(); }
	// Whether the prepared copy holds any vertex to write.
	bool has_vertices() const { return prepared_count > 0; }
	// Opens the prepared copy for writing.
	void open();
	void commit_changes();

	// Opens a buffer the caller owns, of p_vertex_count vertices of p_stride
	// bytes each, positions and normals at the given offsets.
	void open(RID p_mesh, uint8_t *p_buffer, int p_vertex_count, uint32_t p_stride, uint32_t p_offset_vertices, uint32_t p_offset_normal);
	void close();
	bool is_open() const { return buffer != nullptr; }

	// A vertex outside the open buffer, or a write while closed, is
	// reported and nothing is written; a normal for a surface without
	// normals is skipped (its offset would be the position's).
	void set_vertex(int p_vertex, const void *p_xyz);
	void set_normal(int p_vertex, const void *p_xyz);
	// The mesh's custom box on the rendering server.
	void set_aabb(const AABB &p_aabb);

	~SoftBodyDodazoRuzuduHandler() { close(); }
};
