// What the application's pages share: reports to the test's server (SERVER, from config.js,
// with USER_AGENT and LANGUAGE), each check one line "ok NAME" or "FAIL NAME: got ...".
var SECRET_URL = 'http://localhost:' + PORT + '/secret';
var SERVER = 'http://127.0.0.1:' + PORT;

function report(text) {
  return fetch(SERVER + '/report?' + encodeURIComponent(text), {cache: 'no-store'})
    .catch(function () {});
}

function check(name, got, want) {
  return report((got === want ? 'ok ' : 'FAIL ') + name +
                (got === want ? '' : ': got ' + JSON.stringify(got) + ', want ' + JSON.stringify(want)));
}

function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

// "read SECRET" when the page could read the secret, else "refused".
function readSecret() {
  return fetch(SECRET_URL, {cache: 'no-store'})
    .then(function (r) { return r.text(); })
    .then(function (body) { return 'read ' + body; }, function () { return 'refused'; });
}

// The user agent and the languages as the page and the server see them.
async function checkSwitches(where) {
  await check(where + ': navigator.userAgent is the configured one', navigator.userAgent, USER_AGENT);
  await check(where + ': navigator.language is the configured one', navigator.language, LANGUAGE);
  var seen = await fetch(SERVER + '/headers', {cache: 'no-store'})
    .then(function (r) { return r.json(); }, function () { return {}; });
  await check(where + ': the requests carry the configured user agent', seen.userAgent, USER_AGENT);
  await check(where + ': Accept-Language names the configured language first',
              String(seen.acceptLanguage).split(',')[0], LANGUAGE);
}

// Waits for a report line that starts with `start`.
async function awaitReport(start, ms) {
  var deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    var text = await fetch(SERVER + '/reports', {cache: 'no-store'})
      .then(function (r) { return r.text(); }, function () { return ''; });
    if (text.split('\n').some(function (line) { return line.indexOf(start) === 0; })) return true;
    await sleep(100);
  }
  return false;
}
