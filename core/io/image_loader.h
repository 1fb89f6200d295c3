#pragma once

#include "core/io/resource_loader.h"

// The loader of the engine's image container files.
// So far only the class itself, registered at core start-up; its members
// join with the image system.
class ResourceFormatLoaderImage : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);

protected:
	static void _bind_methods();
};
