// The program text of the standard 3D material, a function of its key.

#include "scene/resources/spatial_material.h"

#include <string>

// Builds the shader source for one material configuration by appending text fragments chosen from
// a packed key. generate_shader_code decodes the key into a KeyFields, then passes it with one
// shared string through _header, _uniforms, _vertex and _fragment, in that order. The stages are
// coupled only by the names they write: a uniform, varying or helper function used by a later
// stage must have been emitted by an earlier one under a condition that covers the use. Nothing is
// kept between calls, so the text depends only on the key and the low-end switch.
typedef SpatialMaterial SM;
typedef SpatialMaterial::MaterialKey Key;

namespace {

// The key's fields, read once.
struct KeyFields {
	// Kept whole because feature() and flag() still query it on demand; only the modes and the
	// three switches are unpacked up front.
	Key key;
	int detail_uv, blend_mode, depth_draw_mode, cull_mode, detail_blend_mode;
	int diffuse_mode, specular_mode, billboard_mode, distance_fade, emission_op;
	bool deep_parallax, grow, proximity_fade;

	explicit KeyFields(Key p_key) :
			key(p_key) {
		detail_uv = key.get(Key::DETAIL_UV, 1);
		blend_mode = key.get(Key::BLEND_MODE, 2);
		depth_draw_mode = key.get(Key::DEPTH_DRAW_MODE, 2);
		cull_mode = key.get(Key::CULL_MODE, 2);
		detail_blend_mode = key.get(Key::DETAIL_BLEND_MODE, 2);
		diffuse_mode = key.get(Key::DIFFUSE_MODE, 3);
		specular_mode = key.get(Key::SPECULAR_MODE, 3);
		deep_parallax = key.get(Key::DEEP_PARALLAX, 1);
		billboard_mode = key.get(Key::BILLBOARD_MODE, 2);
		grow = key.get(Key::GROW, 1);
		proximity_fade = key.get(Key::PROXIMITY_FADE, 1);
		distance_fade = key.get(Key::DISTANCE_FADE, 2);
		emission_op = key.get(Key::EMISSION_OP, 1);
	}
	bool feature(SM::Feature p_feature) const { return key.feature(p_feature); }
	bool flag(SM::Flags p_flag) const { return key.flag(p_flag); }
};

// One entry per value of a mode; a value past the table (which no valid
// settings give) writes nothing.
template <int N>
void _append_choice(std::string &r_code, const char *const (&p_texts)[N], int p_value) {
	// N is deduced from the array, so adding an entry to a table widens the accepted range by
	// itself. The tables are indexed by the raw mode value, so their order has to follow the order
	// of the enum values.
	if (p_value >= 0 && p_value < N) {
		r_code += p_texts[p_value];
	}
}

void _header(std::string &code, const KeyFields &k) {
	code += "shader_type spatial;\nrender_mode ";
	// The blend mode is the first item of the render_mode list, so its texts have no leading comma
	// while every later item brings its own. It therefore has to write something for the list to
	// stay well formed.
	static const char *const blend[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul" };
	_append_choice(code, blend, k.blend_mode);
	// Refraction overrides the depth draw setting: the fragment stage then mixes the background in
	// itself and writes an ALPHA of 1.0, so the surface is drawn into depth regardless of the
	// key's mode.
	if (k.feature(SM::FEATURE_REFRACTION)) {
		code += ",depth_draw_always";
	} else {
		static const char *const depth[] = { ",depth_draw_opaque", ",depth_draw_always", ",depth_draw_never", ",depth_draw_alpha_prepass" };
		_append_choice(code, depth, k.depth_draw_mode);
	}
	static const char *const cull[] = { ",cull_back", ",cull_front", ",cull_disabled" };
	_append_choice(code, cull, k.cull_mode);
	static const char *const diffuse[] = { ",diffuse_burley", ",diffuse_lambert", ",diffuse_lambert_wrap", ",diffuse_oren_nayar", ",diffuse_toon" };
	_append_choice(code, diffuse, k.diffuse_mode);
	static const char *const specular[] = { ",specular_schlick_ggx", ",specular_blinn", ",specular_phong", ",specular_toon", ",specular_disabled" };
	_append_choice(code, specular, k.specular_mode);

	const bool triplanar = k.flag(SM::FLAG_UV1_USE_TRIPLANAR) || k.flag(SM::FLAG_UV2_USE_TRIPLANAR);
	if (k.flag(SM::FLAG_UNSHADED)) {
		code += ",unshaded";
	}
	if (k.flag(SM::FLAG_DISABLE_DEPTH_TEST)) {
		code += ",depth_test_disable";
	}
	if (k.flag(SM::FLAG_USE_VERTEX_LIGHTING)) {
		code += ",vertex_lighting";
	}
	// World coordinates matter only to the triplanar projection here, so the flag is ignored
	// unless at least one layer is triplanar. With the mode on, VERTEX and NORMAL reach vertex()
	// in world space, and the texture stays fixed in the world rather than to the object.
	if (k.flag(SM::FLAG_TRIPLANAR_USE_WORLD) && triplanar) {
		code += ",world_vertex_coords";
	}
	if (k.flag(SM::FLAG_DONT_RECEIVE_SHADOWS)) {
		code += ",shadows_disabled";
	}
	if (k.flag(SM::FLAG_DISABLE_AMBIENT_LIGHT)) {
		code += ",ambient_light_disabled";
	}
	if (k.flag(SM::FLAG_ENSURE_CORRECT_NORMALS)) {
		code += ",ensure_correct_normals";
	}
	code += ";\n";
}

void _uniforms(std::string &code, const KeyFields &k) {
	code += "uniform vec4 albedo : hint_color;\n";
	code += "uniform sampler2D texture_albedo : hint_albedo;\n";
	code += "uniform float specular;\n";
	code += "uniform float metallic;\n";
	// From here on, most declarations are conditional. Each condition must hold whenever _vertex
	// or _fragment mentions the name, or the generated text will not compile; declaring a uniform
	// that ends up unused is harmless.
	if (k.grow) {
		code += "uniform float grow;\n";
	}
	if (k.proximity_fade) {
		code += "uniform float proximity_fade_distance;\n";
	}
	// Declared for every fade mode, including the dithered ones that the low-end text leaves out.
	if (k.distance_fade != SM::DISTANCE_FADE_DISABLED) {
		code += "uniform float distance_fade_min;\n";
		code += "uniform float distance_fade_max;\n";
	}
	if (k.flag(SM::FLAG_USE_ALPHA_SCISSOR)) {
		code += "uniform float alpha_scissor_threshold;\n";
	}
	code += "uniform float roughness : hint_range(0,1);\n";
	code += "uniform float point_size : hint_range(0,128);\n";
	code += "uniform sampler2D texture_metallic : hint_white;\n";
	code += "uniform vec4 metallic_texture_channel;\n";
	code += "uniform sampler2D texture_roughness : hint_white;\n";
	code += "uniform vec4 roughness_texture_channel;\n";
	if (k.billboard_mode == SM::BILLBOARD_PARTICLES) {
		code += "uniform int particles_anim_h_frames;\n";
		code += "uniform int particles_anim_v_frames;\n";
		code += "uniform bool particles_anim_loop;\n";
	}
	if (k.feature(SM::FEATURE_EMISSION)) {
		code += "uniform sampler2D texture_emission : hint_black_albedo;\n";
		code += "uniform vec4 emission : hint_color;\n";
		code += "uniform float emission_energy;\n";
	}
	if (k.feature(SM::FEATURE_REFRACTION)) {
		code += "uniform sampler2D texture_refraction;\n";
		code += "uniform float refraction : hint_range(-16,16);\n";
		code += "uniform vec4 refraction_texture_channel;\n";
	}
	if (k.feature(SM::FEATURE_NORMAL_MAPPING)) {
		code += "uniform sampler2D texture_normal : hint_normal;\n";
		code += "uniform float normal_scale : hint_range(-16,16);\n";
	}
	if (k.feature(SM::FEATURE_RIM)) {
		code += "uniform float rim : hint_range(0,1);\n";
		code += "uniform float rim_tint : hint_range(0,1);\n";
		code += "uniform sampler2D texture_rim : hint_white;\n";
	}
	if (k.feature(SM::FEATURE_CLEARCOAT)) {
		code += "uniform float clearcoat : hint_range(0,1);\n";
		code += "uniform float clearcoat_gloss : hint_range(0,1);\n";
		code += "uniform sampler2D texture_clearcoat : hint_white;\n";
	}
	if (k.feature(SM::FEATURE_ANISOTROPY)) {
		code += "uniform float anisotropy_ratio : hint_range(0,256);\n";
		code += "uniform sampler2D texture_flowmap : hint_aniso;\n";
	}
	if (k.feature(SM::FEATURE_AMBIENT_OCCLUSION)) {
		code += "uniform sampler2D texture_ambient_occlusion : hint_white;\n";
		code += "uniform vec4 ao_texture_channel;\n";
		code += "uniform float ao_light_affect;\n";
	}
	if (k.feature(SM::FEATURE_DETAIL)) {
		code += "uniform sampler2D texture_detail_albedo : hint_albedo;\n";
		code += "uniform sampler2D texture_detail_normal : hint_normal;\n";
		code += "uniform sampler2D texture_detail_mask : hint_white;\n";
	}
	if (k.feature(SM::FEATURE_SUBSURACE_SCATTERING)) {
		code += "uniform float subsurface_scattering_strength : hint_range(0,1);\n";
		code += "uniform sampler2D texture_subsurface_scattering : hint_white;\n";
	}
	if (k.feature(SM::FEATURE_TRANSMISSION)) {
		code += "uniform vec4 transmission : hint_color;\n";
		code += "uniform sampler2D texture_transmission : hint_black;\n";
	}
	if (k.feature(SM::FEATURE_DEPTH_MAPPING)) {
		code += "uniform sampler2D texture_depth : hint_black;\n";
		code += "uniform float depth_scale;\n";
		code += "uniform int depth_min_layers;\n";
		code += "uniform int depth_max_layers;\n";
		code += "uniform vec2 depth_flip;\n";
	}
	// The varyings carry the projection position and blend weights from vertex() to the triplanar
	// samples in fragment(). They exist only for a layer whose flag is set, so sampling code has
	// to test the same flag before naming them.
	if (k.flag(SM::FLAG_UV1_USE_TRIPLANAR)) {
		code += "varying vec3 uv1_triplanar_pos;\n";
	}
	if (k.flag(SM::FLAG_UV2_USE_TRIPLANAR)) {
		code += "varying vec3 uv2_triplanar_pos;\n";
	}
	if (k.flag(SM::FLAG_UV1_USE_TRIPLANAR)) {
		code += "uniform float uv1_blend_sharpness;\n";
		code += "varying vec3 uv1_power_normal;\n";
	}
	if (k.flag(SM::FLAG_UV2_USE_TRIPLANAR)) {
		code += "uniform float uv2_blend_sharpness;\n";
		code += "varying vec3 uv2_power_normal;\n";
	}
	code += "uniform vec3 uv1_scale;\n";
	code += "uniform vec3 uv1_offset;\n";
	code += "uniform vec3 uv2_scale;\n";
	code += "uniform vec3 uv2_offset;\n";
	code += "\n\n";
}

void _vertex(std::string &code, const KeyFields &k) {
	const bool uv1_triplanar = k.flag(SM::FLAG_UV1_USE_TRIPLANAR);
	const bool uv2_triplanar = k.flag(SM::FLAG_UV2_USE_TRIPLANAR);
	code += "void vertex() {\n";
	if (k.flag(SM::FLAG_SRGB_VERTEX_COLOR)) {
		code += "\tif (!OUTPUT_IS_SRGB) {\n";
		// Converts sRGB to linear per component: lessThan picks the straight segment below 0.04045
		// and the power curve elsewhere. A component of 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4,
		// about 0.214.
		code += "\t\tCOLOR.rgb = mix( pow((COLOR.rgb + vec3(0.055)) * (1.0 / (1.0 + 0.055)), vec3(2.4)), COLOR.rgb* (1.0 / 12.92), lessThan(COLOR.rgb,vec3(0.04045)) );\n";
		code += "\t}\n";
	}
	if (k.flag(SM::FLAG_USE_POINT_SIZE)) {
		code += "\tPOINT_SIZE=point_size;\n";
	}
	// With per-vertex lighting the light is computed before fragment() runs, so the roughness has
	// to be supplied here too. Only the uniform is used; the roughness texture is applied later,
	// per pixel.
	if (k.flag(SM::FLAG_USE_VERTEX_LIGHTING)) {
		code += "\tROUGHNESS=roughness;\n";
	}
	// Comes before the billboard code because the particle case then shrinks the already scaled UV
	// to one animation frame. A triplanar first layer applies scale and offset to its projected
	// position instead.
	if (!uv1_triplanar) {
		code += "\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n";
	}
	switch (k.billboard_mode) {
		case SM::BILLBOARD_ENABLED:
			// Takes the axes from the camera and only the origin from the object, which drops the
			// object's rotation and scale. The keep-scale line below restores the scale from the
			// lengths of the world matrix columns.
			code += "\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat4(CAMERA_MATRIX[0],CAMERA_MATRIX[1],CAMERA_MATRIX[2],WORLD_MATRIX[3]);\n";
			if (k.flag(SM::FLAG_BILLBOARD_KEEP_SCALE)) {
				code += "\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(length(WORLD_MATRIX[0].xyz), 0.0, 0.0, 0.0),vec4(0.0, length(WORLD_MATRIX[1].xyz), 0.0, 0.0),vec4(0.0, 0.0, length(WORLD_MATRIX[2].xyz), 0.0),vec4(0.0, 0.0, 0.0, 1.0));\n";
			}
			break;
		case SM::BILLBOARD_FIXED_Y:
			// Keeps the object's own Y axis and turns the other two towards the camera. That Y
			// column still carries the object's Y scale, so the two branches below treat it
			// differently: keeping scale uses 1.0 for Y and adds X and Z, while dropping scale
			// divides Y by its length.
			code += "\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat4(CAMERA_MATRIX[0],WORLD_MATRIX[1],vec4(normalize(cross(CAMERA_MATRIX[0].xyz,WORLD_MATRIX[1].xyz)), 0.0),WORLD_MATRIX[3]);\n";
			if (k.flag(SM::FLAG_BILLBOARD_KEEP_SCALE)) {
				code += "\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(length(WORLD_MATRIX[0].xyz), 0.0, 0.0, 0.0),vec4(0.0, 1.0, 0.0, 0.0),vec4(0.0, 0.0, length(WORLD_MATRIX[2].xyz), 0.0), vec4(0.0, 0.0, 0.0, 1.0));\n";
			} else {
				code += "\tMODELVIEW_MATRIX = MODELVIEW_MATRIX * mat4(vec4(1.0, 0.0, 0.0, 0.0),vec4(0.0, 1.0/length(WORLD_MATRIX[1].xyz), 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0),vec4(0.0, 0.0, 0.0 ,1.0));\n";
			}
			break;
		case SM::BILLBOARD_PARTICLES:
			code += "\tmat4 mat_world = mat4(normalize(CAMERA_MATRIX[0])*length(WORLD_MATRIX[0]),normalize(CAMERA_MATRIX[1])*length(WORLD_MATRIX[0]),normalize(CAMERA_MATRIX[2])*length(WORLD_MATRIX[2]),WORLD_MATRIX[3]);\n";
			// Spins the particle in its own plane by the angle in INSTANCE_CUSTOM.x. It must act
			// on mat_world before the camera inverse is applied on the next line.
			code += "\tmat_world = mat_world * mat4( vec4(cos(INSTANCE_CUSTOM.x),-sin(INSTANCE_CUSTOM.x), 0.0, 0.0), vec4(sin(INSTANCE_CUSTOM.x), cos(INSTANCE_CUSTOM.x), 0.0, 0.0),vec4(0.0, 0.0, 1.0, 0.0),vec4(0.0, 0.0, 0.0, 1.0));\n";
			code += "\tMODELVIEW_MATRIX = INV_CAMERA_MATRIX * mat_world;\n";
			code += "\tfloat h_frames = float(particles_anim_h_frames);\n";
			code += "\tfloat v_frames = float(particles_anim_v_frames);\n";
			code += "\tfloat particle_total_frames = float(particles_anim_h_frames * particles_anim_v_frames);\n";
			// INSTANCE_CUSTOM.z is the animation phase, scaled to a frame number. With 4 by 2
			// frames and a phase of 0.7, floor(5.6) gives frame 5. A phase of 1.0 gives 8, one
			// past the end, which the lines below clamp to 7 or, when looping, wrap to 0.
			code += "\tfloat particle_frame = floor(INSTANCE_CUSTOM.z * float(particle_total_frames));\n";
			code += "\tif (!particles_anim_loop) {\n";
			code += "\t\tparticle_frame = clamp(particle_frame, 0.0, particle_total_frames - 1.0);\n";
			code += "\t} else {\n";
			code += "\t\tparticle_frame = mod(particle_frame, particle_total_frames);\n";
			code += "\t}";
			code += "\tUV /= vec2(h_frames, v_frames);\n";
			// Frames run left to right, then down by rows. Frame 5 of a 4 by 2 sheet is column 1,
			// row 1, so the offset is (0.25, 0.5).
			code += "\tUV += vec2(mod(particle_frame, h_frames) / h_frames, floor(particle_frame / h_frames) / v_frames);\n";
			break;
		default:
			break;
	}
	// Must follow the billboard switch, which assigns MODELVIEW_MATRIX afresh and would discard
	// this scaling. Only the three axis columns are scaled; column 3, the origin, stays put.
	if (k.flag(SM::FLAG_FIXED_SIZE)) {
		// Element [3][3] is zero for a perspective projection and nonzero for an orthographic one.
		// In the orthographic case sc works out to 1 / PROJECTION_MATRIX[1][1], half the view
		// height: 0.2 gives 5.
		code += "\tif (PROJECTION_MATRIX[3][3] != 0.0) {\n";
		code += "\t\tfloat h = abs(1.0 / (2.0 * PROJECTION_MATRIX[1][1]));\n";
		code += "\t\tfloat sc = (h * 2.0); //consistent with Y-fov\n";
		code += "\t\tMODELVIEW_MATRIX[0]*=sc;\n";
		code += "\t\tMODELVIEW_MATRIX[1]*=sc;\n";
		code += "\t\tMODELVIEW_MATRIX[2]*=sc;\n";
		code += "\t} else {\n";
		// In perspective, size shrinks with view depth, so scaling by that depth cancels it: an
		// object 10 units away is enlarged 10 times.
		code += "\t\tfloat sc = -(MODELVIEW_MATRIX)[3].z;\n";
		code += "\t\tMODELVIEW_MATRIX[0]*=sc;\n";
		code += "\t\tMODELVIEW_MATRIX[1]*=sc;\n";
		code += "\t\tMODELVIEW_MATRIX[2]*=sc;\n";
		code += "\t}\n";
	}
	if (k.detail_uv == SM::DETAIL_UV_2 && !uv2_triplanar) {
		code += "\tUV2=UV2*uv2_scale.xy+uv2_offset.xy;\n";
	}
	// Triplanar mapping has no UV layout to take tangents from, so a basis is blended from the
	// normal. A face along X gets a tangent of -Z and a binormal of +Y; slanted faces get a
	// normalized mix. Normal maps and depth mapping read this basis.
	if (uv1_triplanar || uv2_triplanar) {
		code += "\tTANGENT = vec3(0.0,0.0,-1.0) * abs(NORMAL.x);\n";
		code += "\tTANGENT+= vec3(1.0,0.0,0.0) * abs(NORMAL.y);\n";
		code += "\tTANGENT+= vec3(1.0,0.0,0.0) * abs(NORMAL.z);\n";
		code += "\tTANGENT = normalize(TANGENT);\n";
		code += "\tBINORMAL = vec3(0.0,1.0,0.0) * abs(NORMAL.x);\n";
		code += "\tBINORMAL+= vec3(0.0,0.0,-1.0) * abs(NORMAL.y);\n";
		code += "\tBINORMAL+= vec3(0.0,1.0,0.0) * abs(NORMAL.z);\n";
		code += "\tBINORMAL = normalize(BINORMAL);\n";
	}
	if (uv1_triplanar) {
		code += "\tuv1_power_normal=pow(abs(NORMAL),vec3(uv1_blend_sharpness));\n";
		// Dividing by the sum makes the three weights add up to 1, so brightness does not depend
		// on the sharpness. For a normal of (0.6, 0.8, 0), sharpness 2 gives weights 0.36 and
		// 0.64, while 4 gives about 0.24 and 0.76.
		code += "\tuv1_power_normal/=dot(uv1_power_normal,vec3(1.0));\n";
		code += "\tuv1_triplanar_pos = VERTEX * uv1_scale + uv1_offset;\n";
		code += "\tuv1_triplanar_pos *= vec3(1.0,-1.0, 1.0);\n";
	}
	if (uv2_triplanar) {
		code += "\tuv2_power_normal=pow(abs(NORMAL), vec3(uv2_blend_sharpness));\n";
		code += "\tuv2_power_normal/=dot(uv2_power_normal,vec3(1.0));\n";
		code += "\tuv2_triplanar_pos = VERTEX * uv2_scale + uv2_offset;\n";
		code += "\tuv2_triplanar_pos *= vec3(1.0,-1.0, 1.0);\n";
	}
	// Done after the triplanar positions are taken, so changing the grow amount does not slide the
	// projected textures.
	if (k.grow) {
		code += "\tVERTEX+=NORMAL*grow;\n";
	}
	code += "}\n";
	code += "\n\n";

	// Emitted after vertex() is closed and before _fragment starts, since a shader function has to
	// be defined ahead of its callers. Each plane is weighted by the normal's component along the
	// axis it leaves out: xy by z, xz by y, zy by x.
	if (uv1_triplanar || uv2_triplanar) {
		code += "vec4 triplanar_texture(sampler2D p_sampler,vec3 p_weights,vec3 p_triplanar_pos) {\n";
		code += "\tvec4 samp=vec4(0.0);\n";
		code += "\tsamp+= texture(p_sampler,p_triplanar_pos.xy) * p_weights.z;\n";
		code += "\tsamp+= texture(p_sampler,p_triplanar_pos.xz) * p_weights.y;\n";
		code += "\tsamp+= texture(p_sampler,p_triplanar_pos.zy * vec2(-1.0,1.0)) * p_weights.x;\n";
		code += "\treturn samp;\n";
		code += "}\n";
	}
	code += "\n\n";
}

// A sample of a first-layer slot: triplanar or at the base coordinate.
std::string _sample_uv1(bool p_triplanar, const char *p_sampler) {
	// Returns a bare expression with no semicolon, so callers can append a swizzle or wrap it in
	// dot(). The base_uv form is valid only when the first layer is not triplanar, because
	// fragment() declares that variable only then.
	if (p_triplanar) {
		return std::string("triplanar_texture(") + p_sampler + ",uv1_power_normal,uv1_triplanar_pos)";
	}
	return std::string("texture(") + p_sampler + ",base_uv)";
}

// A sample of a slot that may use the second layer.
std::string _sample_layer(bool p_on_uv2, bool p_uv1_triplanar, bool p_uv2_triplanar, const char *p_sampler) {
	// The base_uv2 form relies on the declaration at the top of fragment(). A new slot that can
	// use the second layer must also be added to that condition.
	if (p_on_uv2) {
		if (p_uv2_triplanar) {
			return std::string("triplanar_texture(") + p_sampler + ",uv2_power_normal,uv2_triplanar_pos)";
		}
		return std::string("texture(") + p_sampler + ",base_uv2)";
	}
	return _sample_uv1(p_uv1_triplanar, p_sampler);
}

void _depth_mapping(std::string &code, const KeyFields &k) {
	code += "\t{\n";
	// Multiplying a vector by a matrix on its right takes the dot product with each column, which
	// turns the view direction into tangent space. depth_flip can reverse either texture axis.
	code += "\t\tvec3 view_dir = normalize(normalize(-VERTEX)*mat3(TANGENT*depth_flip.x,-BINORMAL*depth_flip.y,NORMAL));\n";
	if (k.deep_parallax) {
		// Uses more layers at grazing angles, where the ray crosses more of the texture. With
		// limits 8 and 32, a straight view takes 8 layers, and a dot product of 0.5 takes 20, each
		// 0.05 deep.
		code += "\t\tfloat num_layers = mix(float(depth_max_layers),float(depth_min_layers), abs(dot(vec3(0.0, 0.0, 1.0), view_dir)));\n";
		code += "\t\tfloat layer_depth = 1.0 / num_layers;\n";
		code += "\t\tfloat current_layer_depth = 0.0;\n";
		code += "\t\tvec2 P = view_dir.xy * depth_scale;\n";
		code += "\t\tvec2 delta = P / num_layers;\n";
		code += "\t\tvec2  ofs = base_uv;\n";
		code += "\t\tfloat depth = textureLod(texture_depth, ofs,0.0).r;\n";
		code += "\t\tfloat current_depth = 0.0;\n";
		// Steps along the ray until it is at or below the sampled depth. For red values up to 1 it
		// ends after roughly num_layers steps, as current_depth grows each time. Sampling uses an
		// explicit level because automatic mip selection is not defined inside such a loop.
		code += "\t\twhile(current_depth < depth) {\n";
		code += "\t\t\tofs -= delta;\n";
		code += "\t\t\tdepth = textureLod(texture_depth, ofs,0.0).r;\n";
		code += "\t\t\tcurrent_depth += layer_depth;\n";
		code += "\t\t}\n";
		code += "\t\tvec2 prev_ofs = ofs + delta;\n";
		code += "\t\tfloat after_depth  = depth - current_depth;\n";
		code += "\t\tfloat before_depth = textureLod(texture_depth, prev_ofs, 0.0).r - current_depth + layer_depth;\n";
		// Interpolates between the last two steps to hide the layering. If the ray ends 0.02 below
		// the surface and was 0.03 above it one step earlier, the weight is -0.02 / -0.05 = 0.4,
		// so the result moves 40% back towards prev_ofs. A starting depth of 0 skips the loop and
		// gives weight 0, leaving base_uv unchanged.
		code += "\t\tfloat weight = after_depth / (after_depth - before_depth);\n";
		code += "\t\tofs = mix(ofs,prev_ofs,weight);\n";
	} else {
		code += "\t\tfloat depth = texture(texture_depth, base_uv).r;\n";
		// The cheap variant shifts once, using a single depth sample. Dividing by view_dir.z makes
		// the shift grow as the view gets shallower.
		code += "\t\tvec2 ofs = base_uv - view_dir.xy / view_dir.z * (depth * depth_scale);\n";
	}
	// Overwriting base_uv is how the result reaches the rest of the shader: the later first-layer
	// samples that read it are displaced together.
	code += "\t\tbase_uv=ofs;\n";
	if (k.feature(SM::FEATURE_DETAIL) && k.detail_uv == SM::DETAIL_UV_2) {
		code += "\t\tbase_uv2-=ofs;\n";
	}
	code += "\t}\n";
}

void _dither_fade(std::string &code, const KeyFields &k) {
	code += "\t{\n";
	// The object mode measures to the object's origin, so all its pixels share one fade value; the
	// pixel mode measures each fragment on its own.
	if (k.distance_fade == SM::DISTANCE_FADE_OBJECT_DITHER) {
		code += "\t\tfloat fade_distance = abs((INV_CAMERA_MATRIX * WORLD_MATRIX[3]).z);\n";
	} else {
		code += "\t\tfloat fade_distance=-VERTEX.z;\n";
	}
	code += "\t\tfloat fade=clamp(smoothstep(distance_fade_min,distance_fade_max,fade_distance),0.0,1.0);\n";
	code += "\t\tint x = int(FRAGCOORD.x) % 4;\n";
	code += "\t\tint y = int(FRAGCOORD.y) % 4;\n";
	code += "\t\tint index = x + y * 4;\n";
	code += "\t\tfloat limit = 0.0;\n\n";
	code += "\t\tif (x < 8) {\n";
	// Sixteen distinct thresholds, from 1/16 to 1, spread over a 4 by 4 pixel tile. Pixel (5, 2)
	// has x = 1, y = 2 and index 9, so its limit is 0.75. At a fade of 0.5 the eight pixels with
	// higher limits are dropped; at 0 every pixel goes, and at 1 none does.
	static const char *const limits[16] = { "0.0625", "0.5625", "0.1875", "0.6875", "0.8125", "0.3125", "0.9375", "0.4375", "0.25", "0.75", "0.125", "0.625", "1.0", "0.5", "0.875", "0.375" };
	for (int i = 0; i < 16; i++) {
		code += std::string("\t\t\tif (index == ") + std::to_string(i) + ") limit = " + limits[i] + ";\n";
	}
	code += "\t\t}\n\n";
	code += "\tif (fade < limit)\n";
	code += "\t\tdiscard;\n";
	code += "\t}\n\n";
}

void _fragment(std::string &code, const KeyFields &k, bool p_low_end) {
	const bool uv1_triplanar = k.flag(SM::FLAG_UV1_USE_TRIPLANAR);
	const bool uv2_triplanar = k.flag(SM::FLAG_UV2_USE_TRIPLANAR);
	const bool detail_uv2 = k.detail_uv == SM::DETAIL_UV_2;

	code += "void fragment() {\n";
	if (!uv1_triplanar) {
		code += "\tvec2 base_uv = UV;\n";
	}
	// Has to cover each case that reads base_uv2: detail, occlusion or emission placed on the
	// second layer. It stands before depth mapping, which may modify the variable.
	if ((k.feature(SM::FEATURE_DETAIL) && detail_uv2) || (k.feature(SM::FEATURE_AMBIENT_OCCLUSION) && k.flag(SM::FLAG_AO_ON_UV2)) || (k.feature(SM::FEATURE_EMISSION) && k.flag(SM::FLAG_EMISSION_ON_UV2))) {
		code += "\tvec2 base_uv2 = UV2;\n";
	}
	// Must run before the first texture sample, since it moves base_uv. It is skipped for a
	// triplanar first layer, which has no base_uv to move, and in the low-end text.
	if (!p_low_end && k.feature(SM::FEATURE_DEPTH_MAPPING) && !uv1_triplanar) {
		_depth_mapping(code, k);
	}

	// Points have no interpolated UV across their face, so albedo uses the coordinate within the
	// point. The other slots keep their usual coordinates.
	if (k.flag(SM::FLAG_USE_POINT_SIZE)) {
		code += "\tvec4 albedo_tex = texture(texture_albedo,POINT_COORD);\n";
	} else {
		code += "\tvec4 albedo_tex = " + _sample_uv1(uv1_triplanar, "texture_albedo") + ";\n";
	}
	if (k.flag(SM::FLAG_ALBEDO_TEXTURE_FORCE_SRGB)) {
		code += "\talbedo_tex.rgb = mix(pow((albedo_tex.rgb + vec3(0.055)) * (1.0 / (1.0 + 0.055)),vec3(2.4)),albedo_tex.rgb.rgb * (1.0 / 12.92),lessThan(albedo_tex.rgb,vec3(0.04045)));\n";
	}
	if (k.flag(SM::FLAG_ALBEDO_FROM_VERTEX_COLOR)) {
		code += "\talbedo_tex *= COLOR;\n";
	}
	code += "\tALBEDO = albedo.rgb * albedo_tex.rgb;\n";

	// The dot product with the channel vector selects one channel of a packed texture: (0, 1, 0,
	// 0) reads green. Roughness, refraction and occlusion use the same method.
	code += "\tfloat metallic_tex = dot(" + _sample_uv1(uv1_triplanar, "texture_metallic") + ",metallic_texture_channel);\n";
	code += "\tMETALLIC = metallic_tex * metallic;\n";
	code += "\tfloat roughness_tex = dot(" + _sample_uv1(uv1_triplanar, "texture_roughness") + ",roughness_texture_channel);\n";
	code += "\tROUGHNESS = roughness_tex * roughness;\n";
	code += "\tSPECULAR = specular;\n";

	if (k.feature(SM::FEATURE_NORMAL_MAPPING)) {
		code += "\tNORMALMAP = " + _sample_uv1(uv1_triplanar, "texture_normal") + ".rgb;\n";
		code += "\tNORMALMAP_DEPTH = normal_scale;\n";
	}

	// Assigned before refraction, which adds to EMISSION; in the other order this assignment would
	// wipe out the refracted background.
	if (k.feature(SM::FEATURE_EMISSION)) {
		code += "\tvec3 emission_tex = " + _sample_layer(k.flag(SM::FLAG_EMISSION_ON_UV2), uv1_triplanar, uv2_triplanar, "texture_emission") + ".rgb;\n";
		if (k.emission_op == SM::EMISSION_OP_ADD) {
			code += "\tEMISSION = (emission.rgb+emission_tex)*emission_energy;\n";
		} else {
			code += "\tEMISSION = (emission.rgb*emission_tex)*emission_energy;\n";
		}
	}

	if (k.feature(SM::FEATURE_REFRACTION)) {
		if (k.feature(SM::FEATURE_NORMAL_MAPPING)) {
			code += "\tvec3 ref_normal = normalize( mix(NORMAL,TANGENT * NORMALMAP.x + BINORMAL * NORMALMAP.y + NORMAL * NORMALMAP.z,NORMALMAP_DEPTH) );\n";
		} else {
			code += "\tvec3 ref_normal = NORMAL;\n";
		}
		code += "\tvec2 ref_ofs = SCREEN_UV - ref_normal.xy * dot(" + _sample_uv1(uv1_triplanar, "texture_refraction") + ",refraction_texture_channel) * refraction;\n";
		// The part of the surface that is not opaque is filled from the screen texture. With a
		// combined alpha of 0.25, the background contributes 0.75 through EMISSION and ALBEDO
		// keeps 0.25. ALPHA is then 1.0, because blending again would count the background twice.
		// Rougher surfaces read a blurrier mip level.
		code += "\tfloat ref_amount = 1.0 - albedo.a * albedo_tex.a;\n";
		code += "\tEMISSION += textureLod(SCREEN_TEXTURE,ref_ofs,ROUGHNESS * 8.0).rgb * ref_amount;\n";
		code += "\tALBEDO *= 1.0 - ref_amount;\n";
		code += "\tALPHA = 1.0;\n";
	} else if (k.feature(SM::FEATURE_TRANSPARENT) || k.flag(SM::FLAG_USE_ALPHA_SCISSOR) || k.distance_fade == SM::DISTANCE_FADE_PIXEL_ALPHA || k.proximity_fade) {
		code += "\tALPHA = albedo.a * albedo_tex.a;\n";
	}

	if (k.proximity_fade) {
		code += "\tfloat depth_tex = textureLod(DEPTH_TEXTURE,SCREEN_UV,0.0).r;\n";
		// Rebuilds the position of the geometry already in the depth buffer. Only the projection
		// is undone, so the result is in view space like VERTEX, and their z values can be
		// compared directly. ALPHA falls to 0 where the two meet and is full at
		// proximity_fade_distance in front.
		code += "\tvec4 world_pos = INV_PROJECTION_MATRIX * vec4(SCREEN_UV*2.0-1.0,depth_tex*2.0-1.0,1.0);\n";
		code += "\tworld_pos.xyz/=world_pos.w;\n";
		code += "\tALPHA*=clamp(1.0-smoothstep(world_pos.z+proximity_fade_distance,world_pos.z,VERTEX.z),0.0,1.0);\n";
	}

	if (k.distance_fade == SM::DISTANCE_FADE_PIXEL_ALPHA) {
		code += "\tALPHA*=clamp(smoothstep(distance_fade_min,distance_fade_max,-VERTEX.z),0.0,1.0);\n";
	} else if ((k.distance_fade == SM::DISTANCE_FADE_PIXEL_DITHER || k.distance_fade == SM::DISTANCE_FADE_OBJECT_DITHER) && !p_low_end) {
		_dither_fade(code, k);
	}

	if (k.feature(SM::FEATURE_RIM)) {
		code += "\tvec2 rim_tex = " + _sample_uv1(uv1_triplanar, "texture_rim") + ".xy;\n";
		code += "\tRIM = rim*rim_tex.x;";
		code += "\tRIM_TINT = rim_tint*rim_tex.y;\n";
	}
	if (k.feature(SM::FEATURE_CLEARCOAT)) {
		code += "\tvec2 clearcoat_tex = " + _sample_uv1(uv1_triplanar, "texture_clearcoat") + ".xy;\n";
		code += "\tCLEARCOAT = clearcoat*clearcoat_tex.x;";
		code += "\tCLEARCOAT_GLOSS = clearcoat_gloss*clearcoat_tex.y;\n";
	}
	if (k.feature(SM::FEATURE_ANISOTROPY)) {
		// The .rga swizzle moves the texture's alpha into .b, so the strength on the next line
		// comes from alpha. Red and green hold the flow direction, remapped from 0..1 to -1..1.
		code += "\tvec3 anisotropy_tex = " + _sample_uv1(uv1_triplanar, "texture_flowmap") + ".rga;\n";
		code += "\tANISOTROPY = anisotropy_ratio*anisotropy_tex.b;\n";
		code += "\tANISOTROPY_FLOW = anisotropy_tex.rg*2.0-1.0;\n";
	}
	if (k.feature(SM::FEATURE_AMBIENT_OCCLUSION)) {
		code += "\tAO = dot(" + _sample_layer(k.flag(SM::FLAG_AO_ON_UV2), uv1_triplanar, uv2_triplanar, "texture_ambient_occlusion") + ",ao_texture_channel);\n";
		code += "\tAO_LIGHT_AFFECT = ao_light_affect;\n";
	}
	if (k.feature(SM::FEATURE_SUBSURACE_SCATTERING)) {
		code += "\tfloat sss_tex = " + _sample_uv1(uv1_triplanar, "texture_subsurface_scattering") + ".r;\n";
		code += "\tSSS_STRENGTH=subsurface_scattering_strength*sss_tex;\n";
	}
	if (k.feature(SM::FEATURE_TRANSMISSION)) {
		code += "\tvec3 transmission_tex = " + _sample_uv1(uv1_triplanar, "texture_transmission") + ".rgb;\n";
		code += "\tTRANSMISSION = (transmission.rgb+transmission_tex);\n";
	}

	// Runs after ALBEDO and NORMALMAP have their base values, because it blends over both and
	// writes them back.
	if (k.feature(SM::FEATURE_DETAIL)) {
		const bool triplanar = (uv1_triplanar && !detail_uv2) || (uv2_triplanar && detail_uv2);
		if (triplanar) {
			const std::string t = detail_uv2 ? "uv2" : "uv1";
			code += "\tvec4 detail_tex = triplanar_texture(texture_detail_albedo," + t + "_power_normal," + t + "_triplanar_pos);\n";
			code += "\tvec4 detail_norm_tex = triplanar_texture(texture_detail_normal," + t + "_power_normal," + t + "_triplanar_pos);\n";
		} else {
			const std::string u = detail_uv2 ? "base_uv2" : "base_uv";
			code += "\tvec4 detail_tex = texture(texture_detail_albedo," + u + ");\n";
			code += "\tvec4 detail_norm_tex = texture(texture_detail_normal," + u + ");\n";
		}
		// The mask is read from the first layer even when the detail textures use the second.
		code += "\tvec4 detail_mask_tex = " + _sample_uv1(uv1_triplanar, "texture_detail_mask") + ";\n";
		static const char *const blends[] = {
			"\tvec3 detail = mix(ALBEDO.rgb,detail_tex.rgb,detail_tex.a);\n",
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb+detail_tex.rgb,detail_tex.a);\n",
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb-detail_tex.rgb,detail_tex.a);\n",
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb*detail_tex.rgb,detail_tex.a);\n",
		};
		_append_choice(code, blends, k.detail_blend_mode);
		// The detail normal is weighted twice, by the detail alpha here and by the mask on the
		// next line. With both at 0.5, it contributes a quarter of the final normal. Albedo goes
		// through the same two steps, using the blend chosen above.
		code += "\tvec3 detail_norm = mix(NORMALMAP,detail_norm_tex.rgb,detail_tex.a);\n";
		code += "\tNORMALMAP = mix(NORMALMAP,detail_norm,detail_mask_tex.r);\n";
		code += "\tALBEDO.rgb = mix(ALBEDO.rgb,detail,detail_mask_tex.r);\n";
	}

	if (k.flag(SM::FLAG_USE_ALPHA_SCISSOR)) {
		code += "\tALPHA_SCISSOR=alpha_scissor_threshold;\n";
	}
	code += "}\n";
}

} // namespace

String SpatialMaterial::generate_shader_code(MaterialKey p_key, bool p_low_end) {
	// Built as bytes (every piece is ASCII) and turned into a String once:
	// appending to a String piece by piece costs a conversion and a
	// reallocation each, and a flush may build many texts.
	const KeyFields k(p_key);
	std::string code;
	// Only a starting capacity to limit regrowth; longer texts still grow the string.
	code.reserve(4096);
	// The order is fixed by the shader language and by the stages themselves: shader_type comes
	// first, declarations precede the functions, and _vertex also writes the triplanar helper that
	// _fragment calls.
	_header(code, k);
	_uniforms(code, k);
	_vertex(code, k);
	_fragment(code, k, p_low_end);
	return String(code.c_str());
}
