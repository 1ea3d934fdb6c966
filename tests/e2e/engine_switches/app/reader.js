// What every view of the test does: reports the colour scheme the page is told
// ("case:NAME-scheme:dark" or "...:light"), reads the server's secret, which comes without any
// CORS header, and reports "case:NAME:read ..." or "case:NAME:refused" to the server.
function report(text) {
  return fetch(SERVER + '/report?' + encodeURIComponent(text), {cache: 'no-store'})
    .catch(function () {});
}
function readAs(name, url) {
  var scheme = matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  return report('case:' + name + '-scheme:' + scheme)
    .then(function () { return fetch(url || SERVER + '/secret', {cache: 'no-store'}); })
    .then(function (r) { return r.text(); })
    .then(function (body) { return 'read ' + body; }, function () { return 'refused'; })
    .then(function (outcome) { return report('case:' + name + ':' + outcome); });
}
