// What the application's pages share (PORT and TRUSTED_PORT come from config.js): the
// white-listed secret, the untrusted and the trusted origin, and reports to the test's server,
// one line "case:NAME:OUTCOME" per reader.
var SECRET_URL = 'http://localhost:' + PORT + '/secret';
var UNTRUSTED = 'http://127.0.0.1:' + PORT;
var TRUSTED = 'http://127.0.0.1:' + TRUSTED_PORT;

function report(text) {
  return fetch(UNTRUSTED + '/report?' + encodeURIComponent(text), {cache: 'no-store'})
    .catch(function () {});
}

// "read SECRET" when the page could read the secret, else "refused".
function readSecret(url) {
  return fetch(url || SECRET_URL, {cache: 'no-store'})
    .then(function (r) { return r.text(); })
    .then(function (body) { return 'read ' + body; }, function () { return 'refused'; });
}

async function readAs(name) { await report('case:' + name + ':' + await readSecret()); }

// A page of `origin` that reads the secret and reports as `who`.
function readerUrl(origin, who, page) {
  return origin + '/' + (page || 'reader.html') + '?port=' + PORT + '&who=' + who;
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

// Waits for a report line that starts with `start`.
async function awaitReport(start, ms) {
  var deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    var text = await fetch(UNTRUSTED + '/reports', {cache: 'no-store'})
      .then(function (r) { return r.text(); }, function () { return ''; });
    if (text.split('\n').some(function (line) { return line.indexOf(start) === 0; })) return true;
    await sleep(100);
  }
  return false;
}
