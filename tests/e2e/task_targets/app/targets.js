// Where download tasks write when the server names the file: each row's task runs against the
// test's web server (SERVERS.base) and the page checks where it wrote and how it ended. The
// test script checks the files themselves: every file that stood there is as it was.
(function () {
  'use strict';
  var report = new Report('targets');
  if (typeof dapp !== 'object' || typeof dapp.createDownloadTask !== 'function') {
    report.missing('dapp.createDownloadTask');
    return;
  }
  var B = SERVERS.base;
  var DIR = SERVERS.dir;
  var APP = SERVERS.app;

  function file(size, options) {
    return B + '/file?size=' + size + '&' + options;
  }
  function named(name) {
    return 'disposition=' + encodeURIComponent('attachment; filename="' + name + '"');
  }

  // Keeps every call of the task's events as [event, second argument].
  function listen(task) {
    var calls = [];
    ['OnStateChange', 'OnError', 'OnComplete'].forEach(function (event) {
      task.addListener(event, function (source, value) { calls.push([event, value]); });
    });
    return calls;
  }

  // Starts the task and goes on once this run ended: its last event came (a completion, an
  // error or the stop) and it no longer works; twenty seconds at most. The calls are this run's.
  function run(label, task, calls, next) {
    var started = outcome(function () { return task.start(); });
    report.check(label + ': start gives true', started, true);
    if (started !== true) return next();
    until(function () {
      return task.working === false && calls.some(function (call) {
        return call[0] === 'OnComplete' || call[0] === 'OnError' || (call[0] === 'OnStateChange' && call[1] === 6);
      });
    }, 20, next);
  }

  function members(task) {
    return {fileName: task.fileName, state: task.state, statusCode: task.statusCode, range: task.range};
  }

  // One row a task: what it is, its url, its fileName, the body it posts (null: a GET), then
  // where it must write and how it must end, and its last event.
  var rows = [
    ['the server names a file of the application', file(100, named('target.html')), APP, null,
     {fileName: APP + '/target (1).html', state: 4, statusCode: 200, range: 0}, ['OnComplete', undefined]],
    ['the server names a shorter file and takes ranges', file(1000, 'ranges=1&' + named('victim.txt')), DIR,
     null, {fileName: DIR + '/victim (1).txt', state: 4, statusCode: 200, range: 0}, ['OnComplete', undefined]],
    ['a file: url', 'file://' + SERVERS.secret, DIR + '/copied.txt', null,
     {fileName: DIR + '/copied.txt', state: 5, statusCode: 0, range: 0}, ['OnError', 0]],
    ['an address that names its file only to a POST', file(100, 'only=POST&' + named('report.csv')),
     DIR + '/posted', 'q=1', {fileName: DIR + '/posted/report.csv', state: 4, statusCode: 200, range: 0},
     ['OnComplete', undefined]],
    // The control: a file the application named keeps being continued.
    ['a file the application named, with ranges', file(1000, 'ranges=1&' + named('other.bin')),
     DIR + '/partial.bin', null, {fileName: DIR + '/partial.bin', state: 4, statusCode: 206, range: 400},
     ['OnComplete', undefined]],
    // Failed downloads into a folder: the file each made goes again, and the task names the
    // folder once more (the test script finds the folder empty).
    ['a redirection into a folder', B + '/redirect?to=/file', DIR + '/failed', null,
     {fileName: DIR + '/failed', state: 5, statusCode: 302, range: 0}, ['OnError', 302]],
    ['a redirection posted into a folder', B + '/redirect?to=/file', DIR + '/failed', 'q=2',
     {fileName: DIR + '/failed', state: 5, statusCode: 302, range: 0}, ['OnError', 302]],
    ['a NUL in the server\'s name', file(10, 'type=application/pdf&' + named('a\u0000b.txt')), DIR + '/failed',
     null, {fileName: DIR + '/failed', state: 5, statusCode: 0, range: 0}, ['OnError', 0]]
  ];

  function table(next) {
    runSteps(rows.map(function (row) {
      return function (step) {
        var dt = dapp.createDownloadTask(row[1], row[2]);
        if (row[3] !== null) {
          dt.method = 'POST';
          dt.postContent = row[3];
        }
        var calls = listen(dt);
        run(row[0], dt, calls, function () {
          report.check(row[0] + ': where it wrote and how it ended', members(dt), row[4]);
          report.check(row[0] + ': its last event', calls[calls.length - 1], row[5]);
          step();
        });
      };
    }), next);
  }

  // A task whose server names a file that stands in the folder takes a free name; stopped in
  // its body and started again, it continues the file it made (a name without a dot, which a
  // file name the application gave would not be).
  function ownFile(next) {
    var big = 400000;
    var dt = dapp.createDownloadTask(file(big, 'ranges=1&chunk=10000&delay=50&' + named('own-part')),
                                     DIR + '/own');
    var calls = listen(dt);
    var chosen = DIR + '/own/own-part (1)';
    report.check('own file: start gives true', dt.start(), true);
    until(function () { return dt.receivedLength > 0; }, 20, function () {
      report.check('own file: cancel gives true', dt.cancel(), true);
      until(function () { return dt.state === 6 && dt.working === false; }, 10, function () {
        var partial = dt.receivedLength;
        report.check('own file: the first run stopped in its body',
                     [dt.state, dt.fileName, partial > 0 && partial < big ? true : partial], [6, chosen, true]);
        calls.length = 0;
        run('own file: again', dt, calls, function () {
          report.check('own file: the second run continued it', members(dt),
                       {fileName: chosen, state: 4, statusCode: 206, range: partial});
          report.check('own file: it is whole', dt.receivedLength, big);
          console.log('note targets: continued from ' + partial);
          next();
        });
      });
    });
  }

  runPageSteps(report, [table, ownFile], 100000);
})();
