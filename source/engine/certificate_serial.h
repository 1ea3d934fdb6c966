// The serial number of a certificate, which GLib's certificate object does not tell: read
// from the certificate's DER form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace duvo3 {

// The content bytes of the serial number INTEGER of tbsCertificate (after its optional [0]
// version), sign padding included, as the certificate encodes them; nullopt when `der` is not
// a well-formed certificate up to that INTEGER (truncated, lengths that overrun their parent,
// indefinite lengths, unexpected tags, an empty INTEGER).
std::optional<std::vector<std::uint8_t>> CertificateSerialNumber(const std::uint8_t* der,
                                                                 std::size_t size);

}  // namespace duvo3
