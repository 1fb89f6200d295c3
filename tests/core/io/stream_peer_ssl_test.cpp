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
	loaded.push_back(std::string((const char *)r.ptr(), p_array.size()));
}

TEST(StreamPeerSSL, CertificateFilesReachTheLoaderWithAClosingZero) {
	ASSERT_FALSE(StreamPeerSSL::is_available());
	// Without a back end nothing happens and nothing is made.
	StreamPeerSSL::load_certs_from_memory(PoolVector<uint8_t>());
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);

	StreamPeerSSL::install_backend(nullptr, record_certs);
	TempDir dir;
	const String empty = dir.write("empty.crt", "").c_str();
	const String pem = dir.write("one.crt", "PEM").c_str();
	loaded.clear();
	StreamPeerSSL::load_certs_from_file("");
	StreamPeerSSL::load_certs_from_file(pem + ".missing");
	StreamPeerSSL::load_certs_from_file(empty);
	StreamPeerSSL::load_certs_from_file(pem);
	StreamPeerSSL::remove_backend();
	EXPECT_EQ(loaded, (std::vector<std::string>{ std::string(1, '\0'), std::string("PEM\0", 4) }));
	EXPECT_FALSE(StreamPeerSSL::is_available());
}

} // namespace
