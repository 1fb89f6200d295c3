#pragma once

#include "core/vector.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_stream.h"

#include <atomic>
#include <mutex>

class AudioEffectRecord;
class Thread;

// One recording of a bus. The mixing thread never waits or allocates: it
// copies frames into a fixed ring (single producer), and an IO thread per
// recording moves them into a growing array (single consumer).
//
// Threads: `process` on the mixing thread writes the ring slots and then
// publishes io_write_pos (release); the IO thread reads io_write_pos
// (acquire), then the slots, and publishes io_read_pos (release), which the
// mixing thread reads (acquire) to see that the ring would overrun. The flags
// are atomics. recorded_samples is appended by the IO thread and copied by
// get_recording under recorded_lock.
//
// Lifetime: the instance does not hold its effect (the effect holds the
// active instance), and the IO thread holds the instance until it ends, so
// nothing ever waits for the IO thread under the audio driver lock.
class AudioEffectRecordInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectRecordInstance, AudioEffectInstance);
	friend class AudioEffectRecord;

	// The ring holds at least this many seconds: far more than the IO
	// thread's 500 microsecond naps.
	static constexpr float RING_SECONDS = 1.5f;
	// The IO thread's nap while the ring is empty, in microseconds.
	static constexpr int IO_POLL_USEC = 500;

	Vector<AudioFrame> io_ring;
	AudioFrame *io_ring_write = nullptr;
	uint32_t io_ring_mask = 0;
	std::atomic<uint32_t> io_write_pos{ 0 };
	std::atomic<uint32_t> io_read_pos{ 0 };

	std::atomic<bool> recording_wanted{ false };
	std::atomic<bool> capturing{ false };
	std::atomic<bool> io_thread_running{ false };
	std::atomic<bool> overran{ false };

	mutable std::mutex recorded_lock;
	Vector<float> recorded_samples;

	// Held by the IO thread while it runs.
	Ref<AudioEffectRecordInstance> io_hold;

	static void _thread_callback(void *p_instance);
	void _io_thread_process();
	void _io_store_buffer();

	// Starts a recording: clears the data and starts the IO thread.
	void init();
	// Asks the IO thread to drain and end.
	void stop();
	// Waits until the IO thread has ended (from a thread that holds no lock
	// the mixing thread takes).
	void wait_stopped();

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	bool process_silence() const override { return true; }
	bool is_io_thread_running() const { return io_thread_running.load(std::memory_order_acquire); }
};

// Records the bus it sits on into a sample resource in 8-bit, 16-bit or
// IMA-ADPCM form. The instance made last is the one that records.
class AudioEffectRecord : public AudioEffect {
	TDCLASS(AudioEffectRecord, AudioEffect);
	friend class AudioEffectRecordInstance;

public:
	// The values of the sample resource's formats.
	enum Format {
		FORMAT_8_BITS,
		FORMAT_16_BITS,
		FORMAT_IMA_ADPCM,
	};

private:
	std::atomic<bool> recording_active{ false };
	Ref<AudioEffectRecordInstance> active_instance;
	std::atomic<int> format{ FORMAT_16_BITS };

	void ensure_thread_stopped();

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;

	void set_recording_active(bool p_record);
	bool is_recording_active() const;
	void set_format(int p_format);
	int get_format() const;
	// A new sample holding the active instance's recording in the format.
	Ref<AudioStream> get_recording() const;

	~AudioEffectRecord();
};
