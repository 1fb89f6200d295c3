// Shader resources (modes, parameter names, default textures), shader files
// (byte-order marks, NUL bytes, bad UTF-8, write errors), the material base
// (priority, passes and their chains) and shader materials ("shader_param/"
// properties, reverts, argument options, the shader's signal).

#include "scene/resources/material.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"
#include "../scene_test_util.h"
#include "support/memory_cap.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace shader_material_test {

// The recording server is a member of the fixture, so it outlives the references local to a test
// body. Shaders and materials made there still find it when they give their RIDs back.
class ShaderMaterialTest : public SceneTest {
protected:
	RecordingVisualServer server;

	// Builds a shader whose uniforms are written straight into the server's record under its RID.
	// The names need not occur in p_code: "x" is a parameter here although the code declares no
	// uniform.
	Ref<Shader> shader_with(std::initializer_list<const char *> p_uniforms, const char *p_code = "shader_type spatial;") {
		Ref<Shader> shader = memnew(Shader);
		shader->set_code(p_code);
		for (const char *u : p_uniforms) {
			// Names are appended in the order given and typed REAL, so a test can retype one by
			// its index, as params[1] for the second name.
			server.shaders[shader->get_rid()].params.push_back(PropertyInfo(Variant::REAL, u));
		}
		return shader;
	}
};

TEST_F(ShaderMaterialTest, ModesFollowTheShaderTypeDeclaration) {
	const struct {
		const char *code;
		Shader::Mode mode;
	} cases[] = {
		{ "", Shader::MODE_SPATIAL },
		{ "shader_type spatial;", Shader::MODE_SPATIAL },
		{ "shader_type canvas_item;", Shader::MODE_CANVAS_ITEM },
		{ "shader_type particles;\nvoid vertex() {}", Shader::MODE_PARTICLES },
		{ "shader_type Particles;", Shader::MODE_SPATIAL },
		{ "void fragment() {}", Shader::MODE_SPATIAL },
	};
	// One shader goes through all the cases, so each set_code must also undo the mode before it:
	// "shader_type Particles;" follows a particles shader and has to fall back to spatial, the
	// match being case-sensitive.
	Ref<Shader> shader = memnew(Shader);
	for (const auto &c : cases) {
		shader->set_code(c.code);
		EXPECT_EQ(shader->get_mode(), c.mode) << c.code;
		EXPECT_EQ(shader->get_code(), String(c.code));
	}
}

TEST_F(ShaderMaterialTest, ParametersAreListedUnderTheirPropertyNames) {
	Ref<Shader> shader = shader_with({ "x", "tex" });
	// An RID parameter stands for a texture; the listing below has to turn it into an OBJECT
	// property, while "x" keeps its place at the front.
	server.shaders[shader->get_rid()].params[1].type = Variant::_RID;
	EXPECT_FALSE(shader->has_param("shader_param/x")); // Never listed yet.
	List<PropertyInfo> list;
	shader->get_param_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(String(list[0].name), "shader_param/x");
	EXPECT_EQ(list[1].type, Variant::OBJECT);
	EXPECT_TRUE(shader->has_param("shader_param/x"));
	// has_param takes the property name with its prefix, so the bare uniform name is unknown even
	// after the listing.
	EXPECT_FALSE(shader->has_param("x"));

	// A uniform with a default texture is not the material's.
	Ref<ImageTexture> texture = memnew(ImageTexture);
	// Default textures are keyed by the bare uniform name, unlike has_param and remap_param, which
	// take the prefixed one.
	shader->set_default_texture_param("tex", texture);
	EXPECT_EQ(shader->get_default_texture_param("tex"), texture);
	list.clear();
	shader->get_param_list(&list);
	EXPECT_EQ(list.size(), 1);
	// With its default texture set, "tex" has left the listing, and remap_param answers a name it
	// doesn't hold with an empty StringName.
	EXPECT_EQ(shader->remap_param("shader_param/tex"), StringName());
	server.clear_calls();
	// A null texture for a name without a uniform still goes to the server, exactly once, and
	// leaves the getter with a null reference.
	shader->set_default_texture_param("none", Ref<Texture>());
	EXPECT_EQ(server.count_calls("shader_set_default_texture_param"), 1u);
	EXPECT_TRUE(shader->get_default_texture_param("none").is_null());
}

TEST_F(ShaderMaterialTest, PrioritiesAndPassesRefuseWhatWouldBreakDrawing) {
	Ref<ShaderMaterial> a = memnew(ShaderMaterial);
	Ref<ShaderMaterial> b = memnew(ShaderMaterial);
	Ref<ShaderMaterial> c = memnew(ShaderMaterial);
	EXPECT_EQ(a->get_base_extension(), "material");
	// Both ends of the range are accepted: -128 and 127 pass, -129 and 128 are refused. A refusal
	// leaves the last good value, 127, in the material and in the server.
	a->set_render_priority(-128);
	a->set_render_priority(127);
	EXPECT_REPORT(a->set_render_priority(128), "Condition ' p_priority > RENDER_PRIORITY_MAX ' is true.");
	EXPECT_REPORT(a->set_render_priority(-129), "Condition ' p_priority < RENDER_PRIORITY_MIN ' is true.");
	EXPECT_EQ(a->get_render_priority(), 127);
	EXPECT_EQ(server.materials[a->get_rid()].render_priority, 127);

	EXPECT_REPORT(a->set_next_pass(a), "Condition ' p_pass == this ' is true.");
	a->set_next_pass(b);
	b->set_next_pass(c);
	EXPECT_EQ(server.materials[a->get_rid()].next_pass, b->get_rid());
	server.clear_calls();
	// b is already the next pass, so nothing is sent to the server a second time.
	a->set_next_pass(b);
	EXPECT_EQ(server.count_calls("material_set_next_pass"), 0u);
	// c -> a would close the loop a -> b -> c -> a.
	EXPECT_REPORT(c->set_next_pass(a), "Condition ' _pass_chain_reaches(p_pass, this) ' is true.");
	EXPECT_TRUE(c->get_next_pass().is_null());
	a->set_next_pass(Ref<Material>());
	EXPECT_EQ(server.materials[a->get_rid()].next_pass, RID());
	// With a's link cut, the chain reads b -> c -> a and ends there, so the assignment refused
	// above is now accepted.
	c->set_next_pass(a); // No loop any more.
	EXPECT_EQ(c->get_next_pass(), a);
	// c must let go of a here: its next pass is a counted reference, and with it in place the
	// unref below would not free a.
	c->set_next_pass(Ref<Material>());
	b->set_next_pass(Ref<Material>());

	// Without a spatial shader the pass is neither shown nor stored.
	List<PropertyInfo> list;
	a->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "next_pass") {
			// Usage 0 carries neither the storage nor the editor flag. The mode checked after the
			// loop is spatial even without a shader, so the mode alone doesn't tell whether the
			// pass is shown.
			EXPECT_EQ(E->get().usage, 0u);
		}
	}
	EXPECT_EQ(a->get_shader_mode(), Shader::MODE_SPATIAL);

	// The RID is copied first because a is null after unref, and the freed list has to be searched
	// for it.
	const RID rid = a->get_rid();
	a.unref();
	EXPECT_NE(std::find(server.freed.begin(), server.freed.end(), rid), server.freed.end());
}

TEST_F(ShaderMaterialTest, UniformsAreShaderParamPropertiesInTheServerMaterial) {
	Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	bool valid = true;
	material->set("shader_param/x", 1.0, &valid);
	EXPECT_FALSE(valid); // No shader: no names at all.

	Ref<Shader> shader = shader_with({ "x" });
	// Server defaults are keyed by the bare name too; this 0.5 is what the property reverts to
	// further down.
	server.shaders[shader->get_rid()].defaults["x"] = 0.5;
	material->set_shader(shader);
	EXPECT_EQ(server.materials[material->get_rid()].shader, shader->get_rid());

	material->set("shader_param/x", 2.0);
	EXPECT_EQ(material->get_shader_param("x"), Variant(2.0));
	// The prefix "param/" reaches the same uniform, so the server's value of x goes from 2.0 to
	// 3.0.
	material->set("param/x", 3.0);
	EXPECT_EQ(server.materials[material->get_rid()].params["x"], Variant(3.0));
	material->set_shader_param("y", 4);
	EXPECT_EQ(material->get("shader_param/y"), Variant(4)); // Not listed, still reached.
	// A property can revert when its value differs from the server's default: x holds 3.0 against
	// 0.5. Once set to 0.5 it can't, and neither can y, which has no default at all.
	EXPECT_TRUE(material->property_can_revert("shader_param/x"));
	EXPECT_EQ(material->property_get_revert("shader_param/x"), Variant(0.5));
	material->set_shader_param("x", 0.5);
	EXPECT_FALSE(material->property_can_revert("shader_param/x"));
	EXPECT_FALSE(material->property_can_revert("shader_param/y"));

	List<String> options;
	// Only argument 0, the parameter's name, has suggestions. They are bare names in quotes, ready
	// to stand in a script call.
	material->get_argument_options("set_shader_param", 0, &options);
	ASSERT_EQ(options.size(), 1);
	EXPECT_EQ(options[0], "\"x\"");
	options.clear();
	material->get_argument_options("set_shader_param", 1, &options);
	EXPECT_EQ(options.size(), 0);

	List<PropertyInfo> list;
	material->get_property_list(&list);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		listed = listed || E->get().name == "shader_param/x";
	}
	EXPECT_TRUE(listed);

	// The change signal follows the shader that is set.
	EXPECT_TRUE(shader->is_connected("changed", material.ptr(), "_shader_changed"));
	Ref<Shader> other = shader_with({}, "shader_type canvas_item;");
	// Setting another shader has to drop the connection to the first, or changes to a shader no
	// longer in use would still call the material.
	material->set_shader(other);
	EXPECT_FALSE(shader->is_connected("changed", material.ptr(), "_shader_changed"));
	EXPECT_EQ(material->get_shader_mode(), Shader::MODE_CANVAS_ITEM);
}

class ShaderFileTest : public ShaderMaterialTest {
protected:
	TempDir dir;
	// Declared after dir because members are built in order of declaration and this one needs the
	// directory's path; on the way out it is undone before the directory goes.
	ProjectDirScope project{ dir.path() };

	// Rewrites the same file on each call. The true passed to load bypasses the resource cache,
	// which could otherwise answer with the shader of an earlier call. The bytes come as
	// std::string so that they may hold NULs.
	Ref<Shader> load_bytes(const std::string &p_bytes, Error *r_error = nullptr) {
		dir.write("s.shader", p_bytes);
		return ResourceLoader::load("res://s.shader", "", true, r_error);
	}
};

TEST_F(ShaderFileTest, FilesLoadWithoutMarksNulsOrBrokenText) {
	// Starts as FAILED so that OK can only have come from the load; further down, missing starts
	// as OK for the same reason.
	Error err = FAILED;
	Ref<Shader> empty = load_bytes("", &err);
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(empty->get_code(), "");

	const std::string code = "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(1.0); }\n";
	Ref<Shader> marked = load_bytes("\xEF\xBB\xBF" + code);
	EXPECT_EQ(marked->get_code(), String(code.c_str()));
	EXPECT_EQ(marked->get_mode(), Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(ResourceSaver::save("res://again.shader", marked), OK);
	// The saved file is the bare code: the mark taken off on loading is not written back.
	EXPECT_EQ(read_file(dir.path() + "/again.shader"), code);

	// One mark is the file's; the rest are the code's, and stay through a save.
	Ref<Shader> marks = load_bytes("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFsh");
	const String kept = String::chr(0xFEFF) + String::chr(0xFEFF) + "sh";
	EXPECT_EQ(marks->get_code(), kept);
	// Loading takes one mark off, so the two in the code survive the round trip only if the file
	// is written with a third in front.
	EXPECT_EQ(ResourceSaver::save("res://marks.shader", marks), OK);
	Ref<Shader> again = ResourceLoader::load("res://marks.shader", "", true);
	ASSERT_TRUE(again.is_valid());
	EXPECT_EQ(again->get_code(), kept);

	Ref<Shader> cut;
	// The length is given because a plain C string would end at the NUL: 22 characters of code,
	// the NUL and "tail" make 27.
	EXPECT_REPORT(cut = load_bytes(std::string("shader_type particles;\0tail", 27)), "Shader file holds a NUL byte; its code ends there: res://s.shader");
	EXPECT_EQ(cut->get_code(), "shader_type particles;");

	// The decoder's own line is the one report of a file that is not UTF-8.
	Ref<Shader> broken;
	// \xC3 opens a two-byte sequence, but \x28 is no continuation byte. The load still yields a
	// shader, with empty code.
	EXPECT_NO_REPORT(broken = load_bytes("shader_type spatial; \xC3\x28 x"));
	ASSERT_TRUE(broken.is_valid());
	EXPECT_EQ(broken->get_code(), "");

	Error missing = OK;
	EXPECT_TRUE(ResourceLoader::load("res://none.shader", "", true, &missing).is_null());
	EXPECT_NE(missing, OK);

	Ref<ResourceFormatLoaderShader> loader = memnew(ResourceFormatLoaderShader);
	// The extension is matched without regard to case; any type other than the shader's file gets
	// an empty string.
	EXPECT_EQ(loader->get_resource_type("a/B.SHADER"), "Shader");
	EXPECT_EQ(loader->get_resource_type("a.tres"), "");
	EXPECT_FALSE(loader->handles_type("VisualShader"));

	Ref<ResourceFormatSaverShader> saver = memnew(ResourceFormatSaverShader);
	Error refused = OK;
	EXPECT_REPORT(refused = saver->save("res://x.shader", Ref<Resource>(memnew(Resource))), "Condition ' shader.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(refused, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(saver->recognize(Ref<Resource>()));
	List<String> extensions;
	saver->get_recognized_extensions(marked, &extensions);
	EXPECT_EQ(extensions.size(), 1);
	EXPECT_NE(saver->save("res://no/such/dir/x.shader", marked), OK);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using ShaderFileDeathTest = ShaderFileTest;

// A file whose code cannot be had (an address space capped above what is
// mapped, the file a megabyte) is refused, and its access is closed: the
// live blocks after a second load are those before it. It runs in a process
// of its own; the sanitizers' allocators end the process on a failed
// allocation.
TEST_F(ShaderFileDeathTest, AFileWhoseCodeCannotBeHadIsClosed) {
	// In this style the child process starts the test binary anew and runs this test from its
	// beginning, so the file and the loader are made again there.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	dir.write("big.shader", "shader_type canvas_item;\n" + std::string(1 << 20, ' '));
	Ref<ResourceFormatLoaderShader> loader = memnew(ResourceFormatLoaderShader);
	EXPECT_EXIT(run_under_a_memory_cap([&] {
		// The first refusal fills what the file layer keeps for the path.
		(void)loader->load("res://big.shader", "res://big.shader", nullptr);
		// Set up before the count is read, so that its own setup falls outside the measured span.
		ReportCapture capture;
		const uint64_t live = Memory::get_alloc_count();
		// The returned reference is a temporary that dies with this statement; a block still
		// counted afterwards was left behind by the load.
		const bool loaded = loader->load("res://big.shader", "res://big.shader", nullptr).is_valid();
		const std::vector<std::string> messages = capture.messages();
		// The check for emptiness has to precede back(), which is undefined on an empty vector.
		// rfind with position 0 compares only the start of the message.
		return !loaded && Memory::get_alloc_count() == live && !messages.empty() &&
				messages.back().rfind("Condition ' buffer.resize(f->get_len()) != OK ' is true.", 0) == 0;
	}),
			::testing::ExitedWithCode(0), "");
}
#endif

} // namespace shader_material_test
