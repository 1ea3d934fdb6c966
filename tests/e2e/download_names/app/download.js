// The case `id` of CASES (servers.js, written by the test): its owner (`object`: dapp, dwin or
// dpage) downloads the case's file from the test's web server, under the name the server
// gives it, and the case checks the owner's last update: where the file went and whether it
// was saved (2) or failed (0). The test reads the folders.
function downloadCase(id, object) {
  var report = new Report(id);
  if (typeof SERVERS !== 'object' || !SERVERS.http) return report.missing('servers.js');
  var row = (SERVERS.cases || []).filter(function (each) { return each.id === id; })[0];
  if (!row) return report.missing('a case "' + id + '"');
  if (!object) return report.missing('its owner\'s object');
  var url = SERVERS.http + '/download?n=' + id + '&name=' + encodeURIComponent(row.name) +
            (row.status ? '&status=' + row.status : '');
  var updates = [];
  // The record comes as the listener's object or its JSON text, after the sender's name for a
  // window or page.
  function recordOf(value) {
    if (typeof value === 'string') value = outcome(function () { return JSON.parse(value); });
    return value !== null && typeof value === 'object' && value.url === url ? value : null;
  }
  report.check('addListener("OnDownloadUpdated")', outcome(function () {
    return object.addListener('OnDownloadUpdated', function () {
      Array.prototype.slice.call(arguments).map(recordOf).forEach(function (record) {
        if (record) updates.push(record);
      });
    });
  }), true);
  location.href = url;
  var deadline = Date.now() + 40000;
  (function poll() {
    var last = updates.filter(function (record) { return record.state !== 1; })[0];
    if (!last && Date.now() < deadline) return setTimeout(poll, 50);
    report.check('the last update of "' + row.name + '"',
                 last ? {state: last.state, fullPath: last.fullPath} : updates.slice(-1),
                 {state: row.state, fullPath: row.path});
    report.finish();
  })();
}
