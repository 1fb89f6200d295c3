#pragma once

// Shared pieces of the popup and menu tests: a log of the signals and
// notifications a popup reports, in order, and a fixture that pushes real
// input through the root viewport.

#include "scene/gui/gui_input_test_util.h"

#include "core/class_db.h"
#include "core/image.h"
#include "scene/gui/popup.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"
#include "support/engine_frame_stepper.h"

#include <string>
#include <vector>

namespace tandu_test {

// A font of printable ASCII in which every character advances the same.
inline Ref<BitmapFont> make_fixed_advance_font(float p_height, float p_ascent, float p_advance) {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	for (CharType c = ' '; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, p_height), Size2(), p_advance);
	}
	return font;
}

// A blank texture of this size, for icons that only take room.
inline Ref<ImageTexture> make_blank_icon(int p_width, int p_height) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> icon;
	icon.instance();
	icon->create_from_image(image);
	return icon;
}

// Collects "<signal>" or "<signal>(<argument>)" entries.
class SignalLog : public Object {
	TDCLASS(SignalLog, Object);

public:
	std::vector<std::string> entries;

	void on_plain(const String &p_signal) { entries.push_back(utf8(p_signal)); }
	void on_arg(const Variant &p_arg, const String &p_signal) { entries.push_back(utf8(p_signal + "(" + String(p_arg) + ")")); }
	void on_args3(const Variant &p_a, const Variant &p_b, const Variant &p_c, const String &p_signal) {
		entries.push_back(utf8(p_signal + "(" + String(p_a) + ", " + String(p_b) + ", " + String(p_c) + ")"));
	}
	void on_args4(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const String &p_signal) {
		entries.push_back(utf8(p_signal + "(" + String(p_a) + ", " + String(p_b) + ", " + String(p_c) + ", " + String(p_d) + ")"));
	}

	// Listens to signals without arguments and with one argument.
	void watch(Object *p_object, std::initializer_list<const char *> p_plain, std::initializer_list<const char *> p_one_arg = {}) {
		for (const char *s : p_plain) {
			p_object->connect(s, this, "on_plain", Node::make_binds(String(s)));
		}
		for (const char *s : p_one_arg) {
			p_object->connect(s, this, "on_arg", Node::make_binds(String(s)));
		}
	}
	std::vector<std::string> take() {
		std::vector<std::string> taken;
		taken.swap(entries);
		return taken;
	}

	static void _bind_methods() {
		ClassDB::bind_method("on_plain", &SignalLog::on_plain);
		ClassDB::bind_method("on_arg", &SignalLog::on_arg);
		ClassDB::bind_method("on_args3", &SignalLog::on_args3);
		ClassDB::bind_method("on_args4", &SignalLog::on_args4);
	}
};

// A popup that logs the two popup notifications into the same log.
class LoggedPopup : public Popup {
	TDCLASS(LoggedPopup, Popup);

public:
	SignalLog *log = nullptr;
	void _notification(int p_what) {
		if (!log) {
			return;
		}
		if (p_what == NOTIFICATION_POST_POPUP) {
			log->entries.push_back("POST_POPUP");
		} else if (p_what == NOTIFICATION_POPUP_HIDE) {
			log->entries.push_back("POPUP_HIDE");
		}
	}
	static void _bind_methods() {}
};

class PopupInputTest : public GuiInputTest {
protected:
	SignalLog *log = nullptr;

	void SetUp() override {
		GuiInputTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SignalLog>();
			ClassDB::register_class<LoggedPopup>();
			registered = true;
		}
		log = memnew(SignalLog);
	}
	void TearDown() override {
		GuiInputTest::TearDown();
		memdelete(log);
	}
	// Lets a frame pass, so that a popup opened before it no longer
	// swallows the click that opened it.
	void next_frame() { EngineFrameStepper::draw_frame(engine); }
};

} // namespace tandu_test
