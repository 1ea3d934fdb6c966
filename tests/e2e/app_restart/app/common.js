// Each check is one line of the application log (the console of the application's pages);
// the test script reads them.
function check(name, ok, detail) {
  console.log((ok ? "ok " : "FAIL ") + name + (ok ? "" : " " + JSON.stringify(detail)));
}
// Runs `make`; the text it threw, or "" when it threw nothing.
function thrownBy(make) {
  try {
    make();
    return "";
  } catch (e) {
    return String(e.message || e);
  }
}
