// Each check is one line of the application log (the console of a developer-mode
// application); the test script reads them.
function check(name, ok, detail) {
  console.log((ok ? "ok " : "FAIL ") + name + (ok ? "" : " " + JSON.stringify(detail)));
}
var BASE = "http://127.0.0.1:" + PORT;
// Every kind of call that needs the page's registration with the host.
function dappWorks(tag) {
  try {
    dapp.putStr("life-" + tag, tag);
    if (dapp.getStr("life-" + tag) !== tag) return "getStr gave " + dapp.getStr("life-" + tag);
    dapp.addListener("OnTitleChange", function () {});
    dapp.removeListener("OnTitleChange");
    if (typeof dapp.getCookie(BASE + "/") !== "string") return "getCookie gave no text";
    return "";
  } catch (e) {
    return String(e.message || e);
  }
}
// A navigation started before the load event has ended replaces the page's history entry:
// each step goes on from its own task, so that history can come back to it.
function go(url) {
  setTimeout(function () { location.href = url; }, 0);
}
