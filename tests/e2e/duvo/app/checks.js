// Self-checks of the system object duvo. The argument checks come from one list of the sixty
// functions' rules, in their documented order; the page then reloads and checks binary reads
// once more, and the closing line reads "DUVO-CHECKS passed=N failed=M" for both loads. A line "facts ..." gives the values the test script
// compares with what it knows of the run.

// Sloppy code, as most pages are: an assignment to a member is ignored there (strict code gets
// the engine's TypeError for the read-only functions; property writes are ignored there too).
function assignToDuvo() {
  duvo.workPath = 'changed';
  duvo.scale = -1;
  duvo.getCPUID = null;
  duvo.userInfo.isAdmin = 'changed';
}

var DuvoChecks = (function () {
  'use strict';

  var MUST = 'The number of parameters must be ';
  var MORE = 'The number of parameters can not be more than ';
  var LESS = 'The number of parameters can not be less than ';
  var INVALID = 'The parameters is invalid.';

  // [name, rule, N, a call with an accepted count but wrong types (or null)].
  // Rules: '=' exactly N, '<' at least N, '>' at most N, 'n' a text or nothing, '' none; '>2'
  // is the rule '>' of a function that takes two or more, so only fewer calls fail, with the
  // invalid-parameters text.
  var RULES = [
    ['shellExecute', '<', 3, ['open', 'x', '', 1.5]],
    ['getAllIP', '', 0, null],
    ['getLastInput', '', 0, null],
    ['getMacByIP', '=', 1, [5]],
    ['getEnvStr', 'n', 0, [1]],
    ['getDriveInfo', 'n', 0, [null]],
    ['getMemoryInfo', '', 0, null],
    ['getCPUSpeed', '', 0, null],
    ['winExec', '<', 2, ['cmd', '1']],
    ['isFileInUse', '=', 1, [1]],
    ['dir', '=', 2, ['/', '0']],
    ['mkdir', '=', 1, [true]],
    ['shellFile', '<', 2, ['1', 'from']],
    ['matchMask', '=', 2, ['a', 1]],
    ['bfEncrypt', '>2', 1, ['only the value']],
    ['bfDecrypt', '<', 1, ['only the hex']],
    ['bfEncryptFile', '<', 2, ['a', 'b', 'not a boolean']],
    ['bfDecryptFile', '<', 1, ['a', 2]],
    ['aesEncrypt', '<', 1, ['only the value']],
    ['aesDecrypt', '>2', 1, ['only the hex']],
    ['aesEncryptFile', '=', 2, null],
    ['aesDecryptFile', '=', 2, null],
    ['createGuid', '', 0, null],
    ['md5', '<', 1, ['a', 'not a boolean']],
    ['crc32', '<', 1, ['a', 'not a boolean']],
    ['compress', '<', 3, null],
    ['deCompress', '<', 3, null],
    ['detectCompressFormat', '<', 1, null],
    ['getCompressList', '<', 2, null],
    ['saveClipBoardBmp', '=', 1, [1]],
    ['extractDvo', '<', 1, null],
    ['findWindow', '>', 2, [null, null]],
    ['findWindowEx', '=', 4, [0, 0, null, null]],
    ['getWindowText', '=', 1, ['1']],
    ['setWindowText', '=', 2, [1.5, 'text']],
    ['clickButton', '=', 1, [-0]],
    ['closeWindow', '=', 1, [2147483648]],
    ['showWindow', '=', 2, [1, '5']],
    ['bringWindowToTop', '=', 1, ['1']],
    ['moveWindow', '=', 5, [1, 2, 3, 4, '5']],
    ['enumWindows', '=', 3, ['*', '*', 1]],
    ['readFile', '<', 1, [1]],
    ['readFileBinary', '=', 1, [1]],
    ['writeFile', '<', 3, ['p', 'content', 0]],
    ['readReg', '=', 3, ['a', 'b', 1]],
    ['writeReg', '<', 4, ['a', 'b', 'c', 'v', -1]],
    ['createRegKey', '=', 3, ['a', 'b', null]],
    ['deleteRegKey', '=', 3, [1, 'b', 'c']],
    ['deleteRegItem', '=', 3, ['a', {}, 'c']],
    ['exportToXls', '=', 2, [{}, 'a.xls']],
    ['getPIDFromPName', '>', 1, [1]],
    ['releaseMemory', '=', 1, [-1]],
    ['killProcess', '=', 1, [4294967296]],
    ['screenToJPG', '=', 5, [0, 0, 10, 10, 1]],
    ['getCPUID', '', 0, null],
    ['readConfigFileItem', '<', 3, ['f', 's', 'k', 'not a boolean']],
    ['writeConfigFileItem', '<', 4, ['f', 's', 'k', 1]],
    ['getAppVersion', '=', 1, [1]],
    ['tenToSixteen', '=', 1, [10]],
    ['sixteenToTen', '=', 1, [16]]
  ];

  var PROPERTIES = [
    ['binPath', 'string'], ['workPath', 'string'], ['version', 'string'], ['hostname', 'string'],
    ['params', 'object'], ['ieVersion', 'string'], ['osVersion', 'string'], ['name', 'string'],
    ['dllPath', 'string'], ['scale', 'number'], ['userInfo', 'object']
  ];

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
  Report.prototype.closingLine = function () {
    return 'DUVO-CHECKS passed=' + this.passed + ' failed=' + this.failed;
  };

  // The text of what `run` throws; '' when it throws nothing.
  function thrownBy(run) {
    try {
      run();
      return '';
    } catch (e) {
      return String(e && e.message !== undefined ? e.message : e);
    }
  }

  // What `run` gives, or "threw " and what it throws, and whether it came back within `seconds`
  // (far beyond what the call takes: a call that reads a file to its end takes hours).
  function within(seconds, run) {
    var start = Date.now();
    var result;
    try {
      result = run();
    } catch (e) {
      result = 'threw ' + String(e && e.message !== undefined ? e.message : e);
    }
    var elapsed = (Date.now() - start) / 1000;
    return String(result) + (elapsed < seconds ? '' : ' after ' + elapsed + ' s');
  }

  function thrown(name, args) {
    return thrownBy(function () { duvo[name].apply(null, args); });
  }

  function filled(count) {
    var args = [];
    for (var i = 0; i < count; i++) args.push('x');
    return args;
  }

  function call(name, args) {
    return name + '(' + args.map(function (a) { return JSON.stringify(a); }).join(', ') + ')';
  }

  function argumentRules(report) {
    report.check('sixty functions after the properties, in order',
                 Object.keys(duvo).slice(11).join(), RULES.map(function (r) { return r[0]; }).join());
    RULES.forEach(function (row) {
      var name = row[0], rule = row[1], n = row[2], wrong = row[3];
      report.check('typeof ' + name, typeof duvo[name], 'function');
      if (rule === '=') {
        if (n > 0) report.check(call(name, filled(n - 1)), thrown(name, filled(n - 1)), MUST + n + '.');
        report.check(call(name, filled(n + 1)), thrown(name, filled(n + 1)), MUST + n + '.');
      } else if (rule === '<') {
        report.check(call(name, filled(n - 1)), thrown(name, filled(n - 1)), LESS + n + '.');
      } else if (rule === '>') {
        report.check(call(name, filled(n + 1)), thrown(name, filled(n + 1)), MORE + n + '.');
      } else if (rule === '>2') {
        report.check(call(name, []), thrown(name, []), INVALID);
        report.check(call(name, filled(3)) + ' passes', thrown(name, filled(3)), '');
      } else if (rule === '') {
        report.check(call(name, [1, 2, 3]) + ' ignores them', thrown(name, [1, 2, 3]), '');
      }
      if (wrong) report.check(call(name, wrong), thrown(name, wrong), INVALID);
    });
  }

  function properties(report) {
    report.check('duvo lists 71 members', Object.keys(duvo).length, 71);
    report.check('properties first, in order', Object.keys(duvo).slice(0, 11).join(),
                 PROPERTIES.map(function (p) { return p[0]; }).join());
    PROPERTIES.forEach(function (p) { report.check('typeof duvo.' + p[0], typeof duvo[p[0]], p[1]); });
    report.check('params is the command line array', Array.isArray(duvo.params), true);
    report.check('version', duvo.version, '3.0.6998.106');
    report.check('ieVersion', duvo.ieVersion, '');
    report.check('name', duvo.name, 'duvo3');
    report.check('osVersion is named', duvo.osVersion.length > 0, true);
    report.check('typeof userInfo.username', typeof duvo.userInfo.username, 'string');
    report.check('typeof userInfo.isAdmin', typeof duvo.userInfo.isAdmin, 'boolean');

    var workPath = duvo.workPath;
    var getCPUID = duvo.getCPUID;
    report.check('assignments throw nothing in sloppy code', thrownBy(assignToDuvo), '');
    report.check('assignment to workPath ignored', duvo.workPath, workPath);
    report.check('assignment to scale ignored', duvo.scale !== -1, true);
    report.check('assignment to a function ignored', duvo.getCPUID, getCPUID);
    report.check('assignment to userInfo.isAdmin ignored', typeof duvo.userInfo.isAdmin, 'boolean');
  }

  function information(report) {
    report.check('getEnvStr of an unset name', duvo.getEnvStr('DUVO3_E2E_SURELY_UNSET'),
                 '%DUVO3_E2E_SURELY_UNSET%');
    report.check('getEnvStr of ""', duvo.getEnvStr(''), '%%');
    report.check('getEnvStr() holds HOME', duvo.getEnvStr().HOME, duvo.getEnvStr('HOME'));
    report.check('getCPUID is 16 upper-case hex digits', /^[0-9A-F]{16}$/.test(duvo.getCPUID()), true);
    var memory = duvo.getMemoryInfo();
    report.check('getMemoryInfo().dwLength', memory.dwLength, 64);
    report.check('getMemoryInfo().memoryLoad within 0-100',
                 memory.memoryLoad >= 0 && memory.memoryLoad <= 100, true);
    report.check('getMemoryInfo() physical memory', memory.totalPhys >= memory.availPhys && memory.totalPhys > 0, true);
    report.check('getMacByIP("127.0.0.1")', duvo.getMacByIP('127.0.0.1'), '00-00-00-00-00-00');
    report.check('getMacByIP("")', duvo.getMacByIP(''), '');
    report.check('getAllIP is a list of dotted addresses', duvo.getAllIP().every(function (a) {
      return /^\d+\.\d+\.\d+\.\d+$/.test(a);
    }), true);
    var idle = duvo.getLastInput();
    report.check('getLastInput is a whole number', idle >= 0 && Math.floor(idle) === idle, true);
    report.check('getCPUSpeed is a number', typeof duvo.getCPUSpeed(), 'number');
    var root = duvo.getDriveInfo('/');
    report.check('getDriveInfo("/") is the root alone', root.length === 1 && root[0].letter, '/');
    report.check('getDriveInfo("/") has a size', root.length === 1 && root[0].totalsize > 0, true);
    report.check('getDriveInfo() lists the root', duvo.getDriveInfo().some(function (d) {
      return d.letter === '/';
    }), true);
  }

  // Ciphers, digests, numbers and archives, with known vectors; the archives and the cipher
  // files go into the fixture folder.
  function ciphersAndArchives(report) {
    report.check('md5("abc")', duvo.md5('abc'), '900150983CD24FB0D6963F7D28E17F72');
    report.check('crc32("123456789")', duvo.crc32('123456789'), 'CBF43926');
    report.check('bfEncrypt of a known vector', duvo.bfEncrypt('12345678', 'abc'), '5F16D854F8F12CF5C3104FC0208ED9D8');
    report.check('aesEncrypt of a known vector', duvo.aesEncrypt(12345678, 'abc'), '834E49D95F82BFF827EFC48780736E20');
    report.check('bfDecrypt of lower-case hex', duvo.bfDecrypt('5f16d854f8f12cf5c3104fc0208ed9d8', 'abc'), '12345678');
    report.check('aesDecrypt keeps UTF-8', duvo.aesDecrypt(duvo.aesEncrypt('\u00e4\u20ac', 'k', true), 'k', true), '\u00e4\u20ac');
    report.check('createGuid', /^[0-9A-Fa-f]{32}$/.test(duvo.createGuid()), true);
    report.check('tenToSixteen("256")', duvo.tenToSixteen('256'), '0100');
    report.check('sixteenToTen("ffff")', duvo.sixteenToTen('ffff'), '65535');
    report.check('getAppVersion of the host program', duvo.getAppVersion(duvo.binPath + duvo.name), duvo.version);

    // Beside the fixture folder, whose listing the file checks compare whole.
    var fx = duvo.getEnvStr('DUVO3_E2E_FILES');
    if (fx.charAt(0) !== '/') return;
    var work = fx + '-crypt';
    duvo.mkdir(work);
    report.check('bfEncryptFile under the default key', duvo.bfEncryptFile(fx + '/a.txt', work + '/a.bf', true), true);
    report.check('bfDecryptFile reads it back', duvo.bfDecryptFile(work + '/a.bf', true), 'abc');
    report.check('aesEncryptFile', duvo.aesEncryptFile(fx + '/a.txt', work + '/a.aes'), true);
    report.check('aesDecryptFile', duvo.aesDecryptFile(work + '/a.aes', work + '/a.back') &&
                 duvo.readFile(work + '/a.back'), 'abc');
    var archive = work + '/packed/sub.7z';
    report.check('compress with a password and progress',
                 duvo.compress(fx + '/sub', 'CLSID_CFormat7z', archive, 'pw', function () {}), true);
    report.check('detectCompressFormat', duvo.detectCompressFormat(archive), 'CLSID_CFormat7z');
    report.check('getCompressList', duvo.getCompressList(archive, 'CLSID_CFormat7z', 'pw').sort().join(), 'sub,sub/b.txt');
    report.check('deCompress with a password function', duvo.deCompress(archive, 'CLSID_CFormat7z', work + '/unpacked',
                 null, function (path) { return path === archive ? 'pw' : ''; }), true);
    report.check('deCompress wrote the file', duvo.readFile(work + '/unpacked/sub/b.txt'), 'b');
    report.check('compress of an unknown form keeps the old archive',
                 duvo.compress(fx + '/sub', 'CLSID_CFormat7z', archive, 5) === undefined &&
                 duvo.getCompressList(archive, 'CLSID_CFormat7z').length, 2);
    report.check('deCompress of a missing archive', thrownBy(function () {
      duvo.deCompress(work + '/missing.7z', 'CLSID_CFormat7z', work + '/unpacked');
    }), 'file does not exist.');
    report.check('extractDvo of a file that is no package', duvo.extractDvo(fx + '/a.txt', work + '/app'), 'extract dvo error');
    // A file of a terabyte that holds no archive (sparse, made by the test script): refused from
    // its first bytes and the bounded search of the formats that look further, not read whole.
    var huge = duvo.getEnvStr('DUVO3_E2E_HUGE');
    report.check('detectCompressFormat of a terabyte of zeros',
                 within(60, function () { return duvo.detectCompressFormat(huge); }), 'threw unsupported file format');
    report.check('extractDvo of a terabyte of zeros',
                 within(60, function () { return duvo.extractDvo(huge, work + '/huge'); }), 'extract dvo error');
    report.check('getCompressList of a terabyte of zeros as a tar',
                 within(60, function () { return duvo.getCompressList(huge, 'CLSID_CFormatTar'); }),
                 'threw Can not open file as archive');
    report.check('md5 of a folder is no digest', duvo.md5(fx + '/sub', true) + '|' + duvo.crc32(fx + '/sub', true), '|');

    // A wrong password, and an archive whose stored data no longer fits its check (made by the
    // test script, DUVO3_E2E_DAMAGED: d/a.txt damaged, d/b.txt whole): nothing of the archive
    // is installed, and the files that stood in the target stay as they were.
    duvo.mkdir(work + '/wrong/sub');
    duvo.writeFile(work + '/wrong/sub/b.txt', 'old', '1');
    report.check('deCompress with a wrong password', duvo.deCompress(archive, 'CLSID_CFormat7z', work + '/wrong',
                 null, 'wrong'), false);
    report.check('a wrong password leaves the old file', duvo.readFile(work + '/wrong/sub/b.txt'), 'old');
    var damaged = duvo.getEnvStr('DUVO3_E2E_DAMAGED');
    duvo.mkdir(work + '/damaged/d');
    duvo.writeFile(work + '/damaged/d/b.txt', 'old', '1');
    report.check('deCompress of a damaged archive', duvo.deCompress(damaged, 'CLSID_CFormat7z', work + '/damaged'), false);
    report.check('a damaged archive leaves the target as it was',
                 JSON.parse(duvo.dir(work + '/damaged/d/', 0)).map(function (e) { return e.N; }).join() + ' ' +
                 duvo.readFile(work + '/damaged/d/b.txt'), 'b.txt old');
    report.check('extractDvo of a damaged package', duvo.extractDvo(damaged, work + '/dvo'), 'extract dvo error');
    report.check('the damaged package installed nothing', duvo.dir(work + '/dvo/', 3), '[]');

    // Failures that come after some of the work was done (fixtures of the test script): none
    // of them costs a file that stood there. A source folder with a link to nowhere in it,
    // packed over the archive made above; a package whose file "sub" meets the folder sub of
    // the one installed before; an archive that holds a file "a" after x.txt and then "a/b".
    function names(folder) {
      return JSON.parse(duvo.dir(folder, 3)).map(function (e) { return e.P + e.N; }).sort().join();
    }
    var failure = thrownBy(function () {
      duvo.compress(duvo.getEnvStr('DUVO3_E2E_DANGLING'), 'CLSID_CFormat7z', archive);
    });
    var left = names(work + '/packed/');
    var listed = thrownBy(function () { left += ' ' + duvo.getCompressList(archive, 'CLSID_CFormat7z').length; });
    report.check('compress that fails keeps the old archive', failure + ' ' + left + listed, "Can't find file ./sub.7z 2");
    report.check('extractDvo of the first version', duvo.extractDvo(duvo.getEnvStr('DUVO3_E2E_DVO1'), work + '/inst'), null);
    var installed = names(work + '/inst/');
    report.check('extractDvo that fails half way', duvo.extractDvo(duvo.getEnvStr('DUVO3_E2E_DVO2'), work + '/inst'),
                 'extract dvo error');
    report.check('the failed package left the installed files', names(work + '/inst/') + ' ' +
                 duvo.bfDecryptFile(work + '/inst/index.html'), './index.html,./sub,sub/b.txt v1');
    report.check('the failed package changed no name', names(work + '/inst/'), installed);
    duvo.mkdir(work + '/conflict');
    duvo.writeFile(work + '/conflict/x.txt', 'old', '1');
    report.check('deCompress of a file and a folder of one name', thrownBy(function () {
      duvo.deCompress(duvo.getEnvStr('DUVO3_E2E_CONFLICT'), 'CLSID_CFormat7z', work + '/conflict');
    }), 'Extract Error');
    report.check('the conflict left the folder as it was', names(work + '/conflict/') + ' ' +
                 duvo.readFile(work + '/conflict/x.txt'), './x.txt old');
  }

  // The file functions on the fixture folder that the test script made and named in
  // DUVO3_E2E_FILES: a.txt ("abc"), sub/b.txt ("b"), big.bin (3 GiB, sparse), readonly.txt,
  // locked.txt (held by another process with flock) and settings.ini.
  function files(report) {
    var fx = duvo.getEnvStr('DUVO3_E2E_FILES');
    if (fx.charAt(0) !== '/') {
      report.check('the fixture folder is named', fx, '/...');
      return;
    }
    function listing(path, mode) {
      return JSON.parse(duvo.dir(path, mode)).map(function (e) {
        return e.P + e.N + (e.D === 'true' ? '/' : ':' + e.L);
      }).sort().join(' ');
    }
    report.check('dir mode 0', listing(fx + '/', 0),
                 './a.txt:3 ./big.bin:3221225472 ./locked.txt:6 ./readonly.txt:2 ./settings.ini:38 ./sub/');
    report.check('dir mode 1', listing(fx + '\\', 1), './sub/');
    report.check('dir mode 2 of a backslashed path', listing(fx.replace(/\//g, '\\') + '\\', 2),
                 './a.txt:3 ./big.bin:3221225472 ./locked.txt:6 ./readonly.txt:2 ./settings.ini:38');
    report.check('dir mode 3 lists each file once', listing(fx + '/', 3),
                 './a.txt:3 ./big.bin:3221225472 ./locked.txt:6 ./readonly.txt:2 ./settings.ini:38 ./sub/ sub/b.txt:1');
    report.check('dir mode 4', listing(fx + '/', 4), './sub/');
    report.check('dir mode 5', duvo.dir(fx + '/', 5), '[]');
    report.check('dir of a missing path', duvo.dir(fx + '/missing/', 0), '[]');
    var item = JSON.parse(duvo.dir(fx + '/sub', 0));
    report.check('dir of a folder without separator describes it',
                 item.length === 1 && [item[0].N, item[0].D, item[0].P].join(), 'sub,true,' + fx + '/');
    report.check('dir times end with a line break', /\n$/.test(item[0].CD) && /\n$/.test(item[0].MD), true);

    report.check('isFileInUse of a free file', duvo.isFileInUse(fx + '/a.txt'), false);
    report.check('isFileInUse of a file another process locked', duvo.isFileInUse(fx + '/locked.txt'), true);
    report.check('isFileInUse of a read-only file', duvo.isFileInUse(fx + '/readonly.txt'), true);
    report.check('isFileInUse of a folder', duvo.isFileInUse(fx + '/sub'), true);
    report.check('isFileInUse of a missing file', duvo.isFileInUse(fx + '/missing'), false);

    report.check('readFile', duvo.readFile(fx + '/a.txt'), 'abc');
    report.check('readFileBinary', duvo.readFileBinary(fx + '\\sub\\b.txt').join(), '98');
    var tooLarge = duvo.readFileBinary(fx + '/big.bin');
    report.check('readFileBinary of a file over the limit', Array.isArray(tooLarge) + ' ' + tooLarge.length, 'true 0');
    // readFile has the same bound: a file over it, or one that never ends, reads as "".
    report.check('readFile of a file over the limit',
                 within(60, function () { return typeof duvo.readFile(fx + '/big.bin') + ' ' + duvo.readFile(fx + '/big.bin').length; }),
                 'string 0');
    report.check('readFile of a file that never ends',
                 within(60, function () { return duvo.readFile('/proc/self/pagemap').length; }), '0');
    report.check('readFileBinary of a file that never ends',
                 within(60, function () { return duvo.readFileBinary('/proc/self/pagemap').length; }), '0');
    report.check('writeFile appends with mode "0"', duvo.writeFile(fx + '/new.txt', 'one', '0') &&
                 duvo.writeFile(fx + '/new.txt', '-two', '0'), true);
    report.check('readFile after appending', duvo.readFile(fx + '/new.txt'), 'one-two');
    report.check('writeFile replaces with another mode', duvo.writeFile(fx + '/new.txt', '\u00e4', '1', false), true);
    report.check('readFile after replacing', duvo.readFile(fx + '/new.txt', false), '\u00e4');

    report.check('mkdir', duvo.mkdir(fx + '/made/deeper\\deepest'), true);
    report.check('mkdir made every level', listing(fx + '/made/', 3), './deeper/ deeper/deepest/');
    report.check('shellFile copies', duvo.shellFile(2, fx + '/a.txt', fx + '/made/copy.txt'), 0);
    report.check('shellFile renames', duvo.shellFile(4, fx + '/made/copy.txt', fx + '/made/renamed.txt'), 0);
    report.check('shellFile moves', duvo.shellFile(1, fx + '/made/renamed.txt', fx + '/made/deeper'), 0);
    report.check('shellFile results on disk', listing(fx + '/made/', 3), './deeper/ deeper/deepest/ deeper/renamed.txt:3');
    report.check('shellFile deletes a tree', duvo.shellFile(3, fx + '/made'), 0);
    report.check('shellFile deleted it', duvo.dir(fx + '/made', 0), '[]');
    report.check('shellFile with an unknown code', duvo.shellFile(7, fx + '/a.txt', fx + '/x'), -1);
    report.check('shellFile with a missing source', duvo.shellFile(1, fx + '/missing', fx + '/x'), -1);

    report.check('matchMask is not anchored', duvo.matchMask('abc', 'b'), true);
    report.check('matchMask of an empty text', duvo.matchMask('', '*'), false);

    var ini = fx + '/settings.ini';
    report.check('readConfigFileItem ignores case and strips quotes', duvo.readConfigFileItem(ini, 'MAIN', 'Name'), 'quoted');
    report.check('readConfigFileItem of a missing key', duvo.readConfigFileItem(ini, 'main', 'missing'), '');
    var long = new Array(2001).join('v');
    report.check('writeConfigFileItem replaces a value',
                 duvo.writeConfigFileItem(ini, 'main', 'NAME', 'plain'), true);
    report.check('writeConfigFileItem adds a section', duvo.writeConfigFileItem(ini, 'more', 'long', long), true);
    report.check('a long value reads back whole', duvo.readConfigFileItem(ini, 'more', 'long'), long);
    // A UTF-16 INI file that the test script made (DUVO3_E2E_WIDE_INI) and checks afterwards.
    var wide = duvo.getEnvStr('DUVO3_E2E_WIDE_INI');
    report.check('writeConfigFileItem writes a UTF-16 file', duvo.writeConfigFileItem(wide, 'MAIN', 'name', 'w\u00e9'), true);
    report.check('the UTF-16 file reads back', duvo.readConfigFileItem(wide, 'main', 'name') + ' ' +
                 duvo.readConfigFileItem(wide, 'main', 'other'), 'w\u00e9 1');
    report.check('only the written lines changed', duvo.readFile(ini),
                 '; kept\n[main]\nNAME=plain\nother=1\n[more]\r\nlong=' + long + '\r\n');
  }

  // A recorder script and a long-named sleeper that the test script made (DUVO3_E2E_PROGRAMS,
  // DUVO3_E2E_SLEEPER); the test script checks what the recorder saw and that the sleeper ended.
  function programs(report) {
    var px = duvo.getEnvStr('DUVO3_E2E_PROGRAMS');
    report.check('winExec starts a program', duvo.winExec(px + "/record.sh 'two words' '; touch " + px +
                 "/injected' $HOME", 1) > 32, true);
    report.check('shellExecute of a missing file', duvo.shellExecute('open', px + '/missing', ''), 2);
    report.check('shellExecute of a blank file', duvo.shellExecute('open', '  ', ''), -1);
    var sleeper = duvo.getPIDFromPName('duvo3-e2e-long-sleeper');
    report.check('getPIDFromPName finds a long name', sleeper.length === 1 && String(sleeper[0].pid),
                 duvo.getEnvStr('DUVO3_E2E_SLEEPER'));
    report.check('getPIDFromPName() finds the host', duvo.getPIDFromPName().length > 0, true);
    // Nothing is killed: refused ids, the first process (which takes no SIGKILL), a zombie and
    // an id that is gone (DUVO3_E2E_ENDED).
    var ended = duvo.getEnvStr('DUVO3_E2E_ENDED').split(' ').map(Number);
    report.check('the test gave two ended ids', ended.length === 2 && ended[0] > 1 && ended[1] > 1, true);
    [['0', 0], ['4294967295', 4294967295], ['1', 1], ['a zombie', ended[0]],
     ['a process that is gone', ended[1]]].forEach(function (row) {
      report.check('killProcess of ' + row[0] + ' kills nothing', duvo.killProcess(row[1]), false);
    });
    report.check('the sleeper lives on', duvo.getPIDFromPName('duvo3-e2e-long-sleeper').length, 1);
    report.check('killProcess ends the sleeper', sleeper.length === 1 && duvo.killProcess(sleeper[0].pid), true);
    report.check('releaseMemory of every instance', duvo.releaseMemory(4294967295), true);
  }

  function run() {
    var report = new Report();
    report.lines.push('facts binPath=' + duvo.binPath + ' workPath=' + duvo.workPath +
                      ' hostname=' + duvo.hostname);
    properties(report);
    argumentRules(report);
    information(report);
    ciphersAndArchives(report);
    files(report);
    programs(report);
    return report;
  }

  // After the page reloaded: its new script context makes the arrays of binary reads anew, and
  // gives arrays of its own on every call.
  function afterReload(passed, failed) {
    var report = new Report();
    report.passed = passed;
    report.failed = failed;
    var fx = duvo.getEnvStr('DUVO3_E2E_FILES');
    for (var call = 1; call <= 2; call++) {
      var bytes = duvo.readFileBinary(fx + '/sub/b.txt');
      report.check('readFileBinary after a reload, call ' + call, (bytes instanceof Array) + ' ' + bytes.join(),
                   'true 98');
    }
    return report;
  }

  return {run: run, afterReload: afterReload};
})();
