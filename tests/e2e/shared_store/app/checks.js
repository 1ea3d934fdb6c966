// The checks both pages make; each line goes to the console, which a developer-mode
// application writes to its application log. The closing line reads
// "STORE-CHECKS passed=N failed=M".
var StoreChecks = (function () {
  'use strict';
  var lines = [];
  var failed = 0;
  function check(label, actual, expected) {
    if (actual === expected) {
      lines.push('ok ' + label);
    } else {
      failed++;
      lines.push('FAIL ' + label + ': got ' + JSON.stringify(actual) + ', expected ' +
                 JSON.stringify(expected));
    }
  }
  // A value read from dapp, or the text of what reading it threw.
  function read(get) {
    try {
      return get();
    } catch (e) {
      return 'thrown: ' + (e && e.message !== undefined ? e.message : e);
    }
  }
  // What the store holds whatever was refused: the sentinel stored first and the
  // application record, both sorted after the refused values.
  function readBack(where) {
    check(where + ': sentinel read back', read(function () { return dapp.getStr('zzz'); }), 'sentinel');
    check(where + ': dapp.name', read(function () { return dapp.name; }), 'storecheck');
    check(where + ': nothing stored under the refused names', read(function () {
      return dapp.getObj('deep') === null && dapp.getObj('getter') === null;
    }), true);
  }
  function finish(earlier) {
    var all = (earlier || []).concat(lines);
    var failures = all.filter(function (line) { return line.indexOf('FAIL') === 0; }).length;
    all.concat(['STORE-CHECKS passed=' + (all.length - failures) + ' failed=' + failures])
        .forEach(function (line) { console.log(line); });
  }
  return {check: check, read: read, readBack: readBack, lines: lines, finish: finish};
})();
