// What the event pages of windows and pages share beside the window checks' report: a
// recorder that keeps every call of the listeners it added, so that a step waits for the call
// its action caused, the arguments of a call in a form that compares as JSON with their order
// and types, and the steps of a page that watches its own object's events.

// The placeholders of an argument pattern: a value of that type (an integer, a text, a
// boolean, any window object); "win:NAME" is the window or page object of that name; a function is a
// test of the value that must give true; anything else must equal the argument.
var ANY_INT = '<int>';
var ANY_TEXT = '<text>';
var ANY_BOOL = '<bool>';
var ANY_WIN = '<win>';

function isWin(value) {
  return value !== null && typeof value === 'object' && typeof value.addListener === 'function';
}

// The name of a window object; "?" once its window is gone and reading it throws.
function winName(value) {
  try {
    return value.name;
  } catch (e) {
    return '?';
  }
}

function fitOne(value, pattern) {
  if (typeof pattern === 'function') return outcome(function () { return pattern(value); });
  if (pattern === ANY_INT) return typeof value === 'number' && value === Math.floor(value) ? pattern : value;
  if (pattern === ANY_TEXT) return typeof value === 'string' ? pattern : value;
  if (pattern === ANY_BOOL) return typeof value === 'boolean' ? pattern : value;
  if (pattern === ANY_WIN) return isWin(value) ? pattern : typeof value;
  if (typeof pattern === 'string' && pattern.indexOf('win:') === 0) {
    return isWin(value) ? 'win:' + winName(value) : typeof value;
  }
  return value;
}

// The arguments as the pattern sees them: each one fitted to its placeholder, every argument
// kept (an extra one shows as itself, a missing one as null).
function fitted(args, patterns) {
  var out = [];
  for (var i = 0; i < Math.max(args.length, patterns.length); i++) {
    out.push(i < args.length ? fitOne(args[i], patterns[i]) : null);
  }
  return out;
}

// What fitted() gives for arguments that fit the pattern.
function expectedOf(patterns) {
  return patterns.map(function (pattern) { return typeof pattern === 'function' ? true : pattern; });
}

// Adds listeners to a window object and keeps their calls in order.
function Recorder() {
  this.calls = [];
}

// Listens to `event` of `win`; `answer(args)` gives the listener's result (none without it).
// The result of addListener.
Recorder.prototype.listen = function (win, event, answer) {
  var calls = this.calls;
  return outcome(function () {
    return win.addListener(event, function () {
      var args = Array.prototype.slice.call(arguments);
      calls.push({event: event, args: args});
      return answer ? answer(args) : undefined;
    });
  });
};

Recorder.prototype.listenAll = function (report, win, events) {
  var recorder = this;
  events.forEach(function (event) {
    report.check('addListener("' + event + '")', recorder.listen(win, event), true);
  });
};

Recorder.prototype.find = function (event, match) {
  for (var i = 0; i < this.calls.length; i++) {
    var call = this.calls[i];
    if (call.event === event && outcome(function () { return match(call.args); }) === true) return i;
  }
  return -1;
};

// Waits up to thirty seconds for a call of `event` whose arguments satisfy `match`, checks its
// arguments against `patterns` and goes on with next(index of the call, -1 when none came).
Recorder.prototype.expect = function (report, label, event, match, patterns, next) {
  var recorder = this;
  var deadline = Date.now() + 30000;
  (function poll() {
    var index = recorder.find(event, match);
    if (index < 0 && Date.now() < deadline) {
      setTimeout(poll, 50);
      return;
    }
    if (index < 0) {
      // What came instead: the calls of that event and the last calls of any, for the log.
      report.check(label + ': ' + event + ' came', {
        same: recorder.calls.filter(function (call) { return call.event === event; })
          .map(function (call) { return fitted(call.args, patterns); }),
        last: recorder.calls.slice(-5).map(function (call) {
          return [call.event].concat(call.args.slice(1, 5).map(function (value) {
            return value !== null && typeof value === 'object' ? '{object}' : value;
          }));
        })
      }, 'a call');
    } else {
      report.check(label + ': ' + event + ' arguments', fitted(recorder.calls[index].args, patterns),
                   expectedOf(patterns));
    }
    next(index);
  })();
};

Recorder.prototype.count = function (event) {
  return this.calls.filter(function (call) { return call.event === event; }).length;
};

// Waits up to `waitMs` (fifteen seconds when not given) for test(answer) to answer true, asking
// again every 100 ms, then goes on with next(whether it did).
function awaitTrue(test, next, waitMs) {
  var deadline = Date.now() + (waitMs || 15000);
  (function poll() {
    test(function (done) {
      if (done || Date.now() > deadline) next(done);
      else setTimeout(poll, 100);
    });
  })();
}

// A test for awaitTrue: the report server at `server` (tests/e2e/processapp/report_server.py)
// has the report `line`.
function serverSaw(server, line) {
  return function (answer) {
    fetch(server + '/reports', {cache: 'no-store'})
      .then(function (response) { return response.text(); })
      .then(function (text) { answer(text.split('\n').indexOf(line) >= 0); },
            function () { answer(false); });
  };
}

// The addresses and folders the test wrote into servers.js (SERVERS), or the page reports
// that it has none.
function withServers(report, run) {
  if (typeof SERVERS !== 'object' || !SERVERS.http) report.missing('servers.js');
  else run(SERVERS);
}

// The events a page that watches its own object listens to from its head, before anything of
// it has loaded, so that its own load end and icon arrive too; it also links the icon of the
// test's server (SERVERS of servers.js). `object` is null in a page without it.
var OWN_EVENTS = ['OnLoadEnd', 'OnLoadError', 'OnBeforeBrowse', 'OnResourceLoadComplete',
                  'OnTitleChange', 'OnAddressChange', 'OnStatusMessage', 'OnFaviconUrlChange'];

function listenFromHead(report, recorder, object) {
  if (object) recorder.listenAll(report, object, OWN_EVENTS);
  if (typeof SERVERS === 'object') {
    document.write('<link rel="icon" type="image/png" href="' + SERVERS.http + '/icon.png">');
  }
}

function urlIs(position, url) {
  return function (args) { return args[position] === url; };
}

// The steps [label, action, event, which call, its argument pattern] of a page that listens to
// its own object (pattern `self`) from its head: its own load and icon (the page links
// servers.http + "/icon.png"), the pointer on its link #hover (the page prints `marker` for the
// test, which moves the pointer there), the title `title`, a new address, a frame's resource
// and two scripts of 5000 bytes, one sent in chunks.
function ownEventSteps(self, servers, marker, title) {
  var hoverUrl = servers.http + '/hover-target';
  var frameUrl = servers.http + '/page.html?frame';
  var here = location.href;
  document.getElementById('hover').href = hoverUrl;
  return [
    ['the page\'s own load', null, 'OnLoadEnd', urlIs(2, here), [self, true, here, ANY_INT, ANY_INT]],
    // The engine may first name the icon its database kept for this page from an earlier run,
    // whose server had another port.
    ['the page\'s icon', null, 'OnFaviconUrlChange',
     function (args) { return args[1].indexOf(servers.http + '/icon.png') >= 0; },
     [self, JSON.stringify([servers.http + '/icon.png'])]],
    ['the pointer on a link', function () { console.log(marker); },
     'OnStatusMessage', urlIs(1, hoverUrl), [self, hoverUrl]],
    ['a new title', function () { document.title = title; },
     'OnTitleChange', urlIs(1, title), [self, title]],
    ['a new address in the page', function () { location.hash = 'moved'; },
     'OnAddressChange', urlIs(1, here + '#moved'), [self, here + '#moved']],
    // A frame's requests arrive as resource loads of its page.
    ['a frame\'s resource', function () {
      var element = document.createElement('iframe');
      element.src = frameUrl;
      document.body.appendChild(element);
    }, 'OnResourceLoadComplete', urlIs(1, frameUrl), [self, frameUrl, ANY_INT, 200, ANY_INT]],
    // The length is what arrived: a script of 5000 bytes sent in chunks announces none.
    scriptStep('a script sent in chunks', servers.http + '/script.js?chunked'),
    scriptStep('a script with its length', servers.http + '/script.js?sized')
  ];
  function scriptStep(label, url) {
    return [label, function () {
      var element = document.createElement('script');
      element.src = url;
      document.body.appendChild(element);
    }, 'OnResourceLoadComplete', urlIs(1, url), [self, url, ANY_INT, 200, 5000]];
  }
}

// Runs the steps of ownEventSteps' form in order, each waiting for the call its action causes,
// then done().
function runEventSteps(report, recorder, steps, done) {
  runSteps(steps.map(function (step) {
    return function (next) {
      if (step[1]) step[1]();
      recorder.expect(report, step[0], step[2], step[3], step[4], function () { next(); });
    };
  }), done);
}

// Waits up to a minute (a window or a page may be made and load meanwhile) for the
// shared store to hold a text under `key`, checks that text and goes on with next().
function checkStored(report, label, key, expected, next) {
  var deadline = Date.now() + 60000;
  (function poll() {
    var value = outcome(function () { return dapp.getStr(key); });
    if (value === '' && Date.now() < deadline) {
      setTimeout(poll, 100);
      return;
    }
    report.check(label, value, expected);
    next();
  })();
}

// The application page of a sample whose checks run in one window: opens that window (`name`,
// `options`) and closes its report "app"; the window's pages report for themselves.
function openTheWindow(name, options) {
  var report = new Report('app');
  if (typeof dapp !== 'object') {
    report.missing('dapp');
    return;
  }
  var created = outcome(function () { return dapp.createWin(name, options); });
  report.check('createWin("' + name + '")', outcome(function () { return created.name; }), name);
  report.finish();
}

// The certificate of an "OnCertificateError" call as a pattern: the test's HTTPS server
// presents its self-signed certificate, whose DER form the test wrote (Base64) as
// servers.certDer; the PEM form (Base64 of the PEM text) holds the same DER in its body.
function certificateOf(servers) {
  function holds(part) {
    return function (text) { return typeof text === 'string' && text.indexOf(part) >= 0; };
  }
  return function (object) {
    var seen = {};
    ['Subject', 'Issuer', 'Serial', 'ValidStart', 'ValidExpiry', 'DEREncoded', 'PEMEncoded']
      .forEach(function (member) { seen[member] = typeof object[member]; });
    seen.subjectName = holds('duvo3-e2e-cert')(object.Subject);
    seen.issuerName = holds('duvo3-e2e-cert')(object.Issuer);
    seen.der = object.DEREncoded === servers.certDer;
    seen.pem = outcome(function () {
      var pem = atob(object.PEMEncoded);
      return pem.indexOf('-----BEGIN CERTIFICATE-----') === 0 &&
             pem.replace(/-----[A-Z ]+-----|\s/g, '') === servers.certDer;
    });
    var want = {Subject: 'string', Issuer: 'string', Serial: 'string', ValidStart: 'string',
                ValidExpiry: 'string', DEREncoded: 'string', PEMEncoded: 'string',
                subjectName: true, issuerName: true, der: true, pem: true};
    return JSON.stringify(seen) === JSON.stringify(want) ? true : seen;
  };
}

// Loads the HTTPS addresses of `cases` ([label, url, answer, loads, target]) in turn, each in
// its target (a window or page object of that name, from targetOf(name)), and checks the
// certificate errors they raise. A case without an answer (null) comes before its target has a
// listener: its load must fail. The first case of a target with one adds the certificate
// listener, which answers each address with its case's answer(args) (which may throw); `loads`
// says whether that answer lets the page load. A refused load ends (the engine reports its end
// once the request is held) before the next starts, as an application that follows its loads
// would do; an allowed one must load. An allow holds for its host, so allowed cases come last,
// one per host.
function checkCertificates(report, recorder, targetOf, servers, cases, done) {
  var answers = {};
  var watched = {};
  cases.forEach(function (row) { if (row[2]) answers[row[1]] = row[2]; });
  function target(name, listening) {
    var object = targetOf(name);
    if (!watched[name]) {
      watched[name] = true;
      recorder.listenAll(report, object, ['OnLoadError', 'OnLoadEnd']);
    }
    if (listening && watched[name] !== 'listening') {
      watched[name] = 'listening';
      report.check('addListener("OnCertificateError") of ' + name, recorder.listen(object, 'OnCertificateError', function (args) {
        return answers[args[2]] ? answers[args[2]](args) : undefined;
      }), true);
    }
    return object;
  }
  function load(object, url) {
    report.check('url := ' + url, outcome(function () { object.url = url; return true; }), true);
  }
  function afterLoadEnd(endsBefore, label, next) {
    var deadline = Date.now() + 30000;
    (function poll() {
      if (recorder.count('OnLoadEnd') > endsBefore) return next();
      if (Date.now() > deadline) {
        report.check(label + ': the load ended', recorder.count('OnLoadEnd'), endsBefore + 1);
        return next();
      }
      setTimeout(poll, 20);
    })();
  }
  runSteps(cases.map(function (row) {
    var label = row[0];
    var url = row[1];
    var W = 'win:' + row[4];
    return function (next) {
      var object = target(row[4], row[2] !== null);
      if (!row[2]) {
        load(object, url);
        recorder.expect(report, label, 'OnLoadError', urlIs(4, url),
                        [W, ANY_INT, true, ANY_INT, url, ANY_TEXT], function () { next(); });
        return;
      }
      var endsBefore = recorder.count('OnLoadEnd');
      load(object, url);
      recorder.expect(report, label, 'OnCertificateError', urlIs(2, url),
                      [W, ANY_INT, url, ANY_INT, certificateOf(servers)], function () {
        if (!row[3]) return afterLoadEnd(endsBefore, label, next);
        recorder.expect(report, label + ': the page loads', 'OnLoadEnd',
                        function (args) { return args[2] === url && args[4] === 200; },
                        [W, true, url, ANY_INT, 200], next);
      });
    };
  }), function () {
    cases.forEach(function (row) {
      // Every load fails with its certificate's error or loads, never aborted (-3).
      report.check(row[0] + ': no aborted load', recorder.find('OnLoadError', function (args) {
        return args[4] === row[1] && args[3] === -3;
      }), -1);
      // (Without a listener the engine's own error page ends a load of the address with the
      // status 0: a page that loaded has its server's status.)
      if (row[3]) return;
      report.check(row[0] + ': the page never loaded', recorder.find('OnLoadEnd', function (args) {
        return args[2] === row[1] && args[4] === 200;
      }), -1);
    });
    done();
  });
}

// Waits for the "OnGetDownload" call of the download of `url` (its arguments checked against
// `patterns`); the download is then the listener's: it never goes on, so no update follows
// within the time an unheld one takes to finish. Goes on with done().
function expectHeldDownload(report, recorder, label, url, patterns, done) {
  recorder.expect(report, label, 'OnGetDownload', urlIs(1, url), patterns, function () {
    setTimeout(function () {
      report.check('no OnDownloadUpdated for a held download', recorder.count('OnDownloadUpdated'), 0);
      done();
    }, 2000);
  });
}

// Waits for the "OnBeforeClose" and then the "OnClose" call of a window that closes, each with a
// window object alone (the window is gone, so its name no longer reads), checks that each came
// once and in that order, and goes on with done().
function expectClosing(report, recorder, label, done) {
  var any = function () { return true; };
  recorder.expect(report, label, 'OnBeforeClose', any, [ANY_WIN], function (before) {
    recorder.expect(report, label, 'OnClose', any, [ANY_WIN], function (after) {
      report.check(label + ': OnBeforeClose, then OnClose, once each',
                   [before >= 0 && after > before, recorder.count('OnBeforeClose'), recorder.count('OnClose')],
                   [true, 1, 1]);
      done();
    });
  });
}
