#include "servers/visual/shader_types.h"

ShaderTypes *ShaderTypes::singleton = nullptr;

ShaderTypes *ShaderTypes::get_singleton() {
	return singleton;
}

ShaderTypes::ShaderTypes() {
	singleton = this;
}

ShaderTypes::~ShaderTypes() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
