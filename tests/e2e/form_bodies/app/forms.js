// What the pages that post forms share: the forms' fields, posting a form, and checking that
// the body a download event gave is what the server received for the form's tag.

var FILE_CONTENT = 'FILE CONTENT\nsecond line';
// A field is [name, value] or [name, {file: file name, type: its type}].
var FIELDS = [['plain', 'one two'], ['lines', 'first\nsecond\rthird\r\nfourth'],
              ['sign=s&', 'a=b&c; d'], ['unicode \u00fc', '\u4e2d\u6587 \u00e9']];
var FILE_FIELDS = [['before', 'text before'], ['upload', {file: 'note "one".txt', type: 'text/plain'}],
                   ['after', 'text after']];
var QUOTED = [['na"me\nx', 'v"al\nue'], ['second', '']];

// Posts a form of `fields` in `enctype` into `target` to the server's `way` with ?tag=TAG; with
// `button` ([name, value, formenctype, way]) by a click on a submit button of its own action and
// encoding. `after(form)`, when given, runs right after the submission, before the form's
// navigation is decided.
function post(tag, enctype, target, way, fields, button, after) {
  var form = document.createElement('form');
  form.method = 'post';
  form.enctype = enctype;
  form.target = target;
  form.action = SERVER + way + (way.indexOf('?') < 0 ? '?' : '&') + 'tag=' + tag;
  fields.forEach(function (field) {
    var input = document.createElement(typeof field[1] === 'string' ? 'textarea' : 'input');
    input.name = field[0];
    if (typeof field[1] === 'string') {
      input.value = field[1];
    } else {
      input.type = 'file';
      var files = new DataTransfer();
      files.items.add(new File([FILE_CONTENT], field[1].file, {type: field[1].type}));
      input.files = files.files;
    }
    form.appendChild(input);
  });
  document.body.appendChild(form);
  if (button) {
    var submit = document.createElement('button');
    submit.name = button[0];
    submit.value = button[1];
    submit.setAttribute('formenctype', button[2]);
    submit.setAttribute('formaction', SERVER + button[3] + '?tag=' + tag);
    form.appendChild(submit);
    submit.click();
  } else {
    form.submit();
  }
  if (after) after(form);
  form.remove();
}

function bytesOf(text) { return Array.prototype.slice.call(new TextEncoder().encode(text)); }

// Where `part` begins in `bytes`; -1 when nowhere.
function findBytes(bytes, part) {
  for (var i = 0; i + part.length <= bytes.length; i++) {
    var j = 0;
    while (j < part.length && bytes[i + j] === part[j]) j++;
    if (j === part.length) return i;
  }
  return -1;
}

// Checks the event's body (null when no event came) against the server's record of `tag`: the
// same bytes, or for a multipart form with a file those before the file's content (a file of a
// form of another encoding goes by its name). Then next().
function checkBody(report, tag, enctype, fields, body, next) {
  fetch(SERVER + '/recorded?tag=' + tag).then(function (response) {
    return response.ok ? response.arrayBuffer() : null;
  }).then(function (buffer) {
    var received = buffer ? Array.prototype.slice.call(new Uint8Array(buffer)) : null;
    report.check(tag + ': the server got the form', received !== null, true);
    if (body === null || !received) return next();
    var end = enctype === 'multipart/form-data' && fields.some(function (field) { return typeof field[1] !== 'string'; })
      ? findBytes(received, bytesOf(FILE_CONTENT)) : received.length;
    report.check(tag + ': the event\'s body is what the server received',
                 new TextDecoder().decode(new Uint8Array(bytesOf(body))),
                 new TextDecoder().decode(new Uint8Array(received.slice(0, end))));
    report.check(tag + ': byte for byte', bytesOf(body).join() === received.slice(0, end).join(), true);
    next();
  }, function (error) {
    report.check(tag + ': the server\'s record can be read', String(error), null);
    next();
  });
}
