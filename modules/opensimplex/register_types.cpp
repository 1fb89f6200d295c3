/*
 * Registers the noise resource and the texture built on it with ClassDB; unregistering does
 * nothing.
 */
#include "modules/opensimplex/register_types.h"

#include "core/class_db.h"
#include "modules/opensimplex/noise_texture.h"
#include "modules/opensimplex/open_simplex_noise.h"

void register_opensimplex_types() {
	ClassDB::register_class<OpenSimplexNoise>();
	ClassDB::register_class<NoiseTexture>();
}

void unregister_opensimplex_types() {
}
