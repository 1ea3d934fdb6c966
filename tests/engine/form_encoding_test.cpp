// The body of a posted form rebuilt from its fields, as the engine encodes it: each encoding's
// escapes and line ends, a multipart body's boundary from the request's Content-Type and its end
// before a file's content, and the web extension's message read strictly.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/form_encoding.h"
#include "lib/messaging/form_body_message.h"

namespace duvo3 {
namespace {

const std::vector<FormField> kFields = {
    {"plain", "one two"},
    {"lines", "first\nsecond\rthird\r\nfourth"},
    {"sign=s&", "a=b&c; d*-._~"},
    {"unicode \xC3\xBC", "\xE4\xB8\xAD \xC3\xA9"},
    {"upload", "note \"one\".txt", true, "text/plain"},
};

TEST(FormEncodingTest, EachEncodingGivesTheBodyTheEngineSends) {
  const struct {
    const char* enctype;
    const char* contentType;
    std::optional<std::string> body;
  } cases[] = {
      // Letters, digits and "*-._" stay; a file goes by its name.
      {"application/x-www-form-urlencoded", "application/x-www-form-urlencoded",
       "plain=one+two&lines=first%0D%0Asecond%0D%0Athird%0D%0Afourth&sign%3Ds%26=a%3Db%26c%3B+d*-._%7E"
       "&unicode+%C3%BC=%E4%B8%AD+%C3%A9&upload=note+%22one%22.txt"},
      {"text/plain", "text/plain",
       "plain=one two\r\nlines=first\r\nsecond\r\nthird\r\nfourth\r\nsign=s&=a=b&c; d*-._~\r\n"
       "unicode \xC3\xBC=\xE4\xB8\xAD \xC3\xA9\r\nupload=note \"one\".txt\r\n"},
      // The first element ends where the file's content would begin.
      {"multipart/form-data", "multipart/form-data; boundary=----B1",
       "------B1\r\nContent-Disposition: form-data; name=\"plain\"\r\n\r\none two\r\n"
       "------B1\r\nContent-Disposition: form-data; name=\"lines\"\r\n\r\nfirst\r\nsecond\r\nthird\r\nfourth\r\n"
       "------B1\r\nContent-Disposition: form-data; name=\"sign=s&\"\r\n\r\na=b&c; d*-._~\r\n"
       "------B1\r\nContent-Disposition: form-data; name=\"unicode \xC3\xBC\"\r\n\r\n\xE4\xB8\xAD \xC3\xA9\r\n"
       "------B1\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"note %22one%22.txt\"\r\n"
       "Content-Type: text/plain\r\n\r\n"},
      // The request's encoding wins over the form's (a button's formenctype chose it).
      {"application/x-www-form-urlencoded", "Text/Plain ; charset=UTF-8",
       "plain=one two\r\nlines=first\r\nsecond\r\nthird\r\nfourth\r\nsign=s&=a=b&c; d*-._~\r\n"
       "unicode \xC3\xBC=\xE4\xB8\xAD \xC3\xA9\r\nupload=note \"one\".txt\r\n"},
      {"text/plain", "application/x-www-form-urlencoded",
       "plain=one+two&lines=first%0D%0Asecond%0D%0Athird%0D%0Afourth&sign%3Ds%26=a%3Db%26c%3B+d*-._%7E"
       "&unicode+%C3%BC=%E4%B8%AD+%C3%A9&upload=note+%22one%22.txt"},
      // Without a boundary the body cannot be told.
      {"multipart/form-data", "multipart/form-data", std::nullopt},
      {"multipart/form-data", "", std::nullopt},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(FormBodyText({"http://h/", row.enctype, kFields}, row.contentType), row.body)
        << row.enctype << " / " << row.contentType;
  }
}

TEST(FormEncodingTest, MultipartNamesAreEscapedAndAFormWithoutFilesIsWhole) {
  const PostedFormFields form{"http://h/", "multipart/form-data",
                              {{"na\"me\nx", "v\"al\nue"}, {"empty", ""}, {"nofile", "", true, ""}}};
  EXPECT_EQ(FormBodyText(form, "multipart/form-data; boundary=b"),
            "--b\r\nContent-Disposition: form-data; name=\"na%22me%0D%0Ax\"\r\n\r\nv\"al\r\nue\r\n"
            "--b\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n"
            // An empty file field still names a file, of no type of its own.
            "--b\r\nContent-Disposition: form-data; name=\"nofile\"; filename=\"\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n");
  const PostedFormFields noFiles{"http://h/", "multipart/form-data", {{"a", "1"}}};
  EXPECT_EQ(FormBodyText(noFiles, "multipart/form-data; boundary=b"),
            "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n");
  EXPECT_EQ(FormBodyText({"http://h/", "multipart/form-data", {}}, "multipart/form-data; boundary=b"),
            "--b--\r\n");
}

TEST(FormEncodingTest, TheBoundaryIsReadFromTheContentType) {
  const struct {
    const char* contentType;
    const char* boundary;
  } cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryAbC", "----WebKitFormBoundaryAbC"},
      {"multipart/form-data;BOUNDARY=\"quoted b\"; charset=utf-8", "quoted b"},
      {"multipart/form-data; charset=utf-8;  boundary=x ", "x"},
      {"multipart/form-data; notboundary=x", ""},
      {"multipart/form-data", ""},
  };
  for (const auto& row : cases) EXPECT_EQ(BoundaryOf(row.contentType), row.boundary) << row.contentType;
}

TEST(FormEncodingTest, OnlyAWellFormedMessageIsRead) {
  auto read = [](const char* fields) {
    GVariant* parameters = g_variant_ref_sink(
        g_variant_new(kFormBodyParameterType, "http://h/x", "text/plain", fields));
    std::optional<PostedFormFields> form = ReadPostedForm(parameters);
    g_variant_unref(parameters);
    return form;
  };
  // A zero character of a value survives the message.
  std::optional<PostedFormFields> form = read(R"([["a","x\u0000y",false,""],["f","n.txt",true,"text/plain"]])");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->action, "http://h/x");
  EXPECT_EQ(form->enctype, "text/plain");
  ASSERT_EQ(form->fields.size(), 2u);
  EXPECT_EQ(form->fields[0].value, std::string("x\0y", 3));
  EXPECT_TRUE(form->fields[1].file);
  EXPECT_EQ(form->fields[1].type, "text/plain");
  EXPECT_TRUE(read("[]"));
  // Fields more than the web extension tells: the form's POST gets an empty body in every
  // encoding, a multipart one without a boundary too.
  std::optional<PostedFormFields> over = read("null");
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->overBound);
  EXPECT_TRUE(over->fields.empty());
  EXPECT_FALSE(read("[]")->overBound);
  for (const char* contentType : {"text/plain", "multipart/form-data; boundary=b", "multipart/form-data", ""}) {
    EXPECT_EQ(FormBodyText(*over, contentType), std::optional<std::string>("")) << contentType;
  }
  for (const char* bad : {"", "{}", "[1]", R"([["a","b",false]])", R"([["a",1,false,""]])", R"([["a","b","no",""]])"}) {
    EXPECT_FALSE(read(bad)) << bad;
  }
  GVariant* other = g_variant_ref_sink(g_variant_new("(ss)", "http://h/", "a=b"));
  EXPECT_FALSE(ReadPostedForm(other));
  g_variant_unref(other);
  EXPECT_FALSE(ReadPostedForm(nullptr));
}

TEST(FormEncodingTest, AMessageOfMoreThanAToldFormCanHoldIsNotParsed) {
  auto read = [](const std::string& fields) {
    GVariant* parameters = g_variant_ref_sink(
        g_variant_new(kFormBodyParameterType, "http://h/x", "text/plain", fields.c_str()));
    std::optional<PostedFormFields> form = ReadPostedForm(parameters);
    g_variant_unref(parameters);
    return form;
  };
  auto emptyFields = [](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? R"(["","",false,""])" : R"(,["","",false,""])";
    return text + "]";
  };
  const std::size_t most = kFormFieldsMost;
  // Quotes escaped in a text, a backslash ending one: texts are counted by their own quotes.
  const std::string quoted = R"(["q","\"\\\"\\",false,"\\"])";
  std::string manyQuotes = "[" + quoted;
  for (std::size_t i = 1; i < most; ++i) manyQuotes += "," + quoted;
  manyQuotes += "]";
  const struct {
    const char* what;
    std::string fields;
    // The fields read, or none for a form over the bound.
    std::optional<std::size_t> read;
  } cases[] = {
      {"as many fields as a told form can have", emptyFields(most), most},
      {"one more", emptyFields(most + 1), std::nullopt},
      {"a web process's flood", emptyFields(300000), std::nullopt},
      {"escaped quotes are no texts", manyQuotes, most},
      {"a text longer than any told form",
       R"([["big",")" + std::string(std::size_t{6} * kFormFieldsBound, 'x') + R"(",false,""]])", std::nullopt},
  };
  for (const auto& row : cases) {
    std::optional<PostedFormFields> form = read(row.fields);
    ASSERT_TRUE(form) << row.what;
    EXPECT_EQ(form->overBound, !row.read) << row.what;
    EXPECT_EQ(form->fields.size(), row.read.value_or(0)) << row.what;
  }
  EXPECT_EQ(read(manyQuotes)->fields[0].value, R"("\"\)");
}

}  // namespace
}  // namespace duvo3
