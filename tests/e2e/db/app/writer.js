// One of two pages ("?a" and "?b", each in a window of its own) that write the same database
// file at the same time: each inserts its rows and goes on inserting until the other has
// written its share too, so their writes overlap. No statement may fail on the other's lock.
(function () {
  'use strict';
  var me = location.search.slice(1);
  var other = me === 'a' ? 'b' : 'a';
  var report = new Report('writer-' + me);
  if (typeof dapp !== 'object' || typeof dapp.createDB !== 'function') {
    report.missing('dapp.createDB');
    return;
  }
  var ROWS = 200;
  var db = dapp.createDB('shared', PLACES.dir + '/shared.db');
  var failures = [];
  // True when the last operation (`what`) succeeded; a failure's message is kept.
  function succeeded(what) {
    var message = db.getErrMsg();
    if (message !== '') failures.push(what + ': ' + message);
    return message === '';
  }
  db.execSql('create table if not exists w(writer text, n integer)');
  succeeded('create');
  var written = 0;
  var seen = 0;
  var deadline = Date.now() + 90000;
  // One insert and one count a turn of the page's loop, as a page that writes as it goes.
  (function step() {
    if ((written < ROWS || seen < ROWS) && failures.length < 10 && Date.now() < deadline) {
      db.execSql("insert into w values ('" + me + "', " + written + ')');
      if (succeeded('insert ' + written)) written++;
      var count = db.query("select count(*) from w where writer = '" + other + "'");
      if (succeeded('count after insert ' + written)) seen = Number(JSON.parse(count)[0][0]);
      setTimeout(step, 0);
      return;
    }
    report.check('no statement failed', failures.slice(0, 3), []);
    report.check('this page wrote its rows and saw the other page\'s', [written >= ROWS, seen >= ROWS],
                 [true, true]);
    report.check('its rows are all there', db.query("select count(*) from w where writer = '" + me + "'"),
                 '[["' + written + '"]]');
    report.finish();
  })();
})();
