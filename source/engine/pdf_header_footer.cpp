/*
 * Each page of the printed PDF is opened with Poppler and rendered for printing onto a new Cairo
 * PDF surface whose size follows that page. Over each page goes either the overlay's page of the
 * same index or two Pango lines, the header and footer, built by PrintHeaderBand and
 * PrintFooterBand from the page's facts. PdfPagesOf reads only the page count and the first page's
 * size.
 */
#include "engine/pdf_header_footer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <poppler.h>

#include <algorithm>
#include <memory>

#include "engine/print_template.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

inline constexpr const char* kBandFont = "Sans 7";
// The least room between the text and the paper's edge, where the margins give less.
inline constexpr double kLeastInset = 18;
// Points kept free between a band's neighbouring parts, so that they never touch.
inline constexpr double kGap = 12;

// One deleter overloaded for both Cairo types serves both unique_ptr aliases below.
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// Lays `text` out on one line, cut with an ellipsis to `width` points (none: its own width).
GRef<PangoLayout> LineLayout(cairo_t* cr, const std::string& text, double width) {
  GRef<PangoLayout> layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string(kBandFont);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  // Single-paragraph mode keeps the text on one line even where it holds line breaks.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  if (width > 0) {
    // Pango widths are in Pango units: 100 points becomes 100 * PANGO_SCALE (1024), that is
    // 102400.
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  return layout;
}

// The logical width, converted from Pango units back to points; the height is read but not used.
double LayoutWidth(PangoLayout* layout) {
  int width = 0;
  int height = 0;
  pango_layout_get_size(layout, &width, &height);
  return static_cast<double>(width) / PANGO_SCALE;
}

// Draws the band's three parts on one line whose vertical middle is at `middle`, between
// `left` and `right`: the right part whole, the middle one centred and the left one cut
// before whatever stands to its right.
void DrawBand(cairo_t* cr, const PrintBand& band, double left, double right, double middle) {
  // At least one point, so that margins that meet or cross still give positive layout widths.
  const double width = std::max(right - left, 1.0);
  auto draw = [&](PangoLayout* layout, double x) {
    int inkHeight = 0;
    // The logical height of the layout; the line's top is put half of it above `middle`, so that a
    // 9-point-high line starts 4.5 points above it.
    pango_layout_get_size(layout, nullptr, &inkHeight);
    cairo_move_to(cr, x, middle - static_cast<double>(inkHeight) / PANGO_SCALE / 2);
    pango_cairo_show_layout(cr, layout);
  };
  // Where the left part must stop, pulled leftwards by whatever stands to its right.
  double leftEnd = right;
  if (!band.right.empty()) {
    GRef<PangoLayout> layout = LineLayout(cr, band.right, width);
    const double w = LayoutWidth(layout.get());
    draw(layout.get(), right - w);
    leftEnd = right - w - kGap;
  }
  if (!band.center.empty()) {
    // The centre part takes at most a third of the width: with width 500 and w 100, it starts at
    // left + 200, and leftEnd becomes at most left + 188.
    GRef<PangoLayout> layout = LineLayout(cr, band.center, width / 3);
    const double w = LayoutWidth(layout.get());
    draw(layout.get(), left + (width - w) / 2);
    leftEnd = std::min(leftEnd, left + (width - w) / 2 - kGap);
  }
  // The left part is skipped when the parts to its right leave it no room at all.
  if (!band.left.empty() && leftEnd > left) {
    GRef<PangoLayout> layout = LineLayout(cr, band.left, leftEnd - left);
    draw(layout.get(), left);
  }
}

GRef<PopplerDocument> OpenPdf(const std::string& file) {
  // Poppler opens files by URI; a path that cannot be converted gives an empty document.
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return GRef<PopplerDocument>();
  return GRef<PopplerDocument>(poppler_document_new_from_file(uri.get(), nullptr, nullptr));
}

}  // namespace

bool PdfPagesOf(const std::string& file, int& pages, double& width, double& height) {
  GRef<PopplerDocument> document = OpenPdf(file);
  if (!document) return false;
  pages = poppler_document_get_n_pages(document.get());
  if (pages <= 0) return false;
  GRef<PopplerPage> page(poppler_document_get_page(document.get(), 0));
  if (!page) return false;
  poppler_page_get_size(page.get(), &width, &height);
  return true;
}

bool DrawPdfHeaderFooter(const std::string& printed, const std::string& path,
                         const PdfHeaderFooter& headerFooter) {
  GRef<PopplerDocument> document = OpenPdf(printed);
  if (!document) return false;
  const int pages = poppler_document_get_n_pages(document.get());
  if (pages <= 0) return false;
  GRef<PopplerDocument> overlay;
  if (!headerFooter.overlay.empty()) {
    overlay = OpenPdf(headerFooter.overlay);
    // The overlay must have exactly one page for each printed page.
    if (!overlay || poppler_document_get_n_pages(overlay.get()) != pages) return false;
  }
  // The surface starts at 1 x 1 points; each page's own size is set before anything is drawn on
  // it.
  CairoSurface surface(cairo_pdf_surface_create(path.c_str(), 1, 1));
  CairoContext cr(cairo_create(surface.get()));
  PrintPageFacts facts{headerFooter.date, headerFooter.title, headerFooter.url, 0, pages};
  for (int index = 0; index < pages; ++index) {
    GRef<PopplerPage> page(poppler_document_get_page(document.get(), index));
    if (!page) return false;
    double width = 0;
    double height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    cairo_pdf_surface_set_size(surface.get(), width, height);
    // Save and restore keep the state that rendering changes out of what is drawn next.
    cairo_save(cr.get());
    poppler_page_render_for_printing(page.get(), cr.get());
    cairo_restore(cr.get());

    if (overlay) {
      GRef<PopplerPage> bands(poppler_document_get_page(overlay.get(), index));
      if (!bands) return false;
      cairo_save(cr.get());
      poppler_page_render_for_printing(bands.get(), cr.get());
      cairo_restore(cr.get());
      cairo_show_page(cr.get());
      // With an overlay, the plain-text bands are not drawn.
      continue;
    }
    facts.pageNumber = index + 1;
    // With a page 612 points wide and marginRight 0, the right end is 612 - 18 = 594.
    const double left = std::max(headerFooter.marginLeft, kLeastInset);
    const double right = width - std::max(headerFooter.marginRight, kLeastInset);
    // Each band stands in the middle of its margin, or near the edge where there is none.
    const double top = std::max(headerFooter.marginTop, kLeastInset) / 2;
    const double bottom = height - std::max(headerFooter.marginBottom, kLeastInset) / 2;
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    DrawBand(cr.get(), PrintHeaderBand(headerFooter.headerTemplate, facts), left, right, top);
    DrawBand(cr.get(), PrintFooterBand(headerFooter.footerTemplate, facts), left, right, bottom);
    cairo_show_page(cr.get());
  }
  // The context is released before the surface is finished; the status read after finishing also
  // reports a failed write.
  cr.reset();
  cairo_surface_finish(surface.get());
  return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace duvo3
