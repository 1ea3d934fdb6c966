// Saving a browser's page as a PDF file chosen in a save dialog (the context menu's "save as
// PDF" command).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace duvo3 {

class Browser;

inline constexpr const char* kPdfDefaultFileName = "output.pdf";
inline constexpr const char* kPdfFilterPattern = "*.pdf";

class PdfSaveCallback : public std::enable_shared_from_this<PdfSaveCallback> {
 public:
  explicit PdfSaveCallback(std::shared_ptr<Browser> browser) : browser_(std::move(browser)) {}

  // Opens the save dialog and returns at once; the dialog's end calls OnFileDialogDismissed.
  void SaveAsPdf();
  // Nothing for no path (cancelled); otherwise prints the page to the first path.
  void OnFileDialogDismissed(const std::vector<std::string>& paths);

 private:
  std::shared_ptr<Browser> browser_;
};

// Prints the view's page into a PDF file at `path` with the default settings. The end of the
// printing is not reported. False when there is no browser or no path.
bool PrintPageToPdf(const std::shared_ptr<Browser>& browser, const std::string& path);

}  // namespace duvo3
