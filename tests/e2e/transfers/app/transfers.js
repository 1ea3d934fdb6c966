// Download and upload tasks of the page against the test's web server (SERVERS.base), checked
// by the page itself: the events each task raises and their order, its members at the end, the
// texts of its errors, the task lists of dapp. The files the downloads write under SERVERS.dir
// and what the server received are checked by the test script.
(function () {
  'use strict';
  var report = new Report('transfers');
  if (typeof dapp !== 'object' || typeof dapp.createDownloadTask !== 'function') {
    report.missing('dapp.createDownloadTask');
    return;
  }
  var B = SERVERS.base;
  var DIR = SERVERS.dir;
  var DT_EVENTS = ['OnStateChange', 'OnReceiveData', 'OnRedirect', 'OnError', 'OnComplete'];
  var UT_EVENTS = ['OnStateChange', 'OnSendData', 'OnRedirect', 'OnError', 'OnComplete'];
  var SIZE = 200000;

  // Listens to every event of the task and keeps each call as [event, second argument]; a call
  // whose first argument is not the task's own object is kept as ['another task', event].
  function listen(task, events) {
    var calls = [];
    events.forEach(function (event) {
      task.addListener(event, function (source, value) {
        calls.push(source === task ? [event, value] : ['another task', event]);
      });
    });
    return calls;
  }

  // The calls in a form that compares whole: a state change as "state", a run of progress
  // calls as one "progress" (a value that falls shows itself), the others as name and value.
  function shape(calls, progressEvent) {
    var out = [];
    var last = -1;
    calls.forEach(function (call) {
      if (call[0] === progressEvent) {
        if (call[1] < last) out.push('progress fell from ' + last + ' to ' + call[1]);
        else if (out[out.length - 1] !== 'progress') out.push('progress');
        last = call[1];
      } else if (call[0] === 'OnStateChange') {
        out.push('state');
      } else {
        out.push(call.length > 1 && call[1] !== undefined ? call[0] + ' ' + call[1] : call[0]);
      }
    });
    return out;
  }

  // The states that the state changes gave, in order: each event carries the state of its
  // change, even when the page gets it after a later one.
  function statesOf(calls) {
    return calls.filter(function (call) { return call[0] === 'OnStateChange'; })
                .map(function (call) { return call[1]; });
  }

  // The events of a run: their shape and their states.
  function checkEvents(label, calls, progressEvent, expected, changes) {
    report.check(label + ': its events in order', shape(calls, progressEvent), expected);
    report.check(label + ': the states they give', statesOf(calls), changes);
  }

  function lastValue(calls, event) {
    var values = calls.filter(function (call) { return call[0] === event; });
    return values.length ? values[values.length - 1][1] : null;
  }

  function pick(task, names) {
    var out = {};
    names.forEach(function (name) { out[name] = outcome(function () { return task[name]; }); });
    return out;
  }

  // A run has ended when its last event came and the task no longer works.
  function ended(task, calls) {
    return function () {
      return calls.some(function (call) { return call[0] === 'OnComplete' || call[0] === 'OnError'; }) &&
             task.working === false;
    };
  }

  // Starts the task and goes on with next() once its run ended (or twenty seconds passed; at
  // once when the start failed).
  function run(label, task, calls, next) {
    var started = outcome(function () { return task.start(); });
    report.check(label + ': start gives true', started, true);
    if (started === true) until(ended(task, calls), 20, next);
    else next();
  }

  function file(size, options) {
    return B + '/file?size=' + size + (options ? '&' + options : '');
  }

  // The members of a new task and the texts of its errors.
  function members(next) {
    var dt = dapp.createDownloadTask();
    var ut = dapp.createUploadTask();
    var kinds = function (task, names) {
      var out = {};
      names.forEach(function (name) { out[name] = typeof outcome(function () { return task[name]; }); });
      return out;
    };
    report.check('dt: its members and their types', kinds(dt, [
      'id', 'state', 'statusCode', 'range', 'dataLength', 'receivedLength', 'headers',
      'supportRange', 'working', 'url', 'fileName', 'method', 'header', 'cookie', 'postContent',
      'start', 'cancel', 'setRequestHeader', 'addListener', 'removeListener']), {
      id: 'string', state: 'number', statusCode: 'number', range: 'number', dataLength: 'number',
      receivedLength: 'number', headers: 'string', supportRange: 'boolean', working: 'boolean',
      url: 'string', fileName: 'string', method: 'undefined', header: 'undefined',
      cookie: 'undefined', postContent: 'undefined', start: 'function', cancel: 'function',
      setRequestHeader: 'function', addListener: 'function', removeListener: 'function'});
    report.check('ut: its members and their types', kinds(ut, [
      'id', 'state', 'statusCode', 'dataLength', 'sentLength', 'headers', 'working', 'url',
      'fileName', 'cookie', 'start', 'cancel', 'setRequestHeader', 'addListener',
      'removeListener', 'range', 'receivedLength', 'method', 'postContent']), {
      id: 'string', state: 'number', statusCode: 'number', dataLength: 'number',
      sentLength: 'number', headers: 'object', working: 'boolean', url: 'string',
      fileName: 'string', cookie: 'undefined', start: 'function', cancel: 'function',
      setRequestHeader: 'function', addListener: 'function', removeListener: 'function',
      range: 'undefined', receivedLength: 'undefined', method: 'undefined',
      postContent: 'undefined'});
    report.check('dt: the values of a new task', pick(dt, [
      'state', 'statusCode', 'range', 'dataLength', 'receivedLength', 'headers', 'supportRange',
      'working', 'url', 'fileName']), {
      state: 0, statusCode: 0, range: 0, dataLength: 0, receivedLength: 0, headers: '',
      supportRange: false, working: false, url: '', fileName: ''});
    report.check('ut: the values of a new task', pick(ut, [
      'state', 'statusCode', 'dataLength', 'sentLength', 'headers', 'working', 'url',
      'fileName']), {
      state: 0, statusCode: 0, dataLength: 0, sentLength: 0, headers: {}, working: false,
      url: '', fileName: ''});
    var ids = [dt.id, ut.id, dapp.createDownloadTask().id];
    report.check('the task ids: 32 hex digits each, all different', ids.map(function (id) {
      return /^[0-9A-Fa-f]{32}$/.test(id);
    }).concat(ids[0] !== ids[1] && ids[0] !== ids[2] && ids[1] !== ids[2]), [true, true, true, true]);
    var uploads = JSON.parse(dapp.getAllUploadTask()).length;
    checkCalls(report, [
      ['dt: start without url and file', function () { return dt.start(); }, threw('URL or fileName is null')],
      ['ut: start without url and file', function () { return ut.start(); }, threw('URL or fileName is null')],
      ['dt: setRequestHeader with a number', function () { return dt.setRequestHeader('a', 1); }, threw(INVALID)],
      ['dt: setRequestHeader with one argument', function () { return dt.setRequestHeader('a'); }, threw(MUST + '2.')],
      ['ut: setRequestHeader with one argument', function () { return ut.setRequestHeader('a'); }, threw(MUST + '2.')],
      ['dt: addListener without a function', function () { return dt.addListener('OnComplete'); }, threw(MUST + '2.')],
      ['dt: removeListener without an event', function () { return dt.removeListener(); }, threw(MUST + '1.')],
      ['dt: removeListener of an event without one', function () { return dt.removeListener('OnNothing'); }, true],
      ['dt: cancel of a task that never started', function () { return [dt.cancel(), dt.state]; }, [true, 0]],
      ['dt: a header line that ends in its colon', function () { dt.header = 'A: 1\r\nB:'; }, threw('set downloadTask property error.')],
      ['dt: a cookie reads back as undefined', function () { dt.cookie = 'k=v'; return dt.cookie; }, undefined],
      ['dt: a url that is not a string writes the empty text', function () {
        var typed = dapp.createDownloadTask(file(10), DIR + '/typed.bin');
        typed.url = 5;
        return typed.url;
      }, ''],
      ['ut: the first value of a header stays', function () {
        ut.setRequestHeader('X-A', '1');
        ut.setRequestHeader('X-A', '2');
        return ut.headers;
      }, {'X-A': '1'}],
      ['ut: a file that does not exist is refused', function () { ut.fileName = DIR + '/absent.bin'; }, threw('illegal FileName.')],
      ['ut: and the file name stays', function () { return ut.fileName; }, ''],
      ['createDownloadTask with three arguments', function () { return dapp.createDownloadTask('a', 'b', 'c'); }, threw(INVALID)],
      ['createDownloadTask makes the target file at once', function () {
        return dapp.createDownloadTask(file(10), DIR + '/made/early.bin').fileName;
      }, DIR + '/made/early.bin'],
      ['createUploadTask of a missing file makes no task', function () {
        outcome(function () { return dapp.createUploadTask(B + '/upload', DIR + '/missing-source.bin'); });
        return JSON.parse(dapp.getAllUploadTask()).length;
      }, uploads]
    ]);
    next();
  }

  // A download's events in their order and its members at the end; the test reads the file.
  function download(next) {
    var dt = dapp.createDownloadTask(file(SIZE, 'chunk=20000&delay=40'), DIR + '/order.bin');
    var calls = listen(dt, DT_EVENTS);
    run('download', dt, calls, function () {
      checkEvents('download', calls, 'OnReceiveData',
                  ['state', 'state', 'progress', 'state', 'OnComplete'], [2, 3, 4]);
      report.check('download: the last progress is the whole length',
                   lastValue(calls, 'OnReceiveData'), SIZE);
      report.check('download: its members at the end', pick(dt, [
        'state', 'statusCode', 'range', 'dataLength', 'receivedLength', 'supportRange', 'working',
        'fileName']), {
        state: 4, statusCode: 200, range: 0, dataLength: SIZE, receivedLength: SIZE,
        supportRange: false, working: false, fileName: DIR + '/order.bin'});
      report.check('download: the response headers', holding(dt.headers, [
        'http/1.1200ok\r\n', 'content-length:' + SIZE + '\r\n',
        'content-type:application/octet-stream\r\n']), true);
      next();
    });
  }

  // Downloads that fail: their events in order and their status.
  function failures(next) {
    var rows = [
      ['a 404', file(3000, 'status=404'), DIR + '/missing.bin',
       ['state', 'state', 'progress', 'state', 'OnError 404'], [2, 3, 5], 404],
      ['a refused port', 'http://127.0.0.1:9/none', DIR + '/refused.bin',
       ['state', 'OnError 0'], [5], 0]
    ];
    runSteps(rows.map(function (row) {
      return function (step) {
        var dt = dapp.createDownloadTask(row[1], row[2]);
        var calls = listen(dt, DT_EVENTS);
        run(row[0], dt, calls, function () {
          checkEvents(row[0], calls, 'OnReceiveData', row[3], row[4]);
          report.check(row[0] + ': its end', pick(dt, ['state', 'statusCode', 'working']),
                       {state: 5, statusCode: row[5], working: false});
          step();
        });
      };
    }), next);
  }

  // A download into a disk with no room: a failure with the server's status, not a stop the
  // page asked for.
  function fullDisk(next) {
    var dt = dapp.createDownloadTask(file(SIZE), SERVERS.full + '/full.bin');
    var calls = listen(dt, DT_EVENTS);
    run('a full disk', dt, calls, function () {
      report.check('a full disk: its events', shape(calls, 'OnReceiveData').filter(function (item) {
        return item !== 'progress';
      }), ['state', 'state', 'state', 'OnError 200']);
      report.check('a full disk: the states they give', statesOf(calls), [2, 3, 5]);
      report.check('a full disk: its end', pick(dt, ['state', 'statusCode', 'working']),
                   {state: 5, statusCode: 200, working: false});
      next();
    });
  }

  // A folder as the target: the file takes the server's name, reduced to its last component.
  function naming(next) {
    var inside = function (folder) {
      return function (path) {
        var name = path.substring(folder.length + 1);
        return path.indexOf(folder + '/') === 0 && name !== '' && name !== '.' && name !== '..' &&
               name.indexOf('/') < 0 ? true : path;
      };
    };
    var rows = [
      ['the disposition names it', 'attachment; filename="Report.PDF"', DIR + '/named',
       DIR + '/named/report.pdf'],
      ['a path in the disposition', 'attachment; filename="../../escape.txt"', DIR + '/hostile',
       DIR + '/hostile/escape.txt'],
      ['a disposition of two dots', 'attachment; filename=".."', DIR + '/dots',
       inside(DIR + '/dots')]
    ];
    runSteps(rows.map(function (row) {
      return function (step) {
        var dt = dapp.createDownloadTask(file(100, 'disposition=' + encodeURIComponent(row[1])), row[2]);
        var calls = listen(dt, DT_EVENTS);
        run(row[0], dt, calls, function () {
          var path = dt.fileName;
          report.check(row[0] + ': the file', typeof row[3] === 'function' ? row[3](path) : path,
                       typeof row[3] === 'function' ? true : row[3]);
          report.check(row[0] + ': it completes', dt.state, 4);
          step();
        });
      };
    }), next);
  }

  // A slow download cancelled in its body, then continued from the server that accepts ranges.
  function resume(next) {
    var big = 400000;
    var dt = dapp.createDownloadTask(file(big, 'ranges=1&chunk=10000&delay=50'), DIR + '/resumed.bin');
    var calls = listen(dt, DT_EVENTS);
    report.check('cancel: start gives true', dt.start(), true);
    until(function () { return dt.receivedLength > 0; }, 20, function () {
      report.check('cancel: cancel gives true', dt.cancel(), true);
      until(function () { return dt.state === 6 && dt.working === false; }, 10, function () {
        var partial = dt.receivedLength;
        report.check('cancel: its events', shape(calls, 'OnReceiveData').filter(function (item) {
          return item !== 'progress';
        }), ['state', 'state', 'state']);
        report.check('cancel: the states they give', statesOf(calls), [2, 3, 6]);
        report.check('cancel: part of the body came', partial > 0 && partial < big ? true : partial, true);
        calls.length = 0;
        var fast = file(big, 'ranges=1');
        dt.url = fast;
        report.check('resume: a new url resets the task', pick(dt, ['state', 'receivedLength', 'url']),
                     {state: 0, receivedLength: 0, url: fast});
        // The event comes to the page after the write.
        until(function () { return calls.length > 0; }, 10, function () {
          report.check('resume: the new url is announced', calls, [['OnRedirect', fast]]);
          calls.length = 0;
          run('resume', dt, calls, function () {
            checkEvents('resume', calls, 'OnReceiveData',
                        ['state', 'state', 'progress', 'state', 'OnComplete'], [2, 3, 4]);
            report.check('resume: it continued the file', pick(dt, [
              'state', 'statusCode', 'range', 'dataLength', 'receivedLength', 'supportRange']), {
              state: 4, statusCode: 206, range: partial, dataLength: big, receivedLength: big,
              supportRange: true});
            console.log('note transfers: resumed from ' + partial);
            next();
          });
        });
      });
    });
  }

  // A download stopped in its body, its resource changed on the server, then the same task
  // started again: the server sends the new version whole, and the file holds only that.
  function changed(next) {
    // Slow enough (five seconds) that the cancel comes in the body also on a busy machine.
    var size = 200000;
    var dt = dapp.createDownloadTask(file(size, 'ranges=1&etag=1&rev=e2e&chunk=4000&delay=100'),
                                     DIR + '/changed.bin');
    var calls = listen(dt, DT_EVENTS);
    report.check('changed: start gives true', dt.start(), true);
    until(function () { return dt.receivedLength > 0; }, 20, function () {
      report.check('changed: cancel gives true', dt.cancel(), true);
      until(function () { return dt.state === 6 && dt.working === false; }, 10, function () {
        var partial = dt.receivedLength;
        report.check('changed: part of the first version came', partial > 0 && partial < size ? true : partial, true);
        // The page has the server move to the next version as any download would.
        var mover = dapp.createDownloadTask(B + '/version?rev=e2e&is=1', DIR + '/version.json');
        var moved = listen(mover, DT_EVENTS);
        run('changed: the new version', mover, moved, function () {
          report.check('changed: the server has the new version', mover.state, 4);
          calls.length = 0;
          run('changed: again', dt, calls, function () {
            var falls = shape(calls, 'OnReceiveData').filter(function (item) {
              return item.indexOf('progress fell') === 0;
            });
            report.check('changed: its progress never fell', falls, []);
            report.check('changed: the new version came whole', pick(dt, [
              'state', 'statusCode', 'range', 'dataLength', 'receivedLength']), {
              state: 4, statusCode: 200, range: 0, dataLength: size, receivedLength: size});
            report.check('changed: the last progress is the whole length',
                         lastValue(calls, 'OnReceiveData'), size);
            next();
          });
        });
      });
    });
  }

  // A server that stops sending in the body: cancel still ends the download.
  function stalled(next) {
    var dt = dapp.createDownloadTask(file(100000, 'stall=5000'), DIR + '/stalled.bin');
    var calls = listen(dt, DT_EVENTS);
    report.check('stalled: start gives true', dt.start(), true);
    // Cancelled once all that the server sends has come: nothing more will.
    until(function () { return dt.receivedLength === 5000; }, 20, function () {
      report.check('stalled: cancel gives true', dt.cancel(), true);
      until(function () { return dt.state === 6 && dt.working === false; }, 10, function () {
        report.check('stalled: cancel ends it', pick(dt, ['state', 'working', 'receivedLength']),
                     {state: 6, working: false, receivedLength: 5000});
        report.check('stalled: neither error nor completion', calls.filter(function (call) {
          return call[0] === 'OnError' || call[0] === 'OnComplete';
        }), []);
        next();
      });
    });
  }

  // A POST with headers and a cookie: the server answers with what it received, into the file.
  function post(next) {
    var dt = dapp.createDownloadTask(B + '/echo', DIR + '/echo.json');
    var calls = listen(dt, DT_EVENTS);
    dt.method = 'POST';
    dt.header = 'X-One: 1\r\nX-Two: 2';
    dt.setRequestHeader('X-Three', '3');
    dt.setRequestHeader('X-One', 'again');
    dt.cookie = 'k=v';
    dt.postContent = 'a=1&b=two';
    run('post', dt, calls, function () {
      report.check('post: it completes', [dt.state, dt.statusCode], [4, 200]);
      // Its own answer gives what a probe would: the states, the header lines, the length.
      checkEvents('post', calls, 'OnReceiveData',
                  ['state', 'state', 'progress', 'state', 'OnComplete'], [2, 3, 4]);
      report.check('post: the response headers', holding(dt.headers, [
        'http/1.1200ok\r\n', 'content-type:application/json\r\n']), true);
      report.check('post: its length', dt.dataLength > 0 && dt.dataLength === dt.receivedLength, true);
      next();
    });
  }

  // Uploads of the downloaded file: events in order, and the answer of each status.
  function upload(next) {
    var ut = dapp.createUploadTask(B + '/upload', DIR + '/order.bin');
    var calls = listen(ut, UT_EVENTS);
    ut.setRequestHeader('X-Upload', 'yes');
    ut.cookie = 'u=1';
    run('upload', ut, calls, function () {
      checkEvents('upload', calls, 'OnSendData',
                  ['state', 'state', 'progress', 'state', 'OnComplete'], [1, 3, 4]);
      report.check('upload: its members at the end', pick(ut, ['state', 'statusCode', 'working']),
                   {state: 4, statusCode: 200, working: false});
      report.check('upload: the whole request was sent', [
        ut.sentLength === ut.dataLength, ut.dataLength > SIZE, lastValue(calls, 'OnSendData') === ut.sentLength
      ], [true, true, true]);
      var rows = [
        [201, ['state', 'state', 'progress', 'state', 'OnComplete'], [1, 3, 4]],
        [204, ['state', 'state', 'progress', 'state', 'OnComplete'], [1, 3, 4]],
        [500, ['state', 'state', 'state', 'OnError 500'], [1, 3, 5]]
      ];
      runSteps(rows.map(function (row) {
        return function (step) {
          var task = dapp.createUploadTask(B + '/upload?status=' + row[0], DIR + '/named/report.pdf');
          var got = listen(task, UT_EVENTS);
          run('upload ' + row[0], task, got, function () {
            checkEvents('upload ' + row[0], got, 'OnSendData', row[1], row[2]);
            report.check('upload ' + row[0] + ': its status', task.statusCode, row[0]);
            step();
          });
        };
      }), next);
    });
  }

  // The task lists of dapp, and a removed task.
  function lists(next) {
    var dt = dapp.createDownloadTask();
    var ut = dapp.createUploadTask();
    var id = dt.id;
    var uid = ut.id;
    var has = function (list, name) { return JSON.parse(list).indexOf(name) >= 0; };
    checkCalls(report, [
      ['getAllDownloadTask holds it', function () { return has(dapp.getAllDownloadTask(), id); }, true],
      ['getAllUploadTask holds it', function () { return has(dapp.getAllUploadTask(), uid); }, true],
      ['getDownloadTask gives the same object', function () { return dapp.getDownloadTask(id) === dt; }, true],
      ['getUploadTask gives the same object', function () { return dapp.getUploadTask(uid) === ut; }, true],
      ['removeDownloadTask', function () { return dapp.removeDownloadTask(id); }, true],
      ['removeUploadTask', function () { return dapp.removeUploadTask(uid); }, true],
      ['getAllDownloadTask no longer holds it', function () { return has(dapp.getAllDownloadTask(), id); }, false],
      ['getAllUploadTask no longer holds it', function () { return has(dapp.getAllUploadTask(), uid); }, false],
      ['getDownloadTask of a removed task', function () { return dapp.getDownloadTask(id); }, null],
      ['a removed download task', function () { return dt.state; }, threw('failed to get downloadTask.')],
      ['a removed download task: start', function () { return dt.start(); }, threw('failed to get downloadTask.')],
      ['a removed upload task', function () { return ut.state; }, threw('failed to get uploadTask.')]
    ]);
    next();
  }

  runPageSteps(report, [members, download, failures, fullDisk, naming, resume, changed, stalled, post,
                        upload, lists], 100000);
})();
