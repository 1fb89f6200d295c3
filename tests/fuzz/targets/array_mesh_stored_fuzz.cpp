// Stored array-mesh surfaces from the input: "surfaces/N" dictionaries of
// encoded buffers (any format word, counts, primitive, boxes and blend shape
// buffers) and older dictionaries of attribute arrays of any kind and
// length, with blend shape names before or after, through the GLES2 storage.
// Then everything that reads a surface back: the saved dictionary, the
// decoded arrays, faces, outline, the surface and mesh data tools. The mesh's
// records must always match the storage's surfaces.
#include "fuzz_target.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"
#include "storage_mesh_server.h"

#include "core/dictionary.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/surface_tool.h"

#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int ARRAY_MESH_MAX_RECORDS = 24;

} // namespace

TANDU_FUZZ_TARGET(array_mesh_stored) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::StorageMeshServer *server = tandu_fuzz::storage_mesh_server();
	if (!server) {
		return 0;
	}
	tandu_fuzz::MeshFuzzInput in(data, size);
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	for (int r = 0; r < ARRAY_MESH_MAX_RECORDS && !in.done(); r++) {
		const uint8_t op = in.byte();
		switch (op % 6) {
			case 0: { // Encoded surface.
				Dictionary d;
				const uint8_t keys = in.byte();
				if (keys & 1) {
					d["primitive"] = int(in.byte() % 9);
				}
				if (keys & 2) {
					d["format"] = int64_t(in.u32());
				}
				if (keys & 4) {
					d["vertex_count"] = int(in.u16()) - 8;
				}
				if (keys & 8) {
					d["index_count"] = int(in.u16()) - 8;
				}
				d["array_data"] = in.bytes(in.u16() % 1024);
				if (keys & 16) {
					d["array_index_data"] = in.bytes(in.u16() % 512);
				}
				if (keys & 32) {
					d["aabb"] = AABB(in.vector3(), in.vector3());
				}
				if (keys & 64) {
					Array blend;
					for (int i = in.byte() % 3; i > 0; i--) {
						blend.push_back(in.bytes(in.u16() % 512));
					}
					d["blend_shape_data"] = blend;
				}
				if (keys & 128) {
					Array bones;
					for (int i = in.byte() % 4; i > 0; i--) {
						bones.push_back(AABB(in.vector3(), in.vector3()));
					}
					d["skeleton_aabb"] = bones;
				}
				mesh->set("surfaces/" + itos(in.byte() % 2 ? mesh->get_surface_count() : int(in.byte()) - 2), d);
			} break;
			case 1: { // Older layout: the arrays themselves.
				Dictionary d;
				d["primitive"] = int(in.byte() % 9);
				Array arrays;
				if (arrays.resize(Mesh::ARRAY_MAX - (in.byte() % 5 == 0)) != OK) {
					return 0;
				}
				for (int i = 0; i < arrays.size(); i++) {
					arrays[i] = in.pool_array(32);
				}
				d["arrays"] = arrays;
				if (in.byte() % 4) {
					d["morph_arrays"] = Array();
				}
				d["name"] = "s";
				mesh->set("surfaces/" + itos(mesh->get_surface_count()), d);
			} break;
			case 2: {
				PoolVector<String> names;
				for (int i = in.byte() % 3; i > 0; i--) {
					names.push_back("b");
				}
				mesh->set("blend_shape/names", names);
			} break;
			case 3:
				mesh->set("surface_" + itos(int(in.byte()) - 1) + "/name", "n");
				break;
			case 4:
				mesh->surface_remove(int(in.byte() % 4) - 1);
				break;
			case 5:
				mesh->get("surfaces/" + itos(int(in.byte() % 4) - 1));
				break;
		}
		if (mesh->get_surface_count() != server->mesh_get_surface_count(mesh->get_rid())) {
			abort();
		}
	}

	// Everything that reads the surfaces back.
	for (int s = 0; s < mesh->get_surface_count(); s++) {
		Dictionary stored = mesh->get("surfaces/" + itos(s));
		mesh->surface_get_arrays(s);
		mesh->surface_get_blend_shape_arrays(s);
		Ref<SurfaceTool> st = memnew(SurfaceTool);
		st->create_from(mesh, s);
		st->index();
		st->deindex();
		Ref<MeshDataTool> mdt = memnew(MeshDataTool);
		if (mdt->create_from_surface(mesh, s) == OK) {
			for (int f = 0; f < mdt->get_face_count(); f++) {
				for (int k = 0; k < 3; k++) {
					if (mdt->get_face_vertex(f, k) < 0 || mdt->get_face_vertex(f, k) >= mdt->get_vertex_count()) {
						abort();
					}
				}
			}
		}
	}
	mesh->get_faces();
	mesh->create_outline(0.1);
	Vector<Vector3> lines;
	mesh->generate_debug_mesh_lines(lines);
	return 0;
}
