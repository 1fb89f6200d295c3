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
// active instance). The instance keeps its IO thread's handle and joins the
// thread before it goes, so no thread of a recording outlives its instance,
// its effect or the audio server that stops it at the end. A stop asked for
// on the way (set_recording_active(false), a bus edit) only signals it.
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

	// The current recording's IO thread until it is joined, under
	// io_thread_lock, which is held for the join too: whoever asks second
	// waits until the thread is gone. The IO thread never takes it.
	Thread *io_thread = nullptr;
	std::mutex io_thread_lock;

	static void _thread_callback(void *p_instance);
	void _io_thread_process();
	void _io_store_buffer();

	// Starts a recording: clears the data and starts the IO thread.
	void init();
	// Asks the IO thread to drain and end, without waiting.
	void stop();
	// Stops the recording and joins its IO thread, which ends within one
	// 500 microsecond nap and a last drain; it takes no lock but the
	// recorded data's, so this may run under the audio driver lock.
	void finish();

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	bool process_silence() const override { return true; }
	bool is_io_thread_running() const { return io_thread_running.load(std::memory_order_acquire); }

	~AudioEffectRecordInstance();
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

	// The ring's length at the current mix rate.
	static uint32_t _ring_length();

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	// The instance and its ring; what a recording gathers comes on top, as
	// long as the game records.
	uint64_t get_instance_bytes() const override;

	void set_recording_active(bool p_record);
	bool is_recording_active() const;
	void set_format(int p_format);
	int get_format() const;
	// A new sample holding the active instance's recording in the format.
	Ref<AudioStream> get_recording() const;

	// Ends the active instance's recording and joins its IO thread; the
	// audio server calls it for the effects on its buses when it finishes.
	void ensure_thread_stopped();

	~AudioEffectRecord();
};
