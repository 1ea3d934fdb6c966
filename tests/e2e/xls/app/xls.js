// Workbooks of the page in the application's own folder (PLACES.dir), checked by the page
// itself: the argument rules and the texts before a workbook is open, a block written and read
// back before and after saving, a workbook dropped while open, exports that save and one that
// fails, and one workbook left open for the application's end. The test script reads the
// exported file with another spreadsheet reader and counts the offices left running.
(function () {
  'use strict';
  var report = new Report('xls');
  if (typeof dapp !== 'object' || typeof dapp.createXls !== 'function' ||
      typeof duvo !== 'object' || typeof duvo.exportToXls !== 'function') {
    report.missing('dapp.createXls or duvo.exportToXls');
    return;
  }
  var DIR = PLACES.dir;
  var NULL_DISPATCH = 'NULL IDispatch passed to AutoWrap()';
  var GONE_XLS = 'failed to get xls.';
  var RANGE_REFUSED = 'IDispatch::Invoke("Range"=000000c5) failed w/err 0x800a03ec';

  var book = dapp.createXls('book');
  report.check('createXls gives the object, getXls the same one, getAllXls its name',
               [typeof book, book === dapp.getXls('book'), dapp.getAllXls()], ['object', true, '["book"]']);
  report.check('its seven methods', Object.keys(book).join(),
               'openFile,closeFile,writeData,readData,readLine,getRowCount,selectSheetByIndex');
  report.check('a property it does not have answers nothing', book.path, undefined);
  checkCalls(report, [
    ['getRowCount before openFile', function () { return book.getRowCount(); }, threw(NULL_DISPATCH)],
    ['readData before openFile', function () { return book.readData('A1'); }, threw(NULL_DISPATCH)],
    ['closeFile before openFile', function () { return book.closeFile(); }, false],
    ['readLine(0) before openFile', function () { return book.readLine(0); },
     threw('index of row must start with 1')],
    ['writeData with one argument', function () { return book.writeData('A1'); }, threw(MUST + '2.')],
    ['writeData with three', function () { return book.writeData('A1', [], 1); }, threw(MUST + '2.')],
    ['writeData with a number and an array', function () { return book.writeData(1, []); }, threw(INVALID)],
    ['readLine with a text', function () { return book.readLine('1'); }, threw(INVALID)],
    ['openFile without a path', function () { return book.openFile(); }, threw(MUST + '1.')],
  ]);

  // A name without a folder is the application folder's; it does not exist yet.
  report.check('openFile of a new workbook', outcome(function () { return book.openFile('book.xls'); }), true);
  // A script's null inside an array is left out of its JSON form; the short first row ends
  // with an empty cell, as the empty text does.
  var rows = [[1, 'two', true, null], [false, '', 3.5, 'four']];
  var LONG_CELL = new Array(40001).join('A');
  var block = [[1, 'two', true, ''], [false, '', 3.5, 'four']];
  checkCalls(report, [
    ['writeData at B2', function () { return book.writeData('B2', rows); }, true],
    ['readData from B2', function () { return book.readData('B2'); }, block],
    ['readData from C3', function () { return book.readData('C3'); }, [['', 3.5, 'four']]],
    ['getRowCount', function () { return book.getRowCount(); }, 2],
    ['readLine of a row past the used range', function () { return book.readLine(3); }, threw('out of range')],
    ['writeData at 3C', function () { return book.writeData('3C', rows); }, threw('invalid position')],
    // A cell text of any length is refused as any other that is not an address.
    ['readData of a 40,000-letter cell', function () { return book.readData(LONG_CELL); }, threw('invalid position')],
    ['writeData at a 40,000-letter cell', function () { return book.writeData(LONG_CELL, rows); },
     threw('invalid position')],
    ['closeFile saves it', function () { return book.closeFile(); }, true],
    ['a second closeFile', function () { return book.closeFile(); }, false],
  ]);
  // An absolute path stays as it is; the file exists now and comes back with its kinds.
  checkCalls(report, [
    ['openFile of the saved workbook by its full path', function () { return book.openFile(DIR + '/book.xls'); },
     true],
    ['readData after reopening', function () { return book.readData('B2'); }, block],
    ['selectSheetByIndex(1)', function () { return book.selectSheetByIndex(1); }, true],
  ]);
  report.check('removeXls of the open workbook', dapp.removeXls('book'), true);
  report.check('its object afterwards', outcome(function () { return book.getRowCount(); }), threw(GONE_XLS));
  report.check('removeXls of a name never made', dapp.removeXls('never'), true);

  checkCalls(report, [
    ['exportToXls of JSON text to a new file', function () {
      return duvo.exportToXls('[[1, 2], [3, 4]]', 'export.xls');
    }, true],
    ['exportToXls of a text that is not JSON rows', function () {
      return duvo.exportToXls('not rows', DIR + '/refused.xls');
    }, threw(RANGE_REFUSED)],
    ['exportToXls with one argument', function () { return duvo.exportToXls('[]'); }, threw(MUST + '2.')],
    ['exportToXls of a number', function () { return duvo.exportToXls(1, 'x.xls'); }, threw(INVALID)],
  ]);

  // Left open for the application's end.
  var kept = dapp.createXls('kept');
  report.check('a workbook left open', outcome(function () { return kept.openFile(DIR + '/kept.xls'); }), true);
  report.finish();
})();
