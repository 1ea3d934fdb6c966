// Sends one line to the test's report server and resolves once the server has seen it.
function report(text) {
  return new Promise(function (resolve) {
    var image = new Image();
    image.onload = image.onerror = function () { resolve(); };
    image.src = "http://127.0.0.1:@PORT_B@/report?" + encodeURIComponent(text);
  });
}
