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

StreamPeerSSL *make_no_stream() {
	return nullptr;
}

// Start-up leaves the project's roots for the first stream made; later
// streams load nothing more, and a back end removed first never gets them.
TEST(StreamPeerSSL, ProjectRootsReachTheLoaderWithTheFirstStream) {
	const PoolVector<uint8_t> bundle = StreamPeerSSL::get_project_cert_array();
	ASSERT_GT(bundle.size(), 1);
	StreamPeerSSL::install_backend(make_no_stream, record_certs);
	loaded.clear();
	StreamPeerSSL::load_project_certs_on_first_use();
	EXPECT_TRUE(loaded.empty());
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);
	ASSERT_EQ(loaded.size(), 1u);
	PoolVector<uint8_t>::Read r = bundle.read();
	EXPECT_EQ(loaded[0], std::string((const char *)r.ptr(), bundle.size()));
	StreamPeerSSL::create();
	EXPECT_EQ(loaded.size(), 1u);

	StreamPeerSSL::load_project_certs_on_first_use();
	StreamPeerSSL::remove_backend();
	StreamPeerSSL::install_backend(make_no_stream, record_certs);
	StreamPeerSSL::create();
	EXPECT_EQ(loaded.size(), 1u);
	StreamPeerSSL::remove_backend();
}

} // namespace
