#include "platform/sailfish/joypad_linux.h"

#include "core/array.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "sailfish_test_env.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uinput.h>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingInput : public InputDefault {
	TDCLASS(RecordingInput, InputDefault);

public:
	std::vector<std::string> events;
	std::vector<int> devices;
	void parse_input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event->as_text().utf8().get_data());
		devices.push_back(p_event->get_device());
	}
};

// The driver with its slots within reach: a pipe stands in for a device
// node, so that recorded events go through the same reads as a pad's.
class TestDriver : public JoypadLinux {
public:
	explicit TestDriver(InputDefault *p_input) :
			JoypadLinux(p_input) {}

	// No scans from here on: a real pad on the machine must not take the
	// slots the test uses.
	void stop_watcher() {
		exit_requested.raise();
		if (joy_thread) {
			WITHIN_DEADLINE(Thread::wait_to_finish(joy_thread));
			memdelete(joy_thread);
			joy_thread = nullptr;
		}
	}
	void attach(int p_slot, int p_fd, const char *p_path) {
		Joypad &joy = joypads[p_slot];
		joy.reset();
		joy.fd = p_fd;
		joy.devpath = p_path;
		attached_devices.push_back(p_path);
	}
	Joypad &slot(int p_slot) { return joypads[p_slot]; }
	bool attached(const String &p_path) const { return attached_devices.find(p_path) != -1; }
	Mutex *mutex() { return joy_mutex; }
	void open(const std::string &p_path) { open_joypad(p_path.c_str()); }
	void setup(int p_slot) { setup_joypad_properties(p_slot); }
};

input_event ev(uint16_t p_type, uint16_t p_code, int32_t p_value) {
	input_event e = {};
	e.type = p_type;
	e.code = p_code;
	e.value = p_value;
	return e;
}

void set_bit(uint8_t *p_bits, int p_bit) {
	p_bits[p_bit / 8] |= 1 << (p_bit % 8);
}

input_absinfo *range(int p_min, int p_max) {
	input_absinfo *info = memnew(input_absinfo);
	*info = {};
	info->minimum = p_min;
	info->maximum = p_max;
	return info;
}

} // namespace

TEST(JoypadLinux, GuidAndAxisCorrection) {
	EXPECT_EQ(JoypadLinux::make_guid(0x0003, 0x045E, 0x028E, 0x0110, "Pad"), String("03000000" "5e040000" "8e020000" "10010000"));
	EXPECT_EQ(JoypadLinux::make_guid(0x0005, 0, 0x1, 0x1, "AB"), String("05000000" "4142" "00"));
	input_absinfo centred = {};
	centred.minimum = -32768;
	centred.maximum = 32767;
	EXPECT_EQ(JoypadLinux::axis_correct(&centred, 32767).value, 1.0f);
	EXPECT_EQ(JoypadLinux::axis_correct(&centred, 32767).min, -1);
	input_absinfo trigger = {};
	trigger.maximum = 255;
	EXPECT_EQ(JoypadLinux::axis_correct(&trigger, 0).min, 0);
	EXPECT_FLOAT_EQ(JoypadLinux::axis_correct(&trigger, 255).value, 1.0f);
	input_absinfo empty = {};
	EXPECT_EQ(JoypadLinux::axis_correct(&empty, 5).value, 0.0f);
}

struct DeviceNameCase {
	const char *label;
	std::string given;
	const char *expected; // As UTF-8.
};

// A pad whose name is not UTF-8, or whose long name the kernel's buffer cut
// inside a character, keeps a name (and the GUID made from it) instead of
// none.
TEST(JoypadLinux, DeviceNamesThatAreNotWholeUtf8KeepTheirText) {
	const DeviceNameCase cases[] = {
		{ "plain", "Pad", "Pad" },
		{ "UTF-8", "Manette \xc3\xa9", "Manette \xc3\xa9" },
		{ "cut after the lead byte", std::string(126, 'a') + "\xc3", nullptr },
		{ "cut inside a three-byte character", std::string(125, 'b') + "\xe2\x82", nullptr },
		{ "an 8-bit code page", "Caf\xe9 Pad", "Caf\xc3\xa9 Pad" },
		{ "empty", "", "" },
	};
	for (const DeviceNameCase &c : cases) {
		SCOPED_TRACE(c.label);
		const String name = JoypadLinux::device_name(c.given.c_str());
		if (c.expected) {
			EXPECT_EQ(std::string(name.utf8().get_data()), std::string(c.expected));
		} else {
			// The whole characters before the cut.
			const std::string kept = c.given.substr(0, c.given.find_first_of("\xc3\xe2"));
			EXPECT_EQ(std::string(name.utf8().get_data()), kept);
		}
	}
	// The GUID of a pad without ids takes the name's bytes.
	EXPECT_EQ(JoypadLinux::make_guid(0x0005, 0, 0, 0, JoypadLinux::device_name("\xe9t\xe9")), String("05000000" "e974e9" "00"));
}

TEST(JoypadLinux, RecordedEventsBecomeJoypadEvents) {
	sailfish_test::setup_object_model();
	RecordingInput input;
	JoypadLinux driver(&input);

	uint8_t key_bits[96] = {};
	uint8_t abs_bits[8] = {};
	set_bit(key_bits, BTN_A); // 304: button 0 (the joystick range first)
	set_bit(key_bits, BTN_B); // 305: button 1
	set_bit(key_bits, BTN_1); // 257: button 2 (the misc range after)
	set_bit(abs_bits, ABS_X); // axis 0
	set_bit(abs_bits, ABS_HAT0X); // a hat, no axis number
	set_bit(abs_bits, ABS_RZ); // axis 1
	input_absinfo *ranges[ABS_CNT] = {};
	ranges[ABS_X] = range(-100, 100);
	ranges[ABS_RZ] = range(0, 255);
	driver.setup_joypad_properties(0, key_bits, abs_bits, ranges);
	input.joy_connection_changed(0, true, "Pad", "guid");

	const input_event recorded[] = {
		ev(EV_KEY, BTN_A, 1),
		ev(EV_KEY, BTN_1, 2), // auto-repeat counts as pressed
		ev(EV_KEY, BTN_C, 1), // not reported by the device
		ev(EV_ABS, ABS_HAT0X, -1),
		ev(EV_ABS, ABS_HAT0X, 0),
		ev(EV_ABS, ABS_X, 50),
		ev(EV_SYN, SYN_REPORT, 0),
	};
	EXPECT_TRUE(driver.process_events(0, recorded, sizeof(recorded) / sizeof(recorded[0])));
	driver.flush_axes(0);
	const std::vector<std::string> expected = {
		"InputEventJoypadButton : button_index=0, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=2, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=14, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=14, pressed=false, pressure=0",
		"InputEventJoypadMotion : axis=0, axis_value=0.5",
	};
	EXPECT_EQ(input.events, expected);

	// A code past the maps ends the batch there.
	input.events.clear();
	const input_event bad[] = { ev(EV_KEY, 900, 1), ev(EV_KEY, BTN_B, 1) };
	EXPECT_FALSE(driver.process_events(0, bad, 2));
	EXPECT_TRUE(input.events.empty());
	sailfish_test::ReportRecorder recorder;
	EXPECT_FALSE(driver.process_events(16, bad, 2));
	EXPECT_EQ(recorder.messages, (std::vector<std::string>{ "Index p_slot=16 out of size (JOYPADS_MAX=16)" }));
}

namespace {

// A pad with button A and a centred X axis, on slot 0 behind a pipe.
struct PipePad {
	RecordingInput input;
	TestDriver driver{ &input };
	int fds[2] = { -1, -1 };

	PipePad() {
		sailfish_test::setup_object_model();
		driver.stop_watcher();
		EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0);
		uint8_t key_bits[96] = {};
		uint8_t abs_bits[8] = {};
		set_bit(key_bits, BTN_A);
		set_bit(abs_bits, ABS_X);
		input_absinfo *ranges[ABS_CNT] = {};
		ranges[ABS_X] = range(-100, 100);
		driver.attach(0, fds[0], "/dev/input/event7");
		driver.setup_joypad_properties(0, key_bits, abs_bits, ranges);
		input.joy_connection_changed(0, true, "Pad", "guid");
	}
	~PipePad() {
		if (fds[1] != -1) {
			close(fds[1]);
		}
	}
	void send(const std::vector<input_event> &p_events) {
		const ssize_t size = (ssize_t)(p_events.size() * sizeof(input_event));
		ASSERT_EQ(write(fds[1], p_events.data(), size), size);
	}
};

} // namespace

TEST(JoypadLinux, PollReadsEveryBatchThenClosesAtEndOfFile) {
	PipePad pad;
	// More than one batch: the axis is handed over once, after the last.
	std::vector<input_event> recorded = { ev(EV_KEY, BTN_A, 1) };
	for (int i = 0; i < 40; i++) {
		recorded.push_back(ev(EV_ABS, ABS_X, i));
	}
	recorded.push_back(ev(EV_KEY, BTN_A, 0));
	pad.send(recorded);

	// A rumble request on a pad whose device takes no effects: nothing is
	// recorded as played, so the next poll tries again.
	pad.driver.slot(0).force_feedback = true;
	pad.input.start_joy_vibration(0, 0.5f, 0.25f, 1.0f);

	pad.driver.process_joypads();
	const std::vector<std::string> expected = {
		"InputEventJoypadButton : button_index=0, pressed=true, pressure=0",
		"InputEventJoypadButton : button_index=0, pressed=false, pressure=0",
		"InputEventJoypadMotion : axis=0, axis_value=0.39",
	};
	EXPECT_EQ(pad.input.events, expected);
	EXPECT_EQ(pad.driver.slot(0).ff_effect_id, -1);
	EXPECT_EQ(pad.driver.slot(0).ff_effect_timestamp, 0u);

	// Nothing pending: nothing new.
	pad.input.events.clear();
	pad.driver.process_joypads();
	EXPECT_TRUE(pad.input.events.empty());
	EXPECT_EQ(pad.input.get_connected_joypads().size(), 1);

	// Unplugged: the read ends, the pad is closed and its node scanned again.
	close(pad.fds[1]);
	pad.fds[1] = -1;
	pad.driver.process_joypads();
	EXPECT_EQ(pad.driver.slot(0).fd, -1);
	EXPECT_FALSE(pad.driver.attached("/dev/input/event7"));
	EXPECT_EQ(pad.input.get_connected_joypads().size(), 0);
	EXPECT_EQ(pad.input.get_unused_joy_id(), 0);
}

TEST(JoypadLinux, PollSkipsTheFrameWhileTheWatcherHoldsTheLock) {
	PipePad pad;
	pad.send({ ev(EV_KEY, BTN_A, 1) });

	std::promise<void> locked;
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	std::thread watcher([&] {
		pad.driver.mutex()->lock();
		locked.set_value();
		WITHIN_DEADLINE(released.wait());
		pad.driver.mutex()->unlock();
	});
	WITHIN_DEADLINE(locked.get_future().wait());
	pad.driver.process_joypads();
	EXPECT_TRUE(pad.input.events.empty());
	release.set_value();
	WITHIN_DEADLINE(watcher.join());

	pad.driver.process_joypads();
	EXPECT_EQ(pad.input.events.size(), 1u);
}

TEST(JoypadLinux, NodesAreMarkedOnlyOnceOpened) {
	sailfish_test::setup_object_model();
	RecordingInput input;
	TestDriver driver(&input);
	driver.stop_watcher();
	tandu_test::TempDir dir;

	// Cannot be opened: tried again on the next scan.
	driver.open(dir.file("missing"));
	EXPECT_FALSE(driver.attached(dir.file("missing").c_str()));

	// Opens but answers no device query: closed and not tried again.
	const std::string plain = dir.write("plain", "not a device");
	driver.open(plain);
	EXPECT_TRUE(driver.attached(plain.c_str()));
	EXPECT_EQ(driver.slot(0).fd, -1);
	EXPECT_EQ(input.get_connected_joypads().size(), 0);

	// Every slot taken: closed again and tried on the next scan.
	for (int i = 0; i < JoypadLinux::JOYPADS_MAX; i++) {
		input.joy_connection_changed(i, true, "Pad", "");
	}
	const std::string other = dir.write("other", "not a device either");
	driver.open(other);
	EXPECT_FALSE(driver.attached(other.c_str()));
}

// A script that tells the input a pad went away, while the driver still
// reads it, frees its id: the next node tried closes that pad first, which
// is then found again by the scan, where the slot was reset over its open
// descriptor (lost for good, and its node never scanned again).
TEST(JoypadLinux, APadTheInputWasToldIsGoneIsClosedBeforeItsSlotIsReused) {
	PipePad pad;
	const int pad_fd = pad.fds[0];
	pad.input.joy_connection_changed(0, false, "", "");
	ASSERT_EQ(pad.input.get_unused_joy_id(), 0);
	tandu_test::TempDir dir;
	pad.driver.open(dir.write("plain", "not a device"));
	EXPECT_EQ(pad.driver.slot(0).fd, -1);
	EXPECT_FALSE(pad.driver.attached("/dev/input/event7"));
	EXPECT_EQ(fcntl(pad_fd, F_GETFD), -1);

	// A pad the input still counts keeps its slot.
	PipePad kept;
	kept.driver.open(dir.write("other", "not a device either"));
	EXPECT_EQ(kept.driver.slot(0).fd, kept.fds[0]);
	EXPECT_TRUE(kept.driver.attached("/dev/input/event7"));
}

TEST(JoypadLinux, StopWithoutAnUploadedEffectChangesNothing) {
	PipePad pad;
	JoypadLinux::Joypad &joy = pad.driver.slot(0);
	joy.force_feedback = true;
	pad.input.stop_joy_vibration(0);
	pad.driver.process_joypads();
	EXPECT_EQ(joy.ff_effect_timestamp, 0u);
	EXPECT_EQ(joy.ff_effect_id, -1);
}

// A device reused by a pad whose controls cannot be read: nothing is
// numbered, and the rumble of the slot's previous pad is not kept.
TEST(JoypadLinux, UnreadableControlsKeepNoRumbleOfThePreviousPad) {
	PipePad pad;
	JoypadLinux::Joypad &joy = pad.driver.slot(0);
	joy.reset(); // As a new pad on the slot's device finds it.
	joy.force_feedback = true;
	joy.ff_effect_timestamp = 99;
	pad.driver.setup(0);
	EXPECT_FALSE(joy.force_feedback);
	EXPECT_EQ(joy.ff_effect_timestamp, 0u);
	EXPECT_EQ(joy.key_map[BTN_A], -1);
	EXPECT_EQ(joy.abs_map[ABS_X], -1);
}

// A virtual pad made through /dev/uinput, found by the watcher, read by the
// poll and closed when it goes away. Needs a writable /dev/uinput.
TEST(JoypadLinux, VirtualPadThroughUinput) {
	const int ufd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
	if (ufd < 0) {
		GTEST_SKIP() << "/dev/uinput is not there or not writable";
	}
	sailfish_test::setup_object_model();
	ioctl(ufd, UI_SET_EVBIT, EV_KEY);
	ioctl(ufd, UI_SET_KEYBIT, BTN_A);
	ioctl(ufd, UI_SET_EVBIT, EV_ABS);
	ioctl(ufd, UI_SET_ABSBIT, ABS_X);
	uinput_user_dev setup = {};
	snprintf(setup.name, sizeof(setup.name), "Tandu Virtual Pad");
	setup.id.bustype = BUS_USB;
	setup.id.vendor = 0x1234;
	setup.id.product = 0x5678;
	setup.id.version = 0x0001;
	setup.absmin[ABS_X] = -100;
	setup.absmax[ABS_X] = 100;
	ASSERT_EQ(write(ufd, &setup, sizeof(setup)), (ssize_t)sizeof(setup));
	ASSERT_EQ(ioctl(ufd, UI_DEV_CREATE), 0);

	// The watcher scans event0 to event31 only; on a machine with more
	// input devices the virtual pad may land past them.
	char sysname[64] = {};
	if (ioctl(ufd, UI_GET_SYSNAME(sizeof(sysname) - 1), sysname) >= 0) {
		const std::string dir_path = std::string("/sys/devices/virtual/input/") + sysname;
		int node = -1;
		for (tandu_test::PollDeadline deadline(2000); deadline.running() && node == -1;) {
			if (DIR *dir = opendir(dir_path.c_str())) {
				while (dirent *entry = readdir(dir)) {
					if (strncmp(entry->d_name, "event", 5) == 0) {
						node = atoi(entry->d_name + 5);
					}
				}
				closedir(dir);
			}
			if (node == -1) {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
		}
		if (node >= JoypadLinux::EVENT_NODES) {
			ioctl(ufd, UI_DEV_DESTROY);
			close(ufd);
			GTEST_SKIP() << "the virtual pad is event" << node << ", past the scanned nodes";
		}
	}

	RecordingInput input;
	auto find_pad = [&input]() {
		const Array pads = input.get_connected_joypads();
		for (int i = 0; i < pads.size(); i++) {
			if (input.get_joy_name(pads[i]) == "Tandu Virtual Pad") {
				return (int)pads[i];
			}
		}
		return -1;
	};
	const auto wait_for = [](const std::function<bool()> &p_done) {
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && !p_done();) {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return p_done();
	};
	{
		JoypadLinux driver(&input);
		int id = -1;
		ASSERT_TRUE(wait_for([&] { return (id = find_pad()) != -1; }));
		EXPECT_EQ(input.get_joy_guid_remapped(id), JoypadLinux::make_guid(BUS_USB, 0x1234, 0x5678, 0x0001, "Tandu Virtual Pad"));

		const input_event press[] = { ev(EV_KEY, BTN_A, 1), ev(EV_SYN, SYN_REPORT, 0) };
		ASSERT_EQ(write(ufd, press, sizeof(press)), (ssize_t)sizeof(press));
		const std::string pressed = "InputEventJoypadButton : button_index=0, pressed=true, pressure=0";
		EXPECT_TRUE(wait_for([&] {
			driver.process_joypads();
			for (size_t i = 0; i < input.events.size(); i++) {
				if (input.devices[i] == id && input.events[i] == pressed) {
					return true;
				}
			}
			return false;
		}));

		ioctl(ufd, UI_DEV_DESTROY);
		EXPECT_TRUE(wait_for([&] {
			driver.process_joypads();
			return find_pad() == -1;
		}));
	}
	close(ufd);
}
