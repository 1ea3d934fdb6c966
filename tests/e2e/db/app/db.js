// Databases of the page in the application's own folder (PLACES.dir), checked by the page
// itself: query results in both forms, cells of every kind of text, statements and their
// errors, transactions, blobs to and from files (blob.bin holds NUL bytes), the backup, the
// properties and the argument rules, and what is left of an object after removeDB. The test
// script compares the files written. Two writer windows write one database meanwhile.
(function () {
  'use strict';
  var report = new Report('db');
  if (typeof dapp !== 'object' || typeof dapp.createDB !== 'function') {
    report.missing('dapp.createDB');
    return;
  }
  var DIR = PLACES.dir;
  var BLOB_HEX = '4100420000FFFE014300';
  var GONE_DB = 'failed to get db.';

  // Two hidden windows write one database from their own pages meanwhile (writer.js).
  ['a', 'b'].forEach(function (writer) {
    dapp.createWin('writer-' + writer, {url: 'writer.html?' + writer, visible: false, width: 200,
                                        height: 100});
  });

  var db = dapp.createDB('main', DIR + '/main.db');
  report.check('createDB gives the db object, and getDB the same one',
               [typeof db, db === dapp.getDB('main')], ['object', true]);
  report.check('the object has its members in order', Object.keys(db).join(),
               'name,isTransactionOpen,lastInsertId,lastRowsChanged,execSql,query,loadFile,saveFile,' +
               'begin,commit,rollback,backup,getErrMsg');
  report.check('its first values', [db.name, db.isTransactionOpen, db.getErrMsg()], ['main', false, '']);
  report.check('a second createDB of the name', outcome(function () {
    return dapp.createDB('main', DIR + '/other.db');
  }), threw('the db already exists.'));

  // ---- Queries ----
  var both = "select 1 as b,'{\"x\":1}' as a";
  report.check('a query as arrays by default, with cells as texts', db.query(both), '[["1","{\\"x\\":1}"]]');
  report.check('a query as arrays when asked', db.query(both, true), '[["1","{\\"x\\":1}"]]');
  report.check('a query as objects: JSON cells become values', db.query(both, false),
               '[{"a":{"x":1},"b":"1"}]');
  report.check('a query as objects parses', JSON.parse(db.query(both, false))[0].a.x, 1);
  report.check('a failing query gives [] and the message',
               [db.query('select * from missing'), db.getErrMsg()], ['[]', 'no such table: missing']);
  report.check('the next success empties the message', [db.query('select 1 where 0'), db.getErrMsg()],
               ['[]', '']);

  // ---- Cells are data: texts that look like JSON, or nest deeper than any reader goes ----
  function repeat(text, count) { return new Array(count + 1).join(text); }
  var DEEP = repeat('[', 20000);
  var ANY = 'any value';
  var TEXTS = [
    // the cell's text, and what the object form makes of it (ANY: any value, but no failure)
    [DEEP, DEEP],
    [repeat('{', 20000), {}],
    [DEEP + repeat(']', 20000), DEEP + repeat(']', 20000)],
    ['{"a":' + DEEP, '{"a":' + DEEP],
    ['[', ANY],
    ['{', ANY],
    ['"', '"'],
    [']', ']'],
    ['}', '}'],
    ['{"a":[1,"x"],"b":{"c":null}}', {a: [1, 'x'], b: {c: null}}],
    ['[1,"two",[3]]', [1, 'two', [3]]],
    ['it\'s \\ "quoted" \\"', 'it\'s \\ "quoted" \\"'],
    ['caf\u00e9 \u4e2d\u6587 \ud83d\ude00 \u2603', 'caf\u00e9 \u4e2d\u6587 \ud83d\ude00 \u2603'],
    ['tab\tline\nend\r', 'tab\tline\nend\r'],
  ];
  db.execSql('create table texts(v text)');
  TEXTS.forEach(function (row) {
    db.execSql('delete from texts');
    db.execSql("insert into texts values ('" + row[0].replace(/'/g, "''") + "')");
    var arrays = outcome(function () { return JSON.parse(db.query('select v from texts'))[0][0]; });
    var objects = outcome(function () { return JSON.parse(db.query('select v from texts', false))[0].v; });
    if (row[1] === ANY && !(objects && objects.threw !== undefined)) objects = ANY;
    report.check('the cell ' + JSON.stringify(row[0].slice(0, 16)) + ' (' + row[0].length +
                 ' characters) comes back in both forms', [arrays, objects], [row[0], row[1]]);
  });
  db.execSql('drop table texts');

  // ---- Statements ----
  report.check('execSql runs every statement', db.execSql(
      'create table t(id integer primary key, v text); insert into t(v) values (\'a\'), (\'b\'), (NULL)'), true);
  report.check('the rows it changed and the last id', [db.lastRowsChanged, db.lastInsertId], [3, 3]);
  report.check('NULL cells are empty texts in both forms',
               [db.query('select v from t where id = 3'), db.query('select v from t where id = 3', false)],
               ['[[""]]', '[{"v":""}]']);
  report.check('a failing statement gives false and the message',
               [db.execSql('insert into nowhere values (1)'), db.getErrMsg()], [false, 'no such table: nowhere']);
  db.execSql('insert into t values (4294967301, \'high\')');
  report.check('lastInsertId keeps the low 32 bits of a row id', db.lastInsertId, 5);
  db.execSql('insert into t values (2147483649, \'sign\')');
  report.check('lastInsertId is signed', db.lastInsertId, -2147483647);
  db.name = 'renamed';
  db.lastInsertId = 1;
  report.check('the properties are read-only', [db.name, db.lastInsertId], ['main', -2147483647]);

  // ---- Transactions ----
  report.check('commit without begin', [db.commit(), db.getErrMsg(), db.isTransactionOpen],
               [undefined, 'Transaction is not open!', false]);
  report.check('begin', [db.begin(), db.getErrMsg(), db.isTransactionOpen], [undefined, '', true]);
  report.check('begin twice', [db.begin(), db.getErrMsg(), db.isTransactionOpen],
               [undefined, 'Transaction is already open!', true]);
  db.execSql('delete from t');
  report.check('rollback undoes', [db.rollback(), db.getErrMsg(), db.isTransactionOpen,
               db.query('select count(*) from t')], [undefined, '', false, '[["5"]]']);
  report.check('rollback without begin', [db.rollback(), db.getErrMsg()], [undefined, 'Transaction is not open!']);
  db.begin();
  db.execSql('delete from t where id > 3');
  db.commit();
  report.check('commit keeps', [db.getErrMsg(), db.isTransactionOpen, db.query('select count(*) from t')],
               ['', false, '[["3"]]']);
  db.execSql('begin');
  report.check('a begin through execSql leaves the flag clear', db.isTransactionOpen, false);
  db.execSql('commit');

  // ---- Blobs to and from files (either separator) ----
  db.execSql('create table files(name text unique not null, data blob)');
  db.loadFile("insert into files values ('blob', ?)", DIR + '\\blob.bin');
  report.check('loadFile stores the file', [db.getErrMsg(), db.query("select hex(data) from files")],
               ['', '[["' + BLOB_HEX + '"]]']);
  db.saveFile("select data from files where name = 'blob'", DIR + '/out.bin');
  report.check('saveFile writes the blob', db.getErrMsg(), '');
  db.loadFile("insert into files values ('again', ?)", DIR + '/out.bin');
  report.check('the written file reads back the same',
               db.query("select hex(data) from files where name = 'again'"), '[["' + BLOB_HEX + '"]]');
  db.saveFile("select data from files where name = 'blob'", DIR + '/emptied.bin');
  db.saveFile("select data from files where name = 'none'", DIR + '/emptied.bin');
  report.check('saveFile without a row succeeds', db.getErrMsg(), '');
  db.execSql("delete from files where name = 'again'");
  db.loadFile("insert into files values ('again', ?)", DIR + '/emptied.bin');
  report.check('and empties the file that stood there',
               db.query("select length(data) from files where name = 'again'"), '[["0"]]');
  db.loadFile("insert into files values ('blob', ?)", DIR + '/blob.bin');
  report.check('loadFile whose run fails gives the message', db.getErrMsg(),
               'UNIQUE constraint failed: files.name');
  db.loadFile("insert into files values ('x', ?)", DIR + '/missing.bin');
  report.check('loadFile of a missing file', [db.getErrMsg(), db.query('select count(*) from files')],
               ['failed to open the file!', '[["2"]]']);
  db.loadFile('insert into nowhere values (?)', DIR + '/blob.bin');
  report.check('loadFile of a statement SQLite refuses', db.getErrMsg(), 'error');

  // ---- Backup ----
  db.backup(DIR + '/copy.db');
  report.check('backup', db.getErrMsg(), '');
  var copy = dapp.createDB('copy', DIR + '\\copy.db');
  var rows = 'select id, v from t order by id';
  report.check('the copy holds the same rows', copy.query(rows), db.query(rows));
  report.check('and the same blob', copy.query('select hex(data) from files where name = \'blob\''),
               '[["' + BLOB_HEX + '"]]');
  db.backup(DIR + '/no-folder/copy.db');
  report.check('a backup that cannot open its target', db.getErrMsg(), 'failed to backup the db!');
  report.check('getAllDB', JSON.parse(dapp.getAllDB()), ['copy', 'main']);

  // ---- Argument rules ----
  var rules = [
    [function () { return db.execSql(); }, threw(MUST + '1.')],
    [function () { return db.execSql(1); }, threw(INVALID)],
    [function () { return db.query(); }, threw(INVALID)],
    [function () { return db.query('select 1', 'yes'); }, threw(INVALID)],
    [function () { return db.query('select 1', false, 1); }, threw(MORE + '2.')],
    [function () { return db.loadFile('select 1'); }, threw(MUST + '2.')],
    [function () { return db.saveFile('select 1', 2); }, threw(INVALID)],
    [function () { return db.backup(); }, threw(MUST + '1.')],
    [function () { return db.getErrMsg(1, 2, 3); }, db.getErrMsg()],
  ];
  report.check('the argument rules', rules.map(function (rule) { return outcome(rule[0]); }),
               rules.map(function (rule) { return rule[1]; }));

  // ---- removeDB ----
  report.check('removeDB', [dapp.removeDB('main'), dapp.getDB('main'), dapp.removeDB('main')],
               [true, null, false]);
  report.check('the removed object fails', [outcome(function () { return db.query('select 1'); }),
               outcome(function () { return db.name; }), outcome(function () { return db.getErrMsg(); })],
               [threw(GONE_DB), threw(GONE_DB), threw(GONE_DB)]);
  var again = dapp.createDB('main', DIR + '/main.db');
  report.check('a new db of the name is another object on the same file',
               [again === db, again.query('select count(*) from t')], [false, '[["3"]]']);
  report.check('the old object works again on its own connection',
               [db.execSql('insert into t(v) values (\'old\')'), again.query('select count(*) from t')],
               [true, '[["4"]]']);
  dapp.removeDB('main');
  dapp.removeDB('copy');
  report.check('no db left', dapp.getAllDB(), '[]');
  report.finish();
})();
