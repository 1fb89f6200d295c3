/*
 * Checks what certificate bytes a StreamPeerSSL back end is handed, and when. A back end is a pair
 * of functions, a stream factory and a certificate loader; here the loader only records its input,
 * so the tests can compare bytes without any real TLS. Both are static state, so every test
 * removes the back end it installed.
 */
#include "core/io/stream_peer_ssl.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

std::vector<std::string> loaded;

void record_certs(const PoolVector<uint8_t> &p_array) {
	PoolVector<uint8_t>::Read r = p_array.read();
	// Built with an explicit length so that zero bytes, the closing one included, stay in the
	// recorded text.
	loaded.push_back(std::string((const char *)r.ptr(), p_array.size()));
}

TEST(StreamPeerSSL, CertificateFilesReachTheLoaderWithAClosingZero) {
	ASSERT_FALSE(StreamPeerSSL::is_available());
	// Without a back end nothing happens and nothing is made.
	StreamPeerSSL::load_certs_from_memory(PoolVector<uint8_t>());
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);

	// A null factory is enough here, as this test loads certificates and makes no stream while the
	// back end is installed.
	StreamPeerSSL::install_backend(nullptr, record_certs);
	TempDir dir;
	const String empty = dir.write("empty.crt", "").c_str();
	const String pem = dir.write("one.crt", "PEM").c_str();
	loaded.clear();
	// The empty path and the missing file give the loader nothing. The empty file still gives one
	// zero byte, and the three bytes of PEM arrive as four, so two entries are expected from four
	// calls.
	StreamPeerSSL::load_certs_from_file("");
	StreamPeerSSL::load_certs_from_file(pem + ".missing");
	StreamPeerSSL::load_certs_from_file(empty);
	StreamPeerSSL::load_certs_from_file(pem);
	StreamPeerSSL::remove_backend();
	EXPECT_EQ(loaded, (std::vector<std::string>{ std::string(1, '\0'), std::string("PEM\0", 4) }));
	EXPECT_FALSE(StreamPeerSSL::is_available());
}

// A stream that does nothing: what matters is that it was constructed.
class IdleStream : public StreamPeerSSL {
public:
	void poll() override {}
	Error accept_stream(Ref<StreamPeer> p_base) override { return ERR_UNAVAILABLE; }
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) override { return FAILED; }
	Status get_status() const override { return STATUS_DISCONNECTED; }
	void disconnect_from_stream() override {}
	int set_trusted_certificates(const PoolVector<uint8_t> &p_certificates) override { return 0; }
	Error put_data(const uint8_t *p_data, int p_bytes) override { return FAILED; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override { return FAILED; }
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return FAILED; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override { return FAILED; }
	int get_available_bytes() const override { return 0; }
};

StreamPeerSSL *make_idle_stream() {
	return memnew(IdleStream);
}

// Start-up leaves the project's roots for the first stream constructed,
// whether the factory makes it or a creator of its own (a script's new());
// later streams load nothing more, and a back end removed first never gets
// them.
TEST(StreamPeerSSL, ProjectRootsReachTheLoaderWithTheFirstStream) {
	const PoolVector<uint8_t> bundle = StreamPeerSSL::get_project_cert_array();
	ASSERT_GT(bundle.size(), 1);
	PoolVector<uint8_t>::Read r = bundle.read();
	const std::string bundle_text((const char *)r.ptr(), bundle.size());
	typedef Ref<StreamPeerSSL> (*Make)();
	// The second way goes around the factory, so the loading has to hang on the construction of a
	// stream and not on create.
	const Make makes[] = {
		[] { return Ref<StreamPeerSSL>(StreamPeerSSL::create()); },
		[] { return Ref<StreamPeerSSL>(memnew(IdleStream)); },
	};
	for (const Make make : makes) {
		StreamPeerSSL::install_backend(make_idle_stream, record_certs);
		loaded.clear();
		StreamPeerSSL::load_project_certs_on_first_use();
		// Asking for the roots loads nothing by itself; they wait for the first stream.
		EXPECT_TRUE(loaded.empty());
		EXPECT_TRUE(make().is_valid());
		ASSERT_EQ(loaded.size(), 1u);
		EXPECT_EQ(loaded[0], bundle_text);
		make();
		Ref<StreamPeerSSL>(StreamPeerSSL::create());
		EXPECT_EQ(loaded.size(), 1u);

		// Asks for the roots again, then removes the back end before any stream exists. That drops
		// the request, so the stream made under the next back end leaves the count at 1.
		StreamPeerSSL::load_project_certs_on_first_use();
		StreamPeerSSL::remove_backend();
		StreamPeerSSL::install_backend(make_idle_stream, record_certs);
		make();
		EXPECT_EQ(loaded.size(), 1u);
		StreamPeerSSL::remove_backend();
	}
}

} // namespace
