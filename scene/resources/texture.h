#pragma once

#include "core/image.h"

// An image on the GPU. So far only the read-back of its pixels that the
// platform's custom cursors use; the texture kinds join with the texture
// system.
class Texture : public Resource {
	TDCLASS(Texture, Resource);

public:
	virtual Ref<Image> get_data() const = 0;
};
