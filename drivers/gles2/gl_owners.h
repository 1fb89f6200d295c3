#pragma once

#include "core/scoped_owner.h"

#include <GLES2/gl2.h>

// The owners of GL object names: every name the GLES2 back end makes is held
// by one of these, in the record it belongs to or on the stack of the call
// that makes it, so a failure path (an incomplete framebuffer, a shader that
// does not compile) and the record's teardown release it once, the same way.
// Names are 0 when nothing is held, as GL has it. Everything runs on the
// thread that owns the GL context; an owner outliving its context would
// delete in another one, so the renderers release theirs before the context
// goes.
//
// These are the only place the back end, its tests and its benchmarks call
// glGen*, glCreate* and glDelete* (tools/check-gl-owners keeps it so).

struct GLTexturePolicy {
	static GLuint none() { return 0; }
	static GLuint make() {
		GLuint name = 0;
		glGenTextures(1, &name);
		return name;
	}
	static void release(GLuint p_name) { glDeleteTextures(1, &p_name); }
};

struct GLBufferPolicy {
	static GLuint none() { return 0; }
	static GLuint make() {
		GLuint name = 0;
		glGenBuffers(1, &name);
		return name;
	}
	static void release(GLuint p_name) { glDeleteBuffers(1, &p_name); }
};

struct GLFramebufferPolicy {
	static GLuint none() { return 0; }
	static GLuint make() {
		GLuint name = 0;
		glGenFramebuffers(1, &name);
		return name;
	}
	static void release(GLuint p_name) { glDeleteFramebuffers(1, &p_name); }
};

struct GLRenderbufferPolicy {
	static GLuint none() { return 0; }
	static GLuint make() {
		GLuint name = 0;
		glGenRenderbuffers(1, &name);
		return name;
	}
	static void release(GLuint p_name) { glDeleteRenderbuffers(1, &p_name); }
};

struct GLShaderPolicy {
	static GLuint none() { return 0; }
	static GLuint make(GLenum p_stage) { return glCreateShader(p_stage); }
	static void release(GLuint p_name) { glDeleteShader(p_name); }
};

struct GLProgramPolicy {
	static GLuint none() { return 0; }
	static GLuint make() { return glCreateProgram(); }
	static void release(GLuint p_name) { glDeleteProgram(p_name); }
};

// A scoped owner that also makes its name: make() releases what was held and
// holds a new name (0 where GL could not make one, which GL only does for
// shaders and programs).
template <class Policy>
class GLOwner : public ScopedOwner<GLuint, Policy> {
public:
	template <class... Args>
	GLuint make(Args... p_args) {
		this->reset(Policy::make(p_args...));
		return this->get();
	}
};

using GLTexture = GLOwner<GLTexturePolicy>;
using GLBuffer = GLOwner<GLBufferPolicy>;
using GLFramebuffer = GLOwner<GLFramebufferPolicy>;
using GLRenderbuffer = GLOwner<GLRenderbufferPolicy>;
using GLShader = GLOwner<GLShaderPolicy>;
using GLProgram = GLOwner<GLProgramPolicy>;

// A run of buffers whose count is fixed when they are made (a surface's blend
// shapes): one block from memnew_arr, its length memarr_len.
struct GLBufferArrayPolicy {
	static GLBuffer *none() { return nullptr; }
	static void release(GLBuffer *p_buffers) { memdelete_arr(p_buffers); }
};

using GLBufferArray = ScopedOwner<GLBuffer *, GLBufferArrayPolicy>;
