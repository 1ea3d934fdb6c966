// The text file's script object: its members, how its methods read their arguments, its texts,
// and what is left of it after removeTextFile.
#include "host/renderer/api/api_test_fixture.h"
#include "lib/base/files.h"
#include "lib/base/temp_folder.h"

namespace duvo3::testing {
namespace {

// Each test starts with a running app whose page holds a text file named 'notes' as the global f,
// and with a temporary folder for the files the scripts assign.
class TextFileObjectTest : public DappTest {
 protected:
  // The base SetUp runs first and StartApp next, so the page exists when the script creates f;
  // every test relies on f being bound.
  void SetUp() override {
    DappTest::SetUp();
    StartApp();
    page->Eval("var f = dapp.createTextFile('notes');");
  }

  // The folder's file as a script string literal's content.
  std::string Path(const std::string& relative) const { return folder / relative; }

  TempFolder folder;
};

// Object.keys gives the members in this fixed order.
TEST_F(TextFileObjectTest, MembersComeInOrderAndPropertiesAreReadOnly) {
  EXPECT_EQ(page->Text("Object.keys(f).join()"), "name,eof,assign,reset,rewrite,append,close,readln,write,seekln");
  // getTextFile gives back the very object createTextFile made, not a new one.
  EXPECT_EQ(page->Text("f === dapp.getTextFile('notes')"), "true");
  // Writes to name and eof leave both as they were: eof still reads true because nothing is open.
  page->Eval("f.name = 'x'; f.eof = false;");
  EXPECT_EQ(page->Text("[f.name, f.eof]"), "notes,true") << "nothing is open yet";
}

// Trace over lines a, b, c and d with CR LF ends: readln() gives a, seekln(1) skips b, and
// readln(false) gives c with eof false. Then readln(true) gives d, the next readln() at the end
// gives '' and eof turns true; close and eof after it both answer true.
TEST_F(TextFileObjectTest, ReadsWritesAndPositionsThroughTheScript) {
  folder.Write("in.txt", "a\r\nb\r\nc\r\nd\r\n");
  page->Eval("var log = [f.assign('" + Path("in.txt") + "'), f.reset()];"
             "log.push(f.readln(), f.seekln(1), f.readln(false), f.eof, f.readln(true), f.readln(),"
             "         f.eof, f.close(), f.eof);");
  EXPECT_EQ(page->Text("JSON.stringify(log)"), R"([true,true,"a",true,"c",false,"d","",true,true,true])");

  // A path that does not exist yet is kept for rewrite, which makes the file.
  page->Eval("log = [f.assign('" + Path("out.txt") + "'), f.rewrite(), f.write('x\\n'), f.write('\xC3\xA9', true),"
             "       f.write(5), f.write('y', false, 'more'), f.readln(), f.close(), f.write('late')];");
  // assign answers false for out.txt, which does not exist, yet rewrite still creates it. write(5)
  // and write('y', false, 'more') answer true, readln while writing gives '', and write after
  // close answers false.
  EXPECT_EQ(page->Text("JSON.stringify(log)"), R"([false,true,true,true,true,true,"",true,false])");
  EXPECT_EQ(Slurp(Path("out.txt")), "x\n\xC3\xA9y") << "a single argument that is no string writes nothing";

  // append: only to a file that exists.
  page->Eval("log = [f.append(), f.write('\\r\\nz'), f.close(), f.assign('" + Path("none.txt") + "'), f.append()];");
  // append reopens out.txt, still assigned after the close, at its end; for none.txt both assign
  // and append answer false.
  EXPECT_EQ(page->Text("JSON.stringify(log)"), "[true,true,true,false,false]");
  EXPECT_EQ(Slurp(Path("out.txt")), "x\n\xC3\xA9y\r\nz");
  EXPECT_FALSE(FileExists(Path("none.txt")));
  // Reading back, the CR LF before z ends the line holding é and y, so neither the CR nor the LF
  // reaches the text, and eof is true after z, which has no line end.
  page->Eval("f.assign('" + Path("out.txt") + "'); f.reset(); log = [f.readln(), f.readln(true), f.readln(), f.eof];");
  EXPECT_EQ(page->Text("JSON.stringify(log)"), "[\"x\",\"\xC3\xA9y\",\"z\",true]");
}

TEST_F(TextFileObjectTest, ArgumentsThatDoNotFitThrowTheirTexts) {
  const std::string invalid = kParamsInvalid;
  const std::string mustBeOne = std::string(kParamCountMustBe) + "1.";
  // Each script must throw exactly its text. After the table, reset(1) and close('x', 2) pass
  // despite their arguments; with nothing assigned in this test reset answers false, close true,
  // readln(false) '', and write(null) and seekln(-1) false.
  ExpectThrown(*page, {
      {"f.assign()", mustBeOne.c_str()},
      {"f.assign('a', 'b')", mustBeOne.c_str()},
      {"f.assign(1)", invalid.c_str()},
      {"f.readln(1)", invalid.c_str()},
      {"f.readln('true')", invalid.c_str()},
      {"f.readln(true, true)", "The number of parameters can not be more than 1."},
      {"f.write()", invalid.c_str()},
      {"f.write('a', 'b')", "The number of parameters can not be more than 0."},
      {"f.write(true, true)", "The number of parameters can not be more than 0."},
      {"f.seekln()", mustBeOne.c_str()},
      {"f.seekln('1')", invalid.c_str()},
      {"f.seekln(1.5)", invalid.c_str()},
  });
  // What passes the checks.
  EXPECT_EQ(page->Text("[f.reset(1), f.close('x', 2), f.readln(false), f.write(null), f.seekln(-1)].join()"),
            "false,true,,false,false");
}

TEST_F(TextFileObjectTest, RemovedTextFilesFailAndTheirNameCanBeMadeAgain) {
  folder.Write("in.txt", "kept\n");
  // Opening in.txt and leaving its one line unread gives f an open file before the name is
  // removed.
  page->Eval("f.assign('" + Path("in.txt") + "'); f.reset();");
  EXPECT_EQ(page->Text("dapp.removeTextFile('notes')"), "true");
  // Every member, the plain property name included, throws the same text once its text file is
  // removed.
  ExpectThrown(*page, {
      {"f.readln()", "failed to get textfile."},
      {"f.eof", "failed to get textfile."},
      {"f.name", "failed to get textfile."},
  });
  EXPECT_EQ(page->Text("dapp.getTextFile('notes')"), "null");
  // Making the name again gives a different object g, closed and empty, while f stops throwing and
  // goes on from the file it had opened.
  page->Eval("var g = dapp.createTextFile('notes');");
  EXPECT_EQ(page->Text("[g === f, g.eof, g.readln() === '']"), "false,true,true") << "a new, closed text file";
  EXPECT_EQ(page->Text("f.readln()"), "kept") << "the old object works again, on its own file";
}

}  // namespace
}  // namespace duvo3::testing
