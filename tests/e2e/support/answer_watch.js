// Watches whether the host answers while another page floods it: from the moment the shared
// value "flooding" is "1" until a second after "flooded" is "1", the page asks the host a
// waiting question every 20 ms (dwin.canGoBack: false when answered, null after the call's
// time-out) and notes the longest pause of its own timer; then it writes
// "WATCHED calls N unanswered M longest MS" to its console. A page that includes this file
// calls watchHostAnswers() once it runs.
function watchHostAnswers() {
  var last = 0, longest = 0, calls = 0, unanswered = 0, floodedAt = 0;
  var watch = setInterval(function () {
    if (dapp.getStr("flooding") !== "1") return;
    var now = Date.now();
    if (last) longest = Math.max(longest, now - last);
    last = now;
    calls++;
    if (dwin.canGoBack !== false) unanswered++;
    if (dapp.getStr("flooded") !== "1") return;
    if (!floodedAt) floodedAt = now;
    if (now - floodedAt < 1000) return;
    clearInterval(watch);
    // Taken after the last call: a pause that ended the watch counts too.
    longest = Math.max(longest, Date.now() - last);
    console.log("WATCHED calls " + calls + " unanswered " + unanswered + " longest " + longest);
  }, 20);
}
