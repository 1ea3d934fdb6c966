// Printing a page into a PDF file by a page setup, with the engine and a view on the test
// display: the file's page has the setup's paper in its orientation and margins, and the file
// the pages the setup names, also when the prints are asked for one right after the other; a
// header and footer are drawn on the pages when the setup asks for them. Prints that fail, and
// paths that are no file to print into, leave the queue going and the host whole.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/web_context.h"
#include "lib/base/file_work.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

class LoadHandler : public QuietHandler {
 public:
  void OnLoadEnd(const std::shared_ptr<Browser>&, bool) override { loaded = true; }
  bool loaded = false;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file once complete (its size held still for half a second); empty when it never came.
std::string WaitForFile(const std::string& path) {
  std::string last;
  gint64 stableSince = 0;
  RunUntil(
      [&] {
        const std::string now = ReadFile(path);
        if (now.empty() || now != last) {
          last = now;
          stableSince = g_get_monotonic_time();
          return false;
        }
        return g_get_monotonic_time() - stableSince > G_USEC_PER_SEC / 2;
      },
      120);
  return last;
}

// Width and height of the first page's media box, in points.
std::pair<double, double> MediaBox(const std::string& pdf) {
  static const std::regex box(R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])");
  std::smatch match;
  if (!std::regex_search(pdf, match, box)) return {0, 0};
  return {std::stod(match[3]) - std::stod(match[1]), std::stod(match[4]) - std::stod(match[2])};
}

// What pdftotext writes with these arguments (the file and "-" for the output at the end);
// empty when it did not run.
std::string PdfToText(std::vector<std::string> args) {
  args.insert(args.begin(), "pdftotext");
  args.emplace_back("-");
  std::vector<gchar*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                    nullptr, &status, &error)) {
    ADD_FAILURE() << "pdftotext: " << error->message;
    g_error_free(error);
    return "";
  }
  const std::string text = out ? out : "";
  g_free(out);
  return text;
}

// Where the first word of the file's first page starts, in points from the page's left and
// top edges, as poppler's text extraction reads it; nothing when the tool gives no word.
std::optional<std::pair<double, double>> FirstWordAt(const std::string& path) {
  const std::string text = PdfToText({"-f", "1", "-l", "1", "-bbox", path});
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)")re");
  std::smatch match;
  if (!std::regex_search(text, match, word)) return std::nullopt;
  return std::make_pair(std::stod(match[1]), std::stod(match[2]));
}

// The page objects of the file.
int PageCount(const std::string& pdf) {
  static const std::regex page(R"(/Type\s*/Page\b(?!s))");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page),
                                        std::sregex_iterator()));
}

// Fails for every name in the folder.
void ExpectEmpty(const std::string& folder) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  while (const char* name = g_dir_read_name(dir)) ADD_FAILURE() << "left in the folder: " << name;
  g_dir_close(dir);
}

// The engine's teardown would wait for its web process; a test ends here.
[[noreturn]] void EndTest() {
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(PrintToPdfTest, ThePageHasTheSetupsPaperOrientationAndMargins) {
  const std::string folder = StartTestEngine("/tmp/duvo3-print-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  auto handler = std::make_shared<LoadHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 600, 400);
  ASSERT_TRUE(browser);
  // Three pages, one heading each.
  webkit_web_view_load_html(browser->view(),
                            "<html><body><h1 style='break-after: page'>Printed</h1>"
                            "<h1 style='break-after: page'>Second</h1><h1>Third</h1></body></html>",
                            "about:blank");
  ASSERT_TRUE(RunUntil([&] { return handler->loaded; }, 120));

  struct Case {
    const char* name;
    PdfPageSetup setup;
    double width;   // points; 0: any portrait page
    double height;
    int pages;  // 0: any number
  };
  PdfPageSetup letterLandscape;
  letterLandscape.paperWidth = 8.5;
  letterLandscape.paperHeight = 11;
  letterLandscape.landscape = true;
  letterLandscape.marginTop = 0.5;
  PdfPageSetup small;
  small.paperWidth = 4;
  small.paperHeight = 6;
  PdfPageSetup second;
  second.pageRanges = {{2, 2}};
  PdfPageSetup firstTwo;
  firstTwo.pageRanges = {{1, 2}};
  PdfPageSetup firstAndThird;
  firstAndThird.pageRanges = {{1, 1}, {3, 3}};
  const Case cases[] = {
      {"default.pdf", PdfPageSetup{}, 0, 0, 3},
      {"letter-landscape.pdf", letterLandscape, 792, 612, 0},
      {"small.pdf", small, 288, 432, 0},
      {"second.pdf", second, 0, 0, 1},
      {"first-two.pdf", firstTwo, 0, 0, 2},
      {"first-and-third.pdf", firstAndThird, 0, 0, 2},
  };

  // The margins move the first word by as much as they are wide, against a page printed
  // without margins. The default margins are those of the default paper.
  auto margins = [](PdfMarginType type, double left, double top) {
    PdfPageSetup setup;
    setup.marginType = type;
    setup.marginLeft = left;
    setup.marginTop = top;
    setup.marginRight = 0.5;
    setup.marginBottom = 0.5;
    return setup;
  };
  GRef<GtkPageSetup> paper(gtk_page_setup_new());
  const double paperLeft = gtk_page_setup_get_left_margin(paper.get(), GTK_UNIT_POINTS);
  const double paperTop = gtk_page_setup_get_top_margin(paper.get(), GTK_UNIT_POINTS);
  const struct {
    const char* name;
    PdfPageSetup setup;
    double left;  // points further right and down than without margins
    double top;
  } marginCases[] = {
      {"margins-custom.pdf", margins(PdfMarginType::kCustom, 1, 2), 72, 144},
      {"margins-custom-zero.pdf", margins(PdfMarginType::kCustom, 0, -1), 0, 0},
      {"margins-minimum.pdf", margins(PdfMarginType::kMinimum, 1, 2), 0, 0},
      {"margins-default.pdf", margins(PdfMarginType::kDefault, 1, 2), paperLeft, paperTop},
  };
  const std::string noMargins = folder + "/margins-none.pdf";
  ASSERT_TRUE(browser->PrintToPdf(noMargins, margins(PdfMarginType::kNone, 1, 2)));

  // Asked for at once, as a page's script would; each file still gets its own setup.
  for (const Case& c : cases) ASSERT_TRUE(browser->PrintToPdf(folder + "/" + c.name, c.setup));
  for (const auto& c : marginCases) {
    ASSERT_TRUE(browser->PrintToPdf(folder + "/" + c.name, c.setup));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    const std::string pdf = WaitForFile(path);
    ASSERT_FALSE(pdf.empty());
    const auto [width, height] = MediaBox(pdf);
    if (c.width == 0) {
      EXPECT_GT(height, width);
    } else {
      EXPECT_NEAR(width, c.width, 1);
      EXPECT_NEAR(height, c.height, 1);
    }
    if (c.pages != 0) {
      EXPECT_EQ(PageCount(pdf), c.pages);
    }
    std::remove(path.c_str());
  }
  ASSERT_FALSE(WaitForFile(noMargins).empty());
  const auto origin = FirstWordAt(noMargins);
  ASSERT_TRUE(origin);
  // Without margins the body's own small margin is all that is left of the text.
  EXPECT_LT(origin->first, 12);
  EXPECT_LT(origin->second, 40);
  for (const auto& c : marginCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    ASSERT_FALSE(WaitForFile(path).empty());
    const auto at = FirstWordAt(path);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->first - origin->first, c.left, 1.5);
    EXPECT_NEAR(at->second - origin->second, c.top, 1.5);
    std::remove(path.c_str());
  }
  std::remove(noMargins.c_str());
  EndTest();
}

// The text of one page of the file as poppler's text extraction reads it, its white space
// collapsed; empty when the tool gives nothing.
std::string PageText(const std::string& path, int page) {
  const std::string number = std::to_string(page);
  std::string text;
  for (char c : PdfToText({"-layout", "-f", number, "-l", number, path})) {
    const bool space = c == ' ' || c == '\n' || c == '\f' || c == '\t';
    if (!space) {
      text.push_back(c);
    } else if (!text.empty() && text.back() != ' ') {
      text.push_back(' ');
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A header and footer are drawn on every page of the printed file, with the page's number
// and the count, around the page's own text, which stays text; the paper, the orientation and
// the page ranges are those of a print without them.
TEST(PrintToPdfTest, HeaderAndFooterAreDrawnOnEveryPage) {
  const std::string engineFolder = StartTestEngine("/tmp/duvo3-print-hf-test-XXXXXX");
  ASSERT_FALSE(engineFolder.empty());
  // The prints alone, beside the engine's data.
  const std::string folder = engineFolder + "/prints";
  ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
  auto handler = std::make_shared<LoadHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 600, 400);
  ASSERT_TRUE(browser);
  webkit_web_view_load_html(browser->view(),
                            "<html><head><title>Quarterly &amp; more</title></head><body>"
                            "<h1 style='break-after: page'>Printed</h1>"
                            "<h1 style='break-after: page'>Second</h1><h1>Third</h1></body></html>",
                            "http://print.test/report.html");
  // The title reaches the view on its own, not always before the load's end.
  ASSERT_TRUE(RunUntil([&] {
    const char* title = webkit_web_view_get_title(browser->view());
    return handler->loaded && title != nullptr && *title != '\0';
  }, 120));

  PdfPageSetup custom;
  custom.displayHeaderFooter = true;
  custom.headerTemplate = "<div>HeadMark <span class='title'></span></div>";
  custom.footerTemplate = "<span>FootMark <span class=pageNumber></span> of <span class=totalPages></span></span>";
  custom.landscape = true;
  PdfPageSetup usual;
  usual.displayHeaderFooter = true;
  usual.pageRanges = {{2, 3}};
  PdfPageSetup templatesOnly;
  templatesOnly.headerTemplate = "HeadMark";
  templatesOnly.footerTemplate = "FootMark";
  const struct {
    const char* name;
    PdfPageSetup setup;
    bool landscape;
    std::vector<std::string> pages;  // each page's whole text
  } cases[] = {
      {"custom.pdf", custom, true,
       {"HeadMark Quarterly & more Printed FootMark 1 of 3",
        "HeadMark Quarterly & more Second FootMark 2 of 3",
        "HeadMark Quarterly & more Third FootMark 3 of 3"}},
      // The date's form is the locale's; it stands before the title.
      {"usual.pdf", usual, false,
       {"* Quarterly & more Second http://print.test/report.html 1/2",
        "* Quarterly & more Third http://print.test/report.html 2/2"}},
      {"templates-only.pdf", templatesOnly, false, {"Printed", "Second", "Third"}},
  };
  for (const auto& c : cases) ASSERT_TRUE(browser->PrintToPdf(folder + "/" + c.name, c.setup));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    const std::string pdf = WaitForFile(path);
    ASSERT_FALSE(pdf.empty());
    const auto [width, height] = MediaBox(pdf);
    EXPECT_EQ(width > height, c.landscape) << width << " x " << height;
    EXPECT_EQ(PageCount(pdf), static_cast<int>(c.pages.size()));
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      const std::string text = PageText(path, static_cast<int>(page) + 1);
      const std::string& want = c.pages[page];
      if (want.rfind("* ", 0) == 0) {
        EXPECT_GT(text.size(), want.size() - 2) << text;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), want.size() - 2)), want.substr(2));
      } else {
        EXPECT_EQ(text, want);
      }
    }
    std::remove(path.c_str());
  }
  // Nothing is left of the files printed first.
  ExpectEmpty(folder);
  EndTest();
}

// The criticals GLib's object system reported (an object released once too often).
int objectCriticals = 0;

// Prints the engine fails (a page range past the document, margins wider than the paper) end
// once each: the engine says "finished" twice after a failure, and the view's next print
// starts only after the first, with no object released twice. The next print of the queue
// still comes whole; none of the failed ones leaves a file. Paths that are no file to print
// into are refused before anything prints: a FIFO stays a FIFO, and a path holding NUL prints
// nothing at the text before the NUL. What a print of an ended process left beside the path
// goes with the next print, not what a running process writes.
TEST(PrintToPdfTest, FailedAndRefusedPrintsLeaveTheQueueGoing) {
  const std::string engineFolder = StartTestEngine("/tmp/duvo3-print-fail-test-XXXXXX");
  ASSERT_FALSE(engineFolder.empty());
  const std::string folder = engineFolder + "/prints";
  ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
  g_log_set_handler("GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                    +[](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
                      ++objectCriticals;
                      std::fprintf(stderr, "GLib-GObject: %s\n", message);
                    },
                    nullptr);
  auto handler = std::make_shared<LoadHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 600, 400);
  ASSERT_TRUE(browser);
  webkit_web_view_load_html(browser->view(), "<html><body><h1>One page</h1></body></html>", "about:blank");
  ASSERT_TRUE(RunUntil([&] { return handler->loaded; }, 120));

  // Left by a print of a process that ended, and by one of a process that runs (this one).
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string stale = folder + "/.duvo3-" + std::to_string(child) + "-0123456789ab";
  const std::string running = folder + "/.duvo3-" + std::to_string(getpid()) + "-0123456789ab";
  ASSERT_TRUE(g_file_set_contents(stale.c_str(), "stale", -1, nullptr));
  ASSERT_TRUE(g_file_set_contents(running.c_str(), "running", -1, nullptr));

  const std::string fifo = folder + "/fifo.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(browser->PrintToPdf(fifo, PdfPageSetup{}));
  const std::string nul("cut\0tail.pdf", 12);
  EXPECT_FALSE(browser->PrintToPdf(folder + "/" + nul, PdfPageSetup{}));

  PdfPageSetup pastTheEnd;
  pastTheEnd.pageRanges = {{5, 5}};
  PdfPageSetup wideMargins;
  wideMargins.marginType = PdfMarginType::kCustom;
  wideMargins.marginLeft = 150;
  wideMargins.marginRight = 150;
  PdfPageSetup pastTheEndWithHeader = pastTheEnd;
  pastTheEndWithHeader.displayHeaderFooter = true;
  const char* failing[] = {"past-the-end.pdf", "wide-margins.pdf", "with-header.pdf"};
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(browser->PrintToPdf(folder + "/" + failing[0], pastTheEnd));
    ASSERT_TRUE(browser->PrintToPdf(folder + "/" + failing[1], wideMargins));
    ASSERT_TRUE(browser->PrintToPdf(folder + "/" + failing[2], pastTheEndWithHeader));
  }
  const std::string after = folder + "/after.pdf";
  ASSERT_TRUE(browser->PrintToPdf(after, PdfPageSetup{}));
  const std::string pdf = WaitForFile(after);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(PageCount(pdf), 1);
  // The engine's last word on the failed prints comes before the next print starts.
  RunUntil([] { return false; }, 1);
  EXPECT_EQ(objectCriticals, 0);

  struct stat info {};
  EXPECT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_NE(lstat((folder + "/cut").c_str(), &info), 0);
  EXPECT_NE(lstat(stale.c_str(), &info), 0);
  EXPECT_EQ(lstat(running.c_str(), &info), 0);
  std::remove(after.c_str());
  std::remove(fifo.c_str());
  std::remove(running.c_str());
  ExpectEmpty(folder);
  EndTest();
}

// The file work at a print's end (the flush and the rename) is not done on the main loop: while
// the file-work thread is held, the main loop runs on and the print takes no name; once it is
// let go, the file comes.
TEST(PrintToPdfTest, ThePrintedFileTakesItsNameOffTheMainLoop) {
  const std::string engineFolder = StartTestEngine("/tmp/duvo3-print-work-test-XXXXXX");
  ASSERT_FALSE(engineFolder.empty());
  auto handler = std::make_shared<LoadHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 600, 400);
  ASSERT_TRUE(browser);
  webkit_web_view_load_html(browser->view(), "<html><body><h1>Held</h1></body></html>", "about:blank");
  ASSERT_TRUE(RunUntil([&] { return handler->loaded; }, 120));

  std::atomic<bool> release{false};
  QueueFileWork([&] {
    while (!release) g_usleep(1000);
  });
  const std::string path = engineFolder + "/held.pdf";
  ASSERT_TRUE(browser->PrintToPdf(path, PdfPageSetup{}));
  // The engine wrote the print into a file beside the path, which waits for the held thread.
  const auto printedBeside = [&] {
    GDir* dir = g_dir_open(engineFolder.c_str(), 0, nullptr);
    bool found = false;
    while (const char* name = dir != nullptr ? g_dir_read_name(dir) : nullptr) {
      const std::string file = engineFolder + "/" + name;
      found = found || (std::string(name).rfind(".duvo3-", 0) == 0 && ReadFile(file).rfind("%PDF", 0) == 0 &&
                        ReadFile(file).find("%%EOF") != std::string::npos);
    }
    if (dir != nullptr) g_dir_close(dir);
    return found;
  };
  EXPECT_TRUE(RunUntil(printedBeside, 120));
  RunUntil([] { return false; }, 1);
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0) << "the file took its name on the main loop";
  release = true;
  EXPECT_FALSE(WaitForFile(path).empty());
  EndTest();
}

}  // namespace
}  // namespace duvo3
