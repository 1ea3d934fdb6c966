/*
 * Turns a header or footer HTML template into one line of plain text for a printed page, with a
 * single left-to-right scan and no document tree. PrintTemplateText appends the entity-decoded
 * text between tags. TagEnd and ReadTag read each tag, and block-like tags leave a space. An
 * element whose classes name a fact is replaced by that fact, and its content, like that of
 * script, style and template elements, is skipped up to its matching end tag. CollapseSpaces folds
 * the spacing last. PrintHeaderBand and PrintFooterBand place that text in a band and fall back to
 * fixed layouts for empty templates.
 */
#include "engine/print_template.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that have no content and no closing tag.
bool IsVoid(std::string_view name) {
  return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                        "param", "source", "track", "wbr"});
}

// Elements whose start and end separate the words on either side.
bool SeparatesWords(std::string_view name) {
  return IsOneOf(name, {"address", "blockquote", "br", "dd", "div", "dl", "dt", "footer", "h1", "h2",
                        "h3", "h4", "h5", "h6", "header", "hr", "li", "ol", "p", "pre", "section",
                        "table", "td", "th", "tr", "ul"});
}

// Elements whose content is no text of the page.
bool DropsContent(std::string_view name) { return IsOneOf(name, {"script", "style", "template"}); }

std::string_view NamedEntity(std::string_view name) {
  struct Row {
    std::string_view name;
    std::string_view text;
  };
  static constexpr Row kEntities[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00A0"},
  };
  for (const Row& row : kEntities) {
    if (row.name == name) return row.text;
  }
  return {};
}

// The text with its character references decoded; one that names nothing stays as written.
std::string DecodeEntities(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    const std::size_t semicolon = amp == std::string_view::npos ? amp : text.find(';', amp);
    // With no ';' after the next '&', or no '&' at all, nothing further can decode; the rest is
    // appended whole after the loop.
    if (semicolon == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
    std::string decoded;
    // Numeric references are '#' then decimal digits, or '#x' then hex digits. strtoul must use
    // every digit, the first must be a hex digit, which rejects a sign or a space strtoul would
    // accept, and zero or points past U+10FFFF are refused. E.g. "&#x41;" and "&#65;" both give
    // "A", while "&#-1;" stays as written.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long point = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && *end == '\0' && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
          point > 0 && point <= 0x10FFFF) {
        decoded = CodePointsToUtf8(std::u32string(1, static_cast<char32_t>(point)));
      }
    } else {
      decoded = NamedEntity(name);
    }
    if (decoded.empty()) {
      // Not a reference: the ampersand is text, and what follows it is read again.
      out.push_back('&');
      // E.g. "&&amp;": the first '&' reads the name "&amp", which decodes to nothing, so one '&'
      // is kept; the scan restarts at the second '&', which decodes to '&', giving "&&".
      at = amp + 1;
    } else {
      out.append(decoded);
      at = semicolon + 1;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

// One tag of the template: <name attributes> or </name>.
struct Tag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  // Only the class attribute is kept, entity-decoded and split on white space; the other
  // attributes are read and dropped.
  std::vector<std::string> classes;
};

// The tag whose text lies between '<' and '>'.
Tag ReadTag(std::string_view text) {
  Tag tag;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '/') {
    tag.closing = true;
    ++at;
  }
  while (at < text.size() && !IsSpace(text[at]) && text[at] != '/') tag.name.push_back(text[at++]);
  ToLower(tag.name);
  // E.g. the text "img src=a.png /" gives the name "img" with selfClosing set.
  tag.selfClosing = !text.empty() && text.back() == '/';
  // Each pass reads one attribute: its name runs up to a space, '=' or '/', and an optional value
  // follows, quoted up to the same quote or unquoted up to white space.
  while (at < text.size()) {
    while (at < text.size() && (IsSpace(text[at]) || text[at] == '/')) ++at;
    std::string name;
    while (at < text.size() && !IsSpace(text[at]) && text[at] != '=' && text[at] != '/') {
      name.push_back(text[at++]);
    }
    while (at < text.size() && IsSpace(text[at])) ++at;
    std::string value;
    if (at < text.size() && text[at] == '=') {
      ++at;
      while (at < text.size() && IsSpace(text[at])) ++at;
      if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        // An unclosed quote takes the rest of the tag text; clamping to the size pushes at past
        // the end, which stops the loop.
        const std::size_t end = std::min(text.find(quote, at), text.size());
        value = text.substr(at, end - at);
        at = end + 1;
      } else {
        while (at < text.size() && !IsSpace(text[at])) value.push_back(text[at++]);
      }
    }
    // A later class attribute replaces an earlier one.
    if (ToLower(name) == "class") tag.classes = SplitByAnyChar(DecodeEntities(value), " \t\n\r\f");
  }
  return tag;
}

// Where the tag that starts at `lt` ends: its '>', quoted attribute values passed over.
std::size_t TagEnd(std::string_view html, std::size_t lt) {
  // A quote counts only after '=' or white space, so in <a title=x'y> the apostrophe after 'x'
  // quotes nothing and the '>' still ends the tag.
  char quote = 0;
  for (std::size_t at = lt + 1; at < html.size(); ++at) {
    const char c = html[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // Only a quote that opens an attribute value quotes.
      if (html[at - 1] == '=' || IsSpace(html[at - 1])) quote = c;
    } else if (c == '>') {
      return at;
    }
  }
  // The caller stops at npos, and the rest of the template gives no text.
  return std::string_view::npos;
}

// The fact an element of these classes shows: the first class that names one.
std::optional<std::string> FactOf(const std::vector<std::string>& classes, const PrintPageFacts& facts) {
  // Classes are tried in attribute order, and the first known one wins: class="x title date" shows
  // the title. Matching is case-sensitive, so "pagenumber" shows nothing.
  for (const std::string& name : classes) {
    if (name == "date") return facts.date;
    if (name == "title") return facts.title;
    if (name == "url") return facts.url;
    if (name == "pageNumber") return std::to_string(facts.pageNumber);
    if (name == "totalPages") return std::to_string(facts.totalPages);
  }
  return std::nullopt;
}

// A space is written only before a following non-space character and only once text has begun, so
// leading and trailing runs vanish: " a  b " becomes "a b".
std::string CollapseSpaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      space = !out.empty();
    } else {
      if (space) out.push_back(' ');
      space = false;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string PrintTemplateText(const std::string& html, const PrintPageFacts& facts) {
  std::string out;
  // While set, the content of this element is passed over up to its matching end tag.
  std::string skippedName;
  // Counts the open elements of skippedName inside the skipped one, so in <span
  // class=title><span>x</span></span> output resumes only after the outer end tag.
  int skippedDepth = 0;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t lt = html.find('<', at);
    // When no '<' is left, lt - at wraps around and substr takes the rest of the text.
    if (skippedDepth == 0) out += DecodeEntities(std::string_view(html).substr(at, lt - at));
    if (lt == std::string::npos) break;
    const char next = lt + 1 < html.size() ? html[lt + 1] : '\0';
    // E.g. "a < b" keeps its '<' as text; only a letter, '/' or '!' can open a tag.
    if (!std::isalpha(static_cast<unsigned char>(next)) && next != '/' && next != '!') {
      // A '<' that starts no tag is text.
      if (skippedDepth == 0) out.push_back('<');
      at = lt + 1;
      continue;
    }
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", lt + 4);
      // A comment without "-->" swallows the rest of the template.
      at = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    const std::size_t gt = TagEnd(html, lt);
    if (gt == std::string::npos) break;
    at = gt + 1;
    const Tag tag = ReadTag(std::string_view(html).substr(lt + 1, gt - lt - 1));
    // A tag whose name starts with no letter, such as <!DOCTYPE html>, leaves nothing.
    if (tag.name.empty() || !std::isalpha(static_cast<unsigned char>(tag.name[0]))) continue;
    const bool hasContent = !tag.closing && !tag.selfClosing && !IsVoid(tag.name);
    if (skippedDepth > 0) {
      // A void or self-closing tag of the same name opens nothing, so it leaves the depth as it
      // is.
      if (tag.name == skippedName) skippedDepth += tag.closing ? -1 : (hasContent ? 1 : 0);
      if (skippedDepth == 0 && SeparatesWords(tag.name)) out.push_back(' ');
      continue;
    }
    // These spaces are later folded by CollapseSpaces: <div>a</div><div>b</div> collects " a  b "
    // and reads "a b".
    if (SeparatesWords(tag.name)) out.push_back(' ');
    if (tag.closing) continue;
    std::optional<std::string> fact = FactOf(tag.classes, facts);
    if (fact) out += *fact;
    // The content is skipped only where the tag can have any: <img class=date> adds the date and
    // skips nothing.
    if ((fact || DropsContent(tag.name)) && hasContent) {
      skippedName = tag.name;
      skippedDepth = 1;
    }
  }
  return CollapseSpaces(out);
}

PrintBand PrintHeaderBand(const std::string& headerTemplate, const PrintPageFacts& facts) {
  if (headerTemplate.empty()) return {facts.date, facts.title, ""};
  return {PrintTemplateText(headerTemplate, facts), "", ""};
}

PrintBand PrintFooterBand(const std::string& footerTemplate, const PrintPageFacts& facts) {
  if (footerTemplate.empty()) {
    // E.g. page 3 of 12 gives the right field "3/12".
    return {facts.url, "", std::to_string(facts.pageNumber) + "/" + std::to_string(facts.totalPages)};
  }
  return {PrintTemplateText(footerTemplate, facts), "", ""};
}

}  // namespace duvo3
