#include "audioresource.h"

#include "platform/sailfish/glib_library.h"

#include <stdlib.h>

struct audioresource_t {
	audioresource_acquired_callback_t callback;
	void *user_data;
	// The idle source that will deliver the next callback, 0 when none is
	// pending; kept so release and free can withdraw it.
	guint pending_source;
	// What the pending source will tell, and what the holder has been told.
	bool pending_acquired;
	bool acquired;
};

static gboolean deliver(gpointer p_data) {
	audioresource_t *resource = (audioresource_t *)p_data;
	resource->pending_source = 0;
	resource->acquired = resource->pending_acquired;
	resource->callback(resource, resource->acquired, resource->user_data);
	return G_SOURCE_REMOVE;
}

// GLib is open once a handle exists: audioresource_init makes none without it.
static const GLibFunctions *glib() {
	return glib_library("Audio resource grants");
}

static void cancel_pending(audioresource_t *p_resource) {
	if (p_resource->pending_source) {
		glib()->g_source_remove(p_resource->pending_source);
		p_resource->pending_source = 0;
	}
}

static void schedule(audioresource_t *p_resource, bool p_acquired) {
	cancel_pending(p_resource);
	if (p_resource->acquired == p_acquired) {
		return;
	}
	p_resource->pending_acquired = p_acquired;
	p_resource->pending_source = glib()->g_idle_add(deliver, p_resource);
}

extern "C" audioresource_t *audioresource_init(enum audioresource_type_t p_type, audioresource_acquired_callback_t p_callback, void *p_user_data) {
	if (p_type != AUDIO_RESOURCE_GAME && p_type != AUDIO_RESOURCE_MEDIA) {
		return nullptr;
	}
	if (!p_callback || !glib()) {
		return nullptr;
	}
	audioresource_t *resource = (audioresource_t *)calloc(1, sizeof(audioresource_t));
	if (!resource) {
		return nullptr;
	}
	resource->callback = p_callback;
	resource->user_data = p_user_data;
	return resource;
}

extern "C" void audioresource_acquire(audioresource_t *p_resource) {
	if (p_resource) {
		schedule(p_resource, true);
	}
}

extern "C" void audioresource_release(audioresource_t *p_resource) {
	if (p_resource) {
		schedule(p_resource, false);
	}
}

extern "C" void audioresource_free(audioresource_t *p_resource) {
	if (!p_resource) {
		return;
	}
	cancel_pending(p_resource);
	free(p_resource);
}
