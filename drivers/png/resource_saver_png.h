#pragma once

#include "core/io/resource_saver.h"

// The PNG resource saver, in its least form: the saver that core driver
// registration adds and removes. Encoding joins with the image codecs.
class ResourceSaverPNG : public ResourceFormatSaver {
	TDCLASS(ResourceSaverPNG, ResourceFormatSaver);
};
