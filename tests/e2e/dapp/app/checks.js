// Self-checks of the application object dapp. Plain script without the DOM, so that the same
// checks run in the sample page and in any bare script context that has dapp.
//
// A Report collects one line per check; its closing line reads
// "DAPP-CHECKS passed=N failed=M".
var DappChecks = (function () {
  'use strict';

  function Report() {
    this.lines = [];
    this.passed = 0;
    this.failed = 0;
  }
  Report.prototype.check = function (label, actual, expected) {
    if (actual === expected) {
      this.passed++;
      this.lines.push('ok ' + label);
    } else {
      this.failed++;
      this.lines.push('FAIL ' + label + ': got ' + JSON.stringify(actual) + ', expected ' +
                      JSON.stringify(expected));
    }
  };
  Report.prototype.merge = function (other) {
    this.passed += other.passed;
    this.failed += other.failed;
    this.lines = this.lines.concat(other.lines);
  };
  Report.prototype.closingLine = function () {
    return 'DAPP-CHECKS passed=' + this.passed + ' failed=' + this.failed;
  };

  // The text of what `run` throws; '' when it throws nothing.
  function thrown(run) {
    try {
      run();
      return '';
    } catch (e) {
      return String(e && e.message !== undefined ? e.message : e);
    }
  }

  var MUST = 'The number of parameters must be ';
  var INVALID = 'The parameters is invalid.';

  var PROPERTY_TYPES = [
    ['name', 'string'], ['type', 'number'], ['version', 'string'], ['description', 'string'],
    ['manifest_version', 'number'], ['path', 'string'], ['id', 'string'], ['url', 'string'],
    ['isDevMode', 'boolean'], ['isDetectIeFileDownload', 'boolean'], ['proxy_server', 'string'],
    ['cache_path', 'string'], ['defaultDownloadPath', 'string'], ['showDownloadDlg', 'boolean'],
    ['silentDownload', 'boolean']
  ];

  // expected: the values the application's manifest and start-up give (name, type, version,
  // description, manifest_version, id, url, isDevMode, isDetectIeFileDownload).
  function properties(report, expected) {
    PROPERTY_TYPES.forEach(function (row) {
      report.check('typeof dapp.' + row[0], typeof dapp[row[0]], row[1]);
      if (Object.prototype.hasOwnProperty.call(expected, row[0])) {
        report.check('dapp.' + row[0], dapp[row[0]], expected[row[0]]);
      }
    });
    report.check('path ends in a separator', /[\\/]$/.test(dapp.path), true);

    var name = dapp.name;
    var error = thrown(function () {
      'use strict';
      dapp.name = 'changed';
      dapp.type = 42;
      dapp.isDevMode = !dapp.isDevMode;
    });
    report.check('assignment throws nothing', error, '');
    report.check('assignment to name ignored', dapp.name, name);
    report.check('assignment to type ignored', dapp.type, 0);

    var keys = Object.keys(dapp);
    report.check('dapp lists 77 members', keys.length, 77);
    report.check('properties first, in order', keys.slice(0, 15).join(),
                 PROPERTY_TYPES.map(function (row) { return row[0]; }).join());
    report.check('first method', keys[15], 'createChromeWin');
    report.check('last method', keys[76], 'removeCookie');
  }

  var ARGUMENT_CASES = [
    ['createWin("w")', function () { dapp.createWin('w'); }, MUST + '2.'],
    ['createWin(1, {})', function () { dapp.createWin(1, {}); }, INVALID],
    ['getWin("a", "b")', function () { dapp.getWin('a', 'b'); }, MUST + '1.'],
    ['createChromeWin()', function () { dapp.createChromeWin(); }, MUST + '1.'],
    ['createTray(5)', function () { dapp.createTray(5); }, INVALID],
    ['removeTray()', function () { dapp.removeTray(); }, MUST + '1.'],
    ['createDB("d")', function () { dapp.createDB('d'); }, MUST + '2.'],
    ['createDB("d", 1)', function () { dapp.createDB('d', 1); }, INVALID],
    ['getDB(null)', function () { dapp.getDB(null); }, INVALID],
    ['createReg("a", "b")', function () { dapp.createReg('a', 'b'); }, MUST + '1.'],
    ['createTextFile({})', function () { dapp.createTextFile({}); }, INVALID],
    ['removeXls(1, 2)', function () { dapp.removeXls(1, 2); }, MUST + '1.'],
    ['putObj("k")', function () { dapp.putObj('k'); }, MUST + '2.'],
    ['putStr(1, "v")', function () { dapp.putStr(1, 'v'); }, INVALID],
    ['getStr()', function () { dapp.getStr(); }, MUST + '1.'],
    ['removeObj(true)', function () { dapp.removeObj(true); }, INVALID],
    ['getDownloadTask()', function () { dapp.getDownloadTask(); }, MUST + '1.'],
    ['createDownloadTask(3 arguments)', function () { dapp.createDownloadTask('u', 'f', 'x'); }, INVALID],
    ['createUploadTask(4 arguments)', function () { dapp.createUploadTask(1, 2, 3, 4); }, INVALID],
    ['addListener("OnClose", "f")', function () { dapp.addListener('OnClose', 'f'); }, INVALID],
    ['mouseMove(1)', function () { dapp.mouseMove(1); }, MUST + '2.'],
    ['sendAppMessage(1, 2, 3)', function () { dapp.sendAppMessage(1, 2, 3); }, INVALID]
  ];

  function argumentErrors(report) {
    ARGUMENT_CASES.forEach(function (row) {
      report.check('throws for ' + row[0], thrown(row[1]), row[2]);
    });
    report.check('getAllDB ignores its arguments', typeof dapp.getAllDB(1, 2, 3), 'string');
  }

  // options: {dbPath: a database file the page may create}
  function alreadyExists(report, options) {
    var names = {win: 'dapp-check-win', tray: 'dapp-check-tray', db: 'dapp-check-db',
                 reg: 'dapp-check-reg', text: 'dapp-check-text'};
    report.check('createWin gives an object',
                 typeof dapp.createWin(names.win, {visible: false, width: 200, height: 100}), 'object');
    report.check('second createWin', thrown(function () { dapp.createWin(names.win, {}); }),
                 'the win already exists.');
    report.check('getAllWin lists it', JSON.parse(dapp.getAllWin()).indexOf(names.win) >= 0, true);

    report.check('createTray gives an object', typeof dapp.createTray(names.tray), 'object');
    report.check('second createTray', thrown(function () { dapp.createTray(names.tray); }),
                 'the tray already exists.');

    report.check('createDB gives an object', typeof dapp.createDB(names.db, options.dbPath), 'object');
    report.check('second createDB', thrown(function () { dapp.createDB(names.db, options.dbPath); }),
                 'the db already exists.');
    report.check('createReg gives an object', typeof dapp.createReg(names.reg), 'object');
    report.check('second createReg', thrown(function () { dapp.createReg(names.reg); }),
                 'the reg already exists.');
    report.check('createTextFile gives an object', typeof dapp.createTextFile(names.text), 'object');
    report.check('second createTextFile', thrown(function () { dapp.createTextFile(names.text); }),
                 'the textfile already exists.');

    report.check('removeTray', dapp.removeTray(names.tray), true);
    report.check('removeDB', dapp.removeDB(names.db), true);
    report.check('removeDB again', dapp.removeDB(names.db), false);
    report.check('removeReg', dapp.removeReg(names.reg), true);
    report.check('removeTextFile', dapp.removeTextFile(names.text), true);
    report.check('removeXls of a name never made', dapp.removeXls('dapp-check-never'), true);
    report.check('removeWin', dapp.removeWin(names.win), true);
  }

  function tasks(report) {
    var seen = {};
    var fresh = true;
    var wellFormed = true;
    for (var i = 0; i < 5; i++) {
      var task = dapp.createDownloadTask();
      wellFormed = wellFormed && /^[0-9A-Fa-f]{32}$/.test(task.id);
      fresh = fresh && !seen[task.id];
      seen[task.id] = true;
      report.check('getDownloadTask finds task ' + i, dapp.getDownloadTask(task.id), task);
      dapp.removeDownloadTask(task.id);
    }
    report.check('task ids are 32 hex digits', wellFormed, true);
    report.check('task ids are new each time', fresh, true);
    var upload = dapp.createUploadTask('only a URL');
    report.check('upload task id', /^[0-9A-Fa-f]{32}$/.test(upload.id), true);
    report.check('removeUploadTask', dapp.removeUploadTask(upload.id), true);
  }

  function storedTexts(report) {
    [[2.5, '2.5'], [1 / 3, '0.333333'], [null, ''], [true, 'true'], [7, '7'], ['x', 'x']]
        .forEach(function (row) {
          report.check('putStr(' + String(row[0]) + ')', dapp.putStr('dapp-check-str', row[0]), true);
          report.check('getStr after putStr(' + String(row[0]) + ')', dapp.getStr('dapp-check-str'), row[1]);
        });
    report.check('removeStr', dapp.removeStr('dapp-check-str'), true);
  }

  // The shared values that another context reads with readShared.
  function putShared(report) {
    report.check('putStr shared', dapp.putStr('dapp-shared-text', 'from the first context'), true);
    report.check('putObj shared', dapp.putObj('dapp-shared-obj', {a: 1, list: [1, 2]}), true);
  }

  function readShared(report) {
    report.check('getStr in another context', dapp.getStr('DAPP-SHARED-TEXT'), 'from the first context');
    var shared = dapp.getObj('Dapp-Shared-Obj');
    report.check('getObj in another context', shared && shared.a, 1);
    report.check('getObj list', shared && JSON.stringify(shared.list), '[1,2]');
  }

  function runMain(expected, options) {
    var report = new Report();
    var sections = [
      function () { properties(report, expected); },
      function () { argumentErrors(report); },
      function () { alreadyExists(report, options); },
      function () { tasks(report); },
      function () { storedTexts(report); },
      function () { putShared(report); }
    ];
    sections.forEach(function (section, i) {
      var error = thrown(section);
      if (error) report.check('section ' + i + ' ran through', error, '');
    });
    return report;
  }

  function runOther() {
    var report = new Report();
    var error = thrown(function () { readShared(report); });
    if (error) report.check('shared values section ran through', error, '');
    return report;
  }

  return {Report: Report, runMain: runMain, runOther: runOther};
})();
