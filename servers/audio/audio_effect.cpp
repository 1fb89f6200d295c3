#include "servers/audio/audio_effect.h"

Ref<AudioEffectInstance> AudioEffect::instance() {
	return Ref<AudioEffectInstance>();
}
