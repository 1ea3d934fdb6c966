/*
 * Builds a page's options from its JSON object and rewrites that object with the effective values.
 * It uses one sub-record table and one field table, each built once on first use. The object is
 * made an object, names are normalised, fields are read, then written back. That order lets a
 * capitalised or nested anchor reach the read.
 */
#include "windows/common/page_options.h"

#include "windows/common/option_names.h"

namespace duvo3 {
namespace {

using P = PageOptions;

const std::vector<SubRecord>& PageSubRecords() {
  static const std::vector<SubRecord> subRecords = {
      {"anchors",
       {{"akLeft", "akLeft", true},
        {"akTop", "akTop", true},
        {"akRight", "akRight", true},
        {"akBottom", "akBottom", true}}},
  };
  return subRecords;
}

const OptionTable<P>& PageTable() {
  static const OptionTable<P> table = {
      .texts = {{"name", &P::name, "", true},
                {"url", &P::url},
                {"customCss", &P::customCss},
                {"defaultDownloadPath", &P::defaultDownloadPath},
                {"cookie", &P::cookie}},
      // "type" is read but always written back as 2.
      .ints = {{"type", &P::type, 2, true},
               {"width", &P::width},
               {"height", &P::height},
               {"top", &P::top},
               {"left", &P::left},
               {"dragType", &P::dragType}},
      .reals = {{"zoomLevel", &P::zoomLevel}},
      .flags = {{"visible", &P::visible, true},
                {"enabled", &P::enabled, true},
                {"akBottom", &P::akBottom, false},
                {"akLeft", &P::akLeft, false},
                {"akRight", &P::akRight, false},
                {"akTop", &P::akTop, false},
                {"canGoBack", &P::canGoBack, true},
                {"canGoForward", &P::canGoForward, true},
                {"webSecurity", &P::webSecurity, true},
                {"ignoreCertificateErrors", &P::ignoreCertificateErrors, false},
                {"silent", &P::silent, true},
                {"showDownloadDlg", &P::showDownloadDlg, true},
                {"isView", &P::isView, false},
                {"silentDownload", &P::silentDownload, false}},
  };
  return table;
}

}  // namespace

PageOptions ParsePageOptions(Json::Value& json) {
  MakeOptionObject(json);
  NormaliseOptionNames(json, PageSubRecords());
  PageOptions options;
  ReadOptions(json, PageTable(), options);
  WriteOptions(PageTable(), options, json);
  // The returned record still holds the type that was read, for instance 3, because only the
  // object is overwritten.
  json["type"] = 2;
  return options;
}

}  // namespace duvo3
