// What the application's pages share (TARGET, TARGET_HOST and REPORT_PORT come from config.js):
// the white-listed targets and reports to the test's server, one line "case:NAME:OUTCOME".
var REPORTS = 'http://127.0.0.1:' + REPORT_PORT;
// The same server by another name: another origin than REPORTS, on loopback.
var NEAR = 'http://localhost:' + REPORT_PORT;

function report(text) {
  return fetch(REPORTS + '/report?' + encodeURIComponent(text), {cache: 'no-store'})
    .catch(function () {});
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

// Waits for a report line that starts with `start`.
async function awaitReport(start, ms) {
  var deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    var text = await fetch(REPORTS + '/reports', {cache: 'no-store'})
      .then(function (r) { return r.text(); }, function () { return ''; });
    if (text.split('\n').some(function (line) { return line.indexOf(start) === 0; })) return true;
    await sleep(100);
  }
  return false;
}

// The host's reserved address that carries a white-listed read of `url`.
function reservedUrl(url) {
  return 'duvo-app://' + location.host + '/.duvo3-cross-origin?' + encodeURIComponent(url);
}
