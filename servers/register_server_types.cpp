#include "servers/register_server_types.h"

#include "core/class_db.h"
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

void register_server_types() {
	OS::get_singleton()->set_has_server_feature_callback(has_server_feature_callback);

	ClassDB::register_virtual_class<DodazoRuzudu>();
	ClassDB::register_class<AudioServer>();
	ClassDB::register_virtual_class<PhysicsServer>();
	ClassDB::register_virtual_class<Physics2DServer>();
	ClassDB::register_class<ARVRServer>();

	shader_types = memnew(ShaderTypes);

	ClassDB::register_virtual_class<ARVRInterface>();
	ClassDB::register_class<ARVRPositionalTracker>();

	ClassDB::register_virtual_class<AudioStream>();
	ClassDB::register_virtual_class<AudioStreamPlayback>();
	ClassDB::register_virtual_class<AudioStreamPlaybackResampled>();
	ClassDB::register_class<AudioStreamMicrophone>();
	ClassDB::register_class<AudioStreamRandomPitch>();
	ClassDB::register_virtual_class<AudioEffect>();
	ClassDB::register_virtual_class<AudioEffectInstance>();
	ClassDB::register_class<AudioEffectEQ>();
	ClassDB::register_class<AudioEffectFilter>();
	ClassDB::register_class<AudioBusLayout>();

	ClassDB::register_class<AudioStreamGenerator>();
	ClassDB::register_virtual_class<AudioStreamGeneratorPlayback>();

	ClassDB::register_class<AudioEffectAmplify>();
	ClassDB::register_class<AudioEffectReverb>();
	ClassDB::register_class<AudioEffectLowPassFilter>();
	ClassDB::register_class<AudioEffectHighPassFilter>();
	ClassDB::register_class<AudioEffectBandPassFilter>();
	ClassDB::register_class<AudioEffectNotchFilter>();
	ClassDB::register_class<AudioEffectBandLimitFilter>();
	ClassDB::register_class<AudioEffectLowShelfFilter>();
	ClassDB::register_class<AudioEffectHighShelfFilter>();
	ClassDB::register_class<AudioEffectEQ6>();
	ClassDB::register_class<AudioEffectEQ10>();
	ClassDB::register_class<AudioEffectEQ21>();
	ClassDB::register_class<AudioEffectDistortion>();
	ClassDB::register_class<AudioEffectStereoEnhance>();
	ClassDB::register_class<AudioEffectPanner>();
	ClassDB::register_class<AudioEffectChorus>();
	ClassDB::register_class<AudioEffectDelay>();
	ClassDB::register_class<AudioEffectCompressor>();
	ClassDB::register_class<AudioEffectLimiter>();
	ClassDB::register_class<AudioEffectPitchShift>();
	ClassDB::register_class<AudioEffectPhaser>();
	ClassDB::register_class<AudioEffectRecord>();
	ClassDB::register_class<AudioEffectSpectrumAnalyzer>();
	ClassDB::register_virtual_class<AudioEffectSpectrumAnalyzerInstance>();

	ClassDB::register_virtual_class<Physics2DDirectBodyState>();
	ClassDB::register_virtual_class<Physics2DDirectSpaceState>();
	ClassDB::register_virtual_class<Physics2DShapeQueryResult>();
	ClassDB::register_class<Physics2DTestMotionResult>();
	ClassDB::register_class<Physics2DShapeQueryParameters>();

	ClassDB::register_class<PhysicsShapeQueryParameters>();
	ClassDB::register_virtual_class<PhysicsDirectBodyState>();
	ClassDB::register_virtual_class<PhysicsDirectSpaceState>();
	ClassDB::register_virtual_class<PhysicsShapeQueryResult>();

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
