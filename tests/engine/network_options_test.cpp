// From "config.ini" through the start-up's switches to what the engine's context and its views
// are given.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/browser.h"
#include "engine/web_context.h"
#include "host/startup/config_file.h"
#include "host/startup/temp_folder.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {

// Lets gtest print a proxy mode by name when an expectation fails; the final return covers values
// outside the enum.
std::ostream& operator<<(std::ostream& out, NetworkOptions::ProxyMode mode) {
  switch (mode) {
    case NetworkOptions::ProxyMode::kSystem: return out << "system";
    case NetworkOptions::ProxyMode::kNone: return out << "none";
    case NetworkOptions::ProxyMode::kCustom: return out << "custom";
    case NetworkOptions::ProxyMode::kAutoConfig: return out << "auto-configuration script";
  }
  return out << "?";
}

// Defined in duvo3 rather than the unnamed namespace, because argument-dependent lookup from gtest
// searches the namespace of ViewSettings and would not find it in the unnamed one.
void PrintTo(const ViewSettings& v, std::ostream* out) {
  *out << "{userAgent '" << v.userAgent << "', hardwareAcceleration " << v.hardwareAcceleration
       << ", autoplayWithSound " << v.autoplayWithSound << ", webSecurity " << v.webSecurity
       << ", fileAccessFromFiles " << v.fileAccessFromFiles << ", webgl " << v.webgl
       << ", smoothScrolling " << v.smoothScrolling << ", muted " << v.muted << ", mediaStream "
       << v.mediaStream << ", grantMediaRequests " << v.grantMediaRequests
       << ", fakeCaptureDevices " << v.fakeCaptureDevices << ", insecureContent "
       << v.insecureContent << ", throttleHiddenTimers " << v.throttleHiddenTimers << "}";
}

namespace {

using Mode = NetworkOptions::ProxyMode;
using Hosts = std::vector<std::string>;

// The key BuildBrowserSwitches is given to read proxy_end; Proxy encrypts with the same key, so
// the two must match.
constexpr const char* kKey = "test-proxy!";
// The day compared with each proxy's proxy_end, in the same form. A proxy_end of the day before
// this falls back to the system proxy.
constexpr const char* kToday = "20260615";
// The bypass list that every custom proxy starts with, unless the bypass switch takes it back with
// "<-loopback>".
const Hosts kLoopback = {"localhost", "127.0.0.0/8", "::1"};

// Loopback entries come first, followed by the switch's hosts in the order they were given.
Hosts WithLoopback(const Hosts& more) {
  Hosts hosts = kLoopback;
  hosts.insert(hosts.end(), more.begin(), more.end());
  return hosts;
}

std::string Proxy(const std::string& type, const std::string& protocol, const std::string& end) {
  return "[proxy]\nproxy_enable=1\nproxy_type=" + type + "\nproxy_protocol=" + protocol +
         "\nproxy_host=10.1.2.3\nproxy_port=3128\nproxy_pac_url=http://10.1.2.3/p.pac\n"
         "proxy_end=" + BlowfishEncryptString(end, kKey, true) + "\n";
}

TEST(NetworkOptions, FromConfigFile) {
  const std::string http = Proxy("global", "http", "20261231");
  struct Case {
    const char* what;
    std::string ini;
    // Passed as BuildBrowserSwitches' second argument; when true the [proxy] section is ignored
    // and the mode stays system.
    bool skipProxy;
    // The cases show the order of precedence: no-proxy-server beats both a fixed proxy and a
    // script, and a fixed proxy beats a script. A proxy past its last day, or a proxy switch that
    // was disabled, leaves the system proxy in place.
    Mode mode;
    std::string uri;
    Hosts bypass;
    // Set by either certificate switch; listing both in cmdkeys_disabled clears it.
    bool ignoreCertificates;
  } cases[] = {
      {"nothing configured", "", false, Mode::kSystem, "", {}, false},
      {"global proxy", http, false, Mode::kCustom, "http://10.1.2.3:3128", kLoopback, false},
      {"socks proxy", Proxy("global", "socks5", "20261231"), false, Mode::kCustom,
       "socks5://10.1.2.3:3128", kLoopback, false},
      {"skipped by --proxy=1", http, true, Mode::kSystem, "", {}, false},
      {"past its last day", Proxy("global", "http", "20260614"), false, Mode::kSystem, "", {},
       false},
      {"auto-configuration script", Proxy("pac", "http", "20261231"), false, Mode::kAutoConfig,
       "http://10.1.2.3/p.pac", {}, false},
      {"a script named by the switches, blanks cut",
       "[keys]\ncmdkeys=proxy-pac-url\n[cmdlines]\nproxy-pac-url= file:///etc/p.pac \n", false,
       Mode::kAutoConfig, "file:///etc/p.pac", {}, false},
      {"a script past its last day", Proxy("pac", "http", "20260614"), false, Mode::kSystem, "",
       {}, false},
      {"no proxy at all wins over a script",
       Proxy("pac", "http", "20261231") + "[keys]\ncmdkeys=no-proxy-server\n", false, Mode::kNone,
       "", {}, false},
      {"proxy switch removed", http + "[keys]\ncmdkeys_disabled=proxy-server\n", false,
       Mode::kSystem, "", {}, false},
      {"proxy switch replaced, no scheme means http",
       "[keys]\ncmdkeys=proxy-server\n[cmdlines]\nproxy-server= 127.0.0.1:8080 \n", false,
       Mode::kCustom, "http://127.0.0.1:8080", kLoopback, false},
      {"a fixed proxy wins over a script",
       Proxy("pac", "http", "20261231") +
           "[keys]\ncmdkeys=proxy-server\n[cmdlines]\nproxy-server=http://h:1\n",
       false, Mode::kCustom, "http://h:1", kLoopback, false},
      {"no proxy at all wins over a proxy", http + "[keys]\ncmdkeys=no-proxy-server\n", false,
       Mode::kNone, "", {}, false},
      {"bypass list", http + "[keys]\ncmdkeys=proxy-bypass-list\n[cmdlines]\n"
                             "proxy-bypass-list=*.corp.test; 10.0.0.0/8,,<local>\n",
       false, Mode::kCustom, "http://10.1.2.3:3128", WithLoopback({"*.corp.test", "10.0.0.0/8"}),
       false},
      {"bypass list taking loopback back",
       http + "[keys]\ncmdkeys=proxy-bypass-list\n"
              "[cmdlines]\nproxy-bypass-list=<-loopback>;intra.test\n",
       false, Mode::kCustom, "http://10.1.2.3:3128", {"intra.test"}, false},
      {"bypass list without a proxy", "[keys]\ncmdkeys=proxy-bypass-list\n[cmdlines]\n"
                                      "proxy-bypass-list=a.test\n",
       false, Mode::kSystem, "", {}, false},
      {"certificate errors ignored on request", "[keys]\ncmdkeys=ignore-certificate-errors\n",
       false, Mode::kSystem, "", {}, true},
      {"either certificate switch asks for it", "[keys]\ncmdkeys=ignore-ssl-errors\n", false,
       Mode::kSystem, "", {}, true},
      {"both certificate switches removed again",
       "[keys]\ncmdkeys=ignore-certificate-errors|ignore-ssl-errors\n"
       "cmdkeys_disabled=ignore-ssl-errors|ignore-certificate-errors\n",
       false, Mode::kSystem, "", {}, false},
      {"switches without a counterpart change nothing",
       "[keys]\ncmdkeys=disable-gpu|user-agent\n[cmdlines]\nuser-agent=x\n", false,
       Mode::kSystem, "", {}, false},
  };
  // Each case writes its own config.ini in a fresh temporary folder, so no case sees another's
  // file.
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write(kConfigFileName, c.ini);
    // The switches built from the file go straight into NetworkOptionsFromSwitches, so this
    // exercises both the config reading and the mapping to network options.
    NetworkOptions options = NetworkOptionsFromSwitches(
        BuildBrowserSwitches(path, c.skipProxy, kToday, kKey).switches);
    EXPECT_EQ(options.proxyMode, c.mode) << c.what;
    EXPECT_EQ(options.proxyUri, c.uri) << c.what;
    EXPECT_EQ(options.proxyBypass, c.bypass) << c.what;
    EXPECT_EQ(options.ignoreCertificateErrors, c.ignoreCertificates) << c.what;
  }
}

// The switches with a view setting; "cmdkeys" adds them, "cmdkeys_disabled" takes them back.
TEST(ViewSettings, FromConfigFile) {
  const struct Case {
    const char* what;
    const char* ini;
    // Braces fill the first three fields in declaration order (userAgent, hardwareAcceleration,
    // autoplayWithSound); every other field keeps its default.
    ViewSettings views;
    // From the lang switch; a lang without a value leaves it empty.
    std::vector<std::string> languages;
  } cases[] = {
      {"no switch: the engine's own", "", {"", true, false}, {}},
      {"user agent and language",
       "[keys]\ncmdkeys=user-agent|lang\n[cmdlines]\nuser-agent= Test/1.0 (x) \nlang=fr-CA\n",
       {"Test/1.0 (x)", true, false}, {"fr-CA"}},
      {"switches without values change nothing", "[keys]\ncmdkeys=user-agent|lang\n",
       {"", true, false}, {}},
      {"disable-gpu needs no value", "[keys]\ncmdkeys=disable-gpu\n", {"", false, false}, {}},
      {"autoplay without a gesture",
       "[keys]\ncmdkeys=autoplay-policy\n[cmdlines]\nautoplay-policy=no-user-gesture-required\n",
       {"", true, true}, {}},
      {"any other autoplay policy keeps the engine's",
       "[keys]\ncmdkeys=autoplay-policy\n[cmdlines]\nautoplay-policy=user-gesture-required\n",
       {"", true, false}, {}},
      {"removed again",
       "[keys]\ncmdkeys=disable-gpu|user-agent\ncmdkeys_disabled=user-agent|disable-gpu\n"
       "[cmdlines]\nuser-agent=x\n",
       {"", true, false}, {}},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write(kConfigFileName, c.ini);
    // Default-constructed, so the expected settings are the defaults plus only what the switches
    // change.
    WebContextOptions made;
    ApplyEngineSwitches(BuildBrowserSwitches(path, false, kToday, kKey).switches, made);
    EXPECT_EQ(made.views, c.views) << c.what;
    EXPECT_EQ(made.languages, c.languages) << c.what;
  }
}

// Each switch of the engine's table, through "config.ini", to what the context and its views
// are made with: only the field the switch names changes, a value where one is read.
TEST(EngineSwitches, FromConfigFile) {
  using Change = void (*)(WebContextOptions&);
  const struct Case {
    const char* what;
    const char* ini;
    // Applied to default-constructed options, this gives the expected result, so an empty change
    // means the switch must alter nothing.
    Change change;  // what differs from a context made without switches
  } cases[] = {
      {"web security off", "[keys]\ncmdkeys=disable-web-security\n",
       [](WebContextOptions& o) { o.views.webSecurity = false; }},
      {"file documents reach files and every origin",
       "[keys]\ncmdkeys=allow-file-access-from-files\n",
       [](WebContextOptions& o) { o.views.fileAccessFromFiles = true; }},
      {"no WebGL", "[keys]\ncmdkeys=disable-webgl\n",
       [](WebContextOptions& o) { o.views.webgl = false; }},
      {"no 3D interfaces at all", "[keys]\ncmdkeys=disable-3d-apis\n",
       [](WebContextOptions& o) { o.views.webgl = false; }},
      {"muted", "[keys]\ncmdkeys=mute-audio\n", [](WebContextOptions& o) { o.views.muted = true; }},
      {"no smooth scrolling", "[keys]\ncmdkeys=disable-smooth-scrolling\n",
       [](WebContextOptions& o) { o.views.smoothScrolling = false; }},
      {"media streams, every request granted", "[keys]\ncmdkeys=enable-media-stream\n",
       [](WebContextOptions& o) { o.views.mediaStream = o.views.grantMediaRequests = true; }},
      {"no one asked about media", "[keys]\ncmdkeys=use-fake-ui-for-media-stream\n",
       [](WebContextOptions& o) { o.views.mediaStream = o.views.grantMediaRequests = true; }},
      {"stand-in devices, requests still refused",
       "[keys]\ncmdkeys=use-fake-device-for-media-stream\n",
       [](WebContextOptions& o) { o.views.mediaStream = o.views.fakeCaptureDevices = true; }},
      {"insecure content on secure pages", "[keys]\ncmdkeys=allow-running-insecure-content\n",
       [](WebContextOptions& o) { o.views.insecureContent = true; }},
      {"hidden views' timers keep their pace",
       "[keys]\ncmdkeys=disable-background-timer-throttling\n",
       [](WebContextOptions& o) { o.views.throttleHiddenTimers = false; }},
      {"no compositing on the GPU", "[keys]\ncmdkeys=disable-gpu-compositing\n",
       [](WebContextOptions& o) { o.views.hardwareAcceleration = false; }},
      {"no HTTP cache", "[keys]\ncmdkeys=disable-http-cache\n",
       [](WebContextOptions& o) { o.httpCache = false; }},
      {"dark colours preferred", "[keys]\ncmdkeys=force-dark-mode\n",
       [](WebContextOptions& o) { o.views.darkPreference = true; }},
      {"arrow keys move the focus", "[keys]\ncmdkeys=enable-spatial-navigation\n",
       [](WebContextOptions& o) { o.views.spatialNavigation = true; }},
      {"loopback certificates accepted, a value changes nothing",
       "[keys]\ncmdkeys=allow-insecure-localhost\n[cmdlines]\nallow-insecure-localhost=0\n",
       [](WebContextOptions& o) { o.views.insecureLocalhost = true; }},
      {"inspector on a port, blanks cut",
       "[keys]\ncmdkeys=remote-debugging-port\n[cmdlines]\nremote-debugging-port= 9222 \n",
       [](WebContextOptions& o) { o.inspectorPort = 9222; }},
      {"inspector on another address",
       "[keys]\ncmdkeys=remote-debugging-port|remote-debugging-address\n"
       "[cmdlines]\nremote-debugging-port=65535\nremote-debugging-address=0.0.0.0\n",
       [](WebContextOptions& o) {
         // The highest valid port; 65536 in a later case is rejected.
         o.inspectorPort = 65535;
         o.inspectorHost = "0.0.0.0";
       }},
      {"an address alone starts no inspector",
       "[keys]\ncmdkeys=remote-debugging-address\n[cmdlines]\nremote-debugging-address=::1\n",
       [](WebContextOptions& o) { o.inspectorHost = "::1"; }},
      {"inspector without a port", "[keys]\ncmdkeys=remote-debugging-port\n",
       [](WebContextOptions&) {}},
      {"inspector port out of range",
       "[keys]\ncmdkeys=remote-debugging-port\n[cmdlines]\nremote-debugging-port=65536\n",
       [](WebContextOptions&) {}},
      {"inspector port not a number",
       "[keys]\ncmdkeys=remote-debugging-port\n[cmdlines]\nremote-debugging-port=92x\n",
       [](WebContextOptions&) {}},
      {"inspector port zero",
       "[keys]\ncmdkeys=remote-debugging-port\n[cmdlines]\nremote-debugging-port=0\n",
       [](WebContextOptions&) {}},
      {"several at once",
       "[keys]\ncmdkeys=mute-audio|disable-web-security|lang\n[cmdlines]\nlang=de\n",
       [](WebContextOptions& o) {
         // Shows that several switches combine, each changing only its own field.
         o.views.muted = true;
         o.views.webSecurity = false;
         o.languages = {"de"};
       }},
      {"removed again",
       "[keys]\ncmdkeys=disable-web-security|mute-audio|remote-debugging-port\n"
       "cmdkeys_disabled=mute-audio|disable-web-security|remote-debugging-port\n"
       "[cmdlines]\nremote-debugging-port=9222\n",
       [](WebContextOptions&) {}},
      {"names are exact", "[keys]\ncmdkeys=Disable-Web-Security|--mute-audio|disable-webgl2\n",
       [](WebContextOptions&) {}},
      {"switches of the network change no view",
       "[keys]\ncmdkeys=ignore-certificate-errors|no-proxy-server\n",
       [](WebContextOptions&) {}},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write(kConfigFileName, c.ini);
    // Both made and wanted start from default-constructed options, so any field the switches touch
    // beyond the case's change shows up as a difference.
    WebContextOptions made;
    ApplyEngineSwitches(BuildBrowserSwitches(path, false, kToday, kKey).switches, made);
    WebContextOptions wanted;
    c.change(wanted);
    EXPECT_EQ(made.views, wanted.views) << c.what;
    EXPECT_EQ(made.languages, wanted.languages) << c.what;
    // Only a decimal port from 1 to 65535 is taken: no value, 0, 65536 and "92x" all leave the
    // port unset. An address alone sets inspectorHost but no port.
    EXPECT_EQ(made.inspectorPort, wanted.inspectorPort) << c.what;
    EXPECT_EQ(made.inspectorHost, wanted.inspectorHost) << c.what;
    EXPECT_EQ(made.httpCache, wanted.httpCache) << c.what;
  }
}

// The hosts whose certificate errors "allow-insecure-localhost" accepts: this machine's
// loopback by name or address, nothing that only looks like it.
TEST(EngineSwitches, LoopbackHosts) {
  const struct Case {
    const char* host;
    // Whether certificate errors from this host are accepted under allow-insecure-localhost.
    bool loopback;
  } cases[] = {
      {"localhost", true},          {"LocalHost", true},       {"127.0.0.1", true},
      {"127.255.0.9", true},        {"::1", true},             {"[::1]", false},
      {"128.0.0.1", false},         {"0.0.0.0", false},        {"::", false},
      {"198.18.0.1", false},        {"localhost.example", false},
      {"127.0.0.1.example", false}, {"::ffff:8.8.8.8", false}, {"", false},
  };
  // The cases show the matching: the name localhost in any letter case, any 127.x.y.z address and
  // "::1" count. Bracketed "[::1]", mapped IPv4, other addresses, look-alike names and the empty
  // string do not.
  for (const Case& c : cases) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

}  // namespace
}  // namespace duvo3
