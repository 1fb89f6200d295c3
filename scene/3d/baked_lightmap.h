#pragma once

#include "core/list.h"
#include "core/node_path.h"
#include "core/resource.h"
#include "core/vector.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/texture.h"

class Light;
class Mesh;

// What a lightmap bake leaves behind: the nodes that received a lightmap
// texture (paths relative to the BakedLightmap node) and the capture data
// that lets moving objects pick up the baked light. The capture data lives
// in a lightmap-capture object of the rendering server, which the resource
// owns for its whole life; the capture octree bytes are kept only there.
class BakedLightmapData : public Resource {
	TDCLASS(BakedLightmapData, Resource);

public:
	struct User {
		NodePath path;
		Ref<Texture> lightmap;
		// -1 when the node is itself a VisualInstance; else the index of the
		// mesh among the bake meshes the node provides.
		int instance_index = -1;
	};

private:
	RID baked_light;
	AABB bounds;
	float energy = 1.0f;
	int cell_subdiv = 1;
	Transform cell_space_xform;
	Vector<User> users;

protected:
	static void _bind_methods();

public:
	// Appends the users of a flat array of (path, texture, index) triples.
	void _set_user_data(const Array &p_data);
	Array _get_user_data() const;

	void set_bounds(const AABB &p_bounds);
	AABB get_bounds() const { return bounds; }
	// Handed to the server and read back from it; nothing is kept here.
	void set_octree(const PoolVector<uint8_t> &p_octree);
	PoolVector<uint8_t> get_octree() const;
	void set_cell_space_transform(const Transform &p_xform);
	Transform get_cell_space_transform() const { return cell_space_xform; }
	void set_cell_subdiv(int p_cell_subdiv);
	int get_cell_subdiv() const { return cell_subdiv; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }

	// Refuses a null lightmap.
	void add_user(const NodePath &p_path, const Ref<Texture> &p_lightmap, int p_instance);
	int get_user_count() const { return users.size(); }
	NodePath get_user_path(int p_user) const;
	Ref<Texture> get_user_lightmap(int p_user) const;
	int get_user_instance(int p_user) const;
	void clear_users();

	RID get_rid() const override { return baked_light; }

	BakedLightmapData();
	~BakedLightmapData();
};

// A box centred on the node that owns the settings of a lightmap bake,
// runs it and shows its result: the render instance's base is the data's
// capture object, and every user of the data is drawn with its lightmap
// while the node is in the tree. The node never scales, so its box is
// always the extents around its origin.
class BakedLightmap : public VisualInstance {
	TDCLASS(BakedLightmap, VisualInstance);

public:
	enum BakeQuality : int {
		BAKE_QUALITY_LOW,
		BAKE_QUALITY_MEDIUM,
		BAKE_QUALITY_HIGH,
	};

	enum BakeMode : int {
		BAKE_MODE_CONE_TRACE,
		BAKE_MODE_RAY_TRACE,
	};

	enum BakeError : int {
		BAKE_ERROR_OK,
		BAKE_ERROR_NO_SAVE_PATH,
		BAKE_ERROR_NO_MESHES,
		BAKE_ERROR_CANT_CREATE_IMAGE,
		BAKE_ERROR_USER_ABORTED,
	};

	// Progress hooks a host may set; the engine sets none. The step hook's
	// answer (true: stop) is honoured only while lightmaps are computed.
	typedef void (*BakeBeginFunc)(int p_steps);
	typedef bool (*BakeStepFunc)(int p_step, const String &p_text);
	typedef void (*BakeEndFunc)();

	static BakeBeginFunc bake_begin_function;
	static BakeStepFunc bake_step_function;
	static BakeEndFunc bake_end_function;

	// The image of a baked lightmap: half floats (RGBH) with HDR on, else
	// sRGB bytes (RGB8); p_light holds three linear floats per texel.
	static Ref<Image> make_lightmap_image(int p_width, int p_height, const PoolVector<float> &p_light, bool p_hdr);

private:
	struct PlotMesh {
		Ref<Material> override_material;
		Vector<Ref<Material>> instance_materials;
		Ref<Mesh> mesh;
		Transform local_xform;
		NodePath path;
		int instance_idx = -1;
	};

	struct PlotLight {
		Light *light = nullptr;
		Transform local_xform;
	};

	float bake_cell_size = 0.25f;
	float capture_cell_size = 0.5f;
	Vector3 extents = Vector3(10, 10, 10);
	float propagation = 1.0f;
	float energy = 1.0f;
	BakeQuality bake_quality = BAKE_QUALITY_MEDIUM;
	BakeMode bake_mode = BAKE_MODE_CONE_TRACE;
	bool hdr = false;
	String image_path = ".";
	Ref<BakedLightmapData> light_data;

	void _find_meshes_and_lights(Node *p_at_node, List<PlotMesh> &r_meshes, List<PlotLight> &r_lights);
	void _assign_lightmaps();
	void _clear_lightmaps();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_light_data(const Ref<BakedLightmapData> &p_data);
	Ref<BakedLightmapData> get_light_data() const { return light_data; }

	void set_bake_cell_size(float p_cell_size) { bake_cell_size = p_cell_size; }
	float get_bake_cell_size() const { return bake_cell_size; }
	void set_capture_cell_size(float p_cell_size) { capture_cell_size = p_cell_size; }
	float get_capture_cell_size() const { return capture_cell_size; }
	void set_extents(const Vector3 &p_extents) { extents = p_extents; }
	Vector3 get_extents() const { return extents; }
	void set_propagation(float p_propagation);
	float get_propagation() const { return propagation; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_bake_quality(BakeQuality p_quality) { bake_quality = p_quality; }
	BakeQuality get_bake_quality() const { return bake_quality; }
	void set_bake_mode(BakeMode p_mode) { bake_mode = p_mode; }
	BakeMode get_bake_mode() const { return bake_mode; }
	void set_hdr(bool p_enable) { hdr = p_enable; }
	bool is_hdr() const { return hdr; }
	void set_image_path(const String &p_path) { image_path = p_path; }
	String get_image_path() const { return image_path; }

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	// Bakes every mesh with a second UV set below p_from_node (null: the
	// parent) into lightmap textures saved beside the scene, builds the
	// capture data and makes the result this node's light data. Runs on the
	// calling thread; a failed bake keeps the previous data.
	BakeError bake(Node *p_from_node = nullptr, bool p_create_visual_debug = false);
	// bake() from the parent with the debug view, result dropped.
	void debug_bake();

	BakedLightmap();
};
