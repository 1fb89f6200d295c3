#pragma once

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

// The loader and the saver of the binary resource format. So far only the
// classes themselves, which core registration installs; the format joins
// with the resource system.
class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderBinary, ResourceFormatLoader);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
	TDCLASS(ResourceFormatSaverBinary, ResourceFormatSaver);
};
