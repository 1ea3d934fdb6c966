// What the popup pages share: opening target.html popups and checking where they went, by
// what each target filed in the shared store (target.html).

function targetUrl(tag) {
  return new URL('target.html?' + tag, location.href).href;
}

// A window object of this process (a popup the engine made related to its opener), not null.
function isWindow(value) {
  return outcome(function () { return value !== null && typeof value === 'object' && value.window === value; });
}

// The popup `tag`, loaded in a window of the engine's own: no window or page of the application
// holds it, it loaded once, and it knows its opener (`opener`: "yes" or "no") and has the
// inner size `size` ("WxH"; not checked when null).
function checkOwnWindow(report, tag, opener, size, next) {
  checkStored(report, tag + ' loads in a window of its own', 'loaded-' + tag, 'none', function () {
    checkCalls(report, [
      [tag + ' knows its opener', function () { return dapp.getStr('opener-' + tag); }, opener],
      [tag + ' loaded once', function () { return dapp.getStr('count-' + tag); }, '1']
    ]);
    if (size) report.check(tag + ' has the inner size its features asked for', dapp.getStr('size-' + tag), size);
    next();
  });
}

// Opens the popup `tag` (with `features`) while `self` (pattern "win:NAME") listens to
// OnBeforePopup through `recorder`: window.open gives null, and the listener gets the target
// URL and whether the popup asked for no position and no size.
function openWithListener(report, recorder, self, tag, features, next) {
  var url = targetUrl(tag);
  report.check(tag + ': window.open while the listener decides', window.open(url, '_blank', features), null);
  recorder.expect(report, tag, 'OnBeforePopup', urlIs(2, url),
                  [self, ANY_INT, url, features === '', ANY_INT], function () { next(); });
}

// The listener's answer: false (make the popup) for the tags that hold "cont", true (keep it
// stashed) for the others.
function continueOrKeep(args) {
  return args[2].indexOf('cont') < 0;
}
