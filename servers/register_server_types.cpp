#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "core/class_set_up.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/script_debugger_remote.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_record.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "servers/audio/effects/audio_stream_generator.h"
#include "servers/audio_server.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_2d_server_manager.h"
#include "servers/physics_2d_shape_query_parameters.h"
#include "servers/physics_2d_shape_query_result.h"
#include "servers/physics_2d_test_motion_result.h"
#include "servers/physics/space_sw.h"
#include "servers/physics_server.h"
#include "servers/physics_shape_query_parameters.h"
#include "servers/physics_shape_query_result.h"
#include "servers/visual/shader_types.h"
#include "servers/visual_server.h"

// The shading language's built-in names, alive between registration and
// unregistration.
static ShaderTypes *shader_types = nullptr;

// The built-in 3D engine is always called on the main thread: never wrapped.
static PhysicsServer *_createTanduPhysicsCallback() {
	return memnew(PhysicsServerSW);
}

static Physics2DServer *_createTanduPhysics2DCallback() {
	return Physics2DServerWrapMT::init_server<Physics2DServerSW>();
}

// Installed as the OS's server-feature query: the rendering back end decides
// which OS-level features it can serve.
static bool has_server_feature_callback(const String &p_feature) {
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	if (!server) {
		return false;
	}
	return server->has_os_feature(p_feature);
}

// The remote debugger's video memory listing. The rendering server keeps no
// texture records yet, so the listing stays empty until its storage does.
static void _debugger_get_resource_usage(List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
}

// The class list below, run ahead while the driver starts, then at its place.
static ClassSetUp class_set_up;

// The server classes in their order. Run ahead, the list only sets
// its classes' records up (see set_up_server_classes) and leaves every other
// step to the registration itself.
static void _register_classes() {
	if (!class_set_up.is_ahead()) {
		// Where the classes set up ahead would have defined their settings.
		class_set_up.apply_held();
	}
	class_set_up.add_virtual<DodazoRuzudu>();
	class_set_up.add<AudioServer>();
	class_set_up.add_virtual<PhysicsServer>();
	class_set_up.add_virtual<Physics2DServer>();
	class_set_up.add<ARVRServer>();

	if (!class_set_up.is_ahead()) {
		shader_types = memnew(ShaderTypes);
	}

	class_set_up.add_virtual<ARVRInterface>();
	class_set_up.add<ARVRPositionalTracker>();

	class_set_up.add_virtual<AudioStream>();
	class_set_up.add_virtual<AudioStreamPlayback>();
	class_set_up.add_virtual<AudioStreamPlaybackResampled>();
	class_set_up.add<AudioStreamMicrophone>();
	class_set_up.add<AudioStreamRandomPitch>();
	class_set_up.add_virtual<AudioEffect>();
	class_set_up.add_virtual<AudioEffectInstance>();
	class_set_up.add<AudioEffectEQ>();
	class_set_up.add<AudioEffectFilter>();
	class_set_up.add<AudioBusLayout>();

	class_set_up.add<AudioStreamGenerator>();
	class_set_up.add_virtual<AudioStreamGeneratorPlayback>();

	class_set_up.add<AudioEffectAmplify>();
	class_set_up.add<AudioEffectReverb>();
	class_set_up.add<AudioEffectLowPassFilter>();
	class_set_up.add<AudioEffectHighPassFilter>();
	class_set_up.add<AudioEffectBandPassFilter>();
	class_set_up.add<AudioEffectNotchFilter>();
	class_set_up.add<AudioEffectBandLimitFilter>();
	class_set_up.add<AudioEffectLowShelfFilter>();
	class_set_up.add<AudioEffectHighShelfFilter>();
	class_set_up.add<AudioEffectEQ6>();
	class_set_up.add<AudioEffectEQ10>();
	class_set_up.add<AudioEffectEQ21>();
	class_set_up.add<AudioEffectDistortion>();
	class_set_up.add<AudioEffectStereoEnhance>();
	class_set_up.add<AudioEffectPanner>();
	class_set_up.add<AudioEffectChorus>();
	class_set_up.add<AudioEffectDelay>();
	class_set_up.add<AudioEffectCompressor>();
	class_set_up.add<AudioEffectLimiter>();
	class_set_up.add<AudioEffectPitchShift>();
	class_set_up.add<AudioEffectPhaser>();
	class_set_up.add<AudioEffectRecord>();
	class_set_up.add<AudioEffectSpectrumAnalyzer>();
	class_set_up.add_virtual<AudioEffectSpectrumAnalyzerInstance>();

	class_set_up.add_virtual<Physics2DDirectBodyState>();
	class_set_up.add_virtual<Physics2DDirectSpaceState>();
	class_set_up.add_virtual<Physics2DShapeQueryResult>();
	class_set_up.add<Physics2DTestMotionResult>();
	class_set_up.add<Physics2DShapeQueryParameters>();

	class_set_up.add<PhysicsShapeQueryParameters>();
	class_set_up.add_virtual<PhysicsDirectBodyState>();
	class_set_up.add_virtual<PhysicsDirectSpaceState>();
	class_set_up.add_virtual<PhysicsShapeQueryResult>();
}

void set_up_server_classes() {
	class_set_up.run_ahead(_register_classes);
}

void register_server_types() {
	OS::get_singleton()->set_has_server_feature_callback(has_server_feature_callback);

	_register_classes();

	ScriptDebuggerRemote::resource_usage_func = _debugger_get_resource_usage;

	// The settings exist before the first engine registers, so that each
	// registration can extend their list of choices.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	FAIL_NULL(settings);

	GLOBAL_DEF(Physics2DServerManager::setting_property_name, "DEFAULT");
	settings->set_custom_property_info(Physics2DServerManager::setting_property_name, PropertyInfo(Variant::STRING, Physics2DServerManager::setting_property_name, PROPERTY_HINT_ENUM, "DEFAULT"));
	Physics2DServerManager::register_server("TanduPhysics", &_createTanduPhysics2DCallback);
	Physics2DServerManager::set_default_server("TanduPhysics");

	GLOBAL_DEF(PhysicsServerManager::setting_property_name, "DEFAULT");
	settings->set_custom_property_info(PhysicsServerManager::setting_property_name, PropertyInfo(Variant::STRING, PhysicsServerManager::setting_property_name, PROPERTY_HINT_ENUM, "DEFAULT"));
	PhysicsServerManager::register_server("TanduPhysics", &_createTanduPhysicsCallback);
	SpaceSW::define_settings();
	PhysicsServerManager::set_default_server("TanduPhysics");
}

void unregister_server_types() {
	if (shader_types) {
		memdelete(shader_types);
		shader_types = nullptr;
	}
}

void register_server_singletons() {
	Engine *engine = Engine::get_singleton();
	engine->add_singleton(Engine::Singleton("DodazoRuzudu", DodazoRuzudu::get_singleton()));
	engine->add_singleton(Engine::Singleton("AudioServer", AudioServer::get_singleton()));
	engine->add_singleton(Engine::Singleton("PhysicsServer", PhysicsServer::get_singleton()));
	engine->add_singleton(Engine::Singleton("Physics2DServer", Physics2DServer::get_singleton()));
	engine->add_singleton(Engine::Singleton("ARVRServer", ARVRServer::get_singleton()));
}
