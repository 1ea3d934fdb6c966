// duvo's functions on other programs' windows, screen images and the clipboard's image,
// checked by the page itself. PLACES (places.js, written by the test script) names the fixture
// windows the script started, the red window's rectangle on the screen, the screen's size and
// a scratch folder. The test script reads the windows and files afterwards.
(function () {
  'use strict';
  var report = new Report('otherwin');
  if (typeof duvo !== 'object' || typeof duvo.findWindow !== 'function') {
    report.missing('duvo.findWindow');
    return;
  }

  // Little-endian numbers and texts of a file's bytes.
  function word(bytes, at) { return bytes[at] | (bytes[at + 1] << 8); }
  function dword(bytes, at) { return (word(bytes, at) | (word(bytes, at + 2) << 16)) >>> 0; }
  function bigDword(bytes, at) { return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0; }
  function text(bytes, at, count) { return String.fromCharCode.apply(null, bytes.slice(at, at + count)); }

  // A BMP's size and whether every pixel has the colour; null when it is no 24-bit BMP.
  function bmpFacts(bytes, red, green, blue) {
    if (bytes.length < 54 || text(bytes, 0, 2) !== 'BM') return null;
    var width = dword(bytes, 18), height = Math.abs(dword(bytes, 22) | 0), bits = word(bytes, 28);
    var start = dword(bytes, 10), stride = Math.ceil(width * bits / 32) * 4, same = bits === 24;
    for (var y = 0; same && y < height; y++) {
      for (var x = 0; x < width; x++) {
        var p = start + y * stride + 3 * x;
        if (bytes[p] !== blue || bytes[p + 1] !== green || bytes[p + 2] !== red) { same = false; break; }
      }
    }
    return width + 'x' + height + (same ? ' all' : ' not all');
  }

  // A PNG's size from its header; '' when it is no PNG.
  function pngSize(bytes) {
    if (bytes.length < 24 || text(bytes, 1, 3) !== 'PNG' || text(bytes, 12, 4) !== 'IHDR') return '';
    return bigDword(bytes, 16) + 'x' + bigDword(bytes, 20);
  }

  function screenImages(report, places) {
    var r = places.red, dir = places.dir;
    report.check('the red window saved as a BMP', duvo.screenToJPG(r[0], r[1], r[2], r[3], dir + '/red.bmp'), true);
    report.check('the BMP holds the red window',
                 bmpFacts(duvo.readFileBinary(dir + '/red.bmp'), 255, 0, 0), (r[2] - r[0]) + 'x' + (r[3] - r[1]) + ' all');
    report.check('the red window saved as a PNG', duvo.screenToJPG(r[0], r[1], r[2], r[3], dir + '/red.png'), true);
    report.check('the PNG has the region\'s size', pngSize(duvo.readFileBinary(dir + '/red.png')),
                 (r[2] - r[0]) + 'x' + (r[3] - r[1]));
    report.check('a region above and left of the screen is cut at its corner',
                 duvo.screenToJPG(-50, -50, 100, 100, dir + '/corner.png') &&
                 pngSize(duvo.readFileBinary(dir + '/corner.png')), '100x100');
    var w = places.screen[0], h = places.screen[1];
    report.check('a region past the right and bottom edges is cut there',
                 duvo.screenToJPG(w - 30, h - 20, w + 40, h + 40, dir + '/edge.png') &&
                 pngSize(duvo.readFileBinary(dir + '/edge.png')), '30x20');
    report.check('an empty region answers false', duvo.screenToJPG(10, 10, 10, 50, dir + '/empty.png'), false);
    report.check('... and writes nothing', duvo.readFileBinary(dir + '/empty.png').length, 0);
    report.check('an extension no encoder claims answers false',
                 duvo.screenToJPG(r[0], r[1], r[2], r[3], dir + '/red.xyz'), false);
    report.check('... and writes nothing', duvo.readFileBinary(dir + '/red.xyz').length, 0);
  }

  function clipboardImage(report, places) {
    var target = places.dir + '/deeper/clip.bmp';
    report.check('the clipboard\'s image is saved', duvo.saveClipBoardBmp(target), true);
    report.check('... as a BMP of its size and colour', bmpFacts(duvo.readFileBinary(target), 0, 0, 255), '7x5 all');
    report.check('a path whose folders cannot be made is refused',
                 outcome(function () { return duvo.saveClipBoardBmp(places.dir + '/red.bmp/inside/clip.bmp'); }),
                 threw('illegal fileName.'));
  }

  function finding(report, places) {
    var h = places.fixture, child = places.child;
    report.check('found by class', duvo.findWindow('OtherWinFixture'), h);
    report.check('found by class with a null title', duvo.findWindow('OtherWinFixture', null), h);
    report.check('found by title alone', duvo.findWindow(null, 'Other program'), h);
    report.check('found by class and title', duvo.findWindow('OtherWinFixture', 'Other program'), h);
    report.check('a title that does not belong to the class finds nothing',
                 duvo.findWindow('OtherWinFixture', 'Red program'), 0);
    report.check('null and null are refused', outcome(function () { return duvo.findWindow(null, null); }), threw(INVALID));
    report.check('three arguments are refused', outcome(function () { return duvo.findWindow('a', 'b', 'c'); }),
                 threw(MORE + '2.'));
    report.check('findWindowEx with parent 0 searches the top-level windows',
                 duvo.findWindowEx(0, 0, 'OtherWinRed', null), places.red_window);
    report.check('findWindowEx finds a child below its parent', duvo.findWindowEx(h, 0, null, 'inner'), child);
    report.check('findWindowEx after the last child finds nothing', duvo.findWindowEx(h, child, null, 'inner'), 0);
    report.check('findWindowEx with null and null is refused',
                 outcome(function () { return duvo.findWindowEx(h, 0, null, null); }), threw(INVALID));
  }

  function titles(report, places) {
    var h = places.fixture;
    report.check('the title is read', duvo.getWindowText(h), 'Other program');
    var long = new Array(301).join('t');
    report.check('a 300-character title is set', duvo.setWindowText(h, long), true);
    report.check('... and read back as its first 255 characters', duvo.getWindowText(h), long.substring(0, 255));
    report.check('a title with letters beyond ASCII is set', duvo.setWindowText(h, 'Renamed \u00fc\u20ac'), true);
    report.check('... and read back', duvo.getWindowText(h), 'Renamed \u00fc\u20ac');
    report.check('a handle that names no window reads ""', duvo.getWindowText(536870000), '');
    report.check('... and cannot be renamed', duvo.setWindowText(536870000, 'x'), false);
  }

  function states(report, places) {
    var h = places.fixture;
    report.check('a click is sent', duvo.clickButton(h), true);
    report.check('a click on no window fails', duvo.clickButton(536870000), false);
    report.check('hiding a shown window answers true', duvo.showWindow(h, 0), true);
    report.check('... and it is no longer visible to enumWindows', countWindows('OtherWinFixture'), 0);
    report.check('hiding it again answers false', duvo.showWindow(h, 0), false);
    report.check('a hidden window is still found', duvo.findWindow('OtherWinFixture'), h);
    report.check('showing a hidden window answers false', duvo.showWindow(h, 5), false);
    report.check('... and it is visible again', countWindows('OtherWinFixture'), 1);
    report.check('showing it again answers true', duvo.showWindow(h, 5), true);
    report.check('closeWindow minimises', duvo.closeWindow(h), true);
    report.check('... and the window stays', duvo.findWindow('OtherWinFixture'), h);
    report.check('a minimised window counts as visible', duvo.showWindow(h, 9), true);
    report.check('bringWindowToTop', duvo.bringWindowToTop(h), true);
    report.check('bringWindowToTop of no window', duvo.bringWindowToTop(536870000), false);
    report.check('bringWindowToTop with two arguments',
                 outcome(function () { return duvo.bringWindowToTop(h, 1); }), threw(MUST + '1.'));
    report.check('bringWindowToTop of a text', outcome(function () { return duvo.bringWindowToTop('1'); }), threw(INVALID));
    report.check('moveWindow', duvo.moveWindow(h, 100, 120, 400, 300), true);
    report.check('moveWindow of no window', duvo.moveWindow(536870000, 1, 2, 3, 4), false);
  }

  function countWindows(classMask) {
    var count = 0;
    duvo.enumWindows(classMask, '*', function () { count++; return true; });
    return count;
  }

  function enumeration(report, places) {
    var seen = [];
    report.check('enumWindows answers true',
                 duvo.enumWindows('OtherWin*', '*', function (h, title, cls) { seen.push([h, title, cls]); return true; }),
                 true);
    seen.sort(function (a, b) { return a[2] < b[2] ? -1 : 1; });
    report.check('every matching window is called back with handle, title and class', JSON.stringify(seen),
                 JSON.stringify([[places.fixture, 'Renamed \u00fc\u20ac', 'OtherWinFixture'],
                                 [places.red_window, 'Red program', 'OtherWinRed']]));
    var stops = [['false', function () { return false; }], ['nothing', function () {}],
                 ['a non-boolean', function () { return 1; }], ['a throw', function () { throw new Error('stop'); }]];
    stops.forEach(function (stop) {
      var calls = 0;
      var answer = duvo.enumWindows('*', '*', function () { calls++; return stop[1](); });
      report.check('a callback returning ' + stop[0] + ' is called once', calls, 1);
      report.check('... and enumWindows still answers true', answer, true);
    });
    report.check('the title mask must match the whole title', countWindows('OtherWin*') -
                 (function () { var n = 0; duvo.enumWindows('OtherWin*', 'Red', function () { n++; return true; }); return n; })(), 2);
    report.check('"?" takes one character', (function () {
      var n = 0;
      duvo.enumWindows('OtherWin???', 'Red pro?ram', function () { n++; return true; });
      return n;
    })(), 1);
    report.check('a class mask that matches nothing calls nothing', countWindows('NoSuchClass*'), 0);
  }

  [screenImages, clipboardImage, finding, titles, states, enumeration].forEach(function (part) {
    var ended = outcome(function () { part(report, PLACES); return 'ended'; });
    if (ended !== 'ended') report.check(part.name + ' ran to its end', ended, 'ended');
  });
  report.finish();
})();
