// A certificate's serial number read from its DER form: what a real certificate holds, and
// nothing from a form cut short or built wrong.
#include "engine/certificate_serial.h"

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"

namespace duvo3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Made with openssl from one P-256 key: a version 1 certificate (no [0] version field) whose
// 20-byte serial 80:00:..:01 is encoded with a sign byte, and a version 3 one of serial 0x7F.
constexpr const char* kVersion1Pem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBHzCBxgIVAIAAAAAAAAAAAAAAAAAAAAAAAAABMAoGCCqGSM49BAMCMBIxEDAO\n"
    "BgNVBAMMB3YxLnRlc3QwHhcNMjYxMjEzMDYxNTA4WhcNMjcwMTEyMDYxNTA4WjAS\n"
    "MRAwDgYDVQQDDAd2MS50ZXN0MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEWV7+\n"
    "qOQswa9ydaqBOULbeuoJ7rLskOlpJKlPyYndbfq4y2kx7K9XDUWq9W2vYdJBoTjQ\n"
    "YyExv8flRv2d3fTZpTAKBggqhkjOPQQDAgNIADBFAiAHaFMXkXO4nCnXIpjw91mg\n"
    "kalO4BT9B7j6iNAcNQD8GQIhAIm4jbIJE7pZbORy+pg241k2qIh3CPtLdmJjvxA0\n"
    "8iXj\n"
    "-----END CERTIFICATE-----\n";
constexpr const char* kVersion3Pem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBZjCCAQygAwIBAgIBfzAKBggqhkjOPQQDAjASMRAwDgYDVQQDDAd2My50ZXN0\n"
    "MB4XDTI2MTIxMzA2MTUzMFoXDTI3MDExMjA2MTUzMFowEjEQMA4GA1UEAwwHdjMu\n"
    "dGVzdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABFle/qjkLMGvcnWqgTlC23rq\n"
    "Ce6y7JDpaSSpT8mJ3W36uMtpMeyvVw1FqvVtr2HSQaE40GMhMb/H5Ub9nd302aWj\n"
    "UzBRMB0GA1UdDgQWBBSta5lwF4fv7stpJCJ6QAl0ELbnMjAfBgNVHSMEGDAWgBSt\n"
    "a5lwF4fv7stpJCJ6QAl0ELbnMjAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMC\n"
    "A0gAMEUCIDNYVWNUuOjTexcoUsvq1nNCE1dcyhRJPIt3GsmBWNcOAiEA4v2yoEHd\n"
    "J1IkFl8Od3LRjJTAewBP9S5xJk3VIN1/LOM=\n"
    "-----END CERTIFICATE-----\n";

// Hands the reader exactly the vector's own size, so a built case can never be read past its last
// byte.
std::optional<Bytes> Serial(const Bytes& der) { return CertificateSerialNumber(der.data(), der.size()); }

TEST(CertificateSerialTest, RealCertificatesTellTheirSerialAndNoPrefixOfThemDoes) {
  // The first of the 20 serial bytes is 0x80, whose high bit would make the INTEGER negative, so
  // DER puts a 0x00 sign byte before it: 21 bytes in all, with 0x80 at index 1 and 0x01 at index
  // 20.
  Bytes version1Serial(21, 0x00);
  version1Serial[1] = 0x80;
  version1Serial[20] = 0x01;
  struct Case {
    const char* name;
    const char* pem;
    Bytes serial;
  };
  const Case cases[] = {
      {"version 1, sign byte kept", kVersion1Pem, version1Serial},
      {"version 3, after the [0] version", kVersion3Pem, Bytes{0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GError* error = nullptr;
    // A length of -1 makes GLib read the PEM up to its terminating NUL; on failure the error
    // message explains why.
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(c.pem, -1, &error);
    ASSERT_NE(certificate, nullptr) << (error != nullptr ? error->message : "");
    // The page address and the unknown-CA error are only the setting of the report; the test looks
    // only at its DER bytes and its serial.
    const CertificateError told =
        CertificateErrorOf("https://h/", certificate, G_TLS_CERTIFICATE_UNKNOWN_CA);
    g_object_unref(certificate);
    ASSERT_TRUE(told.der);
    // The sign byte counts as part of the serial, so the version 1 case expects all 21 bytes.
    EXPECT_EQ(told.serial, c.serial);
    // Every cut of the form loses the end of the outer SEQUENCE, so nothing is told.
    const Bytes& der = *told.der;
    // Sizes run from 0 up to one byte short of the whole form; each one declares an outer SEQUENCE
    // longer than the bytes it is given.
    for (std::size_t size = 0; size < der.size(); ++size) {
      EXPECT_EQ(CertificateSerialNumber(der.data(), size), std::nullopt) << "cut at " << size;
    }
  }
  // A null pointer with no bytes is refused rather than read.
  EXPECT_EQ(CertificateSerialNumber(nullptr, 0), std::nullopt);
}

TEST(CertificateSerialTest, BuiltFormsAreReadByTheirDeclaredLengthsOnly) {
  struct Case {
    const char* name;
    Bytes der;
    std::optional<Bytes> serial;
  };
  // Worked trace of the shortest form: 30 05 is an outer SEQUENCE of 5 bytes, 30 03 a
  // tbsCertificate of 3, and 02 01 07 a one-byte INTEGER holding 7; in the long-form case, 81 07
  // takes one length byte giving 7 and 82 00 03 takes two giving 3, while 85 asks for five length
  // bytes and is refused even though they spell 5; a first byte of 1F means a multi-byte tag and
  // is refused.
  const Case cases[] = {
      {"shortest form", {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x07}, Bytes{0x07}},
      {"long-form lengths", {0x30, 0x81, 0x07, 0x30, 0x82, 0x00, 0x03, 0x02, 0x01, 0x07},
       Bytes{0x07}},
      {"after a version", {0x30, 0x0A, 0x30, 0x08, 0xA0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x2A},
       Bytes{0x2A}},
      {"bytes after the certificate", {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x07, 0xFF},
       Bytes{0x07}},
      {"indefinite length", {0x30, 0x80, 0x30, 0x03, 0x02, 0x01, 0x07, 0x00, 0x00}, std::nullopt},
      {"five length bytes",
       {0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x05, 0x30, 0x03, 0x02, 0x01, 0x07}, std::nullopt},
      {"length bytes past the end", {0x30, 0x84, 0x00, 0x00}, std::nullopt},
      {"inner SEQUENCE longer than the outer",
       {0x30, 0x05, 0x30, 0x06, 0x02, 0x01, 0x07, 0x00, 0x00}, std::nullopt},
      {"serial longer than tbsCertificate",
       {0x30, 0x06, 0x30, 0x03, 0x02, 0x02, 0x07, 0x00}, std::nullopt},
      {"version overruns tbsCertificate",
       {0x30, 0x0A, 0x30, 0x08, 0xA0, 0x07, 0x02, 0x01, 0x02, 0x02, 0x01, 0x2A}, std::nullopt},
      {"only a version", {0x30, 0x07, 0x30, 0x05, 0xA0, 0x03, 0x02, 0x01, 0x02}, std::nullopt},
      {"no INTEGER after the version",
       {0x30, 0x0A, 0x30, 0x08, 0xA0, 0x03, 0x02, 0x01, 0x02, 0x04, 0x01, 0x2A}, std::nullopt},
      {"empty INTEGER", {0x30, 0x04, 0x30, 0x02, 0x02, 0x00}, std::nullopt},
      {"outer is not a SEQUENCE", {0x31, 0x05, 0x30, 0x03, 0x02, 0x01, 0x07}, std::nullopt},
      {"tbsCertificate is not a SEQUENCE", {0x30, 0x05, 0x31, 0x03, 0x02, 0x01, 0x07}, std::nullopt},
      {"high tag number", {0x30, 0x06, 0x30, 0x04, 0x1F, 0x02, 0x01, 0x07}, std::nullopt},
  };
  // With no trace scope here, each failure is labelled by its case name instead.
  for (const Case& c : cases) {
    EXPECT_EQ(Serial(c.der), c.serial) << c.name;
  }
}

}  // namespace
}  // namespace duvo3
