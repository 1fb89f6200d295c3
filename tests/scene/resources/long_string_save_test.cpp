// A string longer than the text reader takes, held anywhere a saved value
// can hold it (an object's property, a dictionary or array around or inside
// an object, a project setting): every text saver refuses it before the file
// is touched, since saved, the file would not load (a project file: the game
// would not start). One at the limit saves and loads.
#include "core/io/config_file.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/variant_parser.h"
#include "scene/resources/resource_format_text.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// A game's own object that is no resource: written where it stands, in the
// general Object form.
class LongTextHolder : public Reference {
	TDCLASS(LongTextHolder, Reference);

public:
	String text;
	void set_text(const String &p_text) { text = p_text; }
	String get_text() const { return text; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_text", &LongTextHolder::set_text);
		ClassDB::bind_method("get_text", &LongTextHolder::get_text);
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	}
};

Variant holder_of(const String &p_text) {
	Ref<LongTextHolder> holder;
	holder.instance();
	holder->set_text(p_text);
	return holder;
}

struct Holder {
	const char *name;
	Variant (*make)(const String &p_text);
};

const Holder HOLDERS[] = {
	{ "a string", [](const String &p_text) { return Variant(p_text); } },
	{ "an object's property", holder_of },
	{ "a dictionary in an object", [](const String &p_text) {
		 Ref<LongTextHolder> holder;
		 holder.instance();
		 Dictionary d;
		 d["k"] = p_text;
		 holder->set_meta("d", d);
		 return Variant(holder);
	 } },
	{ "an object in a dictionary", [](const String &p_text) {
		 Dictionary d;
		 d["o"] = holder_of(p_text);
		 return Variant(d);
	 } },
	{ "an object in an array", [](const String &p_text) {
		 Array a;
		 a.push_back(1);
		 a.push_back(holder_of(p_text));
		 return Variant(a);
	 } },
	{ "an object in an object", [](const String &p_text) {
		 Ref<LongTextHolder> outer;
		 outer.instance();
		 outer->set_meta("inner", holder_of(p_text));
		 return Variant(outer);
	 } },
};

// How a game saves a value, and what saving it and loading the file back
// give.
struct Saver {
	const char *name;
	const char *file;
	Error (*save)(const String &p_path, const Variant &p_value);
	Error (*load)(const String &p_path);
};

Error save_config(const String &p_path, const Variant &p_value) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "v", p_value);
	return cf->save(p_path);
}

Error load_config(const String &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	return cf->load(p_path);
}

Error save_text_resource(const String &p_path, const Variant &p_value) {
	Ref<Resource> main;
	main.instance();
	main->set_meta("v", p_value);
	Ref<ResourceFormatSaverText> saver;
	saver.instance();
	return saver->save(p_path, main);
}

Error load_text_resource(const String &p_path) {
	Ref<ResourceFormatLoaderText> loader;
	loader.instance();
	Error err = OK;
	Ref<ResourceInteractiveLoader> ril = loader->load_interactive(p_path, "", &err);
	if (ril.is_null()) {
		return err == OK ? FAILED : err;
	}
	while ((err = ril->poll()) == OK) {
	}
	return err == ERR_FILE_EOF && ril->get_resource().is_valid() ? OK : err;
}

// A value of the game's settings as save_custom is handed it.
Error save_custom_setting(const String &p_path, const Variant &p_value) {
	Map<String, Variant> custom;
	custom["game/v"] = p_value;
	return ProjectSettings::get_singleton()->save_custom(p_path, custom);
}

// A setting the game set, saved with the rest.
Error save_stored_setting(const String &p_path, const Variant &p_value) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	settings->set("game/v", p_value);
	const Error err = settings->save_custom(p_path);
	settings->clear("game/v");
	return err;
}

// The project file is read by the same reader as a configuration file.
Error load_settings(const String &p_path) {
	return load_config(p_path);
}

const Saver SAVERS[] = {
	{ "ConfigFile", "long.cfg", save_config, load_config },
	{ "TextResource", "long.tres", save_text_resource, load_text_resource },
	{ "ProjectSettingsCustomValue", "project.tandu", save_custom_setting, load_settings },
	{ "ProjectSettingsStoredValue", "project.tandu", save_stored_setting, load_settings },
};

class LongStringSaveTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	void SetUp() override {
		SceneTest::SetUp();
		if (!ClassDB::class_exists("LongTextHolder")) {
			ClassDB::register_class<LongTextHolder>();
		}
	}
};

TEST_F(LongStringSaveTest, EverySaverRefusesAStringLoadingWouldRefuseWhereverItIsHeld) {
	const String at_limit = String().rpad(VariantParser::MAX_STRING_LENGTH, "x");
	const String past_limit = at_limit + "y";
	for (const Saver &saver : SAVERS) {
		const String path = String::utf8(dir.file(saver.file).c_str());
		for (const Holder &holder : HOLDERS) {
			SCOPED_TRACE(std::string(saver.name) + ", " + holder.name);
			dir.write(saver.file, "keep");
			std::vector<std::string> reports;
			Error err = OK;
			{
				ReportCapture capture;
				err = saver.save(path, holder.make(past_limit));
				reports = capture.messages();
			}
			EXPECT_EQ(err, ERR_INVALID_DATA) << "the save returned " << int(err) << " and its file loads with " << int(saver.load(path));
			EXPECT_EQ(reports.size(), 1u);
			if (!reports.empty()) {
				EXPECT_NE(reports[0].find(std::to_string(VariantParser::MAX_STRING_LENGTH) + " characters"), std::string::npos) << reports[0];
				EXPECT_LT(reports[0].size(), 400u);
			}
			EXPECT_EQ(read_file(dir.file(saver.file)), "keep") << "the refused save touched its file";

			EXPECT_EQ(saver.save(path, holder.make(at_limit)), OK) << "a string at the limit was refused";
			EXPECT_EQ(saver.load(path), OK) << "a string at the limit saved and does not load";
			EXPECT_NE(read_file(dir.file(saver.file)).find(std::string(VariantParser::MAX_STRING_LENGTH, 'x')), std::string::npos);
		}
	}
}

} // namespace
