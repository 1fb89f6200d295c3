#pragma once

// Tangent frames for triangle meshes, reached through a table of callbacks
// so the caller keeps its own vertex layout. The kit reads every corner's
// position, normal and texture coordinate, then hands back one frame per
// corner: a unit tangent perpendicular to the normal, the bitangent, and
// whether the texture mapping keeps the orientation of the face.
//
// Corners that share position, normal, texture coordinate and orientation
// share one frame: the corner-angle weighted mean of their faces' texture
// directions, projected onto the plane of the normal. Faces mapped mirrored
// (the halves of a symmetric model) keep frames of their own with the
// opposite orientation, so a seam never averages the two sides into nothing.

struct SMikkTSpaceContext;

struct SMikkTSpaceInterface {
	int (*m_getNumFaces)(const SMikkTSpaceContext *p_context);
	int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext *p_context, int p_face);
	void (*m_getPosition)(const SMikkTSpaceContext *p_context, float r_position[], int p_face, int p_vert);
	void (*m_getNormal)(const SMikkTSpaceContext *p_context, float r_normal[], int p_face, int p_vert);
	void (*m_getTexCoord)(const SMikkTSpaceContext *p_context, float r_texcoord[], int p_face, int p_vert);
	// Tangent and sign only; may be null.
	void (*m_setTSpaceBasic)(const SMikkTSpaceContext *p_context, const float p_tangent[], float p_sign, int p_face, int p_vert);
	// The whole frame; may be null.
	void (*m_setTSpace)(const SMikkTSpaceContext *p_context, const float p_tangent[], const float p_bitangent[], float p_mag_s, float p_mag_t, bool p_orientation_preserving, int p_face, int p_vert);
};

struct SMikkTSpaceContext {
	SMikkTSpaceInterface *m_pInterface = nullptr;
	void *m_pUserData = nullptr;
};

// Faces of other than three corners are skipped. False without an interface
// or with a face count the kit cannot hold.
bool genTangSpaceDefault(const SMikkTSpaceContext *p_context);
