// What the pages that watch IE pages' events share (copied beside them by their test scripts).

// Listens to `events` of the IE page; each event goes to the returned list as [event,
// values...] and the listener returns what `answer` gives for it (answer(event, values,
// object) when it is a function), else `answer` itself.
function listen(page, events, answer) {
  var got = [];
  events.forEach(function (event) {
    page.addListener(event, function (object) {
      var values = Array.prototype.slice.call(arguments, 1);
      got.push([event].concat(values));
      return typeof answer === 'function' ? answer(event, values, object) : answer;
    });
  });
  return got;
}
