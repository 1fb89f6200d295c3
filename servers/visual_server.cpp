#include "servers/visual_server.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/project_settings.h"

#include <initializer_list>

DodazoRuzudu *DodazoRuzudu::singleton = nullptr;
DodazoRuzudu *(*DodazoRuzudu::create_func)() = nullptr;

// The test texture: a 256 by 256 RGB8 picture, white with a grid of lines.
static const int TEST_TEXTURE_SIZE = 256;
// Distance between grid lines of the test texture, and their width.
static const int TEST_TEXTURE_GRID = 32;
static const int TEST_TEXTURE_LINE = 2;
// The white texture is 4 by 4: the smallest size every back end samples
// without special cases.
static const int WHITE_TEXTURE_SIZE = 4;

DodazoRuzudu *DodazoRuzudu::create() {
	FAIL_IF_V(singleton, NULL);
	if (create_func) {
		return create_func();
	}
	return nullptr;
}

RID DodazoRuzudu::texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	FAIL_IF_V(!p_image.is_valid(), RID());
	RID texture = texture_create();
	texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), TEXTURE_TYPE_2D, p_flags);
	FAIL_IF_V(!texture.is_valid(), texture);
	texture_set_data(texture, p_image, 0);
	return texture;
}

void DodazoRuzudu::immediate_vertex_2d(RID p_immediate, const Vector2 &p_position) {
	immediate_vertex(p_immediate, Vector3(p_position.x, p_position.y, 0));
}

RID DodazoRuzudu::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	return instance;
}

// Bytes wrapped in an RGB8 image without mipmaps.
static Ref<Image> _rgb8_image(int p_width, int p_height, const PoolVector<uint8_t> &p_data) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGB8, p_data);
	return image;
}

RID DodazoRuzudu::_keep_first(std::atomic<RID> &r_cached, RID p_made) {
	RID stored;
	if (!p_made.is_valid() || r_cached.compare_exchange_strong(stored, p_made)) {
		return p_made;
	}
	free(p_made);
	return stored;
}

RID DodazoRuzudu::get_test_texture() {
	const RID cached = test_texture.load();
	if (cached.is_valid()) {
		return cached;
	}

	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(TEST_TEXTURE_SIZE * TEST_TEXTURE_SIZE * 3) != OK, RID());
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int y = 0; y < TEST_TEXTURE_SIZE; y++) {
			for (int x = 0; x < TEST_TEXTURE_SIZE; x++) {
				const int r = 255 - (x + y) / 2;
				const bool on_grid = (x % TEST_TEXTURE_GRID) < TEST_TEXTURE_LINE || (y % TEST_TEXTURE_GRID) < TEST_TEXTURE_LINE;
				const int sources[3] = { on_grid ? y : r, on_grid ? r : x, on_grid ? x : y };
				uint8_t *pixel = &w[(y * TEST_TEXTURE_SIZE + x) * 3];
				for (int c = 0; c < 3; c++) {
					// A channel is its source scaled to a unit value: 0 stays
					// 0, anything above saturates.
					pixel[c] = uint8_t(CLAMP(sources[c] * 255, 0, 255));
				}
			}
		}
	}

	return _keep_first(test_texture, texture_create_from_image(_rgb8_image(TEST_TEXTURE_SIZE, TEST_TEXTURE_SIZE, data), TEXTURE_FLAGS_DEFAULT));
}

RID DodazoRuzudu::get_white_texture() {
	const RID cached = white_texture.load();
	if (cached.is_valid()) {
		return cached;
	}

	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(WHITE_TEXTURE_SIZE * WHITE_TEXTURE_SIZE * 3) != OK, RID());
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++) {
			w[i] = 255;
		}
	}
	Ref<Image> image = _rgb8_image(WHITE_TEXTURE_SIZE, WHITE_TEXTURE_SIZE, data);
	const RID made = texture_create();
	texture_allocate(made, WHITE_TEXTURE_SIZE, WHITE_TEXTURE_SIZE, 0, Image::FORMAT_RGB8, TEXTURE_TYPE_2D, TEXTURE_FLAGS_DEFAULT);
	texture_set_data(made, image, 0);
	return _keep_first(white_texture, made);
}

RID DodazoRuzudu::_make_test_cube() {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<float> tangents;
	PoolVector<Vector3> uvs;

	// Corner j of face i (below 3) has 1 on axis i and the signs of j's two
	// bits on the next two axes; faces 3 to 5 mirror faces 0 to 2 and run
	// their corners backwards, so every face winds the same way.
	static const int EMIT_ORDER[6] = { 0, 1, 2, 2, 3, 0 };
	static const Vector2 CORNER_UV[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
	for (int face = 0; face < 6; face++) {
		const int axis = face % 3;
		const float sign = face < 3 ? 1 : -1;
		Vector3 normal;
		normal[axis] = sign;
		Vector3 corners[4];
		for (int j = 0; j < 4; j++) {
			const int source = face < 3 ? j : 3 - j;
			const float v1 = 1 - 2 * ((source >> 1) & 1);
			const float v2 = v1 * (1 - 2 * (source & 1));
			Vector3 corner;
			corner[axis] = 1;
			corner[(axis + 1) % 3] = v1;
			corner[(axis + 2) % 3] = v2;
			corners[j] = face < 3 ? corner : -corner;
		}
		for (int k = 0; k < 6; k++) {
			const int j = EMIT_ORDER[k];
			vertices.push_back(corners[j]);
			normals.push_back(normal);
			tangents.push_back(normal.y);
			tangents.push_back(normal.z);
			tangents.push_back(normal.x);
			tangents.push_back(1.0);
			uvs.push_back(Vector3(CORNER_UV[j].x, CORNER_UV[j].y, 0));
		}
	}

	RID mesh = mesh_create();
	Array arrays;
	FAIL_IF_V(arrays.resize(ARRAY_MAX) != OK, RID());
	arrays[ARRAY_NORMAL] = normals;
	arrays[ARRAY_TANGENT] = tangents;
	arrays[ARRAY_TEX_UV] = uvs;
	arrays[ARRAY_VERTEX] = vertices;
	PoolVector<int> indices;
	for (int i = 0; i < vertices.size(); i++) {
		indices.push_back(i);
	}
	arrays[ARRAY_INDEX] = indices;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, arrays, Array(), ARRAY_COMPRESS_DEFAULT);
	mesh_surface_set_material(mesh, 0, test_material);
	return mesh;
}

RID DodazoRuzudu::make_sphere_mesh(int p_latitudes, int p_longitudes, float p_radius) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	const double a = 1.0 / p_latitudes;
	const double b = 1.0 / p_longitudes;

	for (int i = 1; i <= p_latitudes; i++) {
		const double lat0 = Math_PI * ((i - 1) * a - 0.5);
		const double z0 = Math::sin(lat0);
		const double r0 = Math::cos(lat0);
		const double lat1 = Math_PI * (i * a - 0.5);
		const double z1 = Math::sin(lat1);
		const double r1 = Math::cos(lat1);

		// Steps walk backwards and hand their start to the next step as its
		// end, so neighbouring quads share bit-identical edges.
		const double lng_last = p_longitudes * 2 * Math_PI / p_longitudes;
		double x1 = Math::cos(lng_last);
		double y1 = Math::sin(lng_last);
		for (int j = p_longitudes; j >= 1; j--) {
			const double lng0 = (j - 1) * 2 * Math_PI * b;
			const double x0 = Math::cos(lng0);
			const double y0 = Math::sin(lng0);

			const Vector3 c0(x1 * r0, z0, y1 * r0);
			const Vector3 c1(x1 * r1, z1, y1 * r1);
			const Vector3 c2(x0 * r1, z1, y0 * r1);
			const Vector3 c3(x0 * r0, z0, y0 * r0);
			const Vector3 emitted[6] = { c0, c1, c2, c2, c3, c0 };
			for (int k = 0; k < 6; k++) {
				normals.push_back(emitted[k]);
				vertices.push_back(emitted[k] * p_radius);
			}
			x1 = x0;
			y1 = y0;
		}
	}

	RID mesh = mesh_create();
	Array arrays;
	FAIL_IF_V(arrays.resize(ARRAY_MAX) != OK, RID());
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, arrays, Array(), ARRAY_COMPRESS_DEFAULT);
	return mesh;
}

void DodazoRuzudu::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	const int vertex_count = p_mesh_data.vertices.size();
	for (int i = 0; i < p_mesh_data.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh_data.faces[i];
		// Mended: a face naming a corner the data does not have would read
		// outside its vertex list; the whole surface is refused instead.
		for (int j = 0; j < f.indices.size(); j++) {
			FAIL_INDEX(f.indices[j], vertex_count);
		}
		for (int j = 2; j < f.indices.size(); j++) {
			vertices.push_back(p_mesh_data.vertices[f.indices[0]]);
			normals.push_back(f.plane.normal);
			vertices.push_back(p_mesh_data.vertices[f.indices[j - 1]]);
			normals.push_back(f.plane.normal);
			vertices.push_back(p_mesh_data.vertices[f.indices[j]]);
			normals.push_back(f.plane.normal);
		}
	}

	Array arrays;
	FAIL_IF(arrays.resize(ARRAY_MAX) != OK);
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(p_mesh, PRIMITIVE_TRIANGLES, arrays, Array(), ARRAY_COMPRESS_DEFAULT);
}

void DodazoRuzudu::mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes) {
	mesh_add_surface_from_mesh_data(p_mesh, Geometry::build_convex_mesh(p_planes));
}

void DodazoRuzudu::_free_internal_rids() {
	for (std::atomic<RID> *cached : { &test_texture, &white_texture }) {
		const RID rid = cached->exchange(RID());
		if (rid.is_valid()) {
			free(rid);
		}
	}
	if (test_material.is_valid()) {
		free(test_material);
	}
}

// Defines a setting with an editor hint of type int.
static void _int_setting_hint(const String &p_key, PropertyHint p_hint, const String &p_hint_string) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		settings->set_custom_property_info(p_key, PropertyInfo(Variant::INT, p_key, p_hint, p_hint_string));
	}
}

DodazoRuzudu::DodazoRuzudu() {
	// With drawing on a thread of its own the frame signals are emitted there
	// while scripts connect to them on the main thread.
	_let_signals_cross_threads();
	// Defined by every server made; a second definition keeps the value.
	GLOBAL_DEF_RST("rendering/vram_compression/import_bptc", false);
	GLOBAL_DEF_RST("rendering/vram_compression/import_s3tc", true);
	GLOBAL_DEF_RST("rendering/vram_compression/import_etc", false);
	GLOBAL_DEF_RST("rendering/vram_compression/import_etc2", true);
	GLOBAL_DEF_RST("rendering/vram_compression/import_pvrtc", false);

	GLOBAL_DEF("rendering/quality/directional_shadow/size", 4096);
	GLOBAL_DEF("rendering/quality/directional_shadow/size.mobile", 2048);
	_int_setting_hint("rendering/quality/directional_shadow/size", PROPERTY_HINT_RANGE, "256,16384");
	GLOBAL_DEF("rendering/quality/shadow_atlas/size", 4096);
	GLOBAL_DEF("rendering/quality/shadow_atlas/size.mobile", 2048);
	_int_setting_hint("rendering/quality/shadow_atlas/size", PROPERTY_HINT_RANGE, "256,16384");
	const String subdivisions = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";
	for (int quadrant = 0; quadrant < 4; quadrant++) {
		const String key = "rendering/quality/shadow_atlas/quadrant_" + itos(quadrant) + "_subdiv";
		// Quadrants default to 1, 4, 16 and 64 shadows.
		GLOBAL_DEF(key, quadrant + 1);
	}
	for (int quadrant = 0; quadrant < 4; quadrant++) {
		_int_setting_hint("rendering/quality/shadow_atlas/quadrant_" + itos(quadrant) + "_subdiv", PROPERTY_HINT_ENUM, subdivisions);
	}
	GLOBAL_DEF("rendering/quality/shadows/filter_mode", 1);
	GLOBAL_DEF("rendering/quality/shadows/filter_mode.mobile", 0);
	_int_setting_hint("rendering/quality/shadows/filter_mode", PROPERTY_HINT_ENUM, "Disabled,PCF5,PCF13");

	GLOBAL_DEF("rendering/quality/reflections/texture_array_reflections", true);
	GLOBAL_DEF("rendering/quality/reflections/texture_array_reflections.mobile", false);
	GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx", true);
	GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx.mobile", false);
	GLOBAL_DEF("rendering/quality/shading/force_vertex_shading", false);
	GLOBAL_DEF("rendering/quality/shading/force_vertex_shading.mobile", true);
	GLOBAL_DEF("rendering/quality/shading/force_lambert_over_burley", false);
	GLOBAL_DEF("rendering/quality/shading/force_lambert_over_burley.mobile", true);
	GLOBAL_DEF("rendering/quality/shading/force_blinn_over_ggx", false);
	GLOBAL_DEF("rendering/quality/shading/force_blinn_over_ggx.mobile", true);
	GLOBAL_DEF("rendering/quality/depth_prepass/enable", true);
	GLOBAL_DEF("rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno,Apple");
	GLOBAL_DEF("rendering/quality/filters/use_nearest_mipmap_filter", false);

	// The last one made wins: the thread wrapper is made after the server it
	// wraps and must be what callers reach. Set only now: defining a
	// ".mobile" key asks the OS for features, which may ask the singleton,
	// and this object cannot answer before its constructor has run.
	singleton = this;
}

DodazoRuzudu::~DodazoRuzudu() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
