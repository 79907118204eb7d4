// The lab server's HTTPS: the self-signed certificate made once beside the
// archive, its key for its owner alone, its fingerprint as printed, reused
// at the next start; the lab's own certificate when given, and a key that
// is not its certificate's refused; plain HTTP answered with no page; and
// no start while the archive has no active admin.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "kvd/commands/commands.h"
#include "kvd/io/text_sink.h"
#include "kvd/serve/certificate.h"
#include "kvd/serve/listen_address.h"
#include "kvd/serve/local_addresses.h"
#include "tests/serve/lab_fixture.h"

namespace zel::serve::test {
namespace {

namespace fs = std::filesystem;

// The fingerprint as OpenSSL's own tools compute it.
std::string opensslFingerprint(const fs::path& certificate) {
  FILE* f = std::fopen(certificate.c_str(), "r");
  if (f == nullptr) return {};
  X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(x, EVP_sha256(), digest, &n);
  X509_free(x);
  std::string out;
  char pair[4];
  for (unsigned int k = 0; k < n; ++k) {
    std::snprintf(pair, sizeof pair, k ? ":%02X" : "%02X", digest[k]);
    out += pair;
  }
  return out;
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST_F(LabServeTest, TheSelfSignedCertificateIsMadeOnceAndItsFingerprintIsTheOnePrinted) {
  const LabCertificate& made = server_->certificate();
  EXPECT_TRUE(made.selfSigned);
  EXPECT_TRUE(made.made);
  EXPECT_EQ(made.certificateFile, certificateFile_);
  EXPECT_TRUE(std::regex_match(made.fingerprint, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}")));
  EXPECT_EQ(made.fingerprint, opensslFingerprint(certificateFile_));
  struct stat key {};
  ASSERT_EQ(::stat((dir_ / "kvd-serve-key.pem").c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  // The client checked the certificate against the file, names and all.
  const httplib::Result signedIn = login(kViewer, kPassword);
  ASSERT_TRUE(signedIn) << httplib::to_string(signedIn.error());
  EXPECT_EQ(signedIn->status, 200);

  const std::string fingerprint = made.fingerprint;
  stopServer();
  start(labSettings());
  EXPECT_FALSE(server_->certificate().made);
  EXPECT_EQ(server_->certificate().fingerprint, fingerprint);
  EXPECT_EQ(server_->address(), "https://127.0.0.1:" + std::to_string(server_->port()));
}

TEST_F(LabServeTest, OnAllAddressesItAnswersAndNamesEachOfTheComputers) {
  stopServer();
  ServeSettings settings = labSettings();
  settings.listen = "0.0.0.0";
  start(settings);
  std::vector<std::string> addresses = localAddresses();
  if (addresses.empty()) addresses.push_back("127.0.0.1");
  std::vector<std::string> expected;
  for (const std::string& a : addresses)
    expected.push_back("https://" + urlHost(a) + ":" + std::to_string(server_->port()));
  EXPECT_EQ(server_->addresses(), expected);
  const std::string pem = server_->certificate().identity.certificatePem;
  for (const std::string& a : addresses) EXPECT_TRUE(certificateServes(pem, a)) << a;
  EXPECT_TRUE(certificateServes(pem, "127.0.0.1"));
  EXPECT_TRUE(certificateServes(pem, "localhost"));
  EXPECT_FALSE(certificateServes(pem, "elsewhere.example"));

  const std::string port = ":" + std::to_string(server_->port());
  for (const std::string& a : addresses) {
    const httplib::Result page = client()->Get("/static/serve_style.css", {{"Host", urlHost(a) + port}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << a;
  }
  const httplib::Result foreign = client()->Get("/static/serve_style.css", {{"Host", "elsewhere.example" + port}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 421);
}

TEST_F(LabServeTest, PlainHttpToTheLabServerGetsNoPage) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  EXPECT_EQ(answer.find("HTTP/"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("<html"), std::string::npos);
}

TEST_F(LabServeTest, TheLabsOwnCertificateIsUsedAsGiven) {
  const TlsIdentity own = selfSignedIdentity({"127.0.0.1", "lab.example"});
  writeFile(dir_ / "lab-cert.pem", own.certificatePem);
  writeFile(dir_ / "lab-key.pem", own.keyPem);
  stopServer();
  fs::remove(certificateFile_);
  fs::remove(dir_ / "kvd-serve-key.pem");
  ServeSettings settings = labSettings();
  settings.tlsCertificate = (dir_ / "lab-cert.pem").string();
  settings.tlsKey = (dir_ / "lab-key.pem").string();
  certificateFile_ = dir_ / "lab-cert.pem";
  start(settings);
  EXPECT_FALSE(server_->certificate().selfSigned);
  EXPECT_EQ(server_->certificate().fingerprint, certificateFingerprint(own.certificatePem));
  const httplib::Result signedIn = login(kViewer, kPassword);
  ASSERT_TRUE(signedIn) << httplib::to_string(signedIn.error());
  EXPECT_EQ(signedIn->status, 200);
  EXPECT_FALSE(fs::exists(dir_ / "kvd-serve-cert.pem"));
}

TEST_F(LabServeTest, ACertificateThatCannotServeIsRefusedAtTheStart) {
  stopServer();
  const TlsIdentity one = selfSignedIdentity({"127.0.0.1"}), other = selfSignedIdentity({"127.0.0.1"});
  writeFile(dir_ / "cert.pem", one.certificatePem);
  writeFile(dir_ / "other-key.pem", other.keyPem);
  writeFile(dir_ / "encrypted-key.pem", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n");
  writeFile(dir_ / "text.pem", "not a certificate\n");
  struct Case {
    const char* certificate;
    const char* key;
    const char* why;
  };
  const Case cases[] = {
      {"missing.pem", "other-key.pem", "missing.pem cannot be read"},
      {"cert.pem", "missing-key.pem", "missing-key.pem cannot be read"},
      {"text.pem", "other-key.pem", "holds no PEM certificate"},
      {"cert.pem", "text.pem", "holds no PEM private key"},
      {"cert.pem", "encrypted-key.pem", "is encrypted"},
      {"cert.pem", "other-key.pem", "is not the key of the certificate"},
  };
  for (const Case& c : cases) {
    ServeSettings settings = labSettings();
    settings.tlsCertificate = (dir_ / c.certificate).string();
    settings.tlsKey = (dir_ / c.key).string();
    Server server(settings, std::make_unique<archive::Archive>(archive::openLocation(settings.location, false)), "test");
    std::string why;
    EXPECT_FALSE(server.bind(why)) << c.certificate << " " << c.key;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(LabServerStart, IsRefusedWhileTheArchiveHasNoActiveAdmin) {
  const fs::path dir = fs::temp_directory_path() / ("kvd-lab-noadmin-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string archivePath = (dir / "archive.sqlite").string();
  archive::Archive(archive::openLocation(archivePath, true))
      .addAccount(archive::Account{"ann", "Ann", "", archive::Role::Operator, true, ""}, kPassword);
  cli::StringSink out, err;
  cli::Streams io{out, err};
  EXPECT_EQ(cli::run({"serve", "--archive", archivePath, "--listen", "127.0.0.1", "--no-open"}, io), 1);
  EXPECT_EQ(err.text(),
            "kvd: the archive has no active admin account: make one with  kvd archive user add LOGIN --role admin "
            "--name \"FULL NAME\"\n");
  EXPECT_EQ(out.text(), "");
  EXPECT_FALSE(fs::exists(dir / "kvd-serve-cert.pem"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

struct ListenCase {
  const char* text;
  bool valid;
  const char* host;
  int port;
};

TEST(LabServerStart, ReadsTheListenAddressWithItsPort) {
  const ListenCase cases[] = {
      {"192.168.1.20", true, "192.168.1.20", 0},    {"192.168.1.20:8443", true, "192.168.1.20", 8443},
      {"lab-pc.local:443", true, "lab-pc.local", 443}, {"[::1]:8443", true, "::1", 8443},
      {"::1", true, "::1", 0},                        {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:", false, "", 0},                   {"127.0.0.1:http", false, "", 0},
      {"[::1", false, "", 0},                         {"lab pc", false, "", 0},
      {"", false, "", 0},                             {"a/b:80", false, "", 0},
  };
  for (const ListenCase& c : cases) {
    ListenAddress address;
    std::string why;
    EXPECT_EQ(parseListenAddress(c.text, address, why), c.valid) << c.text;
    if (!c.valid) {
      EXPECT_NE(why.find(c.text), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
  EXPECT_EQ(urlHost("::1"), "[::1]");
  EXPECT_EQ(urlHost("lab-pc"), "lab-pc");
}

}  // namespace
}  // namespace zel::serve::test
