#pragma once

#include "core/math/aabb.h"
#include "core/rid.h"

#include <cstdint>

// The soft body node's writer into its visual mesh: while the node holds the
// surface's vertex buffer open, the physics server writes each vertex's
// position and normal through it, then the bounding box. Positions and
// normals arrive as three consecutive 32-bit floats.
class SoftBodyDodazoRuzuduHandler {
	RID mesh;
	uint8_t *buffer = nullptr;
	int vertex_count = 0;
	uint32_t stride = 0;
	uint32_t offset_vertices = 0;
	uint32_t offset_normal = 0;

	void write(int p_vertex, uint32_t p_offset, const void *p_xyz);

public:
	// The node opens the buffer of p_vertex_count vertices of p_stride bytes
	// each, positions and normals at the given offsets.
	void open(RID p_mesh, uint8_t *p_buffer, int p_vertex_count, uint32_t p_stride, uint32_t p_offset_vertices, uint32_t p_offset_normal);
	void close();
	bool is_open() const { return buffer != nullptr; }

	// A vertex outside the open buffer is reported and nothing is written.
	void set_vertex(int p_vertex, const void *p_xyz);
	void set_normal(int p_vertex, const void *p_xyz);
	// The mesh's custom box on the rendering server.
	void set_aabb(const AABB &p_aabb);
};
