// Opens one window for each entry of the table (name -> createWin options), titled with its
// name and loading win.html, which reports the window's page.
function openWindows(table) {
  if (typeof dapp === 'undefined') {
    console.log('WIN-APP missing: the page has no dapp');
    return false;
  }
  Object.keys(table).forEach(function (name) {
    var options = table[name];
    options.title = name;
    options.url = 'win.html?' + name;
    dapp.createWin(name, options);
  });
  return true;
}
