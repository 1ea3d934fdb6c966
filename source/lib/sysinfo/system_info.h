// Facts about the machine and the host, gathered once when the record is made.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace duvo3 {

// The host's version as scripts see it.
inline constexpr const char* kHostVersionText = "3.0.6998.106";

// There is no Internet Explorer here, so its version is always "".
std::string GetIEVersion();

// The IPv4 addresses the host name resolves to, in resolver order, each once.
std::vector<std::string> ResolveIpv4Addresses(const std::string& host_name);

class SystemInfo {
 public:
  // Gathers at once; never fails: a fact that cannot be had stays empty (false for the
  // administrator flag, no addresses).
  // `program_folder` is the host program's folder, which the record carries along.
  explicit SystemInfo(std::string program_folder = std::string());
  virtual ~SystemInfo() = default;

  const char* host_name() const { return host_name_.data(); }
  const std::string& version() const { return version_; }
  const std::string& program_folder() const { return program_folder_; }
  const std::string& ie_version() const { return ie_version_; }
  const std::string& os_name() const { return os_name_; }
  const std::string& user_name() const { return user_name_; }
  bool is_administrator() const { return is_administrator_; }
  // Copied at gathering time, so they stay readable for the record's lifetime.
  const std::vector<std::string>& ip_addresses() const { return ip_addresses_; }

  // The value of an environment variable, converted to UTF-8 when asked; "%" + name + "%"
  // when it is not set, "%%" for the empty name.
  static std::string GetEnvironmentValue(const std::string& name, bool to_utf8);

 private:
  void Collect();

  std::array<char, 256> host_name_{};
  std::string version_;
  std::string program_folder_;
  std::string ie_version_;
  std::string os_name_;
  std::string user_name_;  // UTF-8
  bool is_administrator_ = false;
  std::vector<std::string> ip_addresses_;
};

// The process-wide record, whose OS name the start-up checks. Gathered on first use, so it
// never depends on another file's static initialisation.
const SystemInfo& ProcessSystemInfo();

}  // namespace duvo3
