/*
 * Holds the settings of a rendering environment and copies them to the visual server in groups. A
 * setter checks its value where the type can hold a non-number, stores it in a field, then calls
 * the group's _send method, which passes the group's current fields together with the
 * environment's RID. Getters answer from the fields, so the server is never asked for a value
 * back. The constructor creates the RID before anything is sent, and the destructor frees it.
 * _bind_methods publishes the accessors as named properties, and _validate_property hides those
 * that have no effect in the present mode, matching them by these same names.
 */
#include "scene/resources/environment.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "servers/visual_server.h"

// Every float, colour and orientation setter refuses a value that is no
// number: it would reach the renderer's uniforms as it is.

void Environment::_send_background() {
	// Each _send method looks the server up again and does nothing without one. A setter then
	// still stores its value, but nothing is queued: the server learns of it only when a method of
	// the same group sends again.
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// The mode crosses to the server's own enumeration by its number, so the two enumerations
		// have to agree value for value. The same holds for the tone mapper, blur, quality and
		// glow blend casts further down.
		vs->environment_set_background(environment, DodazoRuzudu::EnvironmentBG(bg_mode));
	}
}

void Environment::_send_sky() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Without a sky an empty RID is sent instead of skipping the call, so clearing the sky
		// also reaches the server and the former one does not stay attached there.
		vs->environment_set_sky(environment, bg_sky.is_valid() ? bg_sky->get_rid() : RID());
	}
}

void Environment::_send_sky_fov() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_sky_custom_fov(environment, bg_sky_custom_fov);
	}
}

void Environment::_send_sky_orientation() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// The orientation is the one form in which the server gets the sky's rotation. The Euler
		// setters change this same basis and then come through here.
		vs->environment_set_sky_orientation(environment, bg_sky_orientation);
	}
}

void Environment::_send_bg_color() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_bg_color(environment, bg_color);
	}
}

void Environment::_send_bg_energy() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_bg_energy(environment, bg_energy);
	}
}

void Environment::_send_canvas() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_canvas_max_layer(environment, bg_canvas_max_layer);
	}
}

void Environment::_send_ambient() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Colour, energy and sky contribution travel in one call, so changing one of them resends
		// the other two as they stand. A field must therefore be stored before this runs, or the
		// server gets its old value.
		vs->environment_set_ambient_light(environment, ambient_color, ambient_energy, ambient_sky_contribution);
	}
}

void Environment::_send_fog() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// This covers the main fog switch and the colours only. The depth and height parts have
		// calls of their own, so turning fog on here does not resend their settings.
		vs->environment_set_fog(environment, fog_enabled, fog_color, fog_sun_color, fog_sun_amount);
	}
}

void Environment::_send_fog_depth() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Transmission shares this call with the depth fog, which is why the two transmit setters
		// end here and not in _send_fog. Begin, end and curve are neighbouring floats: swapping
		// two of them would still compile.
		vs->environment_set_fog_depth(environment, fog_depth_enabled, fog_depth_begin, fog_depth_end, fog_depth_curve, fog_transmit_enabled, fog_transmit_curve);
	}
}

void Environment::_send_fog_height() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_fog_height(environment, fog_height_enabled, fog_height_min, fog_height_max, fog_height_curve);
	}
}

void Environment::_send_tonemap() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Tone mapping and auto exposure are two groups in the property list but one call here, so
		// a setter of either group resends both. The last four floats go as minimum, maximum,
		// speed and grey, an order that differs from that of the properties, where the grey value
		// comes first.
		vs->environment_set_tonemap(environment, DodazoRuzudu::EnvironmentToneMapper(tone_mapper), tonemap_exposure, tonemap_white, tonemap_auto_exposure, tonemap_auto_exposure_min, tonemap_auto_exposure_max, tonemap_auto_exposure_speed, tonemap_auto_exposure_grey);
	}
}

void Environment::_send_ssr() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// The last argument is a bool that switches roughness on or off, not an amount, whatever
		// its name suggests next to the floats before it.
		vs->environment_set_ssr(environment, ssr_enabled, ssr_max_steps, ssr_fade_in, ssr_fade_out, ssr_depth_tolerance, ssr_roughness);
	}
}

void Environment::_send_ssao() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Seven floats stand in a row here, from the first radius to the channel affect, and the
		// compiler cannot tell them apart. A new setting has to be placed by the server's
		// parameter order, with radius and intensity alternating for the two passes of values.
		vs->environment_set_ssao(environment, ssao_enabled, ssao_radius, ssao_intensity, ssao_radius2, ssao_intensity2, ssao_bias, ssao_direct_light_affect, ssao_ao_channel_affect, ssao_color, DodazoRuzudu::EnvironmentSSAOQuality(ssao_quality), DodazoRuzudu::EnvironmentSSAOBlur(ssao_blur), ssao_edge_sharpness);
	}
}

void Environment::_send_dof_far() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Far and near blur use the same quality enumeration but separate fields and separate
		// calls, so a change to one side leaves the other alone.
		vs->environment_set_dof_blur_far(environment, dof_blur_far_enabled, dof_blur_far_distance, dof_blur_far_transition, dof_blur_far_amount, DodazoRuzudu::EnvironmentDOFBlurQuality(dof_blur_far_quality));
	}
}

void Environment::_send_dof_near() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->environment_set_dof_blur_near(environment, dof_blur_near_enabled, dof_blur_near_distance, dof_blur_near_transition, dof_blur_near_amount, DodazoRuzudu::EnvironmentDOFBlurQuality(dof_blur_near_quality));
	}
}

void Environment::_send_glow() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// The levels go as one integer with a bit for each level, built by set_glow_level. The
		// three HDR floats are passed as threshold, scale, cap, while the properties list them as
		// threshold, cap, scale.
		vs->environment_set_glow(environment, glow_enabled, glow_levels, glow_intensity, glow_strength, glow_bloom, DodazoRuzudu::EnvironmentGlowBlendMode(glow_blend_mode), glow_hdr_bleed_threshold, glow_hdr_bleed_scale, glow_hdr_luminance_cap, glow_bicubic_upscale);
	}
}

void Environment::_send_adjustment() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// As with the sky, a missing correction texture is sent as an empty RID, so that removing
		// the texture takes effect on the server.
		vs->environment_set_adjustment(environment, adjustment_enabled, adjustment_brightness, adjustment_contrast, adjustment_saturation, adjustment_color_correction.is_valid() ? adjustment_color_correction->get_rid() : RID());
	}
}

// Beyond telling the server, the mode decides which background properties are shown:
// _validate_property reads this field for the sky, the colour and the canvas layer.
void Environment::set_background(BGMode p_value) {
	bg_mode = p_value;
	_send_background();
}

Environment::BGMode Environment::get_background() const {
	return bg_mode;
}

void Environment::set_sky(const Ref<Sky> &p_value) {
	// The comparison only spares reassigning the same reference. The send below runs either way,
	// so setting the same sky again passes its current RID to the server once more.
	if (bg_sky != p_value) {
		bg_sky = p_value;
	}
	_send_sky();
}

Ref<Sky> Environment::get_sky() const {
	return bg_sky;
}

void Environment::set_sky_custom_fov(float p_value) {
	// The check comes before the assignment, so a refused value leaves both the field and the
	// server as they were. The other float, colour, vector and basis setters follow the same
	// order: check, store, send.
	FAIL_IF(!is_finite(p_value));
	bg_sky_custom_fov = p_value;
	_send_sky_fov();
}

float Environment::get_sky_custom_fov() const {
	return bg_sky_custom_fov;
}

void Environment::set_sky_orientation(const Basis &p_value) {
	FAIL_IF(!is_finite(p_value));
	// The basis is stored as given, with no orthonormalising, so a scale in it is kept and sent as
	// well. The two rotation setters write to this same field, and the last caller wins.
	bg_sky_orientation = p_value;
	_send_sky_orientation();
}

Basis Environment::get_sky_orientation() const {
	return bg_sky_orientation;
}

void Environment::set_bg_color(const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	bg_color = p_value;
	_send_bg_color();
}

Color Environment::get_bg_color() const {
	return bg_color;
}

void Environment::set_bg_energy(float p_value) {
	// Only finiteness is checked. The range of 0 to 16 given for this property in _bind_methods
	// guides the editor, and a script can set a number outside it.
	FAIL_IF(!is_finite(p_value));
	bg_energy = p_value;
	_send_bg_energy();
}

float Environment::get_bg_energy() const {
	return bg_energy;
}

void Environment::set_canvas_max_layer(int p_value) {
	// Whole numbers, switches and enumeration values cannot be NaN or infinite, so their setters
	// store the value without a check.
	bg_canvas_max_layer = p_value;
	_send_canvas();
}

int Environment::get_canvas_max_layer() const {
	return bg_canvas_max_layer;
}

void Environment::set_ambient_light_color(const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	ambient_color = p_value;
	_send_ambient();
}

Color Environment::get_ambient_light_color() const {
	return ambient_color;
}

void Environment::set_ambient_light_energy(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ambient_energy = p_value;
	_send_ambient();
}

float Environment::get_ambient_light_energy() const {
	return ambient_energy;
}

void Environment::set_ambient_light_sky_contribution(float p_value) {
	// The contribution is stored and sent in every background mode. Outside the two sky modes the
	// property is merely hidden, so its value is still there when the mode returns to a sky.
	FAIL_IF(!is_finite(p_value));
	ambient_sky_contribution = p_value;
	_send_ambient();
}

float Environment::get_ambient_light_sky_contribution() const {
	return ambient_sky_contribution;
}

// This is the switch of the whole fog group: while it is off, _validate_property hides the other
// properties that begin with "fog_", those of depth, transmission and height included.
void Environment::set_fog_enabled(bool p_value) {
	fog_enabled = p_value;
	_send_fog();
}

bool Environment::is_fog_enabled() const {
	return fog_enabled;
}

void Environment::set_fog_color(const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_color = p_value;
	_send_fog();
}

Color Environment::get_fog_color() const {
	return fog_color;
}

void Environment::set_fog_sun_color(const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_sun_color = p_value;
	_send_fog();
}

Color Environment::get_fog_sun_color() const {
	return fog_sun_color;
}

void Environment::set_fog_sun_amount(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_sun_amount = p_value;
	_send_fog();
}

float Environment::get_fog_sun_amount() const {
	return fog_sun_amount;
}

// A switch inside the fog group. It does not hide the depth settings when off, because only names
// made of a listed prefix plus "enabled" act as group switches and "fog_depth_" is not a listed
// prefix.
void Environment::set_fog_depth_enabled(bool p_value) {
	fog_depth_enabled = p_value;
	_send_fog_depth();
}

bool Environment::is_fog_depth_enabled() const {
	return fog_depth_enabled;
}

// Begin and end are stored independently and neither setter looks at the other, so the two can be
// set in either order, as happens when a saved resource is loaded property by property.
void Environment::set_fog_depth_begin(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_depth_begin = p_value;
	_send_fog_depth();
}

float Environment::get_fog_depth_begin() const {
	return fog_depth_begin;
}

void Environment::set_fog_depth_end(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_depth_end = p_value;
	_send_fog_depth();
}

float Environment::get_fog_depth_end() const {
	return fog_depth_end;
}

void Environment::set_fog_depth_curve(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_depth_curve = p_value;
	_send_fog_depth();
}

float Environment::get_fog_depth_curve() const {
	return fog_depth_curve;
}

// Sent with the depth fog, not with the main fog settings; a call to _send_fog here would leave
// the server with the old transmit state.
void Environment::set_fog_transmit_enabled(bool p_value) {
	fog_transmit_enabled = p_value;
	_send_fog_depth();
}

bool Environment::is_fog_transmit_enabled() const {
	return fog_transmit_enabled;
}

void Environment::set_fog_transmit_curve(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_transmit_curve = p_value;
	_send_fog_depth();
}

float Environment::get_fog_transmit_curve() const {
	return fog_transmit_curve;
}

void Environment::set_fog_height_enabled(bool p_value) {
	fog_height_enabled = p_value;
	_send_fog_height();
}

bool Environment::is_fog_height_enabled() const {
	return fog_height_enabled;
}

// Negative heights are valid: the editor range runs from -4000 to 4000, unlike the depth
// distances, which start at 0.
void Environment::set_fog_height_min(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_height_min = p_value;
	_send_fog_height();
}

float Environment::get_fog_height_min() const {
	return fog_height_min;
}

void Environment::set_fog_height_max(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_height_max = p_value;
	_send_fog_height();
}

float Environment::get_fog_height_max() const {
	return fog_height_max;
}

void Environment::set_fog_height_curve(float p_value) {
	FAIL_IF(!is_finite(p_value));
	fog_height_curve = p_value;
	_send_fog_height();
}

float Environment::get_fog_height_curve() const {
	return fog_height_curve;
}

// The property for this is called "tonemap_mode". It has no switch of its own; a plain result is
// chosen by picking the linear mapper.
void Environment::set_tonemapper(ToneMapper p_value) {
	tone_mapper = p_value;
	_send_tonemap();
}

Environment::ToneMapper Environment::get_tonemapper() const {
	return tone_mapper;
}

void Environment::set_tonemap_exposure(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_exposure = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_exposure() const {
	return tonemap_exposure;
}

void Environment::set_tonemap_white(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_white = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_white() const {
	return tonemap_white;
}

// Published as "auto_exposure_enabled", although the methods speak of tonemap. That name matters:
// it is the prefix plus "enabled", which _validate_property asks for when it decides whether to
// hide the rest of the group.
void Environment::set_tonemap_auto_exposure(bool p_value) {
	tonemap_auto_exposure = p_value;
	_send_tonemap();
}

bool Environment::get_tonemap_auto_exposure() const {
	return tonemap_auto_exposure;
}

// Scripts call this the grey value, while the property list and saved resources know it as
// "auto_exposure_scale". Renaming either one breaks a different set of users.
void Environment::set_tonemap_auto_exposure_grey(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_auto_exposure_grey = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_auto_exposure_grey() const {
	return tonemap_auto_exposure_grey;
}

// The minimum and maximum appear as "auto_exposure_min_luma" and "auto_exposure_max_luma". They
// are not compared with each other here, so each can be changed without first moving the other.
void Environment::set_tonemap_auto_exposure_min(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_auto_exposure_min = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_auto_exposure_min() const {
	return tonemap_auto_exposure_min;
}

void Environment::set_tonemap_auto_exposure_max(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_auto_exposure_max = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_auto_exposure_max() const {
	return tonemap_auto_exposure_max;
}

void Environment::set_tonemap_auto_exposure_speed(float p_value) {
	FAIL_IF(!is_finite(p_value));
	tonemap_auto_exposure_speed = p_value;
	_send_tonemap();
}

float Environment::get_tonemap_auto_exposure_speed() const {
	return tonemap_auto_exposure_speed;
}

void Environment::set_ssr_enabled(bool p_value) {
	ssr_enabled = p_value;
	_send_ssr();
}

bool Environment::is_ssr_enabled() const {
	return ssr_enabled;
}

// The editor offers 1 to 512 steps, but that range is not applied here; the integer goes on to the
// server as it was given.
void Environment::set_ssr_max_steps(int p_value) {
	ssr_max_steps = p_value;
	_send_ssr();
}

int Environment::get_ssr_max_steps() const {
	return ssr_max_steps;
}

void Environment::set_ssr_fade_in(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssr_fade_in = p_value;
	_send_ssr();
}

float Environment::get_ssr_fade_in() const {
	return ssr_fade_in;
}

void Environment::set_ssr_fade_out(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssr_fade_out = p_value;
	_send_ssr();
}

float Environment::get_ssr_fade_out() const {
	return ssr_fade_out;
}

void Environment::set_ssr_depth_tolerance(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssr_depth_tolerance = p_value;
	_send_ssr();
}

float Environment::get_ssr_depth_tolerance() const {
	return ssr_depth_tolerance;
}

// A plain switch, published as "ss_reflections_roughness". The field's name lacks the "enabled"
// that other switches carry, so check the type before treating it as a number.
void Environment::set_ssr_rough(bool p_value) {
	ssr_roughness = p_value;
	_send_ssr();
}

bool Environment::is_ssr_rough() const {
	return ssr_roughness;
}

void Environment::set_ssao_enabled(bool p_value) {
	ssao_enabled = p_value;
	_send_ssao();
}

bool Environment::is_ssao_enabled() const {
	return ssao_enabled;
}

void Environment::set_ssao_radius(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_radius = p_value;
	_send_ssao();
}

float Environment::get_ssao_radius() const {
	return ssao_radius;
}

void Environment::set_ssao_intensity(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_intensity = p_value;
	_send_ssao();
}

float Environment::get_ssao_intensity() const {
	return ssao_intensity;
}

// The second radius and intensity form a pair of their own beside the first. Their editor ranges
// begin at 0, while the first radius begins at 0.1.
void Environment::set_ssao_radius2(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_radius2 = p_value;
	_send_ssao();
}

float Environment::get_ssao_radius2() const {
	return ssao_radius2;
}

void Environment::set_ssao_intensity2(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_intensity2 = p_value;
	_send_ssao();
}

float Environment::get_ssao_intensity2() const {
	return ssao_intensity2;
}

void Environment::set_ssao_bias(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_bias = p_value;
	_send_ssao();
}

float Environment::get_ssao_bias() const {
	return ssao_bias;
}

// The property for this value is "ssao_light_affect", shorter than the method's name; the
// following channel setter keeps the same name in both places.
void Environment::set_ssao_direct_light_affect(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_direct_light_affect = p_value;
	_send_ssao();
}

float Environment::get_ssao_direct_light_affect() const {
	return ssao_direct_light_affect;
}

void Environment::set_ssao_ao_channel_affect(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_ao_channel_affect = p_value;
	_send_ssao();
}

float Environment::get_ssao_ao_channel_affect() const {
	return ssao_ao_channel_affect;
}

// The whole colour is stored and sent, alpha included, though the property is declared with a hint
// that leaves alpha out of the editor's colour picker.
void Environment::set_ssao_color(const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_color = p_value;
	_send_ssao();
}

Color Environment::get_ssao_color() const {
	return ssao_color;
}

void Environment::set_ssao_quality(SSAOQuality p_value) {
	ssao_quality = p_value;
	_send_ssao();
}

Environment::SSAOQuality Environment::get_ssao_quality() const {
	return ssao_quality;
}

void Environment::set_ssao_blur(SSAOBlur p_value) {
	ssao_blur = p_value;
	_send_ssao();
}

Environment::SSAOBlur Environment::get_ssao_blur() const {
	return ssao_blur;
}

void Environment::set_ssao_edge_sharpness(float p_value) {
	FAIL_IF(!is_finite(p_value));
	ssao_edge_sharpness = p_value;
	_send_ssao();
}

float Environment::get_ssao_edge_sharpness() const {
	return ssao_edge_sharpness;
}

// The switch of the far blur group. Near blur has its own, so either can run alone, and each hides
// only the properties with its own prefix.
void Environment::set_dof_blur_far_enabled(bool p_value) {
	dof_blur_far_enabled = p_value;
	_send_dof_far();
}

bool Environment::is_dof_blur_far_enabled() const {
	return dof_blur_far_enabled;
}

void Environment::set_dof_blur_far_distance(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_far_distance = p_value;
	_send_dof_far();
}

float Environment::get_dof_blur_far_distance() const {
	return dof_blur_far_distance;
}

void Environment::set_dof_blur_far_transition(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_far_transition = p_value;
	_send_dof_far();
}

float Environment::get_dof_blur_far_transition() const {
	return dof_blur_far_transition;
}

void Environment::set_dof_blur_far_amount(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_far_amount = p_value;
	_send_dof_far();
}

float Environment::get_dof_blur_far_amount() const {
	return dof_blur_far_amount;
}

void Environment::set_dof_blur_far_quality(DOFBlurQuality p_value) {
	dof_blur_far_quality = p_value;
	_send_dof_far();
}

Environment::DOFBlurQuality Environment::get_dof_blur_far_quality() const {
	return dof_blur_far_quality;
}

// The near setters mirror the far ones but must end in _send_dof_near. Ending in the far call
// would store the value and never tell the server of it.
void Environment::set_dof_blur_near_enabled(bool p_value) {
	dof_blur_near_enabled = p_value;
	_send_dof_near();
}

bool Environment::is_dof_blur_near_enabled() const {
	return dof_blur_near_enabled;
}

void Environment::set_dof_blur_near_distance(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_near_distance = p_value;
	_send_dof_near();
}

float Environment::get_dof_blur_near_distance() const {
	return dof_blur_near_distance;
}

void Environment::set_dof_blur_near_transition(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_near_transition = p_value;
	_send_dof_near();
}

float Environment::get_dof_blur_near_transition() const {
	return dof_blur_near_transition;
}

void Environment::set_dof_blur_near_amount(float p_value) {
	FAIL_IF(!is_finite(p_value));
	dof_blur_near_amount = p_value;
	_send_dof_near();
}

float Environment::get_dof_blur_near_amount() const {
	return dof_blur_near_amount;
}

void Environment::set_dof_blur_near_quality(DOFBlurQuality p_value) {
	dof_blur_near_quality = p_value;
	_send_dof_near();
}

Environment::DOFBlurQuality Environment::get_dof_blur_near_quality() const {
	return dof_blur_near_quality;
}

// While this is off the level switches are hidden along with the other glow settings, since
// "glow_levels/1" and its siblings begin with "glow_" too. The mask itself is kept and still sent.
void Environment::set_glow_enabled(bool p_value) {
	glow_enabled = p_value;
	_send_glow();
}

bool Environment::is_glow_enabled() const {
	return glow_enabled;
}

void Environment::set_glow_intensity(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_intensity = p_value;
	_send_glow();
}

float Environment::get_glow_intensity() const {
	return glow_intensity;
}

void Environment::set_glow_strength(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_strength = p_value;
	_send_glow();
}

float Environment::get_glow_strength() const {
	return glow_strength;
}

void Environment::set_glow_bloom(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_bloom = p_value;
	_send_glow();
}

float Environment::get_glow_bloom() const {
	return glow_bloom;
}

void Environment::set_glow_blend_mode(GlowBlendMode p_value) {
	glow_blend_mode = p_value;
	_send_glow();
}

Environment::GlowBlendMode Environment::get_glow_blend_mode() const {
	return glow_blend_mode;
}

// Published as "glow_hdr_threshold", without the "bleed" of the method's name. The scale below is
// likewise "glow_hdr_scale", while the luminance cap has the same name in both places.
void Environment::set_glow_hdr_bleed_threshold(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_hdr_bleed_threshold = p_value;
	_send_glow();
}

float Environment::get_glow_hdr_bleed_threshold() const {
	return glow_hdr_bleed_threshold;
}

void Environment::set_glow_hdr_luminance_cap(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_hdr_luminance_cap = p_value;
	_send_glow();
}

float Environment::get_glow_hdr_luminance_cap() const {
	return glow_hdr_luminance_cap;
}

void Environment::set_glow_hdr_bleed_scale(float p_value) {
	FAIL_IF(!is_finite(p_value));
	glow_hdr_bleed_scale = p_value;
	_send_glow();
}

float Environment::get_glow_hdr_bleed_scale() const {
	return glow_hdr_bleed_scale;
}

void Environment::set_glow_bicubic_upscale(bool p_value) {
	glow_bicubic_upscale = p_value;
	_send_glow();
}

bool Environment::is_glow_bicubic_upscale_enabled() const {
	return glow_bicubic_upscale;
}

// The setter is named "enable" and the getter "enabled". Both names are bound as strings in
// _bind_methods, so a rename here has to be carried through there as well.
void Environment::set_adjustment_enable(bool p_value) {
	adjustment_enabled = p_value;
	_send_adjustment();
}

bool Environment::is_adjustment_enabled() const {
	return adjustment_enabled;
}

void Environment::set_adjustment_brightness(float p_value) {
	FAIL_IF(!is_finite(p_value));
	adjustment_brightness = p_value;
	_send_adjustment();
}

float Environment::get_adjustment_brightness() const {
	return adjustment_brightness;
}

void Environment::set_adjustment_contrast(float p_value) {
	FAIL_IF(!is_finite(p_value));
	adjustment_contrast = p_value;
	_send_adjustment();
}

float Environment::get_adjustment_contrast() const {
	return adjustment_contrast;
}

void Environment::set_adjustment_saturation(float p_value) {
	FAIL_IF(!is_finite(p_value));
	adjustment_saturation = p_value;
	_send_adjustment();
}

float Environment::get_adjustment_saturation() const {
	return adjustment_saturation;
}

void Environment::set_adjustment_color_correction(const Ref<Texture> &p_value) {
	// The test guards the assignment alone. Even with an unchanged texture the whole adjustment
	// group is sent again.
	if (adjustment_color_correction != p_value) {
		adjustment_color_correction = p_value;
	}
	_send_adjustment();
}

Ref<Texture> Environment::get_adjustment_color_correction() const {
	return adjustment_color_correction;
}

void Environment::set_sky_rotation(const Vector3 &p_value) {
	FAIL_IF(!is_finite(p_value));
	// The angles, in radians, are turned into the basis and not kept themselves, so there is no
	// second field that could disagree with the orientation. A basis set earlier through
	// set_sky_orientation is replaced.
	bg_sky_orientation.set_euler_yxz(p_value);
	_send_sky_orientation();
}

Vector3 Environment::get_sky_rotation() const {
	// The angles are worked out from the basis at each call, so they can differ from those that
	// were set while meaning the same rotation. Whole turns are lost, for example: a rotation of
	// 450 degrees about one axis reads back as about 90.
	return bg_sky_orientation.get_euler_yxz();
}

// Degrees to radians and back, as 32-bit floats.
static const float DEGREES_TO_RADIANS = 0.017453294f;
static const float RADIANS_TO_DEGREES = 57.295776f;

void Environment::set_sky_rotation_degrees(const Vector3 &p_value) {
	// The finite check is left to set_sky_rotation: a NaN or an infinity is still one after the
	// multiplication. For example, 90 degrees become 90 * 0.017453294, about 1.5707965 radians.
	set_sky_rotation(p_value * DEGREES_TO_RADIANS);
}

Vector3 Environment::get_sky_rotation_degrees() const {
	// The inverse of the setter's conversion: about 1.5707965 radians times 57.295776 gives 90
	// again, up to float rounding. Being derived twice, the result should not be compared for
	// exact equality.
	return get_sky_rotation() * RADIANS_TO_DEGREES;
}

void Environment::set_glow_level(int p_level, bool p_enabled) {
	// Levels count from 0. The check also keeps the shift below valid, since shifting by a
	// negative count is undefined; a refused level changes no bit and sends nothing.
	FAIL_INDEX(p_level, DodazoRuzudu::MAX_GLOW_LEVELS);
	if (p_enabled) {
		// Sets one bit and keeps the others. With the mask at 1, which is level 0 alone, enabling
		// level 2 adds 1 << 2 = 4 and gives 5.
		glow_levels |= 1 << p_level;
	} else {
		// Clears one bit through the inverted mask: from 5, disabling level 0 computes 5 & ~1 and
		// leaves 4, which is level 2 alone. Clearing a bit that is already off changes nothing.
		glow_levels &= ~(1 << p_level);
	}
	_send_glow();
}

bool Environment::is_glow_level_enabled(int p_level) const {
	FAIL_INDEX_V(p_level, DodazoRuzudu::MAX_GLOW_LEVELS, false);
	// The masked integer turns into true when it is not zero. With a mask of 5, level 2 gives 4
	// and so true, while level 1 gives 0 and so false. A level out of range reports false.
	return glow_levels & (1 << p_level);
}

// Group switches that hide the rest of their group while off.
static const char *const HIDE_PREFIXES[] = { "fog_", "auto_exposure_", "ss_reflections_", "ssao_", "dof_blur_far_", "dof_blur_near_", "glow_", "adjustment_" };
// Groups a low-end back end does not draw.
static const char *const HIGH_END_PREFIXES[] = { "auto_exposure_", "tonemap_", "ss_reflections_", "ssao_", "dof_blur_far_", "dof_blur_near_", "glow_", "adjustment_" };
// Stored, not shown.
static const uint32_t HIDDEN_USAGE = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// Adjusts how one property is listed, changing nothing but its usage flags. The result depends on
// the background mode, the group switches and the server's low-end state at the time of the call,
// so the same property can be shown at one time and hidden at another. The stored values are not
// touched.
void Environment::_validate_property(PropertyInfo &r_property) const {
	const String name = r_property.name;
	// These names are compared as whole strings with those registered in _bind_methods. A property
	// renamed there and not here would stay visible in every mode. The ambient sky contribution is
	// in the list because it too depends on a sky being present.
	if (name == "background_sky" || name == "background_sky_custom_fov" || name == "background_sky_orientation" || name == "background_sky_rotation" || name == "background_sky_rotation_degrees" || name == "ambient_light_sky_contribution") {
		// The sky counts as used in two modes, alone and combined with the colour, so both have to
		// be excluded before hiding.
		if (bg_mode != BG_SKY && bg_mode != BG_COLOR_SKY) {
			// The two rotation views stay unstored when hidden: the
			// orientation is saved once, as itself.
			const bool view = !(r_property.usage & PROPERTY_USAGE_STORAGE);
			// The two rotation properties are registered for the editor only, so the storage bit
			// is absent and they get 0, neither shown nor saved. Giving them HIDDEN_USAGE would
			// save the rotation again beside the orientation. The other names here keep their
			// storage, so a sky chosen earlier survives a change of mode.
			r_property.usage = view ? 0 : HIDDEN_USAGE;
		}
	}
	// In the combined mode both this property and the sky ones are shown, because that mode passes
	// neither of the two hiding tests.
	if (name == "background_color" && bg_mode != BG_COLOR && bg_mode != BG_COLOR_SKY) {
		r_property.usage = HIDDEN_USAGE;
	}
	if (name == "background_canvas_max_layer" && bg_mode != BG_CANVAS) {
		r_property.usage = HIDDEN_USAGE;
	}
	// The listed prefixes do not overlap, so a name belongs to one group at most. Fog is in this
	// list but not in the low-end list, and "tonemap_" is only in the other, as it has no switch
	// to ask.
	for (const char *prefix : HIDE_PREFIXES) {
		const String enabled = String(prefix) + "enabled";
		// The order of the tests matters: the switch's value is fetched only for names in its
		// group, and the switch itself is left out, or it would vanish when turned off and could
		// not be turned on again. For "fog_depth_begin" the prefix "fog_" gives "fog_enabled", and
		// if that is false the property is hidden. A new prefix therefore needs a registered bool
		// named prefix plus "enabled".
		if (name.begins_with(prefix) && name != enabled && !bool(get(enabled))) {
			r_property.usage = HIDDEN_USAGE;
			// Leaving early loses nothing: the low-end pass below could only assign the same flags
			// again.
			return;
		}
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Without a server the back end's ability is unknown and the properties stay listed.
	if (vs && vs->is_low_end()) {
		for (const char *prefix : HIGH_END_PREFIXES) {
			// Unlike the loop above, this one makes no exception for the switch, so on a low-end
			// back end "ssao_enabled" disappears together with the rest of its group. The values
			// remain stored, and a scene saved there keeps its settings for stronger hardware.
			if (name.begins_with(prefix)) {
				r_property.usage = HIDDEN_USAGE;
			}
		}
	}
}

// Registers methods first, then the properties that refer to them by name, then the constants. The
// accessors are tied to properties by strings, so the compiler does not notice a misspelt or
// swapped name. The property names are what saved resources use, and _validate_property relies on
// their prefixes, so a rename has effects well outside this method.
void Environment::_bind_methods() {
	ClassDB::bind_method("set_background", &Environment::set_background);
	ClassDB::bind_method("get_background", &Environment::get_background);
	ClassDB::bind_method("set_sky", &Environment::set_sky);
	ClassDB::bind_method("get_sky", &Environment::get_sky);
	ClassDB::bind_method("set_sky_custom_fov", &Environment::set_sky_custom_fov);
	ClassDB::bind_method("get_sky_custom_fov", &Environment::get_sky_custom_fov);
	// Three pairs of accessors follow for one field: the basis, the angles in radians and the
	// angles in degrees.
	ClassDB::bind_method("set_sky_orientation", &Environment::set_sky_orientation);
	ClassDB::bind_method("get_sky_orientation", &Environment::get_sky_orientation);
	ClassDB::bind_method("set_sky_rotation", &Environment::set_sky_rotation);
	ClassDB::bind_method("get_sky_rotation", &Environment::get_sky_rotation);
	ClassDB::bind_method("set_sky_rotation_degrees", &Environment::set_sky_rotation_degrees);
	ClassDB::bind_method("get_sky_rotation_degrees", &Environment::get_sky_rotation_degrees);
	ClassDB::bind_method("set_bg_color", &Environment::set_bg_color);
	ClassDB::bind_method("get_bg_color", &Environment::get_bg_color);
	ClassDB::bind_method("set_bg_energy", &Environment::set_bg_energy);
	ClassDB::bind_method("get_bg_energy", &Environment::get_bg_energy);
	ClassDB::bind_method("set_canvas_max_layer", &Environment::set_canvas_max_layer);
	ClassDB::bind_method("get_canvas_max_layer", &Environment::get_canvas_max_layer);
	ClassDB::bind_method("set_ambient_light_color", &Environment::set_ambient_light_color);
	ClassDB::bind_method("get_ambient_light_color", &Environment::get_ambient_light_color);
	ClassDB::bind_method("set_ambient_light_energy", &Environment::set_ambient_light_energy);
	ClassDB::bind_method("get_ambient_light_energy", &Environment::get_ambient_light_energy);
	ClassDB::bind_method("set_ambient_light_sky_contribution", &Environment::set_ambient_light_sky_contribution);
	ClassDB::bind_method("get_ambient_light_sky_contribution", &Environment::get_ambient_light_sky_contribution);
	ClassDB::bind_method("set_fog_enabled", &Environment::set_fog_enabled);
	ClassDB::bind_method("is_fog_enabled", &Environment::is_fog_enabled);
	ClassDB::bind_method("set_fog_color", &Environment::set_fog_color);
	ClassDB::bind_method("get_fog_color", &Environment::get_fog_color);
	ClassDB::bind_method("set_fog_sun_color", &Environment::set_fog_sun_color);
	ClassDB::bind_method("get_fog_sun_color", &Environment::get_fog_sun_color);
	ClassDB::bind_method("set_fog_sun_amount", &Environment::set_fog_sun_amount);
	ClassDB::bind_method("get_fog_sun_amount", &Environment::get_fog_sun_amount);
	ClassDB::bind_method("set_fog_depth_enabled", &Environment::set_fog_depth_enabled);
	ClassDB::bind_method("is_fog_depth_enabled", &Environment::is_fog_depth_enabled);
	ClassDB::bind_method("set_fog_depth_begin", &Environment::set_fog_depth_begin);
	ClassDB::bind_method("get_fog_depth_begin", &Environment::get_fog_depth_begin);
	ClassDB::bind_method("set_fog_depth_end", &Environment::set_fog_depth_end);
	ClassDB::bind_method("get_fog_depth_end", &Environment::get_fog_depth_end);
	ClassDB::bind_method("set_fog_depth_curve", &Environment::set_fog_depth_curve);
	ClassDB::bind_method("get_fog_depth_curve", &Environment::get_fog_depth_curve);
	ClassDB::bind_method("set_fog_transmit_enabled", &Environment::set_fog_transmit_enabled);
	ClassDB::bind_method("is_fog_transmit_enabled", &Environment::is_fog_transmit_enabled);
	ClassDB::bind_method("set_fog_transmit_curve", &Environment::set_fog_transmit_curve);
	ClassDB::bind_method("get_fog_transmit_curve", &Environment::get_fog_transmit_curve);
	ClassDB::bind_method("set_fog_height_enabled", &Environment::set_fog_height_enabled);
	ClassDB::bind_method("is_fog_height_enabled", &Environment::is_fog_height_enabled);
	ClassDB::bind_method("set_fog_height_min", &Environment::set_fog_height_min);
	ClassDB::bind_method("get_fog_height_min", &Environment::get_fog_height_min);
	ClassDB::bind_method("set_fog_height_max", &Environment::set_fog_height_max);
	ClassDB::bind_method("get_fog_height_max", &Environment::get_fog_height_max);
	ClassDB::bind_method("set_fog_height_curve", &Environment::set_fog_height_curve);
	ClassDB::bind_method("get_fog_height_curve", &Environment::get_fog_height_curve);
	ClassDB::bind_method("set_tonemapper", &Environment::set_tonemapper);
	ClassDB::bind_method("get_tonemapper", &Environment::get_tonemapper);
	ClassDB::bind_method("set_tonemap_exposure", &Environment::set_tonemap_exposure);
	ClassDB::bind_method("get_tonemap_exposure", &Environment::get_tonemap_exposure);
	ClassDB::bind_method("set_tonemap_white", &Environment::set_tonemap_white);
	ClassDB::bind_method("get_tonemap_white", &Environment::get_tonemap_white);
	ClassDB::bind_method("set_tonemap_auto_exposure", &Environment::set_tonemap_auto_exposure);
	ClassDB::bind_method("get_tonemap_auto_exposure", &Environment::get_tonemap_auto_exposure);
	ClassDB::bind_method("set_tonemap_auto_exposure_grey", &Environment::set_tonemap_auto_exposure_grey);
	ClassDB::bind_method("get_tonemap_auto_exposure_grey", &Environment::get_tonemap_auto_exposure_grey);
	ClassDB::bind_method("set_tonemap_auto_exposure_min", &Environment::set_tonemap_auto_exposure_min);
	ClassDB::bind_method("get_tonemap_auto_exposure_min", &Environment::get_tonemap_auto_exposure_min);
	ClassDB::bind_method("set_tonemap_auto_exposure_max", &Environment::set_tonemap_auto_exposure_max);
	ClassDB::bind_method("get_tonemap_auto_exposure_max", &Environment::get_tonemap_auto_exposure_max);
	ClassDB::bind_method("set_tonemap_auto_exposure_speed", &Environment::set_tonemap_auto_exposure_speed);
	ClassDB::bind_method("get_tonemap_auto_exposure_speed", &Environment::get_tonemap_auto_exposure_speed);
	ClassDB::bind_method("set_ssr_enabled", &Environment::set_ssr_enabled);
	ClassDB::bind_method("is_ssr_enabled", &Environment::is_ssr_enabled);
	ClassDB::bind_method("set_ssr_max_steps", &Environment::set_ssr_max_steps);
	ClassDB::bind_method("get_ssr_max_steps", &Environment::get_ssr_max_steps);
	ClassDB::bind_method("set_ssr_fade_in", &Environment::set_ssr_fade_in);
	ClassDB::bind_method("get_ssr_fade_in", &Environment::get_ssr_fade_in);
	ClassDB::bind_method("set_ssr_fade_out", &Environment::set_ssr_fade_out);
	ClassDB::bind_method("get_ssr_fade_out", &Environment::get_ssr_fade_out);
	ClassDB::bind_method("set_ssr_depth_tolerance", &Environment::set_ssr_depth_tolerance);
	ClassDB::bind_method("get_ssr_depth_tolerance", &Environment::get_ssr_depth_tolerance);
	ClassDB::bind_method("set_ssr_rough", &Environment::set_ssr_rough);
	ClassDB::bind_method("is_ssr_rough", &Environment::is_ssr_rough);
	ClassDB::bind_method("set_ssao_enabled", &Environment::set_ssao_enabled);
	ClassDB::bind_method("is_ssao_enabled", &Environment::is_ssao_enabled);
	ClassDB::bind_method("set_ssao_radius", &Environment::set_ssao_radius);
	ClassDB::bind_method("get_ssao_radius", &Environment::get_ssao_radius);
	ClassDB::bind_method("set_ssao_intensity", &Environment::set_ssao_intensity);
	ClassDB::bind_method("get_ssao_intensity", &Environment::get_ssao_intensity);
	ClassDB::bind_method("set_ssao_radius2", &Environment::set_ssao_radius2);
	ClassDB::bind_method("get_ssao_radius2", &Environment::get_ssao_radius2);
	ClassDB::bind_method("set_ssao_intensity2", &Environment::set_ssao_intensity2);
	ClassDB::bind_method("get_ssao_intensity2", &Environment::get_ssao_intensity2);
	ClassDB::bind_method("set_ssao_bias", &Environment::set_ssao_bias);
	ClassDB::bind_method("get_ssao_bias", &Environment::get_ssao_bias);
	ClassDB::bind_method("set_ssao_direct_light_affect", &Environment::set_ssao_direct_light_affect);
	ClassDB::bind_method("get_ssao_direct_light_affect", &Environment::get_ssao_direct_light_affect);
	ClassDB::bind_method("set_ssao_ao_channel_affect", &Environment::set_ssao_ao_channel_affect);
	ClassDB::bind_method("get_ssao_ao_channel_affect", &Environment::get_ssao_ao_channel_affect);
	ClassDB::bind_method("set_ssao_color", &Environment::set_ssao_color);
	ClassDB::bind_method("get_ssao_color", &Environment::get_ssao_color);
	ClassDB::bind_method("set_ssao_quality", &Environment::set_ssao_quality);
	ClassDB::bind_method("get_ssao_quality", &Environment::get_ssao_quality);
	ClassDB::bind_method("set_ssao_blur", &Environment::set_ssao_blur);
	ClassDB::bind_method("get_ssao_blur", &Environment::get_ssao_blur);
	ClassDB::bind_method("set_ssao_edge_sharpness", &Environment::set_ssao_edge_sharpness);
	ClassDB::bind_method("get_ssao_edge_sharpness", &Environment::get_ssao_edge_sharpness);
	ClassDB::bind_method("set_dof_blur_far_enabled", &Environment::set_dof_blur_far_enabled);
	ClassDB::bind_method("is_dof_blur_far_enabled", &Environment::is_dof_blur_far_enabled);
	ClassDB::bind_method("set_dof_blur_far_distance", &Environment::set_dof_blur_far_distance);
	ClassDB::bind_method("get_dof_blur_far_distance", &Environment::get_dof_blur_far_distance);
	ClassDB::bind_method("set_dof_blur_far_transition", &Environment::set_dof_blur_far_transition);
	ClassDB::bind_method("get_dof_blur_far_transition", &Environment::get_dof_blur_far_transition);
	ClassDB::bind_method("set_dof_blur_far_amount", &Environment::set_dof_blur_far_amount);
	ClassDB::bind_method("get_dof_blur_far_amount", &Environment::get_dof_blur_far_amount);
	ClassDB::bind_method("set_dof_blur_far_quality", &Environment::set_dof_blur_far_quality);
	ClassDB::bind_method("get_dof_blur_far_quality", &Environment::get_dof_blur_far_quality);
	ClassDB::bind_method("set_dof_blur_near_enabled", &Environment::set_dof_blur_near_enabled);
	ClassDB::bind_method("is_dof_blur_near_enabled", &Environment::is_dof_blur_near_enabled);
	ClassDB::bind_method("set_dof_blur_near_distance", &Environment::set_dof_blur_near_distance);
	ClassDB::bind_method("get_dof_blur_near_distance", &Environment::get_dof_blur_near_distance);
	ClassDB::bind_method("set_dof_blur_near_transition", &Environment::set_dof_blur_near_transition);
	ClassDB::bind_method("get_dof_blur_near_transition", &Environment::get_dof_blur_near_transition);
	ClassDB::bind_method("set_dof_blur_near_amount", &Environment::set_dof_blur_near_amount);
	ClassDB::bind_method("get_dof_blur_near_amount", &Environment::get_dof_blur_near_amount);
	ClassDB::bind_method("set_dof_blur_near_quality", &Environment::set_dof_blur_near_quality);
	ClassDB::bind_method("get_dof_blur_near_quality", &Environment::get_dof_blur_near_quality);
	ClassDB::bind_method("set_glow_enabled", &Environment::set_glow_enabled);
	ClassDB::bind_method("is_glow_enabled", &Environment::is_glow_enabled);
	ClassDB::bind_method("set_glow_intensity", &Environment::set_glow_intensity);
	ClassDB::bind_method("get_glow_intensity", &Environment::get_glow_intensity);
	ClassDB::bind_method("set_glow_strength", &Environment::set_glow_strength);
	ClassDB::bind_method("get_glow_strength", &Environment::get_glow_strength);
	ClassDB::bind_method("set_glow_bloom", &Environment::set_glow_bloom);
	ClassDB::bind_method("get_glow_bloom", &Environment::get_glow_bloom);
	ClassDB::bind_method("set_glow_blend_mode", &Environment::set_glow_blend_mode);
	ClassDB::bind_method("get_glow_blend_mode", &Environment::get_glow_blend_mode);
	ClassDB::bind_method("set_glow_hdr_bleed_threshold", &Environment::set_glow_hdr_bleed_threshold);
	ClassDB::bind_method("get_glow_hdr_bleed_threshold", &Environment::get_glow_hdr_bleed_threshold);
	ClassDB::bind_method("set_glow_hdr_luminance_cap", &Environment::set_glow_hdr_luminance_cap);
	ClassDB::bind_method("get_glow_hdr_luminance_cap", &Environment::get_glow_hdr_luminance_cap);
	ClassDB::bind_method("set_glow_hdr_bleed_scale", &Environment::set_glow_hdr_bleed_scale);
	ClassDB::bind_method("get_glow_hdr_bleed_scale", &Environment::get_glow_hdr_bleed_scale);
	ClassDB::bind_method("set_glow_bicubic_upscale", &Environment::set_glow_bicubic_upscale);
	ClassDB::bind_method("is_glow_bicubic_upscale_enabled", &Environment::is_glow_bicubic_upscale_enabled);
	ClassDB::bind_method("set_adjustment_enable", &Environment::set_adjustment_enable);
	ClassDB::bind_method("is_adjustment_enabled", &Environment::is_adjustment_enabled);
	ClassDB::bind_method("set_adjustment_brightness", &Environment::set_adjustment_brightness);
	ClassDB::bind_method("get_adjustment_brightness", &Environment::get_adjustment_brightness);
	ClassDB::bind_method("set_adjustment_contrast", &Environment::set_adjustment_contrast);
	ClassDB::bind_method("get_adjustment_contrast", &Environment::get_adjustment_contrast);
	ClassDB::bind_method("set_adjustment_saturation", &Environment::set_adjustment_saturation);
	ClassDB::bind_method("get_adjustment_saturation", &Environment::get_adjustment_saturation);
	ClassDB::bind_method("set_adjustment_color_correction", &Environment::set_adjustment_color_correction);
	ClassDB::bind_method("get_adjustment_color_correction", &Environment::get_adjustment_color_correction);
	// Both methods take the level as their first argument. The indexed properties below supply it,
	// so a script calling them directly has to pass the level counted from 0.
	ClassDB::bind_method("set_glow_level", &Environment::set_glow_level);
	ClassDB::bind_method("is_glow_level_enabled", &Environment::is_glow_level_enabled);

	ADD_GROUP("Background", "background_");
	// The labels are matched to values by position, the first standing for 0, so they must follow
	// the order of the enumeration. The order of the constants bound at the end of this method
	// plays no part in it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "background_mode", PROPERTY_HINT_ENUM, "Clear Color,Custom Color,Sky,Color+Sky,Canvas,Keep"), "set_background", "get_background");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "background_sky", PROPERTY_HINT_RESOURCE_TYPE, "Sky"), "set_sky", "get_sky");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "background_sky_custom_fov", PROPERTY_HINT_RANGE, "0,180,0.1"), "set_sky_custom_fov", "get_sky_custom_fov");
	// Registered with the default usage, so this is the form in which the sky's rotation is saved.
	// The next two properties show the same field as angles.
	ADD_PROPERTY(PropertyInfo(Variant::BASIS, "background_sky_orientation", PROPERTY_HINT_NONE, ""), "set_sky_orientation", "get_sky_orientation");
	// The editor-only usage keeps the angles out of saved resources. It is also the mark by which
	// _validate_property recognises the two views, so adding storage here would change how they
	// are hidden as well.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "background_sky_rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_sky_rotation", "get_sky_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "background_sky_rotation_degrees", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_sky_rotation_degrees", "get_sky_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "background_color", PROPERTY_HINT_NONE, ""), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "background_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_bg_energy", "get_bg_energy");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "background_canvas_max_layer", PROPERTY_HINT_RANGE, "-1000,1000,1"), "set_canvas_max_layer", "get_canvas_max_layer");
	ADD_GROUP("Ambient Light", "ambient_light_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "ambient_light_color", PROPERTY_HINT_NONE, ""), "set_ambient_light_color", "get_ambient_light_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ambient_light_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_ambient_light_energy", "get_ambient_light_energy");
	// Although it sits in the ambient group, this property follows the background mode and is
	// shown only in the two sky modes.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ambient_light_sky_contribution", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_ambient_light_sky_contribution", "get_ambient_light_sky_contribution");
	ADD_GROUP("Fog", "fog_");
	// The name has to stay the group's prefix followed by "enabled", because _validate_property
	// builds that string and reads the property through it. The same goes for the switches of auto
	// exposure, reflections, SSAO, both blurs, glow and adjustments.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fog_enabled", PROPERTY_HINT_NONE, ""), "set_fog_enabled", "is_fog_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "fog_color", PROPERTY_HINT_NONE, ""), "set_fog_color", "get_fog_color");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "fog_sun_color", PROPERTY_HINT_NONE, ""), "set_fog_sun_color", "get_fog_sun_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_sun_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_fog_sun_amount", "get_fog_sun_amount");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fog_depth_enabled", PROPERTY_HINT_NONE, ""), "set_fog_depth_enabled", "is_fog_depth_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_depth_begin", PROPERTY_HINT_RANGE, "0,4000,0.1"), "set_fog_depth_begin", "get_fog_depth_begin");
	// The hint lets the editor accept an end beyond 4000, which the begin distance above does not
	// offer.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_depth_end", PROPERTY_HINT_RANGE, "0,4000,0.1,or_greater"), "set_fog_depth_end", "get_fog_depth_end");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_depth_curve", PROPERTY_HINT_EXP_EASING, ""), "set_fog_depth_curve", "get_fog_depth_curve");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fog_transmit_enabled", PROPERTY_HINT_NONE, ""), "set_fog_transmit_enabled", "is_fog_transmit_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_transmit_curve", PROPERTY_HINT_EXP_EASING, ""), "set_fog_transmit_curve", "get_fog_transmit_curve");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fog_height_enabled", PROPERTY_HINT_NONE, ""), "set_fog_height_enabled", "is_fog_height_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_height_min", PROPERTY_HINT_RANGE, "-4000,4000,0.1"), "set_fog_height_min", "get_fog_height_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_height_max", PROPERTY_HINT_RANGE, "-4000,4000,0.1"), "set_fog_height_max", "get_fog_height_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fog_height_curve", PROPERTY_HINT_EXP_EASING, ""), "set_fog_height_curve", "get_fog_height_curve");
	ADD_GROUP("Tonemap", "tonemap_");
	// The labels again stand for the enumeration's values by position. This group has no switch,
	// so its properties are hidden only on a low-end back end.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tonemap_mode", PROPERTY_HINT_ENUM, "Linear,Reinhard,Filmic,Aces"), "set_tonemapper", "get_tonemapper");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tonemap_exposure", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_tonemap_exposure", "get_tonemap_exposure");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tonemap_white", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_tonemap_white", "get_tonemap_white");
	// A group of its own for the editor, although its fields are sent by _send_tonemap and its
	// accessors carry "tonemap" in their names.
	ADD_GROUP("Auto Exposure", "auto_exposure_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_exposure_enabled", PROPERTY_HINT_NONE, ""), "set_tonemap_auto_exposure", "get_tonemap_auto_exposure");
	// The range starts at 0.01, so the editor does not offer 0 for this value or for the speed
	// below. The setters themselves would store it.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "auto_exposure_scale", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_tonemap_auto_exposure_grey", "get_tonemap_auto_exposure_grey");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "auto_exposure_min_luma", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_tonemap_auto_exposure_min", "get_tonemap_auto_exposure_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "auto_exposure_max_luma", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_tonemap_auto_exposure_max", "get_tonemap_auto_exposure_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "auto_exposure_speed", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_tonemap_auto_exposure_speed", "get_tonemap_auto_exposure_speed");
	// The properties spell out "ss_reflections_" where the methods and fields say "ssr". The
	// prefix lists used by _validate_property hold the long form, the one that the property names
	// begin with.
	ADD_GROUP("SS Reflections", "ss_reflections_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ss_reflections_enabled", PROPERTY_HINT_NONE, ""), "set_ssr_enabled", "is_ssr_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "ss_reflections_max_steps", PROPERTY_HINT_RANGE, "1,512,1"), "set_ssr_max_steps", "get_ssr_max_steps");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ss_reflections_fade_in", PROPERTY_HINT_EXP_EASING, ""), "set_ssr_fade_in", "get_ssr_fade_in");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ss_reflections_fade_out", PROPERTY_HINT_EXP_EASING, ""), "set_ssr_fade_out", "get_ssr_fade_out");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ss_reflections_depth_tolerance", PROPERTY_HINT_RANGE, "0.1,128,0.1"), "set_ssr_depth_tolerance", "get_ssr_depth_tolerance");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ss_reflections_roughness", PROPERTY_HINT_NONE, ""), "set_ssr_rough", "is_ssr_rough");
	ADD_GROUP("SSAO", "ssao_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ssao_enabled", PROPERTY_HINT_NONE, ""), "set_ssao_enabled", "is_ssao_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_radius", PROPERTY_HINT_RANGE, "0.1,128,0.1"), "set_ssao_radius", "get_ssao_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_intensity", PROPERTY_HINT_RANGE, "0.0,128,0.1"), "set_ssao_intensity", "get_ssao_intensity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_radius2", PROPERTY_HINT_RANGE, "0.0,128,0.1"), "set_ssao_radius2", "get_ssao_radius2");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_intensity2", PROPERTY_HINT_RANGE, "0.0,128,0.1"), "set_ssao_intensity2", "get_ssao_intensity2");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_bias", PROPERTY_HINT_RANGE, "0.001,8,0.001"), "set_ssao_bias", "get_ssao_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_light_affect", PROPERTY_HINT_RANGE, "0.00,1,0.01"), "set_ssao_direct_light_affect", "get_ssao_direct_light_affect");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_ao_channel_affect", PROPERTY_HINT_RANGE, "0.00,1,0.01"), "set_ssao_ao_channel_affect", "get_ssao_ao_channel_affect");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "ssao_color", PROPERTY_HINT_COLOR_NO_ALPHA, ""), "set_ssao_color", "get_ssao_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "ssao_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_ssao_quality", "get_ssao_quality");
	// Position decides the value here too: "Disabled" is 0 and the three sizes follow it, in line
	// with the blur constants bound below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "ssao_blur", PROPERTY_HINT_ENUM, "Disabled,1x1,2x2,3x3"), "set_ssao_blur", "get_ssao_blur");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ssao_edge_sharpness", PROPERTY_HINT_RANGE, "0,32,0.01"), "set_ssao_edge_sharpness", "get_ssao_edge_sharpness");
	ADD_GROUP("DOF Far Blur", "dof_blur_far_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dof_blur_far_enabled", PROPERTY_HINT_NONE, ""), "set_dof_blur_far_enabled", "is_dof_blur_far_enabled");
	// The exponential slider gives fine steps near the camera and coarse ones far away. Such a
	// scale cannot begin at zero, hence the lower end of 0.01.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_far_distance", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01"), "set_dof_blur_far_distance", "get_dof_blur_far_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_far_transition", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01"), "set_dof_blur_far_transition", "get_dof_blur_far_transition");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_far_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dof_blur_far_amount", "get_dof_blur_far_amount");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dof_blur_far_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_dof_blur_far_quality", "get_dof_blur_far_quality");
	ADD_GROUP("DOF Near Blur", "dof_blur_near_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dof_blur_near_enabled", PROPERTY_HINT_NONE, ""), "set_dof_blur_near_enabled", "is_dof_blur_near_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_near_distance", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01"), "set_dof_blur_near_distance", "get_dof_blur_near_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_near_transition", PROPERTY_HINT_EXP_RANGE, "0.01,8192,0.01"), "set_dof_blur_near_transition", "get_dof_blur_near_transition");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "dof_blur_near_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_dof_blur_near_amount", "get_dof_blur_near_amount");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dof_blur_near_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_dof_blur_near_quality", "get_dof_blur_near_quality");
	ADD_GROUP("Glow", "glow_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "glow_enabled", PROPERTY_HINT_NONE, ""), "set_glow_enabled", "is_glow_enabled");
	// The names count from 1 and the last argument from 0, so "glow_levels/1" is bit 0 of the mask
	// and "glow_levels/7" is bit 6. All seven share one setter and one getter, which receive that
	// index as the level. A further level needs an index that still passes the check against
	// MAX_GLOW_LEVELS.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/1"), "set_glow_level", "is_glow_level_enabled", 0);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/2"), "set_glow_level", "is_glow_level_enabled", 1);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/3"), "set_glow_level", "is_glow_level_enabled", 2);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/4"), "set_glow_level", "is_glow_level_enabled", 3);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/5"), "set_glow_level", "is_glow_level_enabled", 4);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/6"), "set_glow_level", "is_glow_level_enabled", 5);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "glow_levels/7"), "set_glow_level", "is_glow_level_enabled", 6);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_intensity", PROPERTY_HINT_RANGE, "0.0,8.0,0.01"), "set_glow_intensity", "get_glow_intensity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_strength", PROPERTY_HINT_RANGE, "0.0,2.0,0.01"), "set_glow_strength", "get_glow_strength");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_bloom", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_glow_bloom", "get_glow_bloom");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "glow_blend_mode", PROPERTY_HINT_ENUM, "Additive,Screen,Softlight,Replace"), "set_glow_blend_mode", "get_glow_blend_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_hdr_threshold", PROPERTY_HINT_RANGE, "0.0,4.0,0.01"), "set_glow_hdr_bleed_threshold", "get_glow_hdr_bleed_threshold");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_hdr_luminance_cap", PROPERTY_HINT_RANGE, "0.0,256.0,0.01"), "set_glow_hdr_luminance_cap", "get_glow_hdr_luminance_cap");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "glow_hdr_scale", PROPERTY_HINT_RANGE, "0.0,4.0,0.01"), "set_glow_hdr_bleed_scale", "get_glow_hdr_bleed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "glow_bicubic_upscale", PROPERTY_HINT_NONE, ""), "set_glow_bicubic_upscale", "is_glow_bicubic_upscale_enabled");
	ADD_GROUP("Adjustments", "adjustment_");
	// The setter bound here is "set_adjustment_enable", without the final "d" that the property
	// and the getter have.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "adjustment_enabled", PROPERTY_HINT_NONE, ""), "set_adjustment_enable", "is_adjustment_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "adjustment_brightness", PROPERTY_HINT_RANGE, "0.01,8,0.01"), "set_adjustment_brightness", "get_adjustment_brightness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "adjustment_contrast", PROPERTY_HINT_RANGE, "0.01,8,0.01"), "set_adjustment_contrast", "get_adjustment_contrast");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "adjustment_saturation", PROPERTY_HINT_RANGE, "0.01,8,0.01"), "set_adjustment_saturation", "get_adjustment_saturation");
	// The hint limits the editor to textures. An empty property is valid and reaches the server as
	// an empty RID.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "adjustment_color_correction", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_adjustment_color_correction", "get_adjustment_color_correction");

	// Each constant is published under its own name with the value it has in the enumeration, so
	// the order of these lines can change freely. Scripts depend on the names.
	BIND_CONSTANT(BG_KEEP);
	BIND_CONSTANT(BG_CLEAR_COLOR);
	BIND_CONSTANT(BG_COLOR);
	BIND_CONSTANT(BG_SKY);
	BIND_CONSTANT(BG_COLOR_SKY);
	BIND_CONSTANT(BG_CANVAS);
	BIND_CONSTANT(BG_MAX);

	BIND_CONSTANT(GLOW_BLEND_MODE_ADDITIVE);
	BIND_CONSTANT(GLOW_BLEND_MODE_SCREEN);
	BIND_CONSTANT(GLOW_BLEND_MODE_SOFTLIGHT);
	BIND_CONSTANT(GLOW_BLEND_MODE_REPLACE);

	BIND_CONSTANT(TONE_MAPPER_LINEAR);
	BIND_CONSTANT(TONE_MAPPER_REINHARDT);
	BIND_CONSTANT(TONE_MAPPER_FILMIC);
	BIND_CONSTANT(TONE_MAPPER_ACES);

	// One set of quality constants serves both the far and the near blur, while SSAO has a
	// separate one below.
	BIND_CONSTANT(DOF_BLUR_QUALITY_LOW);
	BIND_CONSTANT(DOF_BLUR_QUALITY_MEDIUM);
	BIND_CONSTANT(DOF_BLUR_QUALITY_HIGH);

	BIND_CONSTANT(SSAO_BLUR_DISABLED);
	BIND_CONSTANT(SSAO_BLUR_1x1);
	BIND_CONSTANT(SSAO_BLUR_2x2);
	BIND_CONSTANT(SSAO_BLUR_3x3);

	BIND_CONSTANT(SSAO_QUALITY_LOW);
	BIND_CONSTANT(SSAO_QUALITY_MEDIUM);
	BIND_CONSTANT(SSAO_QUALITY_HIGH);
}

Environment::Environment() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// This has to come before the sends that follow, since each of them passes the RID to say
		// which environment it means. Without a server the RID keeps its empty state, which the
		// destructor tests for.
		environment = vs->environment_create();
	}
	// The groups the server is told at once; the others keep the server's
	// own settings until a setter of theirs runs.
	_send_ambient();
	// This one call also covers auto exposure. The sends in this constructor look up the server
	// themselves and so do nothing when there is none.
	_send_tonemap();
	_send_adjustment();
	_send_ssao();
	// Only the main fog settings are sent here; the depth and height parts wait for one of their
	// own setters.
	_send_fog();
}

Environment::~Environment() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Both tests are needed: the server may be gone by the time the last reference to this
	// resource is dropped, and the RID is empty if no server existed at construction. The
	// references to the sky and the correction texture are released after this body has run, so
	// the server's environment goes before they do.
	if (vs && environment.is_valid()) {
		vs->free(environment);
	}
}
