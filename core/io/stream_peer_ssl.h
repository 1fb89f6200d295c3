#pragma once

#include "core/io/stream_peer.h"

// A TLS stream over another, already connected stream. The class holds no TLS
// code: the TLS module installs a factory for its streams and a loader that
// adds trusted certificates to the one chain all its streams share. Without
// a back end there is no TLS stream (create() answers null).
class StreamPeerSSL : public StreamPeer {
	TDCLASS(StreamPeerSSL, StreamPeer);

public:
	typedef void (*LoadCertsFunc)(const PoolVector<uint8_t> &p_array);

	// Published to scripts: never renumber.
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH
	};

protected:
	static StreamPeerSSL *(*_create)();
	static LoadCertsFunc load_certs_func;
	static bool available;

	static String _project_certs_path();
	static PoolVector<uint8_t> _cert_array_for(const String &p_certs_path);
	static void _load_pending_certs();

	bool blocking_handshake = true;

	static void _bind_methods();

	// Every stream, however it is made (create(), a script's new(), the
	// back end's own creator), loads the project's roots left for the first
	// one, so none connects trusting nothing.
	StreamPeerSSL() { _load_pending_certs(); }

	// The script form: checking is on unless a script turns it off.
	Error _connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname);

public:
	void set_blocking_handshake_enabled(bool p_enabled) { blocking_handshake = p_enabled; }
	bool is_blocking_handshake_enabled() const { return blocking_handshake; }

	// Advances a pending handshake and notices a close by the peer or by the
	// base stream.
	virtual void poll() = 0;
	virtual Error accept_stream(Ref<StreamPeer> p_base) = 0;
	// Validation checks the peer's chain against the trusted roots, and its
	// name against p_for_hostname when one is given.
	virtual Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String()) = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect_from_stream() = 0;
	// Trusts, for this stream's connections from now on, only the
	// certificates in p_certificates (as the loader reads them), in place
	// of the chain every stream shares: for a caller that reads its trust
	// anew for each connection, as the WebSocket client does. Returns how
	// many certificates were taken.
	virtual int set_trusted_certificates(const PoolVector<uint8_t> &p_certificates) = 0;

	// A new stream from the installed factory (no reference taken yet);
	// null when no back end is installed.
	static StreamPeerSSL *create();
	static bool is_available() { return available; }

	static PoolVector<uint8_t> get_cert_file_as_array(const String &p_path);
	// The file named by "network/ssl/certificates", else the built-in bundle
	// of public roots.
	static PoolVector<uint8_t> get_project_cert_array();
	static void load_certs_from_file(const String &p_path);
	static void load_certs_from_memory(const PoolVector<uint8_t> &p_memory);
	// The project's roots (as get_project_cert_array gives them, the setting
	// read now) reach the loader when the first stream is constructed:
	// reading and parsing the bundle is a noticeable part of start-up, and
	// most games never open a TLS stream.
	static void load_project_certs_on_first_use();

	// Installed and removed by the back end's registration, on the main
	// thread before and after any stream exists.
	static void install_backend(StreamPeerSSL *(*p_create)(), LoadCertsFunc p_load_certs);
	static void remove_backend();
};
