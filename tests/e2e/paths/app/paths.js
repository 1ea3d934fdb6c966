// Paths that are not plain files, given to every file function of the page: a FIFO (whose
// blocking open would wait for its other end for ever, and the page with it) and a text holding
// NUL (which names no file; the text before the NUL must not be taken instead). Each call
// answers at once with its failure value. The FIFOs were made by the test in the folder it
// names in DUVO3_E2E_PATHS, beside a plain file; the test then checks that the FIFOs are still
// there and that no file named after the text before the NUL appeared.
(function () {
  'use strict';
  var report = new Report('paths');
  if (typeof dapp !== 'object' || typeof duvo !== 'object') {
    report.missing('dapp or duvo');
    return;
  }
  var DIR = duvo.getEnvStr('DUVO3_E2E_PATHS');
  var PLAIN = DIR + '/plain.txt';
  var FORMAT = 'CLSID_CFormat7z';
  var URL = 'http://127.0.0.1:9/';
  var WORKBOOK_OPEN_FAILED = 'IDispatch::Invoke("Open"=00000783) failed w/err 0x80020009';

  var kinds = [
    {name: 'FIFO', file: DIR + '/pipe.txt', image: DIR + '/pipe.png'},
    {name: 'NUL', file: DIR + '/nul\u0000tail.txt', image: DIR + '/nul\u0000tail.png'},
  ];

  // A database on a plain file, with one blob row, for the methods that take a second path.
  var store = dapp.createDB('paths-store', DIR + '/store.db');
  store.execSql("create table blobs(b); insert into blobs values (x'41')");
  var text = dapp.createTextFile('paths-text');

  // What the call gives, or "threw " and the start of the text it threw.
  function threwOrValue(call) {
    var result = outcome(call);
    return result && result.threw !== undefined ? 'threw ' + result.threw.slice(0, 9) : result;
  }

  // A new task of the kind ("Upload" or "Download") whose fileName is written with the path:
  // what the write gave and the fileName the task kept.
  function taskFileName(kind, k) {
    var task = dapp['create' + kind + 'Task']();
    var written = outcome(function () { task.fileName = k.file; });
    var kept = task.fileName;
    dapp['remove' + kind + 'Task'](task.id);
    return [written, kept];
  }

  // Each case: a label, the call on the kind's paths and its answer, the same for both kinds
  // (`both`) or per kind (`FIFO`, `NUL`).
  var cases = [
    ['duvo.readFile', function (k) { return duvo.readFile(k.file); }, {both: ''}],
    ['duvo.readFileBinary', function (k) { return duvo.readFileBinary(k.file); }, {both: []}],
    ['duvo.writeFile replacing', function (k) { return duvo.writeFile(k.file, 'x', '1'); }, {both: false}],
    ['duvo.writeFile appending', function (k) { return duvo.writeFile(k.file, 'x', '0'); }, {both: false}],
    // A missing file throws a text naming it (which the script sees up to its NUL); a FIFO is
    // never opened and has no digest.
    ['duvo.md5 of the file', function (k) { return threwOrValue(function () { return duvo.md5(k.file, true); }); },
     {FIFO: '', NUL: 'threw The file '}],
    ['duvo.crc32 of the file', function (k) { return threwOrValue(function () { return duvo.crc32(k.file, true); }); },
     {FIFO: '', NUL: 'threw The file '}],
    ['duvo.bfEncryptFile from it', function (k) { return duvo.bfEncryptFile(k.file, DIR + '/enc.bin'); }, {both: false}],
    ['duvo.bfEncryptFile into it', function (k) { return duvo.bfEncryptFile(PLAIN, k.file); }, {both: false}],
    ['duvo.bfDecryptFile to a text', function (k) { return duvo.bfDecryptFile(k.file); }, {both: ''}],
    ['duvo.aesEncryptFile into it', function (k) { return duvo.aesEncryptFile(PLAIN, k.file); }, {both: false}],
    ['duvo.aesDecryptFile from it', function (k) { return duvo.aesDecryptFile(k.file, DIR + '/dec.txt'); },
     {both: false}],
    ['duvo.readConfigFileItem', function (k) { return duvo.readConfigFileItem(k.file, 's', 'k'); }, {both: ''}],
    ['duvo.writeConfigFileItem', function (k) { return duvo.writeConfigFileItem(k.file, 's', 'k', 'v'); },
     {both: false}],
    ['duvo.getAppVersion', function (k) { return duvo.getAppVersion(k.file); }, {both: ''}],
    ['duvo.compress into it', function (k) { return duvo.compress(PLAIN, FORMAT, k.file); },
     {both: threw('invalid file name or path.')}],
    ['duvo.compress from it', function (k) { return duvo.compress(k.file, FORMAT, DIR + '/out.7z'); },
     {both: threw('file or directory does not exist.')}],
    ['duvo.deCompress from it', function (k) { return duvo.deCompress(k.file, FORMAT, DIR + '/unpacked'); },
     {both: threw('file does not exist.')}],
    ['duvo.deCompress into it', function (k) { return duvo.deCompress(PLAIN, FORMAT, k.file); },
     {both: threw('file does not exist.')}],
    ['duvo.detectCompressFormat', function (k) { return duvo.detectCompressFormat(k.file); },
     {both: threw('file does not exist.')}],
    ['duvo.getCompressList', function (k) { return duvo.getCompressList(k.file, FORMAT); },
     {both: threw('file does not exist.')}],
    ['duvo.extractDvo', function (k) { return duvo.extractDvo(k.file); }, {both: 'extract dvo error'}],
    ['duvo.saveClipBoardBmp', function (k) { return duvo.saveClipBoardBmp(k.file); },
     {both: threw('illegal fileName.')}],
    ['duvo.screenToJPG', function (k) { return duvo.screenToJPG(0, 0, 8, 8, k.image); }, {both: false}],
    ['duvo.exportToXls', function (k) { return duvo.exportToXls('[["a"]]', k.file); },
     {both: threw(WORKBOOK_OPEN_FAILED)}],
    ['duvo.shellExecute', function (k) { return duvo.shellExecute('open', k.file, ''); }, {NUL: 2}],
    ['dapp.createUploadTask', function (k) { return dapp.createUploadTask(URL, k.file); },
     {both: threw('illegal fileName.')}],
    ['an upload task\'s fileName', function (k) { return taskFileName('Upload', k); },
     {both: [threw('illegal FileName.'), '']}],
    ['dapp.createDownloadTask', function (k) { return dapp.createDownloadTask(URL, k.file); },
     {both: threw('illegal fileName.')}],
    ['a download task\'s fileName', function (k) { return taskFileName('Download', k); },
     {both: [threw('illegal FileName.'), '']}],
    ['a database there', function (k) {
      var db = dapp.createDB('paths-' + k.name, k.file);
      var answers = [db.execSql('create table t(a)'), db.getErrMsg(), db.query('select 1')];
      dapp.removeDB('paths-' + k.name);
      return answers;
    }, {both: [false, 'the db is not open!', '[]']}],
    ['a database\'s loadFile from it', function (k) {
      return [store.loadFile('insert into blobs values (?)', k.file), store.getErrMsg()];
    }, {both: [undefined, 'failed to open the file!']}],
    ['a database\'s saveFile into it', function (k) {
      return [store.saveFile('select b from blobs', k.file), store.getErrMsg()];
    }, {both: [undefined, 'failed to write into the file!']}],
    ['a database\'s backup into it', function (k) { return [store.backup(k.file), store.getErrMsg()]; },
     {both: [undefined, 'failed to backup the db!']}],
    ['a text file read', function (k) { return [text.assign(k.file), text.reset(), text.readln(), text.eof]; },
     {FIFO: [true, true, '', true], NUL: [false, false, '', true]}],
    ['a text file rewritten', function (k) {
      text.assign(k.file);
      return [text.rewrite(), text.write('x'), text.eof, text.close()];
    }, {both: [false, false, true, true]}],
    ['a text file appended', function (k) { return [text.assign(k.file), text.append(), text.write('x')]; },
     {FIFO: [true, true, false], NUL: [false, false, false]}],
    ['a workbook opened', function (k) {
      var book = dapp.createXls('paths-' + k.name);
      var opened = outcome(function () { return book.openFile(k.file); });
      dapp.removeXls('paths-' + k.name);
      return opened;
    }, {both: threw(WORKBOOK_OPEN_FAILED)}],
  ];

  kinds.forEach(function (k) {
    cases.forEach(function (c) {
      if (!('both' in c[2]) && !(k.name in c[2])) return;
      var expected = 'both' in c[2] ? c[2].both : c[2][k.name];
      // Said before the call: a call that never returns leaves this as the log's last line.
      console.log('note calling ' + c[0] + ' with the ' + k.name + ' path');
      var actual = outcome(function () { return c[1](k); });
      report.check(c[0] + ' with the ' + k.name + ' path', actual, expected);
    });
  });
  report.finish();
})();
