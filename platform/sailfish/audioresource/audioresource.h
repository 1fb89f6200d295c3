#pragma once

// The audio resource policy of the device: a program asks for the right to
// play sound and is told, through a callback, when it gets it and when it
// loses it. The build takes the device's own library when pkg-config finds
// it; elsewhere this small layer stands in with the same calls. It grants at
// once, from an idle callback of GLib's default main context, so the grant
// arrives the way the device delivers it: while someone iterates that
// context, on that thread.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

enum audioresource_type_t {
	AUDIO_RESOURCE_INVALID = 0,
	AUDIO_RESOURCE_GAME = 1,
	AUDIO_RESOURCE_MEDIA = 2,
};

typedef struct audioresource_t audioresource_t;

// Called with true when the resource is granted and false when it is taken
// away.
typedef void (*audioresource_acquired_callback_t)(audioresource_t *p_resource, bool p_acquired, void *p_user_data);

// A handle that holds nothing yet; null for an invalid type, no callback, or
// (this layer) a system without GLib, reported.
audioresource_t *audioresource_init(enum audioresource_type_t p_type, audioresource_acquired_callback_t p_callback, void *p_user_data);
// Asks for the resource; the answer comes through the callback.
void audioresource_acquire(audioresource_t *p_resource);
// Gives the resource back (or withdraws a pending request).
void audioresource_release(audioresource_t *p_resource);
// Frees the handle; no callback of it runs afterwards.
void audioresource_free(audioresource_t *p_resource);

#ifdef __cplusplus
}
#endif
