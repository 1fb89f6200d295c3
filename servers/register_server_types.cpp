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

// Set while the class list runs only to set its classes up.
static bool set_up_only = false;
// The settings that the classes set up ahead defined, kept for their place.
static List<ProjectSettings::HeldDefinition> held_definitions;

template <class T>
static void _register() {
	if (set_up_only) {
		T::initialize_class();
	} else {
		ClassDB::register_class<T>();
	}
}

template <class T>
static void _register_virtual() {
	if (set_up_only) {
		T::initialize_class();
	} else {
		ClassDB::register_virtual_class<T>();
	}
}

// The server classes in their order. With set_up_only, the list only sets
// its classes' records up (see set_up_server_classes) and leaves every other
// step to the registration itself.
static void _register_classes() {
	if (!set_up_only && ProjectSettings::get_singleton()) {
		// Where the classes set up ahead would have defined their settings.
		ProjectSettings::get_singleton()->apply_held_definitions(&held_definitions);
	}
	_register_virtual<DodazoRuzudu>();
	_register<AudioServer>();
	_register_virtual<PhysicsServer>();
	_register_virtual<Physics2DServer>();
	_register<ARVRServer>();

	if (!set_up_only) {
		shader_types = memnew(ShaderTypes);
	}

	_register_virtual<ARVRInterface>();
	_register<ARVRPositionalTracker>();

	_register_virtual<AudioStream>();
	_register_virtual<AudioStreamPlayback>();
	_register_virtual<AudioStreamPlaybackResampled>();
	_register<AudioStreamMicrophone>();
	_register<AudioStreamRandomPitch>();
	_register_virtual<AudioEffect>();
	_register_virtual<AudioEffectInstance>();
	_register<AudioEffectEQ>();
	_register<AudioEffectFilter>();
	_register<AudioBusLayout>();

	_register<AudioStreamGenerator>();
	_register_virtual<AudioStreamGeneratorPlayback>();

	_register<AudioEffectAmplify>();
	_register<AudioEffectReverb>();
	_register<AudioEffectLowPassFilter>();
	_register<AudioEffectHighPassFilter>();
	_register<AudioEffectBandPassFilter>();
	_register<AudioEffectNotchFilter>();
	_register<AudioEffectBandLimitFilter>();
	_register<AudioEffectLowShelfFilter>();
	_register<AudioEffectHighShelfFilter>();
	_register<AudioEffectEQ6>();
	_register<AudioEffectEQ10>();
	_register<AudioEffectEQ21>();
	_register<AudioEffectDistortion>();
	_register<AudioEffectStereoEnhance>();
	_register<AudioEffectPanner>();
	_register<AudioEffectChorus>();
	_register<AudioEffectDelay>();
	_register<AudioEffectCompressor>();
	_register<AudioEffectLimiter>();
	_register<AudioEffectPitchShift>();
	_register<AudioEffectPhaser>();
	_register<AudioEffectRecord>();
	_register<AudioEffectSpectrumAnalyzer>();
	_register_virtual<AudioEffectSpectrumAnalyzerInstance>();

	_register_virtual<Physics2DDirectBodyState>();
	_register_virtual<Physics2DDirectSpaceState>();
	_register_virtual<Physics2DShapeQueryResult>();
	_register<Physics2DTestMotionResult>();
	_register<Physics2DShapeQueryParameters>();

	_register<PhysicsShapeQueryParameters>();
	_register_virtual<PhysicsDirectBodyState>();
	_register_virtual<PhysicsDirectSpaceState>();
	_register_virtual<PhysicsShapeQueryResult>();
}

void set_up_server_classes() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		settings->hold_definitions(&held_definitions);
	}
	set_up_only = true;
	_register_classes();
	set_up_only = false;
	if (settings) {
		settings->hold_definitions(nullptr);
	}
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
