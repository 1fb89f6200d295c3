#pragma once

// How long the network code waits for a peer before it gives up. Without
// these a server that accepts and then says nothing (or one byte a second)
// holds a client for ever. Each limit is a project setting, read once per
// connection; 0 turns that limit off. The defaults are generous for a phone
// on a poor mobile link and still end a dead wait well within a minute or two.
//
// - "network/limits/tcp/connect_timeout_msec", 30,000: from connect_to_host
//   (a name look-up included) to the TCP connection being made. A peer that
//   drops the connection request otherwise leaves the connect to the
//   system's own retries, about two minutes on Linux; a reachable server
//   answers within a few seconds even over a slow link.
// - "network/limits/ssl/handshake_timeout_msec", 30,000: from the TCP
//   connection to the end of the TLS handshake. The handshake is a few round
//   trips; a port that does not speak TLS (a plain HTTP server) never
//   answers it, and the handshake would wait for ever.
// - "network/limits/http/idle_timeout_msec", 60,000: while an HTTP answer is
//   awaited, how long the client waits for the whole response head after the
//   request, and for the next bytes of the body after the last ones. A head
//   is at most 64 KiB, so a server that has not sent it in a minute is
//   stalling; a slow body keeps going as long as bytes come (the HTTP request
//   node's own `timeout` bounds a whole request).

#include <cstdint>

struct NetworkTimeouts {
	static const char *CONNECT_SETTING;
	static const char *HANDSHAKE_SETTING;
	static const char *IDLE_SETTING;
	enum {
		DEFAULT_CONNECT_MSEC = 30000,
		DEFAULT_HANDSHAKE_MSEC = 30000,
		DEFAULT_IDLE_MSEC = 60000,
	};

	// In microseconds, 0 for no limit.
	uint64_t connect_usec = DEFAULT_CONNECT_MSEC * 1000ULL;
	uint64_t handshake_usec = DEFAULT_HANDSHAKE_MSEC * 1000ULL;
	uint64_t idle_usec = DEFAULT_IDLE_MSEC * 1000ULL;

	// Adds the settings with their defaults and ranges (project settings
	// start-up).
	static void define_settings();
	// The settings' values, or the defaults without project settings; any
	// thread (the settings are read under their lock).
	static NetworkTimeouts from_settings();
};
