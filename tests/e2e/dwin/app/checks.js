// What every page of the window checks shares: the report its page prints to the console (the
// application log keeps it), polling for an effect with a deadline, and steps run in order.
// A page's closing line reads "DWIN-DONE <page> passed=N failed=M"; the page also files
// "done-<page>" in the shared store so that pages waiting for it can go on.

var MUST = 'The number of parameters must be ';
var MORE = 'The number of parameters can not be more than ';
var INVALID = 'The parameters is invalid.';
var GONE = 'this win is not exists.';
var NO_WIN = 'failed to get win.';

function Report(page) {
  this.page = page;
  this.passed = 0;
  this.failed = 0;
}

// Values are compared as JSON texts, so arrays and records compare by content.
Report.prototype.check = function (label, actual, expected) {
  if (JSON.stringify(actual) === JSON.stringify(expected)) {
    this.passed++;
    console.log('ok ' + this.page + ': ' + label);
  } else {
    this.failed++;
    console.log('FAIL ' + this.page + ': ' + label + ': got ' + JSON.stringify(actual) +
                ', expected ' + JSON.stringify(expected));
  }
};

// Polls `read` every 50 ms until its value equals `expected` or `waitMs` (thirty seconds when
// not given) have passed, then checks the last value and goes on with `next`.
Report.prototype.eventually = function (label, read, expected, next, waitMs) {
  var report = this;
  var deadline = Date.now() + (waitMs || 30000);
  (function poll() {
    var value = outcome(read);
    if (JSON.stringify(value) !== JSON.stringify(expected) && Date.now() < deadline) {
      setTimeout(poll, 50);
      return;
    }
    report.check(label, value, expected);
    next();
  })();
};

Report.prototype.finish = function () {
  console.log('DWIN-DONE ' + this.page + ' passed=' + this.passed + ' failed=' + this.failed);
  if (typeof dapp === 'object') dapp.putStr('done-' + this.page, '1');
};

// A page without the objects it checks says so in its closing line.
Report.prototype.missing = function (what) {
  console.log('DWIN-DONE ' + this.page + ' missing: the page has no ' + what);
};

// What a call gives: its value, or {threw: text} when it throws.
function outcome(run) {
  try {
    return run();
  } catch (e) {
    return {threw: String(e && e.message !== undefined ? e.message : e)};
  }
}

function threw(text) { return {threw: text}; }

// Runs step(next) for each step in turn, then done().
function runSteps(steps, done) {
  var i = 0;
  (function next() {
    if (i < steps.length) steps[i++](next);
    else done();
  })();
}

// Polls `test` every 50 ms until it gives true or `seconds` have passed, then calls next.
function until(test, seconds, next) {
  var deadline = Date.now() + seconds * 1000;
  (function poll() {
    if (outcome(test) !== true && Date.now() < deadline) return setTimeout(poll, 50);
    next();
  })();
}

// Runs a page's steps in turn, each as step(next). A step that throws, or an error nobody caught
// while it waits, is a failed check and the next step begins; the report closes, with a check
// that every step ended, once all have run or after `limitMs` when a step never ends.
function runPageSteps(report, steps, limitMs) {
  var ran = [];
  var advance = null;
  var closed = false;
  function close() {
    if (closed) return;
    closed = true;
    report.check('every step ended', ran, steps.map(function (step) { return step.name; }));
    report.finish();
  }
  window.addEventListener('error', function (event) {
    report.check('an error nobody caught', event.message, null);
    if (advance) advance();
  });
  setTimeout(close, limitMs);
  runSteps(steps.map(function (step) {
    return function (next) {
      var left = false;
      advance = function () {
        if (left) return;
        left = true;
        next();
      };
      try {
        step(function () {
          if (!left) ran.push(step.name);
          advance();
        });
      } catch (e) {
        report.check(step.name + ': it ran', String(e), null);
        advance();
      }
    };
  }), close);
}

// Waits (polling the shared store) until each named page has finished or a minute has passed,
// then calls next.
function afterPages(pages, next) {
  var deadline = Date.now() + 60000;
  (function poll() {
    var waiting = pages.filter(function (page) { return dapp.getStr('done-' + page) !== '1'; });
    if (waiting.length > 0 && Date.now() < deadline) setTimeout(poll, 100);
    else next();
  })();
}

// The table rows [label, call, expected] checked at once, in order.
function checkCalls(report, rows) {
  rows.forEach(function (row) { report.check(row[0], outcome(row[1]), row[2]); });
}

// true when `value` is a text holding every text of `parts` and none of `absent`; otherwise the
// value itself (a text cut to 200 characters), so that a failed check shows what came.
function holding(value, parts, absent) {
  if (typeof value !== 'string') return value;
  var fits = parts.every(function (part) { return value.indexOf(part) >= 0; }) &&
             (absent || []).every(function (part) { return value.indexOf(part) < 0; });
  return fits ? true : value.substring(0, 200);
}
