// The initialisation data the host gives every web process of the application: a JSON object
// text {"appinfo": the nine application values, "trustedOrigins": origin texts, "instance":
// the host's HostInstanceId, "ignoreCertificateErrors": whether the installation ignores
// certificate errors, which the download and upload tasks follow too, "ieView": true only in the
// processes of IE views, which serve `window.external` and none of the host objects,
// "routeMark": the mark with which the extension hands the host the reads it routes
// (CrossOriginRouteMark)}. Both sides include this; it pulls in no engine header, so the host
// can include it.
#pragma once

namespace duvo3 {

inline constexpr const char* kExtensionDataAppInfo = "appinfo";
inline constexpr const char* kExtensionDataTrustedOrigins = "trustedOrigins";
inline constexpr const char* kExtensionDataInstance = "instance";
inline constexpr const char* kExtensionDataIgnoreCertificateErrors = "ignoreCertificateErrors";
inline constexpr const char* kExtensionDataIeView = "ieView";
inline constexpr const char* kExtensionDataRouteMark = "routeMark";

}  // namespace duvo3
