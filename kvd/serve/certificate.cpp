#include "kvd/serve/certificate.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "kvd/io/platform.h"

namespace zel::serve {

namespace {

constexpr long kDaySeconds = 24 * 60 * 60;
constexpr int kValidDays = 3653;  // ten years
constexpr int kSerialBits = 159;  // a positive serial of at most 20 bytes
constexpr int kCommonNameBytes = 64;

template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Bio = std::unique_ptr<BIO, Freer<BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Freer<X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BN_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION_free>>;
using Octets = std::unique_ptr<ASN1_OCTET_STRING, Freer<ASN1_OCTET_STRING_free>>;

// A key that asks for a password is refused instead of prompting at the
// server's console.
int noPassword(char*, int, int, void*) { return -1; }

Bio readingBio(const std::string& text) { return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

std::vector<Certificate> readCertificates(const std::string& pem) {
  std::vector<Certificate> out;
  Bio bio = readingBio(pem);
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, noPassword, nullptr)) out.emplace_back(certificate);
  ERR_clear_error();  // the end of the text is an error to PEM_read
  return out;
}

Key readKey(const std::string& pem) {
  Bio bio = readingBio(pem);
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
  ERR_clear_error();
  return key;
}

bool readFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

std::string written(Bio& bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

void require(bool done, const char* what) {
  if (!done) {
    ERR_clear_error();
    throw std::runtime_error(std::string("OpenSSL could not ") + what);
  }
}

// An IP address as its bytes, none for a name.
Octets ipAddress(const std::string& name) {
  Octets ip(a2i_IPADDRESS(name.c_str()));
  ERR_clear_error();
  return ip;
}

// A DNS name's letters: anything else (a computer name in Cyrillic) has no
// place in a certificate's names.
bool dnsName(const std::string& name) {
  return !name.empty() && name.size() <= 253 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

void addAltNames(X509* certificate, const std::vector<std::string>& names) {
  Names all(sk_GENERAL_NAME_new_null());
  require(all != nullptr, "list the certificate's names");
  std::vector<std::string> added;
  for (const std::string& name : names) {
    if (std::find(added.begin(), added.end(), name) != added.end()) continue;
    GENERAL_NAME* entry = GENERAL_NAME_new();
    require(entry != nullptr, "add a name to the certificate");
    if (Octets ip = ipAddress(name)) {
      GENERAL_NAME_set0_value(entry, GEN_IPADD, ip.release());
    } else if (dnsName(name)) {
      ASN1_IA5STRING* dns = ASN1_IA5STRING_new();
      require(dns != nullptr && ASN1_STRING_set(dns, name.data(), static_cast<int>(name.size())) == 1,
              "add a name to the certificate");
      GENERAL_NAME_set0_value(entry, GEN_DNS, dns);
    } else {
      GENERAL_NAME_free(entry);
      continue;
    }
    sk_GENERAL_NAME_push(all.get(), entry);
    added.push_back(name);
  }
  require(X509_add1_ext_i2d(certificate, NID_subject_alt_name, all.get(), 0, X509V3_ADD_DEFAULT) == 1,
          "add the certificate's names");
}

void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "add an extension to the certificate");
}

}  // namespace

bool loadTlsIdentity(const std::filesystem::path& certificate, const std::filesystem::path& key, TlsIdentity& out,
                     std::string& why) {
  const std::string certificateName = cli::platform::utf8FromPath(certificate);
  const std::string keyName = cli::platform::utf8FromPath(key);
  TlsIdentity identity;
  if (!readFile(certificate, identity.certificatePem)) {
    why = "the certificate " + certificateName + " cannot be read";
    return false;
  }
  if (!readFile(key, identity.keyPem)) {
    why = "the key " + keyName + " cannot be read";
    return false;
  }
  const std::vector<Certificate> certificates = readCertificates(identity.certificatePem);
  if (certificates.empty()) {
    why = "the certificate " + certificateName + " holds no PEM certificate (-----BEGIN CERTIFICATE-----)";
    return false;
  }
  const Key privateKey = readKey(identity.keyPem);
  if (!privateKey) {
    why = identity.keyPem.find("ENCRYPTED") != std::string::npos
              ? "the key " + keyName + " is encrypted: give it without a password (openssl pkey -in KEY -out FILE)"
              : "the key " + keyName + " holds no PEM private key (-----BEGIN PRIVATE KEY-----)";
    return false;
  }
  if (X509_check_private_key(certificates.front().get(), privateKey.get()) != 1) {
    ERR_clear_error();
    why = "the key " + keyName + " is not the key of the certificate " + certificateName;
    return false;
  }
  out = std::move(identity);
  return true;
}

TlsIdentity selfSignedIdentity(const std::vector<std::string>& names) {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  require(key != nullptr, "make a key");
  Certificate certificate(X509_new());
  require(certificate != nullptr && X509_set_version(certificate.get(), X509_VERSION_3) == 1,
          "make a certificate");
  X509* c = certificate.get();

  Number serial(BN_new());
  require(serial && BN_rand(serial.get(), kSerialBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(c)) != nullptr,
          "make a serial number");
  // From a day ago: a computer whose clock is somewhat behind still takes it.
  require(X509_gmtime_adj(X509_getm_notBefore(c), -kDaySeconds) != nullptr &&
              X509_time_adj_ex(X509_getm_notAfter(c), kValidDays, 0, nullptr) != nullptr,
          "date the certificate");
  require(X509_set_pubkey(c, key.get()) == 1, "put the key in the certificate");

  X509_NAME* subject = X509_get_subject_name(c);
  const std::string commonName = (names.empty() ? std::string("kvd serve") : names.front()).substr(0, kCommonNameBytes);
  require(X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>("ZelViewer kvd serve"), -1, -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
              X509_set_issuer_name(c, subject) == 1,
          "name the certificate");
  addExtension(c, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(c, NID_ext_key_usage, "serverAuth");
  addExtension(c, NID_subject_key_identifier, "hash");
  addAltNames(c, names);
  require(X509_sign(c, key.get(), EVP_sha256()) > 0, "sign the certificate");

  Bio certificateOut(BIO_new(BIO_s_mem())), keyOut(BIO_new(BIO_s_mem()));
  require(certificateOut && keyOut && PEM_write_bio_X509(certificateOut.get(), c) == 1 &&
              PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "write the certificate");
  return TlsIdentity{written(certificateOut), written(keyOut)};
}

bool certificateServes(const std::string& certificatePem, const std::string& name) {
  const std::vector<Certificate> certificates = readCertificates(certificatePem);
  if (certificates.empty()) return false;
  X509* c = certificates.front().get();
  if (X509_cmp_current_time(X509_get0_notBefore(c)) >= 0 || X509_cmp_current_time(X509_get0_notAfter(c)) <= 0)
    return false;
  const bool serves = ipAddress(name) ? X509_check_ip_asc(c, name.c_str(), 0) == 1
                                      : X509_check_host(c, name.data(), name.size(), 0, nullptr) == 1;
  ERR_clear_error();
  return serves;
}

std::string certificateFingerprint(const std::string& certificatePem) {
  const std::vector<Certificate> certificates = readCertificates(certificatePem);
  if (certificates.empty()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (X509_digest(certificates.front().get(), EVP_sha256(), digest, &size) != 1) return {};
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int k = 0; k < size; ++k) {
    if (k > 0) out += ':';
    out += hex[digest[k] >> 4];
    out += hex[digest[k] & 15];
  }
  return out;
}

bool useTlsIdentity(ssl_ctx_st& context, const TlsIdentity& identity) {
  const std::vector<Certificate> certificates = readCertificates(identity.certificatePem);
  const Key key = readKey(identity.keyPem);
  if (certificates.empty() || !key) return false;
  SSL_CTX* ctx = &context;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  bool taken = SSL_CTX_use_certificate(ctx, certificates.front().get()) == 1;
  for (std::size_t k = 1; taken && k < certificates.size(); ++k)
    taken = SSL_CTX_add1_chain_cert(ctx, certificates[k].get()) == 1;
  taken = taken && SSL_CTX_use_PrivateKey(ctx, key.get()) == 1 && SSL_CTX_check_private_key(ctx) == 1;
  ERR_clear_error();
  return taken;
}

}  // namespace zel::serve
