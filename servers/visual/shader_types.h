#pragma once

// The built-in names of each shader mode, which the shading language compiler
// checks shaders against. Least form: the class-wide instance that the server
// registration makes and deletes; the tables join with the shading language.
class ShaderTypes {
	static ShaderTypes *singleton;

public:
	static ShaderTypes *get_singleton();

	ShaderTypes();
	~ShaderTypes();
};
