// Text files of the page in the folder the test made (DUVO3_E2E_TEXTFILES), checked by the page
// itself: lines ending in CR LF, seekln, writing, appending, a missing file, a folder, a path
// relative to the application folder, a full disk and the argument rules. The test script
// checks the bytes of the files written.
(function () {
  'use strict';
  var report = new Report('textfile');
  if (typeof dapp !== 'object' || typeof dapp.createTextFile !== 'function' || typeof duvo !== 'object') {
    report.missing('dapp.createTextFile');
    return;
  }
  var DIR = duvo.getEnvStr('DUVO3_E2E_TEXTFILES');
  var GONE = 'failed to get textfile.';

  var f = dapp.createTextFile('notes');
  report.check('createTextFile gives the object, and getTextFile the same one',
               [typeof f, f === dapp.getTextFile('notes'), dapp.getAllTextFile()], ['object', true, '["notes"]']);
  report.check('the object has its members in order', Object.keys(f).join(),
               'name,eof,assign,reset,rewrite,append,close,readln,write,seekln');
  report.check('a second createTextFile of the name', outcome(function () {
    return dapp.createTextFile('notes');
  }), threw('the textfile already exists.'));
  report.check('nothing is open at first', [f.name, f.eof, f.readln(), f.write('x'), f.seekln(1)],
               ['notes', true, '', false, false]);

  // Reads every line until eof, with eof after each; stops after 10 reads.
  function readAll(raw) {
    var lines = [];
    while (!f.eof && lines.length < 10) lines.push([raw === undefined ? f.readln() : f.readln(raw), f.eof]);
    return lines;
  }

  // ---- Reading ----
  report.check('a CR LF between two lines', [f.assign(DIR + '/crlf.txt'), f.reset(), f.eof, readAll()],
               [true, true, false, [['a', false], ['b', true]]]);
  report.check('a final CR LF gives an empty third line', [f.assign(DIR + '\\final.txt'), f.reset(), readAll(true)],
               [true, true, [['a', false], ['b', false], ['', true]]]);
  f.assign(DIR + '/lines.txt');
  f.reset();
  report.check('seekln skips forward from where reading is',
               [f.readln(), f.seekln(2), f.readln(), f.seekln(0), f.readln(false)], ['1', true, '4', true, '5']);
  report.check('seekln past the end stops there', [f.seekln(5), f.eof, f.readln()], [true, true, '']);
  report.check('close', [f.close(), f.eof, f.readln()], [true, true, '']);

  // ---- Writing ----
  report.check('assign of a file that does not exist yet', f.assign(DIR + '/out.txt'), false);
  report.check('rewrite makes it, write counts what it is given',
               [f.rewrite(), f.eof, f.write('x\n'), f.write('\u00e9|'), f.write('\u00e9\r\n', true), f.write(7),
                f.write('tail', false, 'ignored'), f.readln()],
               [true, false, true, true, true, true, true, '']);
  f.close();
  report.check('append on a missing file creates nothing', [f.assign(DIR + '/missing.txt'), f.append()],
               [false, false]);
  report.check('append writes at the end', [f.assign(DIR + '/out.txt'), f.append(), f.write('+'), f.close()],
               [true, true, true, true]);
  f.reset();
  report.check('what was written reads back', readAll(), [['x', false], ['\u00e9|\u00e9', false], ['tail+', true]]);

  // A folder exists, but reading it ends at once.
  report.check('a folder reads as an ended file', [f.assign(DIR), f.reset(), readAll(), f.eof], [true, true, [], true]);

  // A relative path is taken from the application folder.
  report.check('a relative path', [f.assign('relative.txt'), f.rewrite(), f.write('here'), f.close(),
                                   f.assign('relative.txt')], [false, true, true, true, true]);

  // ---- A full disk (a file system of 64 KB the test mounted, DUVO3_E2E_FULL, holding kept.txt
  // with "old") ----
  var FULL = duvo.getEnvStr('DUVO3_E2E_FULL');
  var big = new Array(500 * 1024 + 1).join('w');
  report.check('a write that does not fit fails, and so does the close after it',
               [f.assign(FULL + '/notes.txt'), f.rewrite(), f.write(big), f.close()], [false, true, false, false]);
  report.check('writeFile that does not fit keeps the old file',
               [duvo.writeFile(FULL + '/kept.txt', big, '1'), duvo.readFile(FULL + '/kept.txt')], [false, 'old']);
  // Emptied, the text file gives the room back.
  report.check('writeFile that fits replaces it', [f.rewrite(), f.close(), duvo.writeFile(FULL + '/kept.txt', 'new', '1'),
               duvo.readFile(FULL + '/kept.txt'), duvo.writeFile(FULL + '/kept.txt', 'old', '1')],
               [true, true, true, 'new', true]);

  // ---- Argument rules ----
  var rules = [
    [function () { return f.assign(); }, threw(MUST + '1.')],
    [function () { return f.assign(1); }, threw(INVALID)],
    [function () { return f.readln(1); }, threw(INVALID)],
    [function () { return f.readln(true, true); }, threw(MORE + '1.')],
    [function () { return f.write(); }, threw(INVALID)],
    [function () { return f.write('a', 'b'); }, threw(MORE + '0.')],
    [function () { return f.seekln('2'); }, threw(INVALID)],
    [function () { return f.seekln(); }, threw(MUST + '1.')],
  ];
  report.check('the argument rules', rules.map(function (rule) { return outcome(rule[0]); }),
               rules.map(function (rule) { return rule[1]; }));

  // ---- removeTextFile ----
  report.check('removeTextFile', [dapp.removeTextFile('notes'), dapp.getTextFile('notes'),
                                  dapp.removeTextFile('notes'), dapp.getAllTextFile()], [true, null, false, '[]']);
  report.check('the removed object fails', [outcome(function () { return f.readln(); }),
               outcome(function () { return f.eof; })], [threw(GONE), threw(GONE)]);
  report.finish();
})();
