// What the window-event pages share beside the window checks' report: a recorder that keeps
// every call of the listeners it added, so that a step waits for the call its action caused,
// and the arguments of a call in a form that compares as JSON with their order and types.

// The placeholders of an argument pattern: a value of that type (an integer, a text, a
// boolean, any window object); "win:NAME" is the window object of that name; a function is a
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

// Waits up to ten seconds for a call of `event` whose arguments satisfy `match`, checks its
// arguments against `patterns` and goes on with next(index of the call, -1 when none came).
Recorder.prototype.expect = function (report, label, event, match, patterns, next) {
  var recorder = this;
  var deadline = Date.now() + 10000;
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

// The addresses and folders the test wrote into servers.js (SERVERS), or the page reports
// that it has none.
function withServers(report, run) {
  if (typeof SERVERS !== 'object' || !SERVERS.http) report.missing('servers.js');
  else run(SERVERS);
}
