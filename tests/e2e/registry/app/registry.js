// Registry keys of the current user, checked by the page itself in two runs of the host
// (PLACES.phase): the first writes through a registry object and duvo's functions, the second,
// another process after a restart, reads what the first wrote and removes it again.
(function () {
  'use strict';
  var USER = 'HKEY_CURRENT_USER';
  var KEY = 'Software\\duvo3-e2e';
  var report = new Report('registry-' + PLACES.phase);
  if (typeof dapp !== 'object' || typeof dapp.createReg !== 'function' ||
      typeof duvo !== 'object' || typeof duvo.writeReg !== 'function') {
    report.missing('dapp.createReg or duvo.writeReg');
    return;
  }

  function firstRun() {
    var r = dapp.createReg('reg');
    var info = function (name) {
      var data = r.getDataInfo(name);
      return [data.dataType, data.dataSize];
    };
    report.check('createReg gives the registry object, and getReg the same one',
                 [typeof r, r === dapp.getReg('reg'), dapp.getAllReg()], ['object', true, '["reg"]']);
    report.check('its members in order', Object.keys(r).join(),
                 'name,rootKey,currentPath,openKey,closeKey,createKey,deleteKey,delete,read,write,' +
                 'getDataInfo,getKeyNames,getValueNames');
    report.check('a new object: the machine root and no open key',
                 [r.name, r.rootKey, r.currentPath, r.read('x'), r.getKeyNames(), r.write('x', 1)],
                 ['reg', 'HKEY_LOCAL_MACHINE', '', null, 'false', false]);

    r.rootKey = USER;
    report.check('a missing key opens only once createRegKey made it',
                 [r.openKey(KEY), duvo.createRegKey(USER, 'Software', 'duvo3-e2e'), r.openKey(KEY), r.currentPath],
                 [false, true, true, USER + '\\' + KEY]);
    report.check('an empty key lists its names as "0"', [r.getKeyNames(), r.getValueNames()], ['0', '0']);
    report.check('a DWORD with all bits set reads -1', [r.write('dword', 4294967295), r.read('dword')], [true, -1]);
    report.check('a text with a line break is a multi-string of its size',
                 [r.write('lines', 'a\nb'), r.read('lines'), info('lines')], [true, 'a\nb', [7, 10]]);
    report.check('a binary array with a value above 255 is refused and not written',
                 [r.write('bin', [1, 2, 300]), r.read('bin'), r.getDataInfo('bin')], [false, null, null]);
    var ran = false;
    var counted = {valueOf: function () { ran = true; return 300; }};
    report.check('an object element is written as 0 without running its own code',
                 [r.write('objbin', [1, counted]), ran, r.read('objbin'), r.delete('objbin')], [true, false, [1, 0], true]);
    report.check('an empty array is empty binary data',
                 [r.write('empty', []), r.read('empty'), info('empty')], [true, [], [3, 0]]);
    report.check('type 4 takes the digits at the start of a text', [r.write('n', '12abc', 4), r.read('n')], [true, 12]);
    report.check('writeReg infers types as the object does',
                 [duvo.writeReg(USER, KEY, 'shared', 'from the first run'), duvo.writeReg(USER, KEY, 'big', 3000000000),
                  duvo.readReg(USER, KEY, 'big'), duvo.readReg(USER, KEY, 'LINES')],
                 [true, true, -1294967296, 'a\nb']);
    report.check('a wrong root text and a missing key fail',
                 [duvo.writeReg('hkey_current_user', KEY, 'v', 1), duvo.readReg('HKCU', KEY, 'shared'),
                  duvo.readReg(USER, KEY + '\\Missing', 'shared'), duvo.createRegKey(USER, 'Missing', 'x')],
                 [false, null, null, false]);
    report.check('sub-keys: created below the open key, a key with sub-keys stays',
                 [r.createKey('Sub\\Inner'), r.deleteKey('Sub'), r.getKeyNames(), r.currentPath],
                 [true, false, ['Sub'], USER + '\\' + KEY]);
    report.check('values in the order they were made', r.getValueNames(),
                 ['dword', 'lines', 'empty', 'n', 'shared', 'big']);
    report.check('the argument rules', [
      outcome(function () { return r.openKey(); }), outcome(function () { return r.write('v'); }),
      outcome(function () { return r.write('v', 1, 4, 0); })],
      [threw(MUST + '1.'), threw(INVALID), threw(MORE + '3.')]);
    report.check('removeReg', [dapp.removeReg('reg'), dapp.getReg('reg'), outcome(function () { return r.rootKey; })],
                 [true, null, threw('failed to get reg.')]);
  }

  function secondRun() {
    var r = dapp.createReg('again');
    r.rootKey = USER;
    report.check('the key the first run made opens', r.openKey(KEY), true);
    report.check('what the first run wrote is there',
                 [r.read('shared'), r.read('big'), r.read('dword'), r.read('lines'), r.getValueNames(), r.getKeyNames()],
                 ['from the first run', -1294967296, -1, 'a\nb', ['dword', 'lines', 'empty', 'n', 'shared', 'big'],
                  ['Sub']]);
    report.check('and goes again',
                 [r.deleteKey('Sub\\Inner'), r.deleteKey('Sub'), r.delete('shared'), duvo.deleteRegItem(USER, KEY, 'big'),
                  duvo.deleteRegItem(USER, KEY, 'big'), r.getKeyNames(), r.getValueNames().length],
                 [true, true, true, true, false, '0', 4]);
    r.closeKey();
    report.check('deleteRegKey removes the key without sub-keys',
                 [duvo.deleteRegKey(USER, 'Software', 'duvo3-e2e'), r.openKey(KEY), r.currentPath], [true, false, '']);
  }

  if (PLACES.phase === 'write') firstRun(); else secondRun();
  report.finish();
})();
